/*
 * Tests backups and restores against both the embedded engine and a Firebird server started for
 * the run. The areas covered are file naming, a backup taken while another attachment writes,
 * restores as a new company or into a fresh folder, refusal of damaged, foreign or newer-schema
 * files, cleanup after failed backups, and rotation. initTestCase starts the server, builds the
 * demo folder m_folder and takes one good backup m_backup, and the restore and refusal tests reuse
 * both. Tests that change files beyond that make their own folder in a QTemporaryDir. Databases
 * are compared as text rows through the fixture's rows(). Each refusal snapshots the company list
 * and the folder's files before the call and compares them afterwards.
 */
#include "backup/backup.h"
#include "backup/backup_file.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/firebird_server.h"

#include "platform/app_error.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace BackupFixture;

namespace {

// Hidden files are included, so a stray temporary or partial file left behind shows up in the
// comparison.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// An unreadable file gives an empty array, which the size checks further on catch.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The QVERIFY and QCOMPARE here record a failure and return from this helper only.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Reads one section's payload through SectionReader. The buffer starts at the section's declared
// size and is then cut to the count actually read, so a short read gives fewer bytes. A file that
// cannot be opened gives an empty array.
QByteArray sectionBytes(const QString& file, const BackupFile::Section& s)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    BackupFile::SectionReader r(in, s);
    QByteArray all(s.size, Qt::Uninitialized);
    all.resize(r.read(all.data(), all.size()));
    return all;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FirebirdServer> m_server;
    QTemporaryDir m_dir;
    QString m_folder; // a data folder the refusals restore into
    QString m_backup; // a good backup of its first company

    // Every connection, embedded or through the server, uses the started server's user and
    // password.
    DbAyar s() const { return settings(m_server->user(), m_server->password()); }

    // Company codes come in directory order by ID, so the insertion order can be compared.
    QStringList companies(const QString& folder) const
    {
        return rows(VeriKlasoru::directoryDatabase(folder), s(),
            QStringLiteral("SELECT FIRMA_KODU FROM FIRMA_TANIM ORDER BY ID"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<FirebirdServer>();
        // A missing server program fails the tests here with the reason, never a silent skip.
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("veri"));
        makeFolder(m_folder, s());
        // Taken at kNow, the file is named FIRMA1_2026-12-13_18-30-00.kvyedek, as the plain
        // fileNames row shows.
        m_backup = Backup::backupCompany(
            m_folder, s(), QStringLiteral("FIRMA1"), m_dir.filePath(QStringLiteral("yedek")), kNow)
                       .file;
        QVERIFY(QFileInfo::exists(m_backup));
    }
    void cleanupTestCase() { m_server.reset(); }

    // In these rows, '_', '-', letters and digits stay as they are. '.' and '/' become %2E and
    // %2F, and Ş becomes its UTF-8 bytes %C5%9E. '%' itself becomes %25, so the code "A%2F" gives
    // A%252F and cannot clash with the name for "A/", which is A%2F.
    void fileNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "FIRMA1"
                               << "FIRMA1_2026-12-13_18-30-00.kvyedek";
        QTest::newRow("underscore and dash stay") << "A_B-2"
                                                  << "A_B-2_2026-12-13_18-30-00.kvyedek";
        QTest::newRow("a slash cannot lead elsewhere") << "../A/B"
                                                       << "%2E%2E%2FA%2FB_2026-12-13_18-30-00.kvyedek";
        QTest::newRow("Turkish letters") << "ŞUBE"
                                         << "%C5%9EUBE_2026-12-13_18-30-00.kvyedek";
        QTest::newRow("a percent sign is encoded too") << "A%2F"
                                                       << "A%252F_2026-12-13_18-30-00.kvyedek";
    }
    void fileNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(Backup::fileName(code, kNow), name);
        QVERIFY(Backup::isBackupOf(name, code));
        // A name with a .part ending is not a backup. A code with an X appended must not match
        // either, so FIRMA1 does not claim FIRMA1X's files.
        QVERIFY(!Backup::isBackupOf(name + QStringLiteral(".part"), code));
        QVERIFY(!Backup::isBackupOf(name, code + u'X'));
    }

    // A backup taken while another attachment commits and holds uncommitted rows has what was
    // committed when it began, and so has the company restored from it.
    void roundTripWhileAnotherAttachmentWrites_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("embedded") << false;
        QTest::newRow("through a server") << true;
    }
    void roundTripWhileAnotherAttachmentWrites()
    {
        QFETCH(bool, onServer);
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("veri"));
        makeFolder(local, s());
        // On the server, the folder is the server's address for the same local path.
        const QString folder = onServer ? m_server->address(local) : local;
        const QString company = companyDatabase(folder, QStringLiteral("FIRMA1"), s());
        const QString lines = QStringLiteral("SELECT * FROM IRSALIYE_ALT ORDER BY ID");
        const QString customers = QStringLiteral("SELECT * FROM CARI_KART ORDER BY ID");
        const Backup::RowCounts before = Backup::countRows(company, s());
        const QStringList linesBefore = rows(company, s(), lines);
        const QStringList customersBefore = rows(company, s(), customers);
        // 100 lines come from makeFolder's default 20 waybills of 5 lines each.
        QCOMPARE(before.value(QStringLiteral("IRSALIYE_ALT")), 100);

        // A second attachment holds one uncommitted customer for the whole backup.
        Connection writer;
        writer.setCredentials(s().kullanici, s().sifre);
        writer.open(company);
        Transaction pending(&writer);
        Statement uncommitted(&writer, &pending);
        uncommitted.setSql(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI) VALUES (NEXT VALUE FOR "
                                          "GEN_CARI_KART_ID, 'YARIM KALAN')"));
        uncommitted.execute();
        bool wrote = false;
        const QString out = dir.filePath(QStringLiteral("yedek"));
        const Backup::Made made
            = Backup::backupCompany(folder, s(), QStringLiteral("FIRMA1"), out, kNow, [&](const Backup::Progress& p) {
                  // The Backup stage may report more than once, and the flag makes only its first
                  // report commit the 3 waybills of 5 lines. That takes the live database to 115
                  // lines while the backup keeps the 100 it began with.
                  if (p.stage == Backup::Progress::Stage::Backup && !wrote) {
                      wrote = true;
                      addWaybills(writer, 3, 5);
                  }
              });
        // The uncommitted customer is rolled back, so it was never committed at any point.
        pending.rollback();
        writer.close();
        QVERIFY(wrote);
        QCOMPARE(Backup::countRows(company, s()).value(QStringLiteral("IRSALIYE_ALT")), 115);

        QCOMPARE(made.companyRows, before);
        QCOMPARE(made.companyCode, QStringLiteral("FIRMA1"));
        QCOMPARE(filesIn(out), QStringList { QStringLiteral("FIRMA1_2026-12-13_18-30-00.kvyedek") });
        QCOMPARE(made.directoryRows.value(QStringLiteral("KULLANICI")), 1);
        // The backup file must have no read or write bits for group or others.
        const QFileDevice::Permissions others
            = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(made.file) & others, QFileDevice::Permissions());

        // Given an empty code, the restore derives FIRMA1_2 from the backed-up code while FIRMA1
        // still exists.
        const Backup::Restored r = Backup::restoreAsNewCompany(folder, s(), made.file, {}, kNow.addSecs(60));
        QCOMPARE(r.code, QStringLiteral("FIRMA1_2"));
        QCOMPARE(companies(folder), QStringList({ QStringLiteral("FIRMA1"), QStringLiteral("FIRMA1_2") }));
        const QString restored = companyDatabase(folder, r.code, s());
        QVERIFY(restored != company);
        QCOMPARE(Backup::countRows(restored, s()), before);
        QCOMPARE(rows(restored, s(), lines), linesBefore);
        QCOMPARE(rows(restored, s(), customers), customersBefore);
        // The new company carries the backed-up company's details.
        const QString details = QStringLiteral("SELECT UNVANI, VERGI_NO, IL, OZEL_ALAN_4 FROM FIRMA_TANIM WHERE "
                                               "FIRMA_KODU = '%1'");
        QCOMPARE(rows(VeriKlasoru::directoryDatabase(folder), s(), details.arg(r.code)),
            rows(VeriKlasoru::directoryDatabase(folder), s(), details.arg(QStringLiteral("FIRMA1"))));
    }

    void restoreTakesTheCodeGiven()
    {
        // The code gets a random suffix in 0..99999.
        const QString code = QStringLiteral("GERI_%1").arg(QRandomGenerator::global()->bounded(100000));
        const Backup::Restored r = Backup::restoreAsNewCompany(m_folder, s(), m_backup, code, kNow.addDays(1));
        QCOMPARE(r.code, code);
        QVERIFY(companies(m_folder).contains(code));
        QCOMPARE(Backup::countRows(companyDatabase(m_folder, code, s()), s()),
            Backup::countRows(companyDatabase(m_folder, QStringLiteral("FIRMA1"), s()), s()));

        // A code already in the directory is refused, and nothing is made for it.
        const QStringList files = filesIn(m_folder);
        try {
            // Lower-case firma1 still counts as taken, since FIRMA1 exists.
            Backup::restoreAsNewCompany(m_folder, s(), m_backup, QStringLiteral("firma1"), kNow.addDays(2));
            QFAIL("a taken code was accepted");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("zaten kullanılıyor")), qPrintable(e.message()));
        }
        QCOMPARE(filesIn(m_folder), files);
    }

    // A restore stopped midway (the desktop's cancel) leaves no database and no directory row.
    void aStoppedRestoreLeavesNothing()
    {
        const QStringList before = companies(m_folder);
        const QStringList files = filesIn(m_folder);
        int calls = 0;
        try {
            Backup::restoreAsNewCompany(m_folder, s(), m_backup, {}, kNow.addDays(5), [&](const Backup::Progress& p) {
                // Throws on the second Restore-stage report. The AppError reaches the caller with
                // its message unchanged, and calls staying at 2 shows that the restore went no
                // further.
                if (p.stage == Backup::Progress::Stage::Restore && ++calls == 2)
                    throw AppError(QStringLiteral("Geri yükleme durduruldu."));
            });
            QFAIL("the restore was not stopped");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("Geri yükleme durduruldu."));
        }
        QCOMPARE(calls, 2);
        QCOMPARE(companies(m_folder), before);
        QCOMPARE(filesIn(m_folder), files);
    }

    // What is not a whole backup never reaches the engine, and leaves the directory as it was.
    void refusesWhatIsNotABackup_data()
    {
        // Files whose opening is not recognised are reported as not being a backup. Files with a
        // valid opening that are then cut, altered or extended are reported as incomplete or
        // damaged.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("told");
        const QString notOurs = QStringLiteral("yedeği değil");
        const QString broken = QStringLiteral("eksik ya da bozuk");
        QTest::newRow("noise") << "noise" << notOurs;
        QTest::newRow("empty file") << "empty" << notOurs;
        QTest::newRow("the engine's own backup") << "gbak" << notOurs;
        QTest::newRow("cut in its opening") << "cut:6" << notOurs;
        QTest::newRow("cut in the company") << "cut:half" << broken;
        QTest::newRow("last byte missing") << "cut:-1" << broken;
        QTest::newRow("a byte changed") << "flip" << broken;
        QTest::newRow("a byte too many") << "append" << broken;
    }
    void refusesWhatIsNotABackup()
    {
        QFETCH(QString, damage);
        QFETCH(QString, told);
        const QByteArray good = readAll(m_backup);
        QVERIFY(good.size() > 1000);
        QByteArray bytes;
        if (damage == u"noise") {
            bytes.resize(4096);
            // A fixed seed makes the 4096 noise bytes the same on every run.
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        } else if (damage == u"gbak") {
            const BackupFile::Contents c = BackupFile::inspect(m_backup);
            // Only the company section's payload is used, without the surrounding container.
            bytes = sectionBytes(m_backup, *c.section(BackupFile::kCompanyTag));
            QVERIFY(bytes.size() > 1000);
        } else if (damage == u"cut:6") {
            bytes = good.left(6);
        } else if (damage == u"cut:half") {
            bytes = good.left(good.size() / 2);
        } else if (damage == u"cut:-1") {
            bytes = good.chopped(1);
        } else if (damage == u"flip") {
            bytes = good;
            // Flips bit 0x10 of the byte a third of the way in.
            bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x10);
        } else if (damage == u"append") {
            // Adds a single zero byte after the finished file.
            bytes = good + '\0';
        }
        const QString file = m_dir.filePath(QStringLiteral("bozuk.kvyedek"));
        writeAll(file, bytes);
        const QStringList before = companies(m_folder);
        const QStringList files = filesIn(m_folder);
        try {
            Backup::restoreAsNewCompany(m_folder, s(), file, {}, kNow.addDays(3));
            QFAIL("a damaged backup was restored");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(told), qPrintable(e.message()));
        }
        QCOMPARE(companies(m_folder), before);
        QCOMPARE(filesIn(m_folder), files);
    }

    void refusesABackupOfANewerSchema()
    {
        // The same backup, described as one of a later program.
        const BackupFile::Contents c = BackupFile::inspect(m_backup);
        // Copies the description and raises companySchema one above the program's own version.
        QJsonObject d = c.description;
        d.insert(QStringLiteral("companySchema"), Schema::companyVersion + 1);
        d.insert(QStringLiteral("program"), QStringLiteral("Korvan Velunta 9.0"));
        const QString file = m_dir.filePath(QStringLiteral("yeni.kvyedek"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            BackupFile::Writer w(out);
            for (const char* tag : { BackupFile::kCompanyTag, BackupFile::kDirectoryTag }) {
                const QByteArray data = sectionBytes(m_backup, *c.section(tag));
                w.beginSection(tag);
                w.write(data.constData(), data.size());
                w.endSection();
            }
            const QByteArray meta = QJsonDocument(d).toJson();
            w.beginSection(BackupFile::kDescriptionTag);
            w.write(meta.constData(), meta.size());
            w.endSection();
            w.finish();
        }
        const QStringList before = companies(m_folder);
        const QStringList files = filesIn(m_folder);
        try {
            Backup::restoreAsNewCompany(m_folder, s(), file, {}, kNow.addDays(4));
            QFAIL("a backup of a newer schema was restored");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("daha yeni bir sürümüyle")), qPrintable(e.message()));
            // The message names the program version taken from the description.
            QVERIFY2(e.message().contains(QStringLiteral("9.0")), qPrintable(e.message()));
        }
        QCOMPARE(companies(m_folder), before);
        QCOMPARE(filesIn(m_folder), files);
    }

    // A backup that cannot be finished leaves no file behind, least of all one by a backup's name.
    void aFailedBackupLeavesNoFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("stopped while the engine writes") << "stop:backup";
        QTest::newRow("stopped while it is read back") << "stop:verify";
        QTest::newRow("no such company") << "company";
        QTest::newRow("the folder cannot be made") << "folder";
    }
    void aFailedBackupLeavesNoFile()
    {
        QFETCH(QString, failure);
        QTemporaryDir dir;
        QString out = dir.filePath(QStringLiteral("yedek"));
        QString code = QStringLiteral("FIRMA1");
        Backup::ProgressFn progress;
        // Each stop case throws when its stage first reports. One case uses the unknown code YOK.
        // In the last case the output path lies under a regular file named "dosya", so the folder
        // cannot be created.
        if (failure.startsWith(u"stop:")) {
            const auto stage
                = failure == u"stop:backup" ? Backup::Progress::Stage::Backup : Backup::Progress::Stage::Verify;
            progress = [stage](const Backup::Progress& p) {
                if (p.stage == stage)
                    throw AppError(QStringLiteral("Yedekleme durduruldu."));
            };
        } else if (failure == u"company") {
            code = QStringLiteral("YOK");
        } else {
            writeAll(dir.filePath(QStringLiteral("dosya")), "x");
            out = dir.filePath(QStringLiteral("dosya/yedek"));
        }
        QVERIFY_THROWS_EXCEPTION(AppError, Backup::backupCompany(m_folder, s(), code, out, kNow, progress));
        // Hidden files are listed, so a partial file left behind would also fail here. When the
        // folder was never made, the listing is empty.
        QCOMPARE(filesIn(out), QStringList());
    }

    // A machine that lost its data folder gets back its users, the company and its details.
    void restoreIntoNewFolderBringsTheUsersBack()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("eski"));
        // The source gets 7 waybills. A second user, AYSE, and a second company, SUBE, are added
        // to its directory, and both take their IDs from GEN_FIRMA_TANIM_ID.
        makeFolder(source, s(), 7);
        const QString sourceDirectory = VeriKlasoru::directoryDatabase(source);
        {
            Connection c;
            c.setCredentials(s().kullanici, s().sifre);
            c.open(sourceDirectory);
            c.executeImmediate(QStringLiteral("INSERT INTO KULLANICI (ID, KULLANICI_ADI, SIFRE) VALUES (NEXT VALUE "
                                              "FOR GEN_FIRMA_TANIM_ID, 'AYSE', 'x')"));
            c.executeImmediate(QStringLiteral("INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU, DATA_YOL) VALUES (NEXT VALUE "
                                              "FOR GEN_FIRMA_TANIM_ID, 'SUBE', 'YOK')"));
            c.close();
        }
        const Backup::Made made
            = Backup::backupCompany(source, s(), QStringLiteral("FIRMA1"), dir.filePath(QStringLiteral("y")), kNow);
        const QString users = QStringLiteral("SELECT KULLANICI_ADI, SIFRE, YONETICI FROM KULLANICI ORDER BY ID");

        const QString target = dir.filePath(QStringLiteral("yeni"));
        const Backup::Restored r = Backup::restoreIntoNewFolder(target, s(), made.file);
        QCOMPARE(r.code, QStringLiteral("FIRMA1"));
        // Every user comes back as it was in the source. Of the directory's companies, only the
        // backed-up FIRMA1 is restored, not SUBE.
        QCOMPARE(rows(VeriKlasoru::directoryDatabase(target), s(), users), rows(sourceDirectory, s(), users));
        QCOMPARE(companies(target), QStringList { QStringLiteral("FIRMA1") });
        const QString company = companyDatabase(target, QStringLiteral("FIRMA1"), s());
        QCOMPARE(Backup::countRows(company, s()),
            Backup::countRows(companyDatabase(source, QStringLiteral("FIRMA1"), s()), s()));
        QVERIFY(QFileInfo::exists(VeriKlasoru::templateDatabase(target)));

        // Never over a folder that has its directory.
        const QStringList files = filesIn(target);
        // The target now has its directory, so a second restore into it is refused and its files
        // stay as they were.
        QVERIFY_THROWS_EXCEPTION(AppError, Backup::restoreIntoNewFolder(target, s(), made.file));
        QCOMPARE(filesIn(target), files);

        // A damaged file leaves nothing in the new folder.
        const QString broken = dir.filePath(QStringLiteral("kesik.kvyedek"));
        // A backup cut by 40 bytes must not leave a directory database in a folder that did not
        // exist before.
        writeAll(broken, readAll(made.file).chopped(40));
        const QString other = dir.filePath(QStringLiteral("baska"));
        QVERIFY_THROWS_EXCEPTION(AppError, Backup::restoreIntoNewFolder(other, s(), broken));
        QVERIFY(!QFileInfo::exists(VeriKlasoru::directoryDatabase(other)));
    }

    void rotationKeepsTheNewest()
    {
        QTemporaryDir dir;
        // Sorted by name, the plain 12th file comes before the one ending in _2, so _2 counts as
        // the newer of the two.
        const QStringList names { QStringLiteral("FIRMA1_2026-12-10_18-00-00.kvyedek"),
            QStringLiteral("FIRMA1_2026-12-11_18-00-00.kvyedek"), QStringLiteral("FIRMA1_2026-12-12_18-00-00.kvyedek"),
            QStringLiteral("FIRMA1_2026-12-12_18-00-00_2.kvyedek"),
            QStringLiteral("FIRMA1_2026-12-13_18-00-00.kvyedek"),
            // Not FIRMA1's backups, or not finished ones: never touched.
            QStringLiteral("FIRMA10_2026-12-01_18-00-00.kvyedek"),
            QStringLiteral("FIRMA1_2026-12-01_18-00-00.kvyedek.part"), QStringLiteral("FIRMA1_notlar.txt") };
        for (const QString& n : names)
            writeAll(dir.filePath(n), "x");
        // With keep 2, the three oldest FIRMA1 backups are removed and returned oldest first. The
        // two newest remain, and FIRMA10's file, the .part file and the text file are left alone.
        QCOMPARE(
            Backup::rotate(dir.path(), QStringLiteral("FIRMA1"), 2), QStringList({ names[0], names[1], names[2] }));
        QStringList left { names[3], names[4], names[5], names[6], names[7] };
        left.sort();
        QCOMPARE(filesIn(dir.path()), left);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
