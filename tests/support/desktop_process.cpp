/*
 * Prepares a Firebird data folder on a test server and drives desktop driver processes against it.
 * ServerDataFolder::create runs first: it makes the directory and template databases through the
 * server and adds the single login user. addCompany then has the server copy the template and
 * records the company's row, and writeDesktopSettings points a program folder's ini at the
 * folder's address. DesktopProcess starts the driver with a private home and runtime folder, then
 * talks to it line by line: send writes a command, and nextLine waits for one answer line. Launch
 * and read failures leave their reason in m_error.
 */
#include "tests/support/desktop_process.h"

#include "data/data_folder.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/services.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/ini_file.h"
#include "platform/password_hash.h"
#include "tests/support/firebird_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <csignal>

// ------------------------------------------------------------------ the data folder

ServerDataFolder::ServerDataFolder(const FirebirdServer& server)
    : m_server(server)
{
}

QString ServerDataFolder::address() const
{
    return m_server.address(m_dir.path());
}

void ServerDataFolder::create()
{
    // A missing temporary folder or Bos_Data subfolder throws DbError before any database is made.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("Bos_Data")))
        throw DbError(QStringLiteral("no temporary data folder"));
    DbAyar settings;
    settings.kullanici = m_server.user();
    settings.sifre = m_server.password();
    // Both databases are created through the server's address with its administrator's
    // credentials, so the server process creates the files.
    Schema::createDirectoryDatabase(VeriKlasoru::directoryDatabase(address()), settings);
    Schema::createCompanyDatabase(VeriKlasoru::templateDatabase(address()), settings);

    // The user row is inserted and committed in a transaction of its own. The stored password is
    // hashed, while userPassword() stays plain for the desktops' login. Its ID comes from
    // GEN_FIRMA_TANIM_ID, the same generator the company rows use.
    Connection c;
    c.setCredentials(m_server.user(), m_server.password());
    c.open(VeriKlasoru::directoryDatabase(address()));
    Transaction tr(&c);
    Statement user(&c, &tr);
    user.setSql(
        QStringLiteral("INSERT INTO KULLANICI (ID, KULLANICI_ADI, SIFRE, EKLE, SIL, DEGISTIR, INCELE, YONETICI) "
                       "VALUES (NEXT VALUE FOR GEN_FIRMA_TANIM_ID, :AD, :SIFRE, 'True', 'True', 'True', 'True', "
                       "'True')"));
    user.setParam(QStringLiteral("AD"), userName());
    user.setParam(QStringLiteral("SIFRE"), PasswordHash::hash(userPassword()));
    user.execute();
    tr.commit();
}

QString ServerDataFolder::addCompany(const QString& code, const QString& dataYol)
{
    // The copy is given plain paths (path()), which the server resolves on its own side. The
    // directory row's DATA_YOL holds only dataYol, and the returned name uses address(), the form
    // clients connect with.
    DbServices::copyDatabaseOnServer(m_server.server(), m_server.user(), m_server.password(),
        VeriKlasoru::templateDatabase(path()), VeriKlasoru::companyDatabase(path(), dataYol));
    Connection c;
    c.setCredentials(m_server.user(), m_server.password());
    c.open(VeriKlasoru::directoryDatabase(address()));
    Transaction tr(&c);
    Statement firma(&c, &tr);
    firma.setSql(QStringLiteral("INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU, UNVANI, DATA_YOL) "
                                "VALUES (NEXT VALUE FOR GEN_FIRMA_TANIM_ID, :KOD, :KOD, :YOL)"));
    firma.setParam(QStringLiteral("KOD"), code);
    firma.setParam(QStringLiteral("YOL"), dataYol);
    firma.execute();
    tr.commit();
    return VeriKlasoru::companyDatabase(address(), dataYol);
}

bool ServerDataFolder::writeDesktopSettings(const QString& programFolder) const
{
    if (!QDir(programFolder).mkpath(QStringLiteral("Ayarlar")))
        return false;
    IniFile ini(programFolder + QStringLiteral("/Ayarlar/Db_Ayar.ini"));
    const QString section = QStringLiteral("DB_YOL");
    ini.setValue(section, QStringLiteral("Veri Tabanı Yol"), address());
    ini.setValue(section, QStringLiteral("Kullanıcı"), m_server.user());
    ini.setValue(section, QStringLiteral("Şifre"), m_server.password());
    // Holding the password, it is readable by its owner alone.
    return ini.save(nullptr, true);
}

// ------------------------------------------------------------------ one desktop

DesktopProcess::~DesktopProcess()
{
    // A driver still running at destruction is killed and waited for.
    if (isRunning())
        kill();
}

QString DesktopProcess::driverPath()
{
    // Built beside the tests and the benchmarks.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/korvan_desktop_driver");
}

bool DesktopProcess::launch(const ServerDataFolder& data, const QString& company)
{
    const QString programFolder = m_home.filePath(QStringLiteral("program"));
    // The settings go into a program folder inside m_home, so each desktop reads its own
    // Db_Ayar.ini.
    if (!m_home.isValid() || !data.writeDesktopSettings(programFolder)) {
        m_error = QStringLiteral("could not prepare the desktop's program folder");
        return false;
    }
    return startDriver({ QStringLiteral("--program-folder"), programFolder, QStringLiteral("--company"), company,
        QStringLiteral("--user"), data.userName(), QStringLiteral("--password"), data.userPassword() });
}

bool DesktopProcess::launch(
    const QString& programFolder, const QString& company, const QString& user, const QString& password)
{
    if (!m_home.isValid()) {
        m_error = QStringLiteral("no temporary home for the desktop");
        return false;
    }
    return startDriver({ QStringLiteral("--program-folder"), programFolder, QStringLiteral("--company"), company,
        QStringLiteral("--user"), user, QStringLiteral("--password"), password });
}

bool DesktopProcess::startDriver(const QStringList& arguments)
{
    // A runtime folder of its own too, private as the desktop session's is.
    const QString runtime = m_home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // The runtime folder is restricted to its owner only.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // With HOME under m_home and XDG_CONFIG_HOME removed, configuration the driver writes in the
    // usual places lands in the temporary home.
    env.insert(QStringLiteral("HOME"), m_home.filePath(QStringLiteral("home")));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    // The offscreen platform lets the driver run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(env);
    // The driver's stderr passes straight through to the test's stderr, so only its stdout is read
    // by nextLine.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(driverPath(), arguments);
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("%1 did not start: %2").arg(driverPath(), m_process.errorString());
        return false;
    }
    return true;
}

bool DesktopProcess::waitReady(int timeoutMs)
{
    const QString ready = nextLine(timeoutMs);
    // An empty line means nextLine has already set m_error. Any other line that is not READY is
    // reported as it came.
    if (ready.isEmpty())
        return false;
    if (!ready.startsWith(QStringLiteral("READY "))) {
        m_error = QStringLiteral("the desktop did not log in: %1").arg(ready);
        return false;
    }
    return true;
}

void DesktopProcess::send(const QString& command)
{
    m_process.write(command.toUtf8() + '\n');
    // QProcess hands buffered input over only when it is waited on: without this, a desktop
    // would get its command when the test starts waiting for its answer, one after another.
    m_process.waitForBytesWritten();
}

QString DesktopProcess::nextLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()
            || !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // A last line may arrive just as the process ends or the deadline passes; it is still
            // returned.
            if (m_process.canReadLine())
                break;
            m_error = m_process.state() == QProcess::NotRunning
                ? QStringLiteral("the desktop ended (exit code %1)").arg(m_process.exitCode())
                : QStringLiteral("no answer from the desktop in %1 ms").arg(timeoutMs);
            return {};
        }
    }
    // trimmed() drops the newline and any surrounding blanks, so "BYE\r\n" compares equal to
    // "BYE".
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

void DesktopProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

bool DesktopProcess::signalAndWait(int signalNumber, int timeoutMs)
{
    // Returns false without waiting when the process is not running or the POSIX kill call fails.
    if (!isRunning() || ::kill(pid_t(m_process.processId()), signalNumber) != 0)
        return false;
    return m_process.waitForFinished(timeoutMs);
}

bool DesktopProcess::quit(int timeoutMs)
{
    send(QStringLiteral("quit"));
    const QString bye = nextLine(timeoutMs);
    // Stdin is closed after the answer, then the process's end is awaited. All four conditions
    // must hold, so a missing BYE fails even if the process later exits with code 0.
    m_process.closeWriteChannel();
    const bool ended = m_process.waitForFinished(timeoutMs);
    return bye == u"BYE" && ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}
