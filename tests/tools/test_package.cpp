// The Debian package scripts/package.sh makes: what it holds and what it depends on.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// initTestCase runs the packaging script once and records the package's file list and sizes; every
// later test reads only that record or the package's control fields.
class TestPackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_out;
    QString m_deb;
    // Paths as the listing gives them, each starting with "./".
    QStringList m_files; // ./usr/bin/korvan ...
    // Size in bytes of each listed path.
    QMap<QString, qint64> m_sizes;

    // Waits without a time limit and returns stdout followed by stderr; a crash sets exitCode to
    // -1.
    static QString output(const QString& program, const QStringList& args, int* exitCode = nullptr)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(-1);
        if (exitCode)
            *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }

    // One control field's value, trimmed; stderr is part of the text, so an error from dpkg-deb
    // would stand in the value.
    QString field(const QString& name) const { return output(u"dpkg-deb"_s, { u"-f"_s, m_deb, name }).trimmed(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_out.isValid());
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The build folder and the flag are passed to the script through its environment.
        env.insert(u"KORVAN_BUILD_DIR"_s, QStringLiteral(KORVAN_BUILD_DIR));
        env.insert(u"KORVAN_PACKAGE_BUILT"_s, u"1"_s);
        script.setProcessEnvironment(env);
        // Merged channels put the script's output and errors in one log; the last 4000 characters
        // are shown on failure.
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral(KORVAN_SOURCE_DIR "/scripts/package.sh"), { m_out.path() });
        QVERIFY(script.waitForFinished(-1));
        const QString log = QString::fromUtf8(script.readAll());
        QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0, qPrintable(log.right(4000)));
        const QStringList debs = QDir(m_out.path()).entryList({ u"korvan-velunta_*.deb"_s }, QDir::Files);
        // Exactly one package made.
        QCOMPARE(debs.size(), 1);
        m_deb = m_out.filePath(debs.first());
        // Nothing but the package is left in the folder.
        QCOMPARE(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), debs);

        int exitCode = -1;
        const QString listing = output(u"dpkg-deb"_s, { u"-c"_s, m_deb }, &exitCode);
        QCOMPARE(exitCode, 0);
        // A listing line has permissions, owner, size, date and time before the path; group 1 is
        // the size and group 2 the rest of the line, spaces allowed.
        static const QRegularExpression line(uR"(^\S+\s+\S+\s+(\d+)\s+\S+\s+\S+\s+(\S.*)$)"_s);
        for (const QString& l : listing.split(u'\n', Qt::SkipEmptyParts)) {
            const auto m = line.match(l);
            // Lines that do not fit the pattern are skipped.
            if (m.hasMatch()) {
                m_files << m.captured(2);
                m_sizes.insert(m.captured(2), m.captured(1).toLongLong());
            }
        }
    }

    void holdsTheProgramAndItsFiles_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f :
            { "./usr/bin/korvan", "./usr/bin/korvan-cli", "./usr/share/korvan-velunta/Rapor/Fatura_Text.fr3",
                "./usr/share/korvan-velunta/Rapor/Irsaliye_Text.fr3",
                "./usr/share/korvan-velunta/xsdrt/maindoc/UBL-Invoice-2.1.xsd",
                "./usr/share/korvan-velunta/xsdrt/common/UBL-CommonAggregateComponents-2.1.xsd",
                "./usr/share/applications/korvan-velunta.desktop",
                "./usr/share/metainfo/example.korvanyazilim.velunta.metainfo.xml",
                "./usr/share/icons/hicolor/scalable/apps/korvan-velunta.svg" })
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void holdsTheProgramAndItsFiles()
    {
        QFETCH(QString, file);
        QVERIFY2(m_files.contains(file), qPrintable(m_files.join(u'\n')));
    }

    void holdsNoTestsAndStrippedPrograms()
    {
        for (const QString& f : std::as_const(m_files)) {
            QVERIFY2(!f.contains(u"test"_s) && !f.contains(u"bench"_s) && !f.contains(u"fuzz"_s), qPrintable(f));
            // The folder entry "./usr/bin/" is listed too and skipped; any other file there must
            // be one of the two programs.
            if (f.startsWith(u"./usr/bin/"_s) && f != u"./usr/bin/"_s)
                QVERIFY2(f == u"./usr/bin/korvan"_s || f == u"./usr/bin/korvan-cli"_s, qPrintable(f));
        }
        // The build's programs carry debugging information; the package's are stripped.
        for (const QString& program : { u"korvan"_s, u"korvan-cli"_s }) {
            const qint64 built = QFileInfo(QStringLiteral(KORVAN_BUILD_DIR "/bin/") + program).size();
            // A stripped program is expected at less than half the size of the program in the
            // build folder.
            QVERIFY2(m_sizes.value(u"./usr/bin/"_s + program) < built / 2, qPrintable(program));
        }
    }

    void control()
    {
        QCOMPARE(field(u"Package"_s), u"korvan-velunta"_s);
        // The version equals the build's KORVAN_VERSION_TEXT.
        QCOMPARE(field(u"Version"_s), QStringLiteral(KORVAN_VERSION_TEXT));
        QCOMPARE(field(u"Section"_s), u"misc"_s);
        QVERIFY(field(u"Maintainer"_s).contains(u"@"_s));
        const QString description = field(u"Description"_s);
        QVERIFY2(description.contains(u"waybills"_s) && description.contains(u"İrsaliye"_s), qPrintable(description));
    }

    // What the binaries link, found by dpkg-shlibdeps, and the engine loaded at run time.
    void dependsOnTheLibrariesAndTheEmbeddedEngine_data()
    {
        QTest::addColumn<QString>("package");
        for (const char* p : { "libfbclient2", "libqt6widgets6", "libqt6printsupport6", "libsodium23",
                 "firebird3.0-server-core", "firebird3.0-common", "qt6-qpa-plugins" })
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void dependsOnTheLibrariesAndTheEmbeddedEngine()
    {
        QFETCH(QString, package);
        // Entries are split at commas and only each entry's first word counts, so a version
        // constraint after the name does not matter.
        const QStringList depends = field(u"Depends"_s).split(u',');
        const bool found = std::any_of(depends.begin(), depends.end(),
            [&](const QString& d) { return d.trimmed().section(u' ', 0, 0) == package; });
        QVERIFY2(found, qPrintable(field(u"Depends"_s)));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
