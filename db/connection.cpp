/*
 * Wraps one Firebird attachment held in m_attachment. open() or create() builds a parameter block
 * from the stored credentials and attaches, turning engine failures into DbError with a Turkish
 * sentence. close() and dropDatabase() emit beforeClose() then aboutToClose() before releasing it,
 * and executeImmediate runs a single statement in a transaction of its own.
 */
#include "db/connection.h"

#include "db/fb_api.h"
#include "platform/app_paths.h"

#include <ibase.h>

using namespace Firebird;

Connection::Connection(QObject* parent)
    : QObject(parent)
{
}

Connection::~Connection()
{
    try {
        close();
    } catch (const DbError&) {
        // Nothing sensible is left to do while tearing down.
    }
}

void Connection::setCredentials(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

bool Connection::isRemoteName(const QString& name)
{
    // "host:/path", "host/3050:/path", "inet://host/path"; a local path starts with '/' or '.'.
    if (name.startsWith(u'/') || name.startsWith(u'.'))
        return false;
    // A colon past the first character marks a remote name: "host:/path" has it at index 4 and is
    // remote, while a bare "db.fdb" has none.
    const qsizetype colon = name.indexOf(u':');
    return colon > 0;
}

QByteArray Connection::parameterBlock(bool creating) const
{
    fb::Status st;
    const fb::Handle<IXpbBuilder> dpb(
        fb::call([&] { return fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0); }));
    QByteArray result;
    try {
        // Tells the engine that the file name bytes are UTF-8, matching the toUtf8() in attach().
        dpb->insertTag(&st, isc_dpb_utf8_filename);
        dpb->insertString(&st, isc_dpb_user_name, m_user.toUtf8().constData());
        if (!m_password.isEmpty())
            dpb->insertString(&st, isc_dpb_password, m_password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        if (creating) {
            dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
            dpb->insertInt(&st, isc_dpb_page_size, 8192);
        }
        result = QByteArray(reinterpret_cast<const char*>(dpb->getBuffer(&st)), int(dpb->getBufferLength(&st)));
    } catch (const FbException& e) {
        fb::rethrow(e);
    }
    return result;
}

void Connection::throwOpenError(const DbError& e, bool creating) const
{
    QString sentence;
    const QString text = e.engineText();
    // The lock message is looked for first, so it wins even when creating.
    if (text.contains(QLatin1String("incompatible with current")))
        sentence = QStringLiteral("Veri tabanı başka bir program tarafından açık tutuluyor. "
                                  "O programı kapatıp yeniden deneyin:\n%1");
    else if (creating)
        sentence = QStringLiteral("Veri tabanı oluşturulamadı:\n%1");
    else if (e.gdsCode() == isc_io_error)
        sentence = QStringLiteral("Veri tabanı dosyası açılamadı:\n%1");
    else
        sentence = QStringLiteral("Veri tabanına bağlanılamadı:\n%1");
    // The message is the sentence with the file name, a blank line and the engine's own text; the
    // engine's code travels with it.
    throw DbError(sentence.arg(m_name) + QStringLiteral("\n\n") + text, e.gdsCode(), text);
}

void Connection::open(const QString& name)
{
    close();
    m_name = name;
    open();
}

void Connection::open()
{
    // Opening an already open connection does nothing, while open(name) closes first so that a new
    // name takes effect.
    if (m_attachment)
        return;
    if (m_name.isEmpty())
        throw DbError(QStringLiteral("Veri tabanı adı belirtilmemiş."));
    attach(false);
}

void Connection::create(const QString& name)
{
    close();
    m_name = name;
    attach(true);
}

void Connection::attach(bool creating)
{
    AppPaths::prepareFirebirdLock();
    const QByteArray dpb = parameterBlock(creating);
    const QByteArray file = m_name.toUtf8();
    const auto* buffer = reinterpret_cast<const unsigned char*>(dpb.constData());
    fb::Status st;
    const fb::Handle<IProvider> provider(fb::dispatcher());
    try {
        m_attachment.reset(creating ? provider->createDatabase(&st, file.constData(), unsigned(dpb.size()), buffer)
                                    : provider->attachDatabase(&st, file.constData(), unsigned(dpb.size()), buffer));
    } catch (const FbException& e) {
        // The nested rethrow turns the engine exception into a DbError, so throwOpenError can read
        // its text and code.
        try {
            fb::rethrow(e);
        } catch (const DbError& err) {
            throwOpenError(err, creating);
        }
    }
    // Emitted only after a successful attach; a failure throws before reaching it.
    Q_EMIT opened();
}

void Connection::close()
{
    if (!m_attachment)
        return;
    Q_EMIT beforeClose();
    Q_EMIT aboutToClose();
    // Detach refuses while something is still open; dropping the handle frees it all.
    m_attachment.endQuietly([](IAttachment* attachment) {
        fb::Status st;
        attachment->detach(&st);
    });
}

bool Connection::dropDatabase()
{
    if (!m_attachment)
        return false;
    Q_EMIT beforeClose();
    Q_EMIT aboutToClose();
    fb::Status st;
    try {
        m_attachment->dropDatabase(&st);
        // The drop has ended the attachment, so the handle is only marked finished, not detached
        // again.
        m_attachment.ended();
        return true;
    } catch (const FbException&) {
        // After a failed drop, the connection is closed normally and the caller gets false.
        close();
        return false;
    }
}

IAttachment* Connection::attachment() const
{
    if (!m_attachment)
        throw DbError(QStringLiteral("Veri tabanı bağlantısı açık değil."));
    return m_attachment.get();
}

void Connection::executeImmediate(const QString& sql)
{
    IAttachment* att = attachment();
    const QByteArray text = sql.toUtf8();
    fb::Status st;
    fb::call([&] {
        // The statement gets its own transaction, committed at once and apart from any Transaction
        // the caller holds; on failure it is rolled back, rollback errors are ignored, and the
        // exception is passed on.
        fb::Handle<ITransaction> tr(att->startTransaction(&st, 0, nullptr));
        try {
            att->execute(&st, tr.get(), 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
            tr->commit(&st);
            tr.ended();
        } catch (...) {
            tr.endQuietly([](ITransaction* t) {
                fb::Status rollbackStatus;
                t->rollback(&rollbackStatus);
            });
            throw;
        }
    });
}
