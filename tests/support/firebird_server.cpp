#include "tests/support/firebird_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kHost = QStringLiteral("127.0.0.1");
const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("brivulonc");
constexpr int kStartAttempts = 3;
constexpr int kStartTimeoutMs = 5000;

// The engine's own folder: plugins, character sets and messages, which our private root
// links to. Debian keeps it under the multiarch library folder.
QString findEngineRoot()
{
    QStringList candidates;
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates << lib.filePath(arch + QStringLiteral("/firebird/3.0"));
    candidates << QStringLiteral("/usr/lib/firebird/3.0") << QStringLiteral("/opt/firebird");
    for (const QString& c : candidates) {
        if (QFileInfo(c + QStringLiteral("/plugins")).isDir() && QFileInfo(c + QStringLiteral("/intl")).isDir())
            return c;
    }
    return {};
}

QString findIsql(const QString& engineRoot)
{
    QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty() && QFileInfo(engineRoot + QStringLiteral("/bin/isql")).isExecutable())
        isql = engineRoot + QStringLiteral("/bin/isql");
    return isql;
}

sockaddr_in loopback(int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port the system hands out as free at this moment.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof(a);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool acceptsConnections(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const sockaddr_in a = loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0;
    ::close(fd);
    return ok;
}

QString sqlText(const QString& value)
{
    QString v = value;
    return u'\'' + v.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contents) == contents.size();
}

QProcessEnvironment serverEnvironment(const QString& base)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The root decides where firebird.conf, databases.conf, messages and character sets are found.
    env.insert(QStringLiteral("FIREBIRD"), base + QStringLiteral("/root"));
    env.insert(QStringLiteral("FIREBIRD_MSG"), base + QStringLiteral("/root"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), base + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), base + QStringLiteral("/tmp"));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    // The server's own programs read their configuration and match their switches (isql's
    // "-i") with the C library's character classes, which the Turkish dotted and dotless I
    // break; a server on a Turkish machine
    // needs LC_CTYPE=C.UTF-8 (README, "A Firebird server"), as our program gives its embedded
    // engine. The rest of the locale stays the machine's.
    if (env.contains(QStringLiteral("LC_ALL"))) {
        const QString all = env.value(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_ALL"));
        for (const char* category : { "LANG", "LC_COLLATE", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME" })
            env.insert(QString::fromLatin1(category), all);
    }
    env.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    return env;
}

} // namespace

FirebirdServer::FirebirdServer() = default;

FirebirdServer::~FirebirdServer()
{
    stop();
}

QString FirebirdServer::programPath()
{
    for (const QString& p : { QStringLiteral("/usr/sbin/firebird"),
             QStringLiteral("/usr/lib/firebird/3.0/bin/firebird"), QStringLiteral("/opt/firebird/bin/firebird") }) {
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return {};
}

QString FirebirdServer::server() const
{
    return kHost + u'/' + QString::number(m_port);
}

QString FirebirdServer::address(const QString& path) const
{
    return server() + u':' + path;
}

QString FirebirdServer::user() const
{
    return kUser;
}

QString FirebirdServer::password() const
{
    return kPassword;
}

bool FirebirdServer::start()
{
    if (isRunning())
        return true;
    const QString program = programPath();
    if (program.isEmpty()) {
        m_error = QStringLiteral("The Firebird server program (/usr/sbin/firebird) is missing: install the package "
                                 "firebird3.0-server (scripts/install-deps.sh).");
        return false;
    }
    const QString engineRoot = findEngineRoot();
    if (engineRoot.isEmpty()) {
        m_error = QStringLiteral("The Firebird engine folder (plugins, intl) was not found under /usr/lib.");
        return false;
    }
    const QString isql = findIsql(engineRoot);
    if (isql.isEmpty()) {
        m_error = QStringLiteral("isql-fb is missing: install the package firebird3.0-utils.");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("No temporary folder for the Firebird server: %1").arg(m_dir.errorString());
        return false;
    }
    if (!prepareRoot(engineRoot))
        return false;
    // The port goes into the configuration before the security database is made, as the
    // embedded engine of isql reads the same file.
    m_port = freeLoopbackPort();
    if (m_port == 0 || !writeConfig()) {
        m_error = QStringLiteral("Could not choose a port or write the server configuration in %1").arg(m_dir.path());
        return false;
    }
    if (!createSecurityDatabase(isql))
        return false;
    for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
        if (launch())
            return true;
        // Somebody may have taken the port between our probe and the server's bind.
        m_port = freeLoopbackPort();
        if (m_port == 0 || !writeConfig())
            break;
    }
    return false;
}

bool FirebirdServer::prepareRoot(const QString& engineRoot)
{
    QDir dir(m_dir.path());
    for (const char* sub : { "root", "lock", "tmp" }) {
        if (!dir.mkpath(QString::fromLatin1(sub))) {
            m_error = QStringLiteral("Could not make %1 in %2").arg(QString::fromLatin1(sub), m_dir.path());
            return false;
        }
    }
    // The root holds our own firebird.conf and databases.conf; the engine's plugins, character
    // sets, messages and the rest are links to the installed ones.
    const QDir engine(engineRoot);
    for (const QString& entry : engine.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        if (entry == QLatin1String("firebird.conf") || entry == QLatin1String("databases.conf"))
            continue;
        const QString link = m_dir.filePath(QStringLiteral("root/") + entry);
        if (!QFile::link(engine.filePath(entry), link)) {
            m_error = QStringLiteral("Could not link %1 to %2").arg(link, engine.filePath(entry));
            return false;
        }
    }
    const QByteArray aliases = "# Databases of this test server are named by their paths.\n"
                               "security.db = "
        + QFile::encodeName(m_dir.filePath(QStringLiteral("security3.fdb"))) + "\n";
    if (!writeFile(m_dir.filePath(QStringLiteral("root/databases.conf")), aliases)) {
        m_error = QStringLiteral("Could not write databases.conf in %1").arg(m_dir.path());
        return false;
    }
    return true;
}

bool FirebirdServer::writeConfig()
{
    const QByteArray security = QFile::encodeName(m_dir.filePath(QStringLiteral("security3.fdb")));
    const QByteArray conf = "# A private server for one test run.\n"
                            "ServerMode = Super\n"
                            "RemoteBindAddress = 127.0.0.1\n"
                            "RemoteServicePort = "
        + QByteArray::number(m_port)
        + "\n"
          "SecurityDatabase = "
        + security
        + "\n"
          "AuthServer = Srp256, Srp\n"
          "AuthClient = Srp256, Srp\n"
          "UserManager = Srp\n"
          "WireCrypt = Required\n"
          "UdfAccess = None\n";
    return writeFile(m_dir.filePath(QStringLiteral("root/firebird.conf")), conf);
}

bool FirebirdServer::createSecurityDatabase(const QString& isql)
{
    // isql's embedded engine, pointed at our root, makes the security database and its
    // administrator; CREATE USER goes to the SecurityDatabase of our firebird.conf.
    const QString security = m_dir.filePath(QStringLiteral("security3.fdb"));
    const QString script = QStringLiteral("CREATE DATABASE %1 USER 'SYSDBA';\n"
                                          "CREATE USER %2 PASSWORD %3 USING PLUGIN Srp;\n"
                                          "COMMIT;\n")
                               .arg(sqlText(security), kUser, sqlText(kPassword));
    const QString scriptPath = m_dir.filePath(QStringLiteral("security.sql"));
    if (!writeFile(scriptPath, script.toUtf8())) {
        m_error = QStringLiteral("Could not write %1").arg(scriptPath);
        return false;
    }
    QProcess p;
    p.setProcessEnvironment(serverEnvironment(m_dir.path()));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(isql, { QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), scriptPath });
    if (!p.waitForFinished(kStartTimeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0
        || !QFileInfo::exists(security)) {
        m_error = QStringLiteral("Could not make the security database with %1 (exit %2): %3")
                      .arg(isql)
                      .arg(p.exitCode())
                      .arg(QString::fromLocal8Bit(p.readAll()).trimmed());
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        return false;
    }
    return true;
}

bool FirebirdServer::launch()
{
    m_process.setProcessEnvironment(serverEnvironment(m_dir.path()));
    // Into a file rather than a pipe nobody reads while the tests run.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.out")));
    m_process.setWorkingDirectory(m_dir.path());
    // A test program that dies without running its destructors takes its server along.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // No -p: the port and the loopback address come from our firebird.conf (-p would also
    // drop RemoteBindAddress and listen on every interface).
    m_process.start(programPath(), {});
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("Could not start %1: %2").arg(programPath(), m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (acceptsConnections(m_port) && m_process.state() == QProcess::Running)
            return true;
        // Also the pause between probes: returns at once when the server has ended.
        if (m_process.waitForFinished(20))
            break;
    }
    m_error = QStringLiteral("The Firebird server did not answer on %1 (%2): %3")
                  .arg(server(),
                      m_process.state() == QProcess::Running ? QStringLiteral("still running")
                                                             : QStringLiteral("exit code %1").arg(m_process.exitCode()),
                      QString::fromLocal8Bit(readFile(m_dir.filePath(QStringLiteral("server.out")))).trimmed());
    stop();
    return false;
}

void FirebirdServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // The server now and then sits on SIGTERM; its databases are thrown away with the folder,
    // so waiting long for a clean stop buys nothing.
    if (!m_process.waitForFinished(1500)) {
        m_process.kill();
        m_process.waitForFinished(kStartTimeoutMs);
    }
}

SilentPort::SilentPort()
    : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
{
    if (m_fd < 0)
        return;
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof(a);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0
        && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        m_port = ntohs(a.sin_port);
}

SilentPort::~SilentPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
