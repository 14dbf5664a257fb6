#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private Firebird server for the tests of server mode: /usr/sbin/firebird (package
// firebird3.0-server) run as the current user on a free loopback port, with its own
// configuration, lock folder and security database in a temporary folder. It needs no root
// and never meets the machine's own server on port 3050. Stopped, and its folder removed,
// when the object goes.
class FirebirdServer {
public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    // Makes the security database and starts the server; false, with errorString() saying
    // why, when it cannot (program missing, server not answering).
    bool start();
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString errorString() const { return m_error; }

    int port() const { return m_port; }
    // The server in a database name: "127.0.0.1/<port>".
    QString server() const;
    // A database name on this server: "127.0.0.1/<port>:<path>".
    QString address(const QString& path) const;
    // The administrator of the private security database; the password is the program's
    // default database password, so the default settings (DbAyar) reach this server.
    QString user() const;
    QString password() const;

    static QString programPath();

private:
    bool prepareRoot(const QString& engineRoot);
    bool writeConfig();
    bool createSecurityDatabase(const QString& isql);
    bool launch();

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};

// A loopback port held bound but not listening, for "nobody answers there": a connection to
// it is refused at once. Let go when the object goes; port() is 0 when none could be had.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
