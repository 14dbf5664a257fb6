/*
 * Upgrades a database's schema one numbered step at a time. The step table is turned into scripts
 * once: resource files, plus the document triggers written out for both waybills and invoices for
 * one step. The version lives in the database comment and, once its table exists, in a single
 * SEMA_SURUMU row, which readVersion prefers. upgrade() first checks the kind and version without
 * locks, then loops: each pass locks the row, runs the next step with its version raise and
 * comment in one transaction, and commits.
 */
#include "data/schema_upgrade.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/sql_script.h"
#include "db/statement.h"
#include "db/transaction.h"

#include <QFile>
#include <QRegularExpression>

#include <iterator>

namespace SchemaUpgrade {

namespace {

const QString kVersionTable = QStringLiteral("SEMA_SURUMU");

QString kindText(Kind kind)
{
    // The same word names the resource files and sits in the database comment, where upgrade()
    // compares it with the kind asked for.
    return kind == Kind::Company ? QStringLiteral("company") : QStringLiteral("directory");
}

QString readResource(const QString& path)
{
    QFile f(path);
    // A missing resource throws, so loading the step list fails as a whole rather than running a
    // step without its statements.
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Şema güncelleme dosyası okunamadı: %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

struct Entry {
    int version;
    const char* description;
    // Whether schema/upgrades/<kind>_<version>.sql holds statements of this step.
    bool file = true;
    // Whether the step (re)writes the document triggers from schema/document_triggers.sql,
    // after its file. Only the newest such step does: the text is today's, and may name
    // columns that a later step adds, so earlier ones leave the triggers they find.
    bool documentTriggers = false;
};
// In order of version.
constexpr Entry company[] = {
    { 2, "şema sürümü tablosu" },
    { 3, "belge tetikleyicileri", false, true },
    { 4, "müşteri adres ve iletişim sütunları" },
    { 5, "müşterilerin ülkesi, belge tetikleyicileri" },
    { 6, "şirket logosu" },
    { 7, "e-belge sütunları, sayaç ve birim kodu tabloları" },
    { 8, "birim kodları, e-belge öneki, belge tetikleyicileri", true, true },
    { 9, "irsaliyelerin olağan taşıması ayarlarda" },
    { 10, "e-belge serileri, iptal tablosu" },
    { 11, "e-belge önekleri, mühürlü e-belgeler, belge tetikleyicileri", true, true },
    { 12, "KDV oran başına yuvarlanır, belge tetikleyicileri", false, true },
};
constexpr Entry directory[] = { { 2, "şema sürümü tablosu" } };
// Ties the header's newest versions to the tables' last entries: a step added without raising
// companyLatest or directoryLatest stops the build.
static_assert(std::end(company)[-1].version == companyLatest);
static_assert(std::end(directory)[-1].version == directoryLatest);

// The waybill's and the invoice's text of a file written for both document kinds.
QString forEachDocumentKind(const QString& text)
{
    struct Names {
        const char *header, *lines, *link, *series, *number, *state, *edocument, *code;
    };
    // The first entry fills the placeholders for waybills, the second for invoices; the invoice's
    // state and e-document texts are empty, so those placeholders simply vanish from its copy.
    static constexpr Names kinds[] = {
        { "IRSALIYE_UST", "IRSALIYE_ALT", "IRSALIYE_ID", "IRSALIYE_SERI", "IRSALIYE_NO",
            "IF (NEW.FATURA_IRSALIYE IS NULL) THEN NEW.FATURA_IRSALIYE = 'I';",
            "OR NEW.SEVK_TARIHI IS DISTINCT FROM OLD.SEVK_TARIHI OR NEW.SEVK_SAATI IS DISTINCT FROM OLD.SEVK_SAATI "
            "OR NEW.SOFOR_ADI IS DISTINCT FROM OLD.SOFOR_ADI OR NEW.SOFOR_SOYADI IS DISTINCT FROM OLD.SOFOR_SOYADI "
            "OR NEW.SOFOR_TCKN IS DISTINCT FROM OLD.SOFOR_TCKN "
            "OR NEW.TASIYICI_UNVANI IS DISTINCT FROM OLD.TASIYICI_UNVANI "
            "OR NEW.TASIYICI_VERGI_NO IS DISTINCT FROM OLD.TASIYICI_VERGI_NO "
            "OR NEW.TASIYICI_IL IS DISTINCT FROM OLD.TASIYICI_IL OR NEW.TASIYICI_ILCE IS DISTINCT FROM "
            "OLD.TASIYICI_ILCE",
            "I" },
        { "SATIS_FATURASI_UST", "SATIS_FATURASI_ALT", "FATURA_ID", "SERI", "FATURA_NO", "", "", "F" },
    };
    QString out;
    for (const Names& k : kinds) {
        QString one = text;
        // For instance "{UST}" becomes IRSALIYE_UST in the first copy and SATIS_FATURASI_UST in
        // the second; each copy ends with a newline.
        one.replace(QLatin1String("{UST}"), QLatin1String(k.header))
            .replace(QLatin1String("{ALT}"), QLatin1String(k.lines))
            .replace(QLatin1String("{BAG}"), QLatin1String(k.link))
            .replace(QLatin1String("{SERI}"), QLatin1String(k.series))
            .replace(QLatin1String("{NO}"), QLatin1String(k.number))
            .replace(QLatin1String("{DURUM}"), QLatin1String(k.state))
            .replace(QLatin1String("{EBELGE}"), QLatin1String(k.edocument))
            .replace(QLatin1String("{BELGE}"), QLatin1String(k.code));
        out += one + u'\n';
    }
    return out;
}

std::vector<Step> loadSteps(Kind kind)
{
    const auto* begin = kind == Kind::Company ? std::begin(company) : std::begin(directory);
    const auto* end = kind == Kind::Company ? std::end(company) : std::end(directory);
    // The last flagged version wins: for companies it is 12, out of 3, 8, 11 and 12; for
    // directories none is flagged, so it stays 0 and no step matches.
    int triggerStep = 0;
    for (const auto* e = begin; e != end; ++e)
        if (e->documentTriggers)
            triggerStep = e->version;

    std::vector<Step> out;
    for (const auto* e = begin; e != end; ++e) {
        QString script;
        if (e->file)
            script = readResource(
                QStringLiteral(":/schema/upgrades/%1_%2.sql").arg(kindText(kind)).arg(e->version, 3, 10, QChar(u'0')));
        // Only that one step gets the trigger text; the other flagged steps keep just their file,
        // and step 3, having no file, ends with an empty script.
        if (e->version == triggerStep)
            script += u'\n' + forEachDocumentKind(readResource(QStringLiteral(":/schema/document_triggers.sql")));
        out.push_back(Step { e->version, QString::fromUtf8(e->description), script });
    }
    return out;
}

bool hasVersionTable(Connection& connection, Transaction& tr)
{
    return Statement::singleValue(&connection, &tr,
               QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(kVersionTable))
               .toInt()
        > 0;
}

struct Comment {
    QString kind;
    int version = 0;
};

Comment readComment(Connection& connection, Transaction& tr)
{
    const QString text
        = Statement::singleValue(&connection, &tr, QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$DATABASE"))
              .toString();
    // Matches a comment such as "korvan-schema company 7"; any other text gives an empty kind and
    // version 0.
    static const QRegularExpression re(QStringLiteral("^korvan-schema (\\w+) (\\d+)$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    return { m.captured(1), m.captured(2).toInt() };
}

// The row's version when the table has it, else the comment's; locked when asked, so a
// second desktop waits here until the first one's step is over.
int readVersion(
    Connection& connection, Transaction& tr, bool lock, bool* rowFound = nullptr, bool* tableFound = nullptr)
{
    if (rowFound)
        *rowFound = false;
    const bool table = hasVersionTable(connection, tr);
    if (tableFound)
        *tableFound = table;
    if (table) {
        // WITH LOCK holds the row until this transaction ends, so another transaction asking the
        // same either waits or meets a lock conflict.
        const QVariant v = Statement::singleValue(&connection, &tr,
            QStringLiteral("SELECT SURUM FROM %1 WHERE ID = 1%2")
                .arg(kVersionTable, lock ? QStringLiteral(" WITH LOCK") : QString()));
        // A table without its row falls through to the comment, and the caller learns of it
        // through rowFound.
        if (v.isValid() && !v.isNull()) {
            if (rowFound)
                *rowFound = true;
            return v.toInt();
        }
    }
    return readComment(connection, tr).version;
}

void rollbackQuietly(Transaction& tr)
{
    try {
        tr.rollback();
    } catch (const DbError&) {
        // The transaction is lost with its work, which is what a rollback wants.
    }
}

// A table made by a step gets its row in a transaction of its own, since no transaction
// can write a table it made. A second desktop doing the same meets the key and leaves it.
void sealVersionRow(Connection& connection, int version)
{
    Transaction tr(&connection);
    try {
        // With no table yet there is nothing to seal, and the empty transaction is just ended.
        if (!hasVersionTable(connection, tr)) {
            tr.commit();
            return;
        }
        Statement ins(&connection, &tr);
        ins.setSql(
            QStringLiteral("UPDATE OR INSERT INTO %1 (ID, SURUM) VALUES (1, :SURUM) MATCHING (ID)").arg(kVersionTable));
        ins.setParam(QStringLiteral("SURUM"), version);
        // Only when the row is missing: a row already there is never moved back.
        if (Statement::singleValue(&connection, &tr, QStringLiteral("SELECT COUNT(*) FROM %1").arg(kVersionTable))
                .toInt()
            == 0)
            ins.execute();
        tr.commit();
    } catch (const DbError&) {
        // Any failure is dropped: upgrade() reads again on its next pass and, if the row is still
        // missing, tries sealing again.
        rollbackQuietly(tr);
    }
}

QString newerText(int found, int known)
{
    return QStringLiteral("Bu veri tabanı programın bu sürümünden daha yeni (şema sürümü %1, program en çok %2 "
                          "sürümünü tanıyor). Veri tabanına dokunulmadı; programın yeni sürümünü kurun.")
        .arg(found)
        .arg(known);
}

} // namespace

const std::vector<Step>& steps(Kind kind)
{
    // Function-local statics: both lists are built on the first call for either kind, and a throw
    // there leaves them to be built again on the next call.
    static const std::vector<Step> company = loadSteps(Kind::Company);
    static const std::vector<Step> directory = loadSteps(Kind::Directory);
    return kind == Kind::Company ? company : directory;
}

int latestVersion(Kind kind)
{
    return kind == Kind::Company ? companyLatest : directoryLatest;
}

int currentVersion(Connection& connection)
{
    Transaction tr(&connection);
    const int v = readVersion(connection, tr, false);
    tr.commit();
    return v;
}

QString kindName(Connection& connection)
{
    Transaction tr(&connection);
    const QString k = readComment(connection, tr).kind;
    tr.commit();
    return k;
}

Result upgrade(Connection& connection, Kind kind, int lockWaitSeconds)
{
    return upgrade(connection, kind, steps(kind), lockWaitSeconds);
}

Result upgrade(Connection& connection, Kind kind, const std::vector<Step>& list, int lockWaitSeconds)
{
    // The newest version comes from the list, not the constants, so a test's list sets its own
    // end; an empty list ends at 1.
    const int latest = list.empty() ? 1 : list.back().version;
    Result result;
    {
        // These checks run in a short transaction without locks and before any write, so a refused
        // database is never changed.
        Transaction tr(&connection);
        const Comment comment = readComment(connection, tr);
        result.from = readVersion(connection, tr, false);
        tr.commit();
        // A comment that names no kind, or a version of 0, marks a file that is not one of ours.
        if (comment.kind.isEmpty() || result.from <= 0)
            throw DbError(QStringLiteral("Bu dosya programın veri tabanlarından biri değil (şema sürümü okunamadı): %1")
                              .arg(connection.databaseName()));
        if (comment.kind != kindText(kind))
            throw DbError(kind == Kind::Company
                    ? QStringLiteral("Bu dosya bir şirket veri tabanı değil: %1").arg(connection.databaseName())
                    : QStringLiteral("Bu dosya bir şirket dizini değil: %1").arg(connection.databaseName()));
        if (result.from > latest)
            throw DbError(newerText(result.from, latest));
    }
    result.to = result.from;

    // Each pass runs at most one step; a pass that meets another desktop's step starts over.
    // Once the version table is there, a step runs only while its row is locked, so a second
    // desktop waits for the first one's step and then finds it done.
    int conflicts = 0;
    for (int pass = 0;; ++pass) {
        // Bounds the passes, for example when sealing the row keeps failing and each pass only
        // starts over.
        if (pass > 1000)
            throw DbError(QStringLiteral("Veri tabanı şeması güncellenemedi: sürüm satırı yazılamıyor."));
        Transaction tr(&connection);
        tr.setLockTimeout(lockWaitSeconds);
        int version = 0;
        const Step* step = nullptr;
        try {
            bool rowFound = false;
            bool tableFound = false;
            version = readVersion(connection, tr, true, &rowFound, &tableFound);
            // The table exists but has no row yet, as just after the step that made it: the row is
            // written in its own transaction with the comment's version, then the pass starts
            // over.
            if (tableFound && !rowFound) {
                tr.commit();
                sealVersionRow(connection, version);
                continue;
            }
            if (version > latest) {
                rollbackQuietly(tr);
                throw DbError(newerText(version, latest));
            }
            // At the newest version there is nothing left to do; this also ends the loop after the
            // last step commits.
            if (version >= latest) {
                tr.commit();
                result.to = version;
                return result;
            }
            // From version 7 this finds the step whose version is 8; with two such steps, the
            // later one is taken.
            for (const Step& s : list)
                if (s.version == version + 1)
                    step = &s;
            if (!step) {
                rollbackQuietly(tr);
                throw DbError(
                    QStringLiteral("Veri tabanı şeması %1 sürümünden ileri götürülemiyor: bu sürümden sonraki "
                                   "adım programda yok.")
                        .arg(version));
            }
            // The step's statements, the version raise and the comment share this transaction, so
            // a failure rolls them all back together.
            for (const QString& statement : SqlScript::split(step->script))
                tr.executeImmediate(statement);
            // Before the table has a row, only the comment carries the version; the next pass then
            // finds the table without its row and seals it.
            if (rowFound) {
                Statement raise(&connection, &tr);
                raise.setSql(QStringLiteral("UPDATE %1 SET SURUM = :SURUM WHERE ID = 1").arg(kVersionTable));
                raise.setParam(QStringLiteral("SURUM"), step->version);
                raise.execute();
            }
            // The comment is rewritten on every step, so the kind check and the fallback version
            // stay current.
            tr.executeImmediate(
                QStringLiteral("COMMENT ON DATABASE IS 'korvan-schema %1 %2'").arg(kindText(kind)).arg(step->version));
            tr.commit();
        } catch (const DbError& e) {
            rollbackQuietly(tr);
            // A desktop that waited for another's step learns of it as a conflict.
            if (e.isLockConflict() && ++conflicts < 20)
                continue;
            // An error raised before a step was chosen, including the newer-database refusal and
            // the missing-step error, is passed on unchanged.
            if (!step)
                throw;
            // Another desktop may have run this very step meanwhile: then it is done.
            const int now = currentVersion(connection);
            if (now > version)
                continue;
            // Names the step, its description and the version the database stays at, followed by
            // the engine's text; the engine's code is kept for callers.
            throw DbError(
                QStringLiteral("Veri tabanı şeması güncellenemedi: %1. adım (%2) çalıştırılamadı. Veri tabanı "
                               "bu adımdan önceki hâliyle bırakıldı (şema sürümü %3).\n\n%4")
                    .arg(step->version)
                    .arg(step->description)
                    .arg(version)
                    .arg(e.engineText()),
                e.gdsCode(), e.engineText());
        }
        // Reached only after a commit; the continue and return paths above skip it.
        result.applied << step->description;
        result.to = step->version;
    }
}

} // namespace SchemaUpgrade
