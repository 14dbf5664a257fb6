#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class FirebirdServer;

// A data folder that a Firebird server holds, as an office has it: the directory FIRMA.FDB
// with one user and the empty template Bos_Data/DATA.FDB, both made through the server from
// the schema scripts; companies are added as the companies form adds them on a server (the
// server copies the template). Throws DbError.
class ServerDataFolder {
public:
    explicit ServerDataFolder(const FirebirdServer& server);

    QString path() const { return m_dir.path(); }
    // The data folder as the desktops name it: "127.0.0.1/<port>:<path>".
    QString address() const;
    QString userName() const { return QStringLiteral("MASA"); }
    QString userPassword() const { return QStringLiteral("Masa-Sifre1"); }

    // Makes the directory, its user and the template.
    void create();
    // A new company: the template copied by the server, its row in the directory. Returns
    // the address of its database.
    QString addCompany(const QString& code, const QString& dataYol);

    // Ayarlar/Db_Ayar.ini of a desktop's program folder, naming this data folder.
    bool writeDesktopSettings(const QString& programFolder) const;

private:
    const FirebirdServer& m_server;
    QTemporaryDir m_dir;
};

// One desktop of the program as a process of its own (korvan_desktop_driver): its own program
// folder whose Ayarlar/Db_Ayar.ini names the server's data folder, its own home, logged in to
// one company. Commands go to its stdin, each result comes back as a line.
class DesktopProcess {
public:
    DesktopProcess() = default;
    ~DesktopProcess();
    DesktopProcess(const DesktopProcess&) = delete;
    DesktopProcess& operator=(const DesktopProcess&) = delete;

    static QString driverPath();

    // Starts the desktop, which logs in at once; waitReady() is true once it says READY. Several
    // desktops are launched first and then waited for, so they log in side by side.
    bool launch(const ServerDataFolder& data, const QString& company);
    // The same on a program folder whose Ayarlar/Db_Ayar.ini the caller has written (a local
    // data folder goes to the embedded engine, which the desktop then holds alone).
    bool launch(const QString& programFolder, const QString& company, const QString& user, const QString& password);
    bool waitReady(int timeoutMs = 20000);
    bool start(const ServerDataFolder& data, const QString& company) { return launch(data, company) && waitReady(); }
    QString errorString() const { return m_error; }

    void send(const QString& command);
    // The next line the desktop printed; empty when none came in time (errorString() says why).
    QString nextLine(int timeoutMs = 20000);
    QString command(const QString& command, int timeoutMs = 20000)
    {
        send(command);
        return nextLine(timeoutMs);
    }

    // The process dies on the spot, as with a power cut: nothing of its own runs any more.
    void kill();
    // Sends the signal (SIGTERM, as a logout does) and waits for the process's end; true when
    // it ended by itself in time. exitCode() is then its status.
    bool signalAndWait(int signalNumber, int timeoutMs);
    bool exitedNormally() const { return m_process.exitStatus() == QProcess::NormalExit; }
    int exitCode() const { return m_process.exitCode(); }
    // "quit", then the process's end; true when it said BYE and ended normally.
    bool quit(int timeoutMs = 20000);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }

private:
    bool startDriver(const QStringList& arguments);

    QTemporaryDir m_home;
    QProcess m_process;
    QString m_error;
};
