#include "db/services.h"

#include "db/connection.h"
#include "db/fb_api.h"

#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

using namespace Firebird;

namespace DbServices {

namespace {

// Waits of at most a second on the server per poll, so a stalled server cannot hold a
// query forever while the service still reports progress.
constexpr int kPollSeconds = 1;
// Room for one reply. The server hands out its output about a kilobyte at a time, and a
// reply buffer near 64 KiB makes it answer "truncated" without data, so stay small.
constexpr unsigned kReplySize = 16 * 1024;
// A request sent with a chunk of backup data must stay within a 16-bit length too.
constexpr qsizetype kMaxRequest = 0xFFFF - 1;

void appendLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

quint32 readLittleEndian(const unsigned char*& p, const unsigned char* end, int bytes)
{
    if (end - p < bytes)
        throw DbError(QStringLiteral("Sunucunun yanıtı eksik geldi."));
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= quint32(p[i]) << (8 * i);
    p += bytes;
    return value;
}

QByteArray pollRequest()
{
    QByteArray send;
    send.append(char(isc_info_svc_timeout));
    appendLittleEndian(send, 4, 2);
    appendLittleEndian(send, kPollSeconds, 4);
    return send;
}

QByteArray parameterBlock(unsigned kind, const std::function<void(IXpbBuilder*, ThrowStatusWrapper*)>& fill)
{
    fb::Status st;
    const fb::Handle<IXpbBuilder> b(fb::util()->getXpbBuilder(&st, kind, nullptr, 0));
    fill(b.get(), &st);
    return QByteArray(reinterpret_cast<const char*>(b->getBuffer(&st)), int(b->getBufferLength(&st)));
}

QByteArray attachBlock(unsigned kind, const QString& user, const QString& password)
{
    return parameterBlock(kind, [&](IXpbBuilder* b, ThrowStatusWrapper* st) {
        // File names in every later block are UTF-8, whatever the server's own charset.
        b->insertTag(st, kind == IXpbBuilder::DPB ? isc_dpb_utf8_filename : isc_spb_utf8_filename);
        b->insertString(st, isc_dpb_user_name, user.toUtf8().constData());
        b->insertString(st, isc_dpb_password, password.toUtf8().constData());
    });
}

// One attachment to the server's services manager; one service runs on it at a time.
class ServiceManager {
public:
    ServiceManager(const QString& server, const QString& user, const QString& password)
    {
        const QByteArray spb = attachBlock(IXpbBuilder::SPB_ATTACH, user, password);
        // No server: the embedded engine's own services manager.
        const QByteArray name
            = (server.isEmpty() ? QStringLiteral("service_mgr") : server + QStringLiteral(":service_mgr")).toUtf8();
        fb::Status st;
        const fb::Handle<IProvider> provider(fb::dispatcher());
        m_service.reset(provider->attachServiceManager(
            &st, name.constData(), unsigned(spb.size()), reinterpret_cast<const unsigned char*>(spb.constData())));
    }
    ~ServiceManager()
    {
        m_service.endQuietly([](IService* service) {
            fb::Status st;
            service->detach(&st);
        });
    }
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    void start(const QByteArray& spb)
    {
        fb::Status st;
        m_service->start(&st, unsigned(spb.size()), reinterpret_cast<const unsigned char*>(spb.constData()));
    }
    // Sends `send` (ended here), asks for `items`; the reply lands in m_reply.
    const std::vector<unsigned char>& query(QByteArray send, const QByteArray& items)
    {
        send.append(char(isc_info_end));
        m_reply.assign(kReplySize, 0);
        fb::Status st;
        m_service->query(&st, unsigned(send.size()), reinterpret_cast<const unsigned char*>(send.constData()),
            unsigned(items.size()), reinterpret_cast<const unsigned char*>(items.constData()), unsigned(m_reply.size()),
            m_reply.data());
        return m_reply;
    }

private:
    fb::Handle<IService> m_service;
    std::vector<unsigned char> m_reply;
};

void backupImpl(const QString& server, const QString& user, const QString& password, const QString& sourcePath,
    const BackupSink& sink)
{
    ServiceManager svc(server, user, password);
    svc.start(parameterBlock(IXpbBuilder::SPB_START, [&](IXpbBuilder* b, ThrowStatusWrapper* st) {
        b->insertTag(st, isc_action_svc_backup);
        b->insertString(st, isc_spb_dbname, sourcePath.toUtf8().constData());
        // "stdout": the backup comes back through the queries instead of into a file on the server.
        b->insertString(st, isc_spb_bkp_file, "stdout");
    }));

    const QByteArray items(1, char(isc_info_svc_to_eof));
    qint64 total = 0;
    for (bool more = true; more;) {
        more = false;
        const auto& reply = svc.query(pollRequest(), items);
        const unsigned char* p = reply.data();
        const unsigned char* end = p + reply.size();
        while (p < end && *p != isc_info_end) {
            switch (*p++) {
            case isc_info_svc_to_eof: {
                const quint32 length = readLittleEndian(p, end, 2);
                if (quint32(end - p) < length)
                    throw DbError(QStringLiteral("Sunucunun yanıtı eksik geldi."));
                if (length > 0)
                    sink(reinterpret_cast<const char*>(p), qsizetype(length));
                total += length;
                p += length;
                more = more || length > 0;
                break;
            }
            case isc_info_truncated:
            case isc_info_svc_timeout:
            case isc_info_data_not_ready:
                more = true;
                break;
            default:
                throw DbError(QStringLiteral("Sunucu beklenmeyen bir yanıt verdi (%1).").arg(int(p[-1])));
            }
        }
    }
    if (total == 0)
        throw DbError(QStringLiteral("Sunucu boş bir yedek döndürdü."));
}

QByteArray backupToMemory(
    const QString& server, const QString& user, const QString& password, const QString& sourcePath)
{
    QByteArray backup;
    backupImpl(
        server, user, password, sourcePath, [&](const char* data, qsizetype size) { backup.append(data, size); });
    return backup;
}

BackupSource memorySource(const QByteArray& backup)
{
    return [&backup, sent = qsizetype(0)](char* buffer, qsizetype max) mutable {
        const qsizetype n = std::min(max, backup.size() - sent);
        std::memcpy(buffer, backup.constData() + sent, size_t(n));
        sent += n;
        return n;
    };
}

// Whether the server could not open the file at all. Over the network the system's error
// number arrives only as text, so "open failed" is what can be told; where the number is
// there, only "no such file or folder" counts. A file the server cannot open, it cannot
// drop either, so treating it as absent never costs anybody's database.
bool saysCannotOpen(IStatus* status)
{
    const intptr_t* v = status->getErrors();
    if (!v || v[0] != isc_arg_gds || v[1] != isc_io_error)
        return false;
    bool openFailed = false;
    while (*v != isc_arg_end) {
        const intptr_t type = *v++;
        if (type == isc_arg_cstring) {
            v += 2;
            continue;
        }
        const intptr_t value = *v++;
        if (type == isc_arg_gds && value == isc_io_open_err)
            openFailed = true;
        else if (type == isc_arg_unix)
            return value == ENOENT;
        else if (type == isc_arg_win32)
            return value == 2 || value == 3; // file or path not found
    }
    return openFailed;
}

fb::Handle<IAttachment> attachDatabase(
    const QString& server, const QString& user, const QString& password, const QString& path, ThrowStatusWrapper* st)
{
    const QByteArray dpb = attachBlock(IXpbBuilder::DPB, user, password);
    const QByteArray name = (server.isEmpty() ? path : server + u':' + path).toUtf8();
    const fb::Handle<IProvider> provider(fb::dispatcher());
    return fb::Handle<IAttachment>(provider->attachDatabase(
        st, name.constData(), unsigned(dpb.size()), reinterpret_cast<const unsigned char*>(dpb.constData())));
}

// Only a file the server cannot open counts as absent: anything else may be somebody's database.
bool fileIsAbsent(const QString& server, const QString& user, const QString& password, const QString& path)
{
    fb::Status st;
    try {
        fb::Handle<IAttachment> att = attachDatabase(server, user, password, path, st.get());
        att.endQuietly([](IAttachment* a) {
            fb::Status detachStatus;
            a->detach(&detachStatus);
        });
        return false;
    } catch (const FbException& e) {
        return saysCannotOpen(e.getStatus());
    }
}

// Removes what a failed restore made; errors are of no interest, the restore's own error is reported.
void dropHalfMadeDatabase(const QString& server, const QString& user, const QString& password, const QString& path)
{
    fb::Status st;
    try {
        fb::Handle<IAttachment> att = attachDatabase(server, user, password, path, st.get());
        att.endQuietly([](IAttachment* a) {
            fb::Status dropStatus;
            a->dropDatabase(&dropStatus);
        });
    } catch (const FbException&) {
    }
}

// A source that throws is told to the service as the end of the backup, so the service ends
// by itself and lets go of the half-made file; its exception is kept in `stopped`.
void runRestore(ServiceManager& svc, const BackupSource& source, const QString& targetPath, std::exception_ptr& stopped)
{
    svc.start(parameterBlock(IXpbBuilder::SPB_START, [&](IXpbBuilder* b, ThrowStatusWrapper* st) {
        b->insertTag(st, isc_action_svc_restore);
        b->insertString(st, isc_spb_bkp_file, "stdin");
        b->insertString(st, isc_spb_dbname, targetPath.toUtf8().constData());
        // Create only, never replace: an existing file makes the restore fail.
        b->insertInt(st, isc_spb_options, isc_spb_res_create);
    }));

    QByteArray items;
    items.append(char(isc_info_svc_line));
    items.append(char(isc_info_svc_stdin));
    quint32 wanted = 0;
    QByteArray chunk;
    for (bool more = true; more;) {
        QByteArray send = pollRequest();
        if (wanted > 0) {
            // The service asked for backup data; it takes it as a "line" item, and a line of
            // nothing tells it the backup has ended.
            const qsizetype room = kMaxRequest - send.size() - 3 - 1;
            chunk.resize(std::min(qsizetype(wanted), room));
            qsizetype n = 0;
            if (!stopped) {
                try {
                    n = source(chunk.data(), chunk.size());
                } catch (...) {
                    stopped = std::current_exception();
                }
            }
            send.append(char(isc_info_svc_line));
            appendLittleEndian(send, quint32(n), 2);
            send.append(chunk.constData(), n);
        }
        more = false;
        wanted = 0;
        const auto& reply = svc.query(send, items);
        const unsigned char* p = reply.data();
        const unsigned char* end = p + reply.size();
        while (p < end && *p != isc_info_end) {
            switch (*p++) {
            case isc_info_svc_line: {
                const quint32 length = readLittleEndian(p, end, 2);
                if (quint32(end - p) < length)
                    throw DbError(QStringLiteral("Sunucunun yanıtı eksik geldi."));
                p += length;
                more = more || length > 0;
                break;
            }
            case isc_info_svc_stdin:
                wanted = readLittleEndian(p, end, 4);
                more = more || wanted > 0;
                break;
            case isc_info_truncated:
            case isc_info_svc_timeout:
            case isc_info_data_not_ready:
                more = true;
                break;
            default:
                throw DbError(QStringLiteral("Sunucu beklenmeyen bir yanıt verdi (%1).").arg(int(p[-1])));
            }
        }
    }
}

void restoreImpl(const QString& server, const QString& user, const QString& password, const BackupSource& source,
    const QString& targetPath, const QString& sentence)
{
    ServiceManager svc(server, user, password);
    const bool absentBefore = fileIsAbsent(server, user, password, targetPath);
    std::exception_ptr stopped;
    try {
        runRestore(svc, source, targetPath, stopped);
    } catch (const FbException& e) {
        const long code = fb::statusCode(e.getStatus());
        if (code == isc_gbak_db_exists && !stopped)
            fb::rethrow(e, sentence + QStringLiteral("\nBu adda bir veri tabanı zaten var; üzerine yazılmadı."));
        if (absentBefore)
            dropHalfMadeDatabase(server, user, password, targetPath);
        if (stopped)
            std::rethrow_exception(stopped);
        fb::rethrow(e, sentence);
    } catch (const DbError& e) {
        if (absentBefore)
            dropHalfMadeDatabase(server, user, password, targetPath);
        if (stopped)
            std::rethrow_exception(stopped);
        throw DbError(sentence + QStringLiteral("\n\n") + e.message(), e.gdsCode(), e.engineText());
    }
    if (stopped) {
        if (absentBefore)
            dropHalfMadeDatabase(server, user, password, targetPath);
        std::rethrow_exception(stopped);
    }
}

} // namespace

std::optional<ServerPath> splitServerName(const QString& name)
{
    if (!Connection::isRemoteName(name))
        return std::nullopt;
    const qsizetype colon = name.indexOf(u':');
    const QString server = name.left(colon);
    const QString path = name.mid(colon + 1);
    // "inet://host/path" and the like are URLs, not "server:path".
    if (path.startsWith(QLatin1String("//")) || path.isEmpty() || server.trimmed().isEmpty())
        return std::nullopt;
    return ServerPath { server, path };
}

QByteArray backupDatabaseOnServer(
    const QString& server, const QString& user, const QString& password, const QString& sourcePath)
{
    const QString sentence
        = QStringLiteral("Veri tabanının yedeği sunucuda alınamadı.\nVeri tabanı: %1:%2").arg(server, sourcePath);
    try {
        return backupToMemory(server, user, password, sourcePath);
    } catch (const FbException& e) {
        fb::rethrow(e, sentence);
    } catch (const DbError& e) {
        throw DbError(sentence + QStringLiteral("\n\n") + e.message(), e.gdsCode(), e.engineText());
    }
}

void restoreDatabaseOnServer(const QString& server, const QString& user, const QString& password,
    const QByteArray& backup, const QString& targetPath)
{
    const QString sentence
        = QStringLiteral("Veri tabanı sunucuda yedekten oluşturulamadı.\nHedef: %1:%2").arg(server, targetPath);
    try {
        restoreImpl(server, user, password, memorySource(backup), targetPath, sentence);
    } catch (const FbException& e) {
        fb::rethrow(e, sentence);
    }
}

void copyDatabaseOnServer(const QString& server, const QString& user, const QString& password,
    const QString& sourcePath, const QString& targetPath)
{
    const QString sentence = QStringLiteral("Şirket veri tabanı sunucuda oluşturulamadı.\nKaynak: %1:%2\nHedef: %1:%3")
                                 .arg(server, sourcePath, targetPath);
    QByteArray backup;
    try {
        backup = backupToMemory(server, user, password, sourcePath);
    } catch (const FbException& e) {
        fb::rethrow(e, sentence);
    } catch (const DbError& e) {
        throw DbError(sentence + QStringLiteral("\n\n") + e.message(), e.gdsCode(), e.engineText());
    }
    try {
        restoreImpl(server, user, password, memorySource(backup), targetPath, sentence);
    } catch (const FbException& e) {
        fb::rethrow(e, sentence);
    }
}

void streamBackup(
    const QString& server, const QString& user, const QString& password, const QString& path, const BackupSink& sink)
{
    const QString where = server.isEmpty() ? path : server + u':' + path;
    const QString sentence = QStringLiteral("Veri tabanının yedeği alınamadı.\nVeri tabanı: %1").arg(where);
    try {
        backupImpl(server, user, password, path, sink);
    } catch (const FbException& e) {
        fb::rethrow(e, sentence);
    } catch (const DbError& e) {
        throw DbError(sentence + QStringLiteral("\n\n") + e.message(), e.gdsCode(), e.engineText());
    }
}

void streamRestore(const QString& server, const QString& user, const QString& password, const BackupSource& source,
    const QString& path)
{
    const QString where = server.isEmpty() ? path : server + u':' + path;
    const QString sentence = QStringLiteral("Veri tabanı yedekten oluşturulamadı.\nHedef: %1").arg(where);
    try {
        restoreImpl(server, user, password, source, path, sentence);
    } catch (const FbException& e) {
        fb::rethrow(e, sentence);
    }
}

} // namespace DbServices
