#pragma once

#include "db/fb_handle.h"

#include <QObject>
#include <QString>

#include <vector>

namespace Firebird {
class IAttachment;
}

class Transaction;

// One attachment to a Firebird database. A local path goes to the embedded engine
// (no server process); "host:/path" or "host/port:/path" goes to a server.
// Closing the connection commits whatever its transactions still hold: work left
// uncommitted at the end of a run is kept, not lost.
class Connection : public QObject {
    Q_OBJECT

public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void setDatabaseName(const QString& name) { m_name = name; }
    QString databaseName() const { return m_name; }
    void setCredentials(const QString& user, const QString& password);
    QString userName() const { return m_user; }

    void open();
    void open(const QString& name);
    void close();
    // Removes the open database itself (a half-made one) and closes; false when the engine
    // would not, the connection then closed all the same.
    bool dropDatabase();
    bool isOpen() const { return bool(m_attachment); }

    bool isRemote() const { return isRemoteName(m_name); }
    static bool isRemoteName(const QString& name);

    // Makes a new empty database (UTF8, dialect 3) and leaves this connection attached to it.
    void create(const QString& name);

    // Executes one statement without parameters in its own transaction and commits it.
    // Used for scripts and maintenance, never for user input.
    void executeImmediate(const QString& sql);

    Firebird::IAttachment* attachment() const;

Q_SIGNALS:
    // Emitted first when the attachment is about to go: data sets post what is pending and close.
    void beforeClose();
    // Then: transactions commit, statements let go of their handles.
    void aboutToClose();
    void opened();

private:
    void attach(bool creating);
    QByteArray parameterBlock(bool creating) const;
    [[noreturn]] void throwOpenError(const class DbError& e, bool creating) const;

    QString m_name;
    QString m_user = QStringLiteral("SYSDBA");
    QString m_password;
    fb::Handle<Firebird::IAttachment> m_attachment;
};
