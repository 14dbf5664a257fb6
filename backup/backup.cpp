/*
 * Takes, verifies, prunes and restores company backups made through the database services manager.
 * backupCompany looks the company up in the directory database and counts every table of the
 * company and directory databases. It streams both engine backups into one sectioned file under a
 * .part name, restores each section into a temporary database and compares the counts. It then
 * appends a JSON description and gives the file its name only after a full re-inspection. The two
 * restore functions read that description to check schema versions, restore into new databases,
 * compare against the recorded counts, upgrade the schemas and adjust the FIRMA_TANIM rows, with
 * scope guards removing what a failed step created.
 */
#include "backup/backup.h"

#include "backup/backup_file.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/services.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

namespace Backup {

namespace {

// A database name split as the services manager needs it: no server for a local file.
struct EnginePath {
    QString server;
    QString path;
};

// A name that splitServerName recognises as remote yields its server and path; anything else is
// treated as a local file path with no server.
EnginePath enginePath(const QString& database)
{
    if (const auto remote = DbServices::splitServerName(database))
        return { remote->server, remote->path };
    return { QString(), database };
}

QString joined(const EnginePath& p)
{
    // Rejoins server and path with a colon so the result can be opened by a Connection again.
    return p.server.isEmpty() ? p.path : p.server + u':' + p.path;
}

// Double quotes inside the name are doubled, so A"B becomes "A""B" and can be used as a SQL
// identifier.
QString quoted(const QString& name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

QJsonObject toJson(const RowCounts& counts)
{
    QJsonObject o;
    // Counts are stored as JSON doubles, which hold them exactly up to 2^53.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        o.insert(it.key(), double(it.value()));
    return o;
}

RowCounts fromJson(const QJsonObject& o)
{
    RowCounts counts;
    for (auto it = o.begin(); it != o.end(); ++it)
        counts.insert(it.key(), qint64(it.value().toDouble(-1)));
    return counts;
}

// Keeps ASCII letters, digits, '-' and '_' and writes every other UTF-8 byte as %XX in upper-case
// hex. '%' itself becomes %25, so any code gives a file-name-safe prefix; for example "A B"
// becomes "A%20B" and 'Ş' (two bytes) becomes "%C5%9E".
QString encodedCode(const QString& code)
{
    QString out;
    const QByteArray utf8 = code.trimmed().toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain
            = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
        out += plain ? QString(QChar(u)) : QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString stampPattern()
{
    // Matches what fileName appends after the code: _yyyy-MM-dd_HH-mm-ss, the optional _n that
    // backupCompany adds when a name is taken, and the extension, escaped so its dot is literal.
    return QStringLiteral("_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}(_\\d+)?")
        + QRegularExpression::escape(QLatin1String(BackupFile::kExtension));
}

// Used by scope guards during cleanup: any AppError from opening or dropping is swallowed, so it
// does not replace the error that led to the cleanup.
void dropDatabase(const QString& database, const DbAyar& settings)
{
    try {
        Connection c;
        c.setCredentials(settings.kullanici, settings.sifre);
        c.open(database);
        c.dropDatabase();
    } catch (const AppError&) {
        // Nothing more can be done here; the step's own error is what the user is told.
    }
}

struct CompanyEntry {
    int id = 0;
    QString code;
    QString dataYol;
    // Every other column as a string or JSON null, keyed by column name; insertCompanyRow writes
    // these back.
    QJsonObject details; // the directory row without its ID and database name
};

// An empty code selects the company with the lowest ID; otherwise the lowest-ID row with the
// trimmed code is taken.
CompanyEntry readCompany(Connection& dir, const QString& code)
{
    Transaction tr(&dir);
    Statement s(&dir, &tr);
    if (code.trimmed().isEmpty()) {
        s.setSql(QStringLiteral("SELECT FIRST 1 * FROM FIRMA_TANIM ORDER BY ID"));
    } else {
        s.setSql(QStringLiteral("SELECT FIRST 1 * FROM FIRMA_TANIM WHERE FIRMA_KODU = :KOD ORDER BY ID"));
        s.setParam(QStringLiteral("KOD"), code.trimmed());
    }
    s.execute();
    if (!s.hasRow()) {
        throw AppError(code.trimmed().isEmpty()
                ? QStringLiteral("Şirket dizininde hiç firma yok.")
                : QStringLiteral("Şirket dizininde bu kodla bir firma yok: %1").arg(code.trimmed()));
    }
    CompanyEntry e;
    for (int i = 0; i < s.columnCount(); ++i) {
        const QString name = s.columns()[size_t(i)].name;
        const QVariant v = s.value(i);
        if (name == u"ID")
            e.id = v.toInt();
        else if (name == u"DATA_YOL")
            e.dataYol = v.toString();
        else
            e.details.insert(name, v.isNull() ? QJsonValue() : QJsonValue(v.toString()));
        // Not an else-branch: FIRMA_KODU also went into details above, so the description carries
        // it as well.
        if (name == u"FIRMA_KODU")
            e.code = v.toString();
    }
    tr.commit();
    return e;
}

// Trimmed codes of all directory rows, used by freeCode and by the duplicate check.
QStringList companyCodes(Connection& dir)
{
    Transaction tr(&dir);
    Statement s(&dir, &tr);
    s.setSql(QStringLiteral("SELECT FIRMA_KODU FROM FIRMA_TANIM"));
    s.open();
    QStringList codes;
    while (s.fetch())
        codes << s.value(0).toString().trimmed();
    tr.commit();
    return codes;
}

int schemaVersion(const QString& database, const DbAyar& settings)
{
    Connection c;
    c.setCredentials(settings.kullanici, settings.sifre);
    c.open(database);
    const int v = Schema::version(c);
    c.close();
    return v;
}

// Whether the restored counts are what the database held while the backup ran: between what
// it held just before and just after, for every table it held both times.
void compareCounts(const RowCounts& before, const RowCounts& after, const RowCounts& restored, const QString& what)
{
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            continue;
        // For example, a table with 100 rows before and 103 after accepts any restored count from
        // 100 to 103. A table missing from the restore reads as -1 and fails, and tables present
        // only after or only in the restore are not checked.
        const qint64 lo = std::min(it.value(), after.value(it.key()));
        const qint64 hi = std::max(it.value(), after.value(it.key()));
        const qint64 got = restored.value(it.key(), -1);
        if (got < lo || got > hi) {
            throw AppError(QStringLiteral("Yedek doğrulanamadı: %1, %2 tablosu: veri tabanında %3 satır var, "
                                          "yedekten %4 satır geri geldi.")
                               .arg(what, it.key())
                               .arg(lo)
                               .arg(got < 0 ? 0 : got));
        }
    }
}

void restoreSection(const QString& file, const BackupFile::Section& section, const EnginePath& target,
    const DbAyar& settings, Progress::Stage stage, const ProgressFn& progress)
{
    // The services manager pulls the backup through the callback; each pull reports reader.done()
    // against section.size as progress.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Yedek dosyası açılamadı: %1").arg(file), in.errorString());
    BackupFile::SectionReader reader(in, section);
    DbServices::streamRestore(
        target.server, settings.kullanici, settings.sifre,
        [&](char* buffer, qsizetype max) {
            const qsizetype n = reader.read(buffer, max);
            if (progress)
                progress({ stage, reader.done(), section.size });
            return n;
        },
        target.path);
}

// A temporary database beside `near` (on its server, when it is on one) restored from a
// section and counted, then dropped.
RowCounts restoreAndCount(const QString& file, const BackupFile::Section& section, const QString& near,
    const DbAyar& settings, const ProgressFn& progress)
{
    EnginePath target = enginePath(near);
    // Declared before the guard below, so on return the temporary database is dropped first and
    // only then is the local folder removed.
    QTemporaryDir local;
    if (target.server.isEmpty()) {
        if (!local.isValid())
            throw AppError(QStringLiteral("Yedeği doğrulamak için geçici klasör açılamadı."), local.errorString());
        target.path = local.filePath(QStringLiteral("dogrulama.fdb"));
    } else {
        // On a server the temporary database goes into the source's directory under a UUID name,
        // so concurrent verifications get distinct files. With no '/' in the path, lastIndexOf
        // gives -1 and only the new name remains.
        const qsizetype slash = target.path.lastIndexOf(u'/');
        target.path = target.path.left(slash + 1) + QStringLiteral("korvan-dogrulama-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb");
    }
    restoreSection(file, section, target, settings, Progress::Stage::Verify, progress);
    // Set once the restore has returned; it drops the temporary database after countRows, whether
    // that returns or throws.
    const auto restored = qScopeGuard([&] { dropDatabase(joined(target), settings); });
    return countRows(joined(target), settings);
}

void checkSchemas(const QJsonObject& d, const QString& file)
{
    // Missing keys read as 0, which never exceeds this program's versions.
    const int company = d.value(QStringLiteral("companySchema")).toInt();
    const int directory = d.value(QStringLiteral("directorySchema")).toInt();
    if (company > Schema::companyVersion || directory > Schema::directoryVersion) {
        throw AppError(QStringLiteral("Bu yedek programın daha yeni bir sürümüyle alınmış (%1), bu sürüm geri "
                                      "yükleyemez. Önce programı güncelleyin.\nYedek: %2")
                           .arg(d.value(QStringLiteral("program")).toString(), QFileInfo(file).fileName()));
    }
}

// Restores the company section into `database` (`made` set once it exists), checks its rows
// against the backup's own account of them and brings it to this program's schema.
void restoreCompanyInto(const QString& file, const BackupFile::Contents& contents, const QString& database,
    const DbAyar& settings, const ProgressFn& progress, bool& made)
{
    try {
        restoreSection(file, *contents.section(BackupFile::kCompanyTag), enginePath(database), settings,
            Progress::Stage::Restore, progress);
    } catch (const DbError& e) {
        throw AppError(QStringLiteral("Yedek geri yüklenemedi: %1\n%2").arg(QFileInfo(file).fileName(), e.message()),
            e.engineText());
    }
    // Set right after the engine restore, so the caller's guard drops the database if the count
    // check or the upgrade throws.
    made = true;
    const RowCounts expected = fromJson(contents.description.value(QStringLiteral("companyRows")).toObject());
    // Before and after are the same recorded counts, so each table must come back with exactly the
    // number stored when the backup was taken.
    compareCounts(expected, expected, countRows(database, settings), QStringLiteral("firma veri tabanı"));
    // The upgrade runs after the check, so the counts compared are those of the backup's own
    // schema.
    Schema::upgradeDatabase(database, settings, SchemaUpgrade::Kind::Company);
}

void insertCompanyRow(Connection& dir, const QString& code, const QString& dataYol, const QJsonObject& details)
{
    Transaction tr(&dir);
    // Only the columns this directory has; the names come from its own catalogue.
    Statement cols(&dir, &tr);
    cols.setSql(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                               "'FIRMA_TANIM'"));
    cols.open();
    QStringList names;
    while (cols.fetch()) {
        const QString n = cols.value(0).toString();
        // ID, code and data path are set explicitly below. Columns in the backup that this
        // directory lacks are dropped, and this directory's columns absent from the backup keep
        // their defaults.
        if (n != u"ID" && n != u"FIRMA_KODU" && n != u"DATA_YOL" && details.contains(n))
            names << n;
    }
    cols.close();
    QStringList columns { QStringLiteral("ID"), QStringLiteral("FIRMA_KODU"), QStringLiteral("DATA_YOL") };
    // The ID comes from this directory's generator, not from the backup, so it does not reuse an
    // ID already present.
    QStringList values { QStringLiteral("NEXT VALUE FOR GEN_FIRMA_TANIM_ID"), QStringLiteral(":P_KOD"),
        QStringLiteral(":P_YOL") };
    for (int i = 0; i < names.size(); ++i) {
        columns << quoted(names[i]);
        // Parameters are numbered P0, P1, ... in the order of names, which the binding loop below
        // relies on.
        values << QStringLiteral(":P%1").arg(i);
    }
    Statement ins(&dir, &tr);
    ins.setSql(QStringLiteral("INSERT INTO FIRMA_TANIM (%1) VALUES (%2)")
                   .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    ins.setParam(QStringLiteral("P_KOD"), code);
    ins.setParam(QStringLiteral("P_YOL"), dataYol);
    for (int i = 0; i < names.size(); ++i) {
        const QJsonValue v = details.value(names[i]);
        // Values go back as strings, as readCompany stored them; JSON null becomes SQL NULL.
        ins.setParam(QStringLiteral("P%1").arg(i), v.isNull() ? QVariant() : QVariant(v.toString()));
    }
    ins.execute();
    tr.commit();
}

} // namespace

RowCounts countRows(const QString& database, const DbAyar& settings)
{
    Connection c;
    c.setCredentials(settings.kullanici, settings.sifre);
    c.open(database);
    Transaction tr(&c);
    // A read-only snapshot makes all counts come from one consistent state of the database.
    tr.setReadOnlySnapshot(true);
    Statement tables(&c, &tr);
    // Stored tables only: no views, no temporary or external tables.
    tables.setSql(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, "
                                 "0) = 0 AND RDB$VIEW_BLR IS NULL AND COALESCE(RDB$RELATION_TYPE, 0) = 0 ORDER BY 1"));
    tables.open();
    QStringList names;
    while (tables.fetch())
        names << tables.value(0).toString();
    tables.close();
    RowCounts counts;
    for (const QString& name : names) {
        Statement count(&c, &tr);
        // Table names come from the catalogue and are quoted, so mixed-case or unusual names still
        // work.
        count.setSql(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(name)));
        count.execute();
        counts.insert(name, count.value(0).toLongLong());
    }
    tr.commit();
    c.close();
    return counts;
}

QString fileName(const QString& companyCode, const QDateTime& when)
{
    // For example, code "ABC" at 14:05:09 gives ABC_yyyy-MM-dd_14-05-09 plus the extension. The
    // stamp has one-second resolution, hence the numbering in backupCompany.
    return encodedCode(companyCode) + u'_' + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
        + QLatin1String(BackupFile::kExtension);
}

bool isBackupOf(const QString& name, const QString& companyCode)
{
    // Anchored at both ends and built on the encoded code, so backups of code "AB" are never taken
    // for backups of "A".
    const QRegularExpression re(
        QStringLiteral("^") + QRegularExpression::escape(encodedCode(companyCode)) + stampPattern() + u'$');
    return re.match(name).hasMatch();
}

Made backupCompany(const QString& dataFolder, const DbAyar& settings, const QString& companyCode,
    const QString& outFolder, const QDateTime& now, const ProgressFn& progress)
{
    // The directory is read over its own connection, which is closed before the streaming starts.
    const QString directory = VeriKlasoru::directoryDatabase(dataFolder);
    CompanyEntry entry;
    {
        Connection dir;
        dir.setCredentials(settings.kullanici, settings.sifre);
        dir.open(directory);
        VeriKlasoru::checkIsDirectory(dir);
        entry = readCompany(dir, companyCode);
        dir.close();
    }
    const QString company = VeriKlasoru::companyDatabase(dataFolder, entry.dataYol);

    if (outFolder.trimmed().isEmpty())
        throw AppError(QStringLiteral("Yedek klasörü belirtilmemiş."));
    if (!QDir().mkpath(outFolder))
        throw AppError(QStringLiteral("Yedek klasörü oluşturulamadı: %1").arg(outFolder));
    QString finalName = QDir(outFolder).filePath(fileName(entry.code, now));
    // A second desktop backing the same company up into a shared folder in the same second
    // gets a name of its own.
    for (int n = 2; QFileInfo::exists(finalName) || QFileInfo::exists(finalName + QStringLiteral(".part")); ++n) {
        // If X.ext or X.ext.part exists, X_2.ext is tried, then X_3.ext and so on; stampPattern's
        // optional group accepts this _n suffix.
        finalName = QDir(outFolder).filePath(fileName(entry.code, now)
                                                 .replace(QLatin1String(BackupFile::kExtension),
                                                     QStringLiteral("_%1%2").arg(n).arg(BackupFile::kExtension)));
    }
    const QString part = finalName + QStringLiteral(".part");

    // Counts taken before streaming; together with the counts taken after it, they bound what a
    // consistent backup may hold.
    const RowCounts companyBefore = countRows(company, settings);
    const RowCounts directoryBefore = countRows(directory, settings);
    const int companySchema = schemaVersion(company, settings);
    const int directorySchema = schemaVersion(directory, settings);

    QFile out(part);
    // NewOnly fails instead of overwriting a .part file that another process is writing.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw AppError(QStringLiteral("Yedek dosyası oluşturulamadı: %1").arg(part), out.errorString());
    // The directory in it holds the users' password hashes: the file is its owner's alone.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // What a failed step made does not stay.
    auto partFile = qScopeGuard([&] {
        // Closed before removal so the file is not held open while it is deleted.
        out.close();
        QFile::remove(part);
    });
    BackupFile::Writer writer(out);
    // A remote database's size is not known here, so its progress total is 0; the directory's
    // total is always 0.
    const qint64 companySize = Connection::isRemoteName(company) ? 0 : QFileInfo(company).size();
    const auto stream = [&](const char* tag, const QString& database, qint64 total) {
        // Each database becomes one tagged section, company first and directory second, which the
        // at(0) and at(1) reads below depend on.
        writer.beginSection(tag);
        qint64 done = 0;
        const EnginePath source = enginePath(database);
        DbServices::streamBackup(
            source.server, settings.kullanici, settings.sifre, source.path, [&](const char* data, qsizetype size) {
                writer.write(data, size);
                done += size;
                if (progress)
                    progress({ Progress::Stage::Backup, done, total });
            });
        writer.endSection();
    };
    stream(BackupFile::kCompanyTag, company, companySize);
    stream(BackupFile::kDirectoryTag, directory, 0);
    // Flushed before the read-back, so the restores see every byte written.
    if (!out.flush())
        throw AppError(QStringLiteral("Yedek dosyası yazılamadı: %1").arg(part), out.errorString());

    const RowCounts companyAfter = countRows(company, settings);
    const RowCounts directoryAfter = countRows(directory, settings);

    // Read back what reached the file: each database restored and counted.
    const BackupFile::Section companySection = writer.sections().at(0);
    const BackupFile::Section directorySection = writer.sections().at(1);
    // Each section is restored next to its own source database, on the same server when the source
    // is remote.
    const RowCounts companyRows = restoreAndCount(part, companySection, company, settings, progress);
    compareCounts(companyBefore, companyAfter, companyRows, QStringLiteral("firma veri tabanı"));
    const RowCounts directoryRows = restoreAndCount(part, directorySection, directory, settings, progress);
    compareCounts(directoryBefore, directoryAfter, directoryRows, QStringLiteral("şirket dizini"));

    QJsonObject d;
    d.insert(QStringLiteral("program"), QStringLiteral("Korvan Velunta " KORVAN_VERSION));
    d.insert(QStringLiteral("created"), now.toString(Qt::ISODate));
    d.insert(QStringLiteral("companyCode"), entry.code);
    d.insert(QStringLiteral("company"), entry.details);
    d.insert(QStringLiteral("dataYol"), entry.dataYol);
    d.insert(QStringLiteral("companySchema"), companySchema);
    d.insert(QStringLiteral("directorySchema"), directorySchema);
    // The restored counts are recorded, so later restores expect exactly what this file yields.
    d.insert(QStringLiteral("companyRows"), toJson(companyRows));
    d.insert(QStringLiteral("directoryRows"), toJson(directoryRows));
    const QByteArray description = QJsonDocument(d).toJson(QJsonDocument::Compact);
    writer.beginSection(BackupFile::kDescriptionTag);
    writer.write(description.constData(), description.size());
    writer.endSection();
    writer.finish();
    out.close();
    // The whole file once more from the disk, its hash included, before it takes its name.
    BackupFile::inspect(part);
    // Named only after inspection, so a file with the final name has passed every check;
    // isBackupOf never matches a .part name because the pattern ends at the extension.
    if (!QFile::rename(part, finalName))
        throw AppError(QStringLiteral("Yedek dosyasına adı verilemedi: %1").arg(finalName));
    // Dismissed last, so any earlier throw has removed the .part file.
    partFile.dismiss();
    // Path, size on disk, the code read from the directory, then the restored company and
    // directory counts.
    return { finalName, QFileInfo(finalName).size(), entry.code, companyRows, directoryRows };
}

QStringList rotate(const QString& folder, const QString& companyCode, int keep)
{
    QDir dir(folder);
    QStringList ours;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (isBackupOf(name, companyCode))
            ours << name;
    }
    // Names carry the time, so their order is the backups' order.
    std::sort(ours.begin(), ours.end());
    QStringList removed;
    // A keep below 1 is treated as 1, so the newest backup stays; for example 9 backups with keep
    // 7 lose the two oldest.
    while (ours.size() > std::max(keep, 1)) {
        const QString oldest = ours.takeFirst();
        // A file that cannot be removed still leaves the list and is not reported, so the loop
        // ends.
        if (dir.remove(oldest))
            removed << oldest;
    }
    return removed;
}

QString freeCode(const QStringList& taken, const QString& wanted)
{
    const QString base = wanted.trimmed().isEmpty() ? QStringLiteral("FIRMA") : wanted.trimmed();
    // Case-insensitive, like the duplicate check in restoreAsNewCompany.
    const auto isTaken = [&](const QString& c) { return taken.contains(c, Qt::CaseInsensitive); };
    QString code = base;
    for (int n = 2; isTaken(code); ++n)
        code = base.left(30 - 1 - int(QString::number(n).size())) + u'_' + QString::number(n);
    return code;
}

Restored restoreAsNewCompany(const QString& dataFolder, const DbAyar& settings, const QString& file,
    const QString& code, const QDateTime& now, const ProgressFn& progress)
{
    // The whole file is inspected before anything is created.
    const BackupFile::Contents contents = BackupFile::inspect(file);
    const QJsonObject& d = contents.description;
    checkSchemas(d, file);

    Connection dir;
    dir.setCredentials(settings.kullanici, settings.sifre);
    dir.open(VeriKlasoru::directoryDatabase(dataFolder));
    VeriKlasoru::checkIsDirectory(dir);
    const QStringList taken = companyCodes(dir);
    QString newCode = code.trimmed();
    // An empty requested code takes the backup's code, numbered if already taken; an explicit code
    // must be free.
    if (newCode.isEmpty())
        newCode = freeCode(taken, d.value(QStringLiteral("companyCode")).toString());
    else if (taken.contains(newCode, Qt::CaseInsensitive))
        throw AppError(QStringLiteral("Bu firma kodu zaten kullanılıyor: %1").arg(newCode));
    // Also applies to a freeCode result: an untaken base longer than 30 comes back unchanged.
    if (newCode.size() > 30)
        throw AppError(QStringLiteral("Firma kodu en çok 30 karakter olabilir: %1").arg(newCode));

    const QString dataYol = VeriKlasoru::Yeni_Data_Yol(dataFolder, now);
    const QString database = VeriKlasoru::companyDatabase(dataFolder, dataYol);
    bool made = false;
    // Drops the new database only if the engine restore created it; dismissed after the directory
    // row is committed.
    auto newDatabase = qScopeGuard([&] {
        if (made)
            dropDatabase(database, settings);
    });
    restoreCompanyInto(file, contents, database, settings, progress, made);

    const QJsonObject details = d.value(QStringLiteral("company")).toObject();
    // The row takes the backup's details with the new code and data path.
    insertCompanyRow(dir, newCode, dataYol, details);
    dir.close();
    newDatabase.dismiss();
    // A missing UNVANI gives an empty title.
    return { newCode, details.value(QStringLiteral("UNVANI")).toString(), dataYol };
}

Restored restoreIntoNewFolder(
    const QString& folder, const DbAyar& settings, const QString& file, const ProgressFn& progress)
{
    if (folder.trimmed().isEmpty())
        throw AppError(QStringLiteral("Veri klasörü belirtilmemiş."));
    if (Connection::isRemoteName(folder))
        throw AppError(QStringLiteral("Yedekten yeni veri klasörü bu bilgisayarda oluşturulur: %1").arg(folder));
    const QString directory = VeriKlasoru::directoryDatabase(folder);
    // An existing directory database is never overwritten.
    if (QFileInfo::exists(directory))
        throw AppError(QStringLiteral("Bu klasörde zaten bir şirket dizini var, üzerine yazılmadı: %1").arg(directory));
    const BackupFile::Contents contents = BackupFile::inspect(file);
    const QJsonObject& d = contents.description;
    checkSchemas(d, file);
    const BackupFile::Section* directorySection = contents.section(BackupFile::kDirectoryTag);
    if (!directorySection)
        throw AppError(QStringLiteral("Bu yedekte şirket dizini yok: %1").arg(QFileInfo(file).fileName()));
    // Creates the folder together with its Bos_Data subfolder.
    if (!QDir().mkpath(folder + QStringLiteral("/Bos_Data")))
        throw AppError(QStringLiteral("Veri klasörü oluşturulamadı: %1").arg(folder));

    QStringList made;
    // On any throw, every file listed in made is deleted. Each file is listed before the step that
    // creates it, so a half-restored database goes too.
    auto madeFiles = qScopeGuard([&] {
        for (const QString& f : made)
            QFile::remove(f);
    });
    made << directory;
    restoreSection(file, *directorySection, enginePath(directory), settings, Progress::Stage::Restore, progress);
    const RowCounts expected = fromJson(d.value(QStringLiteral("directoryRows")).toObject());
    compareCounts(expected, expected, countRows(directory, settings), QStringLiteral("şirket dizini"));
    Schema::upgradeDatabase(directory, settings, SchemaUpgrade::Kind::Directory);

    const QString code = d.value(QStringLiteral("companyCode")).toString();
    Connection dir;
    dir.setCredentials(settings.kullanici, settings.sifre);
    dir.open(directory);
    // Finds the company in the restored directory by the code the backup recorded; readCompany
    // throws if it is absent.
    CompanyEntry entry = readCompany(dir, code);
    QString dataYol = entry.dataYol;
    // An empty data path, or one that isSafeDataYol rejects, is replaced by a newly generated one.
    if (!VeriKlasoru::isSafeDataYol(dataYol) || dataYol.isEmpty())
        dataYol = VeriKlasoru::Yeni_Data_Yol(folder, QDateTime::currentDateTime());
    const QString database = VeriKlasoru::companyDatabase(folder, dataYol);
    // A database file that already existed is not listed, so a failure does not delete it.
    if (!QFileInfo::exists(database))
        made << database;
    bool companyMade = false;
    restoreCompanyInto(file, contents, database, settings, progress, companyMade);
    {
        // The other companies' databases are not in this backup.
        Transaction tr(&dir);
        Statement s(&dir, &tr);
        // Only the restored company's row stays, and its DATA_YOL is set to the path actually
        // used.
        s.setSql(QStringLiteral("DELETE FROM FIRMA_TANIM WHERE ID <> :ID"));
        s.setParam(QStringLiteral("ID"), entry.id);
        s.execute();
        Statement yol(&dir, &tr);
        yol.setSql(QStringLiteral("UPDATE FIRMA_TANIM SET DATA_YOL = :YOL WHERE ID = :ID"));
        yol.setParam(QStringLiteral("YOL"), dataYol);
        yol.setParam(QStringLiteral("ID"), entry.id);
        yol.execute();
        tr.commit();
    }
    dir.close();
    const QString templ = VeriKlasoru::templateDatabase(folder);
    // Listed before it is created, so a failed creation removes it along with the rest.
    made << templ;
    Schema::createCompanyDatabase(templ, settings);
    // Dismissed only once every file is in place.
    madeFiles.dismiss();
    return { entry.code, entry.details.value(QStringLiteral("UNVANI")).toString(), dataYol };
}

} // namespace Backup
