/*
 * Tests the automatic end-of-session backup: whether one is due from the mode and the date last
 * done, how the settings file is read back with defaults for missing or bad values, and how
 * rotation and failures behave. initTestCase builds one embedded demo data folder, which every
 * backup test reuses. Each test writes its own settings file through ini() and then calls runAtEnd
 * with times derived from kNow, so the results never depend on the machine's clock. The date last
 * done is read back through lastDone, using the same settings path that was given to runAtEnd.
 */
#include "backup/auto_backup.h"
#include "backup/backup_file.h"
#include "tests/backup/backup_fixture.h"

#include "platform/app_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace BackupFixture;

namespace {

// Hidden files are listed as well, so a leftover temporary file would make a comparison fail.
// Sorting by name also puts the timestamped backup names in time order.
QStringList backupsIn(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral("*") }, QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestAutoBackup : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;

    // The old file is removed first, so no date recorded by an earlier run carries over into this
    // one. qFatal is used because a helper that returns a value cannot use QVERIFY.
    QString ini(const QString& name, AutoBackup::Mode mode, int keep, const QString& folder) const
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".ini"));
        QFile::remove(path);
        AutoBackup::Settings s;
        s.mode = mode;
        s.keep = keep;
        s.folder = folder;
        if (!s.write(path))
            qFatal("settings not written");
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("veri"));
        // Five waybills keep every backup in this file small.
        makeFolder(m_folder, settings(), 5);
    }

    // The mode travels as an int, and an invalid QDate means no backup has ever been done.
    // EveryEnd is due even when a backup was already done today.
    void isDue_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDate>("lastDone");
        QTest::addColumn<bool>("due");
        const QDate today(2026, 12, 13);
        QTest::newRow("off") << int(AutoBackup::Mode::Off) << QDate() << false;
        QTest::newRow("every end, done today") << int(AutoBackup::Mode::EveryEnd) << today << true;
        QTest::newRow("daily, never") << int(AutoBackup::Mode::Daily) << QDate() << true;
        QTest::newRow("daily, yesterday") << int(AutoBackup::Mode::Daily) << today.addDays(-1) << true;
        QTest::newRow("daily, done today") << int(AutoBackup::Mode::Daily) << today << false;
        // A clock set back does not stop backups for good.
        QTest::newRow("daily, a day in the future") << int(AutoBackup::Mode::Daily) << today.addDays(1) << false;
    }
    void isDue()
    {
        QFETCH(int, mode);
        QFETCH(QDate, lastDone);
        QFETCH(bool, due);
        AutoBackup::Settings s;
        s.mode = AutoBackup::Mode(mode);
        QCOMPARE(AutoBackup::isDue(s, lastDone, QDate(2026, 12, 13)), due);
    }

    void settingsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("folder");
        // The keys are stored under [YEDEK]. The non-ASCII key and value check that UTF-8 text
        // survives the round trip.
        QTest::newRow("written by the program") << "[YEDEK]\nOtomatik=2\nKlasör=/yedek/ş\nSaklanacak=30\n"
                                                << 2 << 30 << "/yedek/ş";
        QTest::newRow("no file") << QString() << 0 << 7 << QString();
        // A mode outside the known values falls back to 0, and a keep of 0 falls back to 7.
        QTest::newRow("unknown mode, zero kept") << "[YEDEK]\nOtomatik=5\nSaklanacak=0\n" << 0 << 7 << QString();
        QTest::newRow("kept is not a number") << "[YEDEK]\nOtomatik=1\nSaklanacak=yedi\n" << 1 << 7 << QString();
    }
    void settingsReadBack()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(int, keep);
        QFETCH(QString, folder);
        const QString path = m_dir.filePath(QStringLiteral("okunan.ini"));
        QFile::remove(path);
        // A null text means no file is written at all, which is a different case from an empty
        // file.
        if (!text.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        }
        const AutoBackup::Settings s = AutoBackup::Settings::read(path);
        QCOMPARE(int(s.mode), mode);
        QCOMPARE(s.keep, keep);
        QCOMPARE(s.folder, folder);
    }

    // Each end makes a verified backup; the oldest go only after the new one is there, and
    // exactly `keep` remain.
    void rotationKeepsExactlyNVerifiedFiles()
    {
        // Keep is 2, and the runs are one minute apart. Trace: runs 0 and 1 remove nothing. Run 2
        // removes made[0] and leaves made[1..2]. Run 3 removes made[1] and leaves made[2..3], so
        // the new file exists before the old one goes.
        const QString out = m_dir.filePath(QStringLiteral("her-kapanis"));
        const QString path = ini(QStringLiteral("her"), AutoBackup::Mode::EveryEnd, 2, out);
        QStringList made;
        for (int i = 0; i < 4; ++i) {
            const AutoBackup::Outcome o
                = AutoBackup::runAtEnd(path, m_folder, settings(), QStringLiteral("FIRMA1"), kNow.addSecs(60 * i));
            QVERIFY(o.ran);
            made << QFileInfo(o.made.file).fileName();
            QCOMPARE(o.removed, i < 2 ? QStringList() : QStringList { made[i - 2] });
            QCOMPARE(backupsIn(out), made.mid(qMax(0, i - 1)));
        }
        for (const QString& name : backupsIn(out)) {
            const BackupFile::Contents c = BackupFile::inspect(QDir(out).filePath(name));
            QCOMPARE(c.description.value(QStringLiteral("companyCode")).toString(), QStringLiteral("FIRMA1"));
        }
        // All four runs fall on the same day, 18:30 to 18:33, so that date is recorded.
        QCOMPARE(AutoBackup::lastDone(path, QStringLiteral("FIRMA1")), kNow.date());
    }

    void dailyRunsAtTheFirstEndOfTheDay()
    {
        const QString out = m_dir.filePath(QStringLiteral("gunluk"));
        const QString path = ini(QStringLiteral("gunluk"), AutoBackup::Mode::Daily, 5, out);
        const auto run = [&](const QDateTime& when) {
            return AutoBackup::runAtEnd(path, m_folder, settings(), QStringLiteral("FIRMA1"), when).ran;
        };
        // The first end of the day runs, one an hour later is skipped, and the next day runs
        // again.
        QVERIFY(run(kNow));
        QVERIFY(!run(kNow.addSecs(3600)));
        QVERIFY(run(kNow.addDays(1)));
        QCOMPARE(backupsIn(out).size(), 2);
        // A separate Off settings file writes into the same folder, so the count staying at 2
        // shows that nothing was made.
        const QString off = ini(QStringLiteral("kapali"), AutoBackup::Mode::Off, 5, out);
        QVERIFY(!AutoBackup::runAtEnd(off, m_folder, settings(), QStringLiteral("FIRMA1"), kNow.addDays(2)).ran);
        QCOMPARE(backupsIn(out).size(), 2);
    }

    // A failed end-of-day backup is told, removes none of the older ones and is tried again.
    void aFailedBackupRemovesNothingAndIsTriedAgain_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no folder chosen") << "folder";
        QTest::newRow("the backup fails") << "company";
    }
    void aFailedBackupRemovesNothingAndIsTriedAgain()
    {
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("yedek"));
        QDir().mkpath(out);
        // There are two empty files with FIRMA1 backup names, and keep is 1, so a rotation that
        // went ahead would remove at least one of them.
        for (const QString& n : { QStringLiteral("FIRMA1_2026-12-01_18-00-00.kvyedek"),
                 QStringLiteral("FIRMA1_2026-12-02_18-00-00.kvyedek") }) {
            QFile f(QDir(out).filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString path = ini(
            QStringLiteral("hata-") + failure, AutoBackup::Mode::Daily, 1, failure == u"folder" ? QString() : out);
        const QString code = failure == u"company" ? QStringLiteral("YOK") : QStringLiteral("FIRMA1");
        try {
            AutoBackup::runAtEnd(path, m_folder, settings(), code, kNow);
            QFAIL("a failed automatic backup was not told");
        } catch (const AppError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Otomatik yedek alınamadı")), qPrintable(e.message()));
        }
        QCOMPARE(backupsIn(out).size(), 2);
        // No date is recorded, so the next end tries again.
        QVERIFY(!AutoBackup::lastDone(path, code).isValid());
    }
};

QTEST_GUILESS_MAIN(TestAutoBackup)
#include "test_auto_backup.moc"
