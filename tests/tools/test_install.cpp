// The installed program: `cmake --install` into a temporary prefix, then the installed
// korvan-cli makes a data folder and prints from the installed templates, the installed korvan
// comes up to its login, and the user's files land in the user's folders, none in the prefix.
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/version.h"
#include "tests/support/x_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Outcome of one child process: the exit code, or -1 when it did not start, timed out or did not
// exit normally, and its decoded output and error text.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts program with the given environment, writes input to its stdin and closes it, then waits
// up to 30 s to start and 5 minutes to finish; a failure to start or to finish returns -1 with the
// reason in err.
Run run(const QString& program, const QStringList& args, const QProcessEnvironment& env, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(30000))
        return { -1, {}, u"did not start: "_s + program };
    // stdin is written and closed even when input is empty, so a child reading stdin, as with
    // --password-stdin, gets end of input instead of waiting.
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(300000))
        return { -1, {}, u"timed out: "_s + program };
    // A crash gives -1 rather than its exit code, so it can never pass as 0.
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

// Every file and folder under root with its size and time of change.
QMap<QString, QString> snapshot(const QString& root)
{
    // Keys are paths relative to root, as "/bin/korvan", because the root prefix is cut off;
    // values are "size mtime-in-ms".
    QMap<QString, QString> files;
    // Hidden entries and folders count too, so a dot file written into the prefix would show up.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // A file rewritten with the same size still differs by its time of change.
        files.insert(info.filePath().mid(root.size()),
            QString::number(info.size()) + u' ' + QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    return files;
}

// The titles of the windows shown on the X display, as a window manager reads them.
QStringList shownWindowTitles(Display* display)
{
    QStringList titles;
    // XSync first, so the server has handled every request sent before the tree is read.
    XSync(display, False);
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are listed; the root variable is passed as input and gets
    // the root back as output.
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return titles;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // Windows that are not viewable, unmapped or under an unmapped parent, are skipped.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long length = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Reads up to 4096 32-bit units of _NET_WM_NAME as UTF8_STRING; a window without the
        // property yields no title.
        if (XGetWindowProperty(display, children[i], name, 0, 4096, False, utf8, &type, &format, &length, &after, &data)
                == Success
            && data) {
            // With 8-bit items, length is the byte count of the title.
            titles << QString::fromUtf8(reinterpret_cast<const char*>(data), int(length));
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return titles;
}

} // namespace

// Qt Test runs these slots in declaration order, and the order matters: the desktop test needs the
// settings the command-line test writes, and the last test compares the prefix with the snapshot
// taken right after installing.
class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_prefix;
    QString m_home;
    QString m_data;
    QProcessEnvironment m_env;
    // The prefix as installed, before any installed program ran.
    QMap<QString, QString> m_installed;

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString cli() const { return m_prefix + u"/bin/korvan-cli"_s; }
    // The settings folder is looked for under HOME/.config because initTestCase removes
    // XDG_CONFIG_HOME from the programs' environment.
    QString settingsFolder() const { return m_home + u"/.config/korvan-velunta/Ayarlar"_s; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_prefix = path(u"kurulum"_s);
        m_home = path(u"ev"_s);
        m_data = path(u"veri"_s);
        // cmake and the build folder come from compile definitions; cmake runs with the system
        // environment, not the test user's.
        const Run install = run(QStringLiteral(KORVAN_CMAKE),
            { u"--install"_s, QStringLiteral(KORVAN_BUILD_DIR), u"--prefix"_s, m_prefix },
            QProcessEnvironment::systemEnvironment());
        QVERIFY2(install.exitCode == 0, qPrintable(install.out + install.err));
        // Taken before any installed program runs, so every later change to the prefix shows
        // against it.
        m_installed = snapshot(m_prefix);

        // A user of the installed program: a home of the test's own.
        m_env = QProcessEnvironment::systemEnvironment();
        // A home inside the temporary folder.
        m_env.insert(u"HOME"_s, m_home);
        // Without the XDG variables the programs fall back to folders under HOME; the display
        // variables are removed so no program reaches the real desktop, and the password and lock
        // variables so the host's values do not leak in.
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                 "FIREBIRD_LOCK", "KORVAN_PASSWORD", "DISPLAY", "WAYLAND_DISPLAY" })
            m_env.remove(QString::fromLatin1(name));
        QVERIFY(QDir().mkpath(m_home));
    }

    void installedFiles()
    {
        // Paths are relative to the prefix, in snapshot's key form.
        const QStringList expected { "/bin/korvan", "/bin/korvan-cli", "/share/korvan-velunta/Rapor/Fatura_Text.fr3",
            "/share/korvan-velunta/Rapor/Irsaliye_Text.fr3", "/share/korvan-velunta/xsdrt/maindoc/UBL-Invoice-2.1.xsd",
            "/share/korvan-velunta/xsdrt/maindoc/UBL-DespatchAdvice-2.1.xsd",
            "/share/applications/korvan-velunta.desktop", "/share/metainfo/example.korvanyazilim.velunta.metainfo.xml",
            "/share/icons/hicolor/scalable/apps/korvan-velunta.svg" };
        for (const QString& file : expected)
            QVERIFY2(m_installed.contains(file), qPrintable(file));
        // The two programs and nothing else: no tests, no benchmarks, no settings.
        QCOMPARE(QDir(m_prefix + u"/bin"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            (QStringList { "korvan", "korvan-cli" }));
        // No installed path may name a test, a benchmark or a settings folder.
        for (const QString& file : m_installed.keys())
            QVERIFY2(!file.contains(u"test_"_s) && !file.contains(u"bench"_s) && !file.contains(u"Ayarlar"_s),
                qPrintable(file));
        QVERIFY(QFileInfo(cli()).isExecutable());
    }

    void desktopEntryAndMetainfoAreValid_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("desktop entry") << u"desktop-file-validate"_s
                                       << QStringList { m_prefix + u"/share/applications/korvan-velunta.desktop"_s };
        QTest::newRow("metainfo") << u"appstreamcli"_s
                                  << QStringList { u"validate"_s, u"--no-net"_s,
                                         m_prefix + u"/share/metainfo/example.korvanyazilim.velunta.metainfo.xml"_s };
    }
    void desktopEntryAndMetainfoAreValid()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        // findExecutable searches PATH; a missing validator fails the test instead of skipping it.
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty())
            QFAIL(qPrintable(tool + u" is not installed: scripts/install-deps.sh installs it"_s));
        const Run r = run(program, args, m_env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    }

    // The installed command line: settings into the user's ~/.config, a document printed from
    // the installed templates.
    void commandLinePrintsFromTheInstalledTemplates()
    {
        // The password reaches the program on stdin, ending with a newline.
        const Run init = run(cli(),
            { u"init"_s, m_data, u"--demo"_s, u"--code"_s, u"KV"_s, u"--user"_s, u"AHMET"_s, u"--password-stdin"_s },
            m_env, "Gizli1\n");
        QVERIFY2(init.exitCode == 0, qPrintable(init.err));
        QVERIFY(QFileInfo::exists(settingsFolder() + u"/Db_Ayar.ini"_s));
        QVERIFY(QFileInfo::exists(settingsFolder() + u"/Acilis.ini"_s));

        // An invoice of the demo's first customer with its first two products.
        QStringList companies = QDir(m_data).entryList({ u"*.FDB"_s }, QDir::Files);
        // Every .FDB except FIRMA.FDB is a company database; init must have made exactly one.
        companies.removeAll(u"FIRMA.FDB"_s);
        QCOMPARE(companies.size(), 1);
        {
            // The company file is opened directly to add an invoice for the command line to print.
            Connection c;
            c.open(QDir(m_data).filePath(companies.first()));
            Transaction t(&c);
            const int customer = Statement::singleValue(&c, &t, u"SELECT MIN(ID) FROM CARI_KART"_s).toInt();
            // The invoice header with number 4711, the number print is then given.
            t.executeImmediate(u"INSERT INTO SATIS_FATURASI_UST (ID, CARI_KART_ID, SERI, EVRAK_NO) VALUES "
                               "(NEXT VALUE FOR GEN_SATIS_FATURASI_UST_ID, %1, 'A', 4711)"_s.arg(customer));
            // Two lines, products 1 and 2, quantity 10 each, tied to the header by MAX(ID), the
            // row just inserted.
            for (int product : { 1, 2 })
                t.executeImmediate(u"INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, STOK_KART_ID, MIKTAR) "
                                   "VALUES (NEXT VALUE FOR GEN_SATIS_FATURASI_ALT_ID, "
                                   "(SELECT MAX(ID) FROM SATIS_FATURASI_UST), %1, 10)"_s.arg(product));
            // Committed and closed before the command line opens the same file.
            t.commit();
            c.close();
        }
        // A folder name with non-ASCII letters, to see the output path handled.
        const QString pdf = path(u"çıktı/fatura.pdf"_s);
        QVERIFY(QDir().mkpath(QFileInfo(pdf).absolutePath()));
        const Run print = run(cli(), { u"print"_s, u"fatura"_s, u"4711"_s, pdf }, m_env);
        QVERIFY2(print.exitCode == 0, qPrintable(print.err));
        const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
        if (pdftotext.isEmpty())
            QFAIL("pdftotext (poppler-utils) is not installed: scripts/install-deps.sh installs it");
        // -layout keeps the page's layout; "-" writes the text to stdout.
        const Run text = run(pdftotext, { u"-layout"_s, pdf, u"-"_s }, m_env);
        QVERIFY2(text.out.contains(u"3560712342"_s), qPrintable(text.out)); // the seller's tax number
        QVERIFY2(text.out.contains(u"4711"_s), qPrintable(text.out));
    }

    // The installed desktop program comes up to its login window on a private X server, reading
    // the settings the command line wrote, and ends on SIGTERM as on a normal close.
    void desktopProgramReachesItsLogin()
    {
        // Skipped rather than failed when the earlier test did not write its settings.
        if (!QFileInfo::exists(settingsFolder() + u"/Db_Ayar.ini"_s))
            QSKIP("needs the data folder of commandLinePrintsFromTheInstalledTemplates");
        XServer x;
        if (!x.isRunning())
            QFAIL("Xvfb is not installed: scripts/install-deps.sh installs it");
        Display* display = XOpenDisplay(x.display().toLocal8Bit().constData());
        QVERIFY(display);
        // The guard closes the display on every way out of the test, a failing check included.
        const auto closeDisplay = qScopeGuard([display] { XCloseDisplay(display); });

        QProcessEnvironment env = m_env;
        env.insert(u"DISPLAY"_s, x.display());
        // The xcb platform is forced so the window shows on the private X server.
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        QProcess korvan;
        korvan.setProcessEnvironment(env);
        korvan.start(m_prefix + u"/bin/korvan"_s, {});
        QVERIFY(korvan.waitForStarted(30000));
        // The title carries the program's version from the KORVAN_VERSION macro.
        const QString login = u"Korvan Velunta - Fatura ve İrsaliye Yazdırma " KORVAN_VERSION ""_s;
        QStringList shown;
        // Polls the window titles until the login shows or the program has exited, for up to 120
        // s.
        const bool up = QTest::qWaitFor(
            [&] {
                shown = shownWindowTitles(display);
                return shown.contains(login) || korvan.state() == QProcess::NotRunning;
            },
            120000);
        ::kill(pid_t(korvan.processId()), SIGTERM);
        QVERIFY(korvan.waitForFinished(60000));
        // Exactly one shown window with the login's title; anything else fails with the titles and
        // the program's error output.
        QVERIFY2(up && shown == QStringList { login },
            qPrintable(shown.join(u" | "_s) + u"\n"_s + QString::fromUtf8(korvan.readAllStandardError())));
        // The test expects SIGTERM to end the program as a normal close would, with exit code 0.
        QCOMPARE(korvan.exitStatus(), QProcess::NormalExit);
        QCOMPARE(korvan.exitCode(), 0);
    }

    // The user's settings are in the user's folder; the installation is as installed.
    void nothingWrittenIntoTheInstallation()
    {
        QVERIFY(QFileInfo(settingsFolder()).isDir());
        // Any file added, removed, resized or touched under the prefix breaks the comparison.
        QCOMPARE(snapshot(m_prefix), m_installed);
    }
};

// No QApplication: the test reaches the X display through Xlib alone.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
