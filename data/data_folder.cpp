/*
 * Locates, creates, upgrades and seeds the databases of a data folder: the directory FIRMA.FDB,
 * the empty template Bos_Data/DATA.FDB and one <DATA_YOL>.FDB per company, each built by path from
 * a folder with its trailing separators removed. DbAyar reads the user, password and folder from
 * the DB_YOL section of an ini file. A new database runs a schema script and then every upgrade
 * step, and is removed again if either fails. initDataFolder makes the template, copies it as the
 * first company, and then makes the directory and writes the company and first user in one
 * transaction. upgradeDataFolder does the directory first because the company list is read from
 * it.
 */
#include "data/data_folder.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/sql_script.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "platform/ini_file.h"
#include "platform/made_paths.h"
#include "platform/password_hash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Section and keys of the settings file; the key names hold Turkish letters and spaces and must
// match the file's text exactly.
const QString kSection = QStringLiteral("DB_YOL");
const QString kFolderKey = QStringLiteral("Veri Tabanı Yol");
const QString kUserKey = QStringLiteral("Kullanıcı");
const QString kPasswordKey = QStringLiteral("Şifre");

// Whether the file is saved readable by its owner alone depends on this; an empty value counts as
// no password.
bool holdsPassword(const IniFile& ini)
{
    return !ini.value(kSection, kPasswordKey).isEmpty();
}

// Strips trailing '/' or '\' so that paths can be joined with a single '/': "/srv/korvan//"
// becomes "/srv/korvan". The size check keeps a lone "/" instead of emptying it.
QString trimmedFolder(QString folder)
{
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

// Schema scripts are compiled-in resources; a resource that cannot be opened is thrown as a
// DbError, so callers handle it like any database failure.
QString readResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Şema dosyası okunamadı: %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// Creates the database, runs the base script and then the upgrade steps for kind. On a DbError the
// database is dropped; if dropping fails and the path is local, the file is deleted, and the error
// is rethrown. The connection is closed only on success.
void createFromScript(const QString& path, const DbAyar& settings, const QString& script, SchemaUpgrade::Kind kind)
{
    Connection c;
    c.setCredentials(settings.kullanici, settings.sifre);
    c.create(path);
    try {
        SqlScript::run(c, script);
        SchemaUpgrade::upgrade(c, kind);
    } catch (const DbError&) {
        // A half-made database is worse than none, here or on a server.
        if (!c.dropDatabase() && !Connection::isRemoteName(path))
            QFile::remove(path);
        throw;
    }
    c.close();
}

} // namespace

// User and password keep the struct's defaults when the file lacks them; the folder has no default
// and is empty when missing.
DbAyar DbAyar::read(const QString& iniPath)
{
    DbAyar a;
    IniFile ini(iniPath);
    ini.load();
    a.veriYolu = ini.value(kSection, kFolderKey);
    a.kullanici = ini.value(kSection, kUserKey, a.kullanici);
    a.sifre = ini.value(kSection, kPasswordKey, a.sifre);
    return a;
}

// The whole file is loaded first, so only the folder key changes. The owner-only flag is decided
// after that change, from whether a password is present.
bool DbAyar::writeDataFolder(const QString& iniPath, const QString& folder, QString* error)
{
    IniFile ini(iniPath);
    ini.load();
    ini.setValue(kSection, kFolderKey, folder);
    return ini.save(error, holdsPassword(ini));
}

// False when the file cannot be loaded or holds no password. Only the group and other read bits
// count, not write or execute.
bool DbAyar::passwordReadableByOthers(const QString& iniPath)
{
    IniFile ini(iniPath);
    if (!ini.load() || !holdsPassword(ini))
        return false;
    return QFileInfo(iniPath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

namespace VeriKlasoru {

void checkIsDirectory(Connection& connection)
{
    // The schema's comment names the kind. "directory" passes at once, while "company" or any
    // other non-empty kind is refused.
    const QString kind = SchemaUpgrade::kindName(connection);
    if (kind == u"directory")
        return;
    if (kind.isEmpty()) {
        // A directory older than the schema's comment is known by its table.
        Transaction tr(&connection);
        // Counts rows in Firebird's system table of relations. It only reads, which is why the
        // transaction is rolled back rather than committed.
        const bool hasTable = Statement::singleValue(&connection, &tr,
                                  QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                                 "'FIRMA_TANIM'"))
                                  .toInt()
            > 0;
        tr.rollback();
        if (hasTable)
            return;
    }
    // Kind "company" gets the wording for a company's database; every other kind, including an
    // empty one without FIRMA_TANIM, gets the wording for a database that is not this program's.
    const QString what = kind == u"company" ? QStringLiteral("bir şirketin veri tabanı")
                                            : QStringLiteral("bu programın bir veri tabanı değil");
    throw AppError(QStringLiteral("%1 şirket dizini değil (%2). Db_Ayar.ini'deki veri klasörünü ya da klasördeki "
                                  "FIRMA.FDB dosyasını kontrol ediniz.")
                       .arg(connection.databaseName(), what));
}

namespace {
// Function-local static shared by current and setCurrent; it is empty until setCurrent is called.
QString& currentFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString current()
{
    return currentFolder();
}

void setCurrent(const QString& folder)
{
    currentFolder() = folder;
}

// Joins with '/' for server names as well: "host:/srv/korvan" gives "host:/srv/korvan/FIRMA.FDB".
QString directoryDatabase(const QString& folder)
{
    return trimmedFolder(folder) + QStringLiteral("/FIRMA.FDB");
}

QString templateDatabase(const QString& folder)
{
    return trimmedFolder(folder) + QStringLiteral("/Bos_Data/DATA.FDB");
}

// Refuses any name holding '/', '\', "..", ':' or a NUL character, so that appending ".FDB" under
// the folder cannot reach another directory or name a server.
bool isSafeDataYol(const QString& dataYol)
{
    return !dataYol.contains(u'/') && !dataYol.contains(u'\\') && !dataYol.contains(QLatin1String(".."))
        && !dataYol.contains(u':') && !dataYol.contains(QChar(0));
}

// A refused name is thrown as a DbError, so upgradeDataFolder records it as one company's failure.
// Example: folder "/srv/k/" and dataYol "2016_22_15_03" give "/srv/k/2016_22_15_03.FDB".
QString companyDatabase(const QString& folder, const QString& dataYol)
{
    if (!isSafeDataYol(dataYol))
        throw DbError(QStringLiteral("Şirketin veri tabanı adı geçersiz: \"%1\". Ad klasör ayırıcı ya da \"..\" "
                                     "içeremez.")
                          .arg(dataYol));
    return trimmedFolder(folder) + u'/' + dataYol + QStringLiteral(".FDB");
}

// Example: the year 2016 at 22:15:03 gives "2016_22_15_03". If that file exists the name becomes
// "2016_22_15_03_2", then "_3", and so on until a free name is found.
QString Yeni_Data_Yol(const QString& folder, const QDateTime& now)
{
    const QString base = now.toString(QStringLiteral("yyyy_HH_mm_ss"));
    QString name = base;
    // Only a local folder can be looked into; on a server the copy itself refuses an existing name.
    if (!Connection::isRemoteName(folder)) {
        // Numbering starts at 2, so that the name without a suffix reads as the first.
        for (int n = 2; QFileInfo::exists(companyDatabase(folder, name)); ++n)
            name = base + u'_' + QString::number(n);
    }
    return name;
}

} // namespace VeriKlasoru

namespace Schema {

QString companyScript()
{
    return readResource(QStringLiteral(":/schema/company.sql"));
}

QString directoryScript()
{
    return readResource(QStringLiteral(":/schema/directory.sql"));
}

void createCompanyDatabase(const QString& path, const DbAyar& settings)
{
    createFromScript(path, settings, companyScript(), SchemaUpgrade::Kind::Company);
}

void createDirectoryDatabase(const QString& path, const DbAyar& settings)
{
    createFromScript(path, settings, directoryScript(), SchemaUpgrade::Kind::Directory);
}

int version(Connection& connection)
{
    return SchemaUpgrade::currentVersion(connection);
}

// An error from open or upgrade propagates as thrown, and the connection is closed only on
// success.
SchemaUpgrade::Result upgradeDatabase(const QString& path, const DbAyar& settings, SchemaUpgrade::Kind kind)
{
    Connection c;
    c.setCredentials(settings.kullanici, settings.sifre);
    c.open(path);
    const SchemaUpgrade::Result r = SchemaUpgrade::upgrade(c, kind);
    c.close();
    return r;
}

FolderUpgrade upgradeDataFolder(const QString& folder, const DbAyar& settings)
{
    FolderUpgrade out;
    // Upgrades one database and records a line: "current" when no step was applied, otherwise the
    // from and to versions. Only a DbError raised inside upgradeDatabase is caught here.
    const auto one = [&](const QString& label, const QString& path, SchemaUpgrade::Kind kind) {
        try {
            const SchemaUpgrade::Result r = upgradeDatabase(path, settings, kind);
            out.lines << (r.applied.isEmpty()
                    ? QStringLiteral("%1: güncel (şema sürümü %2)").arg(label).arg(r.to)
                    : QStringLiteral("%1: %2 sürümünden %3 sürümüne getirildi").arg(label).arg(r.from).arg(r.to));
        } catch (const DbError& e) {
            out.failures << QStringLiteral("%1: %2").arg(label, e.message());
        }
    };
    const QString directory = VeriKlasoru::directoryDatabase(folder);
    // The directory goes first, and its failure ends the run, because the company list below is
    // read from it.
    one(QStringLiteral("Şirket dizini"), directory, SchemaUpgrade::Kind::Directory);
    if (!out.failures.isEmpty())
        return out;
    // A local template is optional and is upgraded only when present. On a server its presence
    // cannot be checked, so it is always tried, and a missing one shows up as a failure.
    if (Connection::isRemoteName(folder) || QFileInfo::exists(VeriKlasoru::templateDatabase(folder)))
        one(QStringLiteral("Boş veri tabanı"), VeriKlasoru::templateDatabase(folder), SchemaUpgrade::Kind::Company);

    // The whole list is read and the directory connection closed before any company is opened. An
    // error opening or reading the directory is not caught and reaches the caller.
    QList<QPair<QString, QString>> companies;
    {
        Connection dir;
        dir.setCredentials(settings.kullanici, settings.sifre);
        dir.open(directory);
        Transaction tr(&dir);
        Statement list(&dir, &tr);
        list.setSql(QStringLiteral("SELECT FIRMA_KODU, DATA_YOL FROM FIRMA_TANIM ORDER BY ID"));
        list.open();
        while (list.fetch())
            companies.append({ list.value(0).toString(), list.value(1).toString() });
        list.close();
        tr.commit();
        dir.close();
    }
    for (const auto& [code, dataYol] : companies) {
        const QString label = QStringLiteral("Şirket %1").arg(code);
        // This catch takes the DbError that companyDatabase throws for a refused DATA_YOL. That
        // error is raised while the arguments are built, before `one` runs, so it falls outside
        // `one`'s own catch; a bad row does not stop the rest.
        try {
            one(label, VeriKlasoru::companyDatabase(folder, dataYol), SchemaUpgrade::Kind::Company);
        } catch (const DbError& e) {
            out.failures << QStringLiteral("%1: %2").arg(label, e.message());
        }
    }
    return out;
}

} // namespace Schema

InitResult initDataFolder(const InitOptions& options, const DbAyar& settings, const QDateTime& now, MadePaths* made)
{
    MadePaths ownMade;
    // Each path is recorded in m before it is made. When the caller passes no made, ownMade
    // removes the recorded paths on failure unless keep is reached at the end.
    MadePaths& m = made ? *made : ownMade;
    const QString folder = trimmedFolder(options.folder);
    if (folder.isEmpty())
        throw DbError(QStringLiteral("Veri klasörü belirtilmemiş."));
    if (Connection::isRemoteName(folder))
        // A server makes no folders: the folder is prepared on the server's machine by its own
        // path, and the desktops then name it "server:/path".
        throw DbError(QStringLiteral("Veri klasörü bu bilgisayarda olmalı: %1\nKlasörü sunucu bilgisayarda kendi "
                                     "yoluyla hazırlayın (korvan-cli init /yol); diğer bilgisayarlarda "
                                     "Ayarlar/Db_Ayar.ini dosyasına \"Veri Tabanı Yol=sunucu:/yol\" yazın.")
                          .arg(folder));
    if (options.user.trimmed().isEmpty())
        throw DbError(QStringLiteral("Kullanıcı adı boş olamaz."));
    if (options.companyCode.trimmed().isEmpty())
        throw DbError(QStringLiteral("Firma kodu boş olamaz."));

    // Checked before anything is made or recorded, so an existing directory is never overwritten
    // and nothing of the existing folder is listed for removal.
    const QString directory = VeriKlasoru::directoryDatabase(folder);
    if (QFileInfo::exists(directory))
        throw DbError(QStringLiteral("Bu klasörde zaten bir şirket dizini var, üzerine yazılmadı: %1").arg(directory));
    m.folder(folder + QStringLiteral("/Bos_Data"));
    if (!QDir().mkpath(folder + QStringLiteral("/Bos_Data")))
        throw DbError(QStringLiteral("Veri klasörü oluşturulamadı: %1").arg(folder));

    InitResult result;
    const QString templ = VeriKlasoru::templateDatabase(folder);
    m.file(templ);
    // An existing template is reused as it is, without being upgraded here.
    if (!QFileInfo::exists(templ))
        Schema::createCompanyDatabase(templ, settings);

    // The first company is a file copy of the template. QFile::copy refuses an existing target,
    // and Yeni_Data_Yol avoids one by picking a free local name.
    result.dataYol = VeriKlasoru::Yeni_Data_Yol(folder, now);
    const QString company = VeriKlasoru::companyDatabase(folder, result.dataYol);
    m.file(company);
    if (!QFile::copy(templ, company))
        throw DbError(QStringLiteral("Boş veri tabanı kopyalanamadı: %1 -> %2").arg(templ, company));

    // Demo data goes into the company's copy and never into the template, so companies added later
    // start empty.
    if (options.demo) {
        Connection c;
        c.setCredentials(settings.kullanici, settings.sifre);
        c.open(company);
        fillDemoData(c);
        c.close();
    }

    // The plain password is returned for the caller to show; only its hash reaches the database.
    result.password = options.password;
    if (result.password.isEmpty()) {
        result.password = PasswordHash::randomPassword();
        result.passwordGenerated = true;
    }

    // The directory is made last, after the company file exists. The company row, any demo details
    // and the first user share one transaction, so a failure before the commit writes none of
    // them.
    m.file(directory);
    Schema::createDirectoryDatabase(directory, settings);
    Connection dir;
    dir.setCredentials(settings.kullanici, settings.sifre);
    dir.open(directory);
    Transaction tr(&dir);
    Statement firma(&dir, &tr);
    firma.setSql(QStringLiteral("INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU, UNVANI, DATA_YOL) "
                                "VALUES (NEXT VALUE FOR GEN_FIRMA_TANIM_ID, :KOD, :UNVAN, :YOL)"));
    firma.setParam(QStringLiteral("KOD"), options.companyCode.trimmed());
    firma.setParam(QStringLiteral("UNVAN"), options.companyTitle);
    firma.setParam(QStringLiteral("YOL"), result.dataYol);
    firma.execute();
    if (options.demo) {
        // The sample company's own details, so that a first printed invoice names a real-looking
        // seller (the tax number passes its check).
        Statement details(&dir, &tr);
        details.setSql(QStringLiteral(
            "UPDATE FIRMA_TANIM SET ADRES_1 = 'Atatürk Cad. No: 12', ADRES_2 = 'Kazımdirik Mah.', ILCE = 'Bornova', "
            "IL = 'İzmir', POSTA_KODU = '35100', TELEFON_1 = '0232 555 01 02', FAKS = '0232 555 01 03', "
            "VERGI_DAIRESI = 'Bornova', VERGI_NO = '3560712342', EMAIL_ADRESI = 'bilgi@ornekgida.com.tr', "
            "OZEL_ALAN_1 = 'Örnek Bankası', OZEL_ALAN_2 = 'Bornova', OZEL_ALAN_3 = '1234', "
            "OZEL_ALAN_4 = 'TR12 0001 2345 6789 0123 4567 89' WHERE FIRMA_KODU = :KOD"));
        details.setParam(QStringLiteral("KOD"), options.companyCode.trimmed());
        details.execute();
    }
    // The first user gets every rights column set to 'True'.
    Statement user(&dir, &tr);
    user.setSql(
        QStringLiteral("INSERT INTO KULLANICI (ID, KULLANICI_ADI, SIFRE, EKLE, SIL, DEGISTIR, INCELE, YONETICI) "
                       "VALUES (NEXT VALUE FOR GEN_FIRMA_TANIM_ID, :AD, :SIFRE, 'True', 'True', 'True', 'True', "
                       "'True')"));
    user.setParam(QStringLiteral("AD"), options.user.trimmed());
    user.setParam(QStringLiteral("SIFRE"), PasswordHash::hash(result.password));
    user.execute();
    tr.commit();
    dir.close();
    // Reached only when every step succeeded. A caller's made is left for the caller to keep after
    // its own later steps.
    ownMade.keep();
    return result;
}

void fillDemoData(Connection& company)
{
    // Everything runs in one transaction committed at the end, so a failure leaves no partial demo
    // rows.
    Transaction tr(&company);
    struct Musteri {
        const char16_t* unvan;
        const char16_t* servis;
        const char16_t* adres;
        const char16_t* vergiDairesi;
        const char16_t* vergiNo;
        const char16_t* il;
        const char16_t* ilce;
        const char16_t* postaKodu;
        const char16_t* telefon;
        const char16_t* eposta;
    };
    // Tax numbers with good check digits, so the sample does not start with warnings.
    const Musteri musteriler[] = {
        { u"ÇAĞLAR LOKANTASI", u"SABAH", u"İSTİKLAL CAD. NO:12", u"BEYOĞLU", u"2340056787", u"İSTANBUL", u"BEYOĞLU",
            u"34430", u"0212 000 00 01", u"siparis@caglar.example" },
        { u"GÜNEŞ MARKET", u"SABAH", u"ATATÜRK BULVARI NO:45", u"ÇANKAYA", u"4100987659", u"ANKARA", u"ÇANKAYA",
            u"06690", u"0312 000 00 02", u"satinalma@gunes.example" },
        { u"ŞİRİN PASTANESİ", u"ÖĞLE", u"İNÖNÜ SOK. NO:3", u"KONAK", u"8120345675", u"İZMİR", u"KONAK", u"35250",
            u"0232 000 00 03", u"sirin@sirin.example" },
        // A person: the tax number is the TC identity number, the title the name and surname.
        { u"AYŞE NUR YILDIZ", u"ÖĞLE", u"BAHARİYE CAD. NO:7", u"KADIKÖY", u"10000000146", u"İSTANBUL", u"KADIKÖY",
            u"34710", u"0216 000 00 04", u"ayse@yildiz.example" },
    };
    struct Urun {
        const char16_t* kod;
        const char16_t* ad;
        int kdv;
        const char16_t* birim;
        const char* fiyat;
    };
    const Urun urunler[] = {
        { u"U001", u"EKMEK 250 GR", 1, u"ADET", "7.50" },
        { u"U002", u"SİMİT", 1, u"ADET", "10.00" },
        { u"U003", u"AÇMA", 1, u"ADET", "12.50" },
        { u"U004", u"POĞAÇA", 10, u"ADET", "15.00" },
        { u"U005", u"KURU PASTA", 10, u"KG", "320.00" },
    };
    Statement cari(&company, &tr);
    cari.setSql(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI, OZEL_KOD, ADRES_1, VERGI_DAIRESI, VERGI_NO, IL, "
                               "ILCE, POSTA_KODU, TELEFON, EMAIL) VALUES (NEXT VALUE FOR GEN_CARI_KART_ID, :UNVANI, "
                               ":OZEL_KOD, :ADRES_1, :VD, :VN, :IL, :ILCE, :POSTA_KODU, :TELEFON, :EMAIL)"));
    // One prepared statement is reused, and every parameter is set again on each pass.
    for (const Musteri& m : musteriler) {
        cari.setParam(QStringLiteral("UNVANI"), QString::fromUtf16(m.unvan));
        cari.setParam(QStringLiteral("OZEL_KOD"), QString::fromUtf16(m.servis));
        cari.setParam(QStringLiteral("ADRES_1"), QString::fromUtf16(m.adres));
        cari.setParam(QStringLiteral("VD"), QString::fromUtf16(m.vergiDairesi));
        cari.setParam(QStringLiteral("VN"), QString::fromUtf16(m.vergiNo));
        cari.setParam(QStringLiteral("IL"), QString::fromUtf16(m.il));
        cari.setParam(QStringLiteral("ILCE"), QString::fromUtf16(m.ilce));
        cari.setParam(QStringLiteral("POSTA_KODU"), QString::fromUtf16(m.postaKodu));
        cari.setParam(QStringLiteral("TELEFON"), QString::fromUtf16(m.telefon));
        cari.setParam(QStringLiteral("EMAIL"), QString::fromUtf16(m.eposta));
        cari.execute();
    }
    // The first customer is registered for e-Fatura; the others get e-Arşiv invoices.
    tr.executeImmediate(QStringLiteral("UPDATE CARI_KART SET EFATURA_MUKELLEFI = 1, POSTA_KUTUSU_ETIKETI = "
                                       "'urn:mail:defaultpk@caglar.example' WHERE UNVANI = 'ÇAĞLAR LOKANTASI'"));
    Statement stok(&company, &tr);
    stok.setSql(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) "
                               "VALUES (NEXT VALUE FOR GEN_STOK_KARTI_ID, :KOD, :AD, :KDV, :BIRIM, :FIYAT)"));
    for (const Urun& u : urunler) {
        stok.setParam(QStringLiteral("KOD"), QString::fromUtf16(u.kod));
        stok.setParam(QStringLiteral("AD"), QString::fromUtf16(u.ad));
        stok.setParam(QStringLiteral("KDV"), u.kdv);
        stok.setParam(QStringLiteral("BIRIM"), QString::fromUtf16(u.birim));
        // Prices are written as text and parsed by Decimal, so they reach the column exactly
        // rather than through binary floating point.
        stok.setParam(QStringLiteral("FIYAT"), QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(u.fiyat))));
        stok.execute();
    }
    // Standing lists: each customer takes a few products at a price of its own.
    struct Liste {
        // cari and stok are used as row IDs. They match the arrays' 1-based order only if the
        // generators hand out IDs from 1 in insert order.
        int cari;
        int stok;
        const char* miktar;
        const char* fiyat;
    };
    const Liste listeler[] = {
        { 1, 1, "40", "7.00" },
        { 1, 2, "20", "9.50" },
        { 2, 1, "60", "7.25" },
        { 2, 3, "30", "12.00" },
        { 2, 4, "25", "14.00" },
        { 3, 4, "10", "14.50" },
        { 3, 5, "2.5", "300.00" },
        { 4, 2, "15", "10.00" },
    };
    Statement liste(&company, &tr);
    liste.setSql(QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) "
                                "VALUES (NEXT VALUE FOR GEN_CARI_STOK_FIYAT_ID, :CARI, :STOK, :MIKTAR, :FIYAT)"));
    // Example: the row {3, 5, "2.5", "300.00"} gives the third customer 2.5 of the fifth product
    // (KURU PASTA, sold by KG) at 300.00.
    for (const Liste& l : listeler) {
        liste.setParam(QStringLiteral("CARI"), l.cari);
        liste.setParam(QStringLiteral("STOK"), l.stok);
        liste.setParam(
            QStringLiteral("MIKTAR"), QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(l.miktar))));
        liste.setParam(
            QStringLiteral("FIYAT"), QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(l.fiyat))));
        liste.execute();
    }
    // Cakes go by the kilogram (2,5 KG in a standing list): quantities are shown with two
    // decimals, so what was written is what the forms and the printed documents show.
    tr.executeImmediate(QStringLiteral("UPDATE TANIMLAR SET MIKTAR_ONDALIK = 2"));
    tr.commit();
}
