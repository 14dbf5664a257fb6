// korvan-cli: the command-line companion of the program.
//   korvan-cli init DIR [--code KOD] [--title UNVAN] [--user AD] [--password-stdin | --password SIFRE] [--demo]
//       (or the password in KORVAN_PASSWORD)
//   korvan-cli words AMOUNT
//   korvan-cli print fatura|irsaliye NO FILE.pdf|FILE.png [--seri S] [--company CODE]
//   korvan-cli ebelge fatura|irsaliye NO|--from DATE --to DATE FOLDER [--seri S] [--company CODE]
//       [--istisna CODE] [--ticari]   (UBL-TR e-documents, one .xml per document)
//   korvan-cli ebelge iptal fatura|irsaliye NO --neden TEXT [--seri S] [--company CODE]
//       (the document's e-document cancelled: its number recorded as cancelled, the document unsealed)
//   korvan-cli upgrade DIR|host:/path   (brings every database of a data folder to this program's schema)
//   korvan-cli backup FOLDER [--company CODE] [--keep N]   (a verified backup of a company)
//   korvan-cli restore FILE [--code CODE]   (a backup restored as a new company of the directory)
//   korvan-cli check-xls FILE   (reads a workbook whole; the program runs it before opening one)

#include "backup/backup.h"
#include "data/company.h"
#include "data/data_folder.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "documents/service/document_service.h"
#include "edocument/edocument_cancel.h"
#include "edocument/edocument_export.h"
#include "platform/app_paths.h"
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "platform/remembered_login.h"
#include "platform/secret_box.h"
#include "platform/tutar_yazi.h"
#include "printing/frm_datamodule_rapor.h"
#include "xls/xls_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The first user's password for init, kept out of the process list.
constexpr const char* kPasswordVariable = "KORVAN_PASSWORD";

void out(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

void err(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

int usage()
{
    err(QStringLiteral("Kullanım:\n"
                       "  korvan-cli init KLASÖR [--code FİRMA_KODU] [--title ÜNVAN] [--user KULLANICI]"
                       " [--password-stdin | --password ŞİFRE] [--demo]\n"
                       "      (şifre KORVAN_PASSWORD ortam değişkeninde de verilebilir)\n"
                       "  korvan-cli upgrade KLASÖR|sunucu:/yol\n"
                       "  korvan-cli words TUTAR\n"
                       "  korvan-cli print fatura|irsaliye EVRAK_NO DOSYA.pdf|DOSYA.png [--seri SERİ]"
                       " [--company FİRMA_KODU]\n"
                       "  korvan-cli ebelge fatura|irsaliye EVRAK_NO|--from TARİH --to TARİH KLASÖR [--seri SERİ]"
                       " [--company FİRMA_KODU] [--istisna KOD] [--ticari]\n"
                       "      (tarihler 2026-12-31 ya da 31.12.2026 biçiminde)\n"
                       "  korvan-cli ebelge iptal fatura|irsaliye EVRAK_NO --neden METİN [--seri SERİ]"
                       " [--company FİRMA_KODU]\n"
                       "  korvan-cli backup KLASÖR [--company FİRMA_KODU] [--keep ADET]\n"
                       "  korvan-cli restore YEDEK_DOSYASI [--code FİRMA_KODU]"));
    return 2;
}

// Why the settings file could not be written, found before anything is made; empty when it can.
QString settingsWriteProblem(const QString& file)
{
    const QFileInfo info(file);
    if (info.exists() && !info.isFile())
        return QStringLiteral("bu adda bir klasör ya da başka bir şey var");
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("klasörü oluşturulamadı");
    QTemporaryFile probe(folder + QStringLiteral("/.yazma-denemesi-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    return {};
}

int runInit(const QStringList& args)
{
    InitOptions options;
    bool passwordOnCommandLine = false;
    bool passwordFromStdin = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto takeValue = [&](QString& target) {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        bool ok = true;
        if (a == u"--code")
            ok = takeValue(options.companyCode);
        else if (a == u"--title")
            ok = takeValue(options.companyTitle);
        else if (a == u"--user")
            ok = takeValue(options.user);
        else if (a == u"--password") {
            ok = takeValue(options.password) && !passwordFromStdin;
            passwordOnCommandLine = true;
        } else if (a == u"--password-stdin") {
            ok = !passwordOnCommandLine;
            passwordFromStdin = true;
        } else if (a == u"--demo")
            options.demo = true;
        else if (a.startsWith(u'-'))
            ok = false;
        else if (options.folder.isEmpty())
            // A server's "host:/path" is passed on as written, for init to refuse in words.
            options.folder = Connection::isRemoteName(a) ? a : QDir::cleanPath(QFileInfo(a).absoluteFilePath());
        else
            ok = false;
        if (!ok)
            return usage();
    }
    if (options.folder.isEmpty())
        return usage();
    // A password on the command line is seen by every user of the machine while init runs;
    // standard input and the environment are not.
    if (passwordFromStdin) {
        QString line = QTextStream(stdin).readLine();
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty()) {
            err(QStringLiteral("Standart girdiden şifre okunamadı (boş satır ya da girdi yok); veri klasörü "
                               "hazırlanmadı."));
            return 1;
        }
        options.password = line;
    } else if (!passwordOnCommandLine) {
        options.password = qEnvironmentVariable(kPasswordVariable);
    }

    const QString settingsFile = AppPaths::dbSettingsFile();
    // The settings file must take the folder (and the first password's user) before anything
    // is made: a data folder nobody can find, with a password printed to no one, is lost.
    if (const QString why = settingsWriteProblem(settingsFile); !why.isEmpty()) {
        err(QStringLiteral("Ayar dosyası yazılamıyor: %1 (%2); veri klasörü hazırlanmadı.").arg(settingsFile, why));
        return 1;
    }
    DbAyar settings = DbAyar::read(settingsFile);
    try {
        const InitResult r = initDataFolder(options, settings);
        QString error;
        if (!DbAyar::writeDataFolder(settingsFile, options.folder, &error)) {
            err(QStringLiteral("Veri klasörü hazırlandı ama ayar dosyası yazılamadı: %1\n%2").arg(settingsFile, error));
            // The folder is there: its password must not be lost with the settings.
            out(QStringLiteral("Veri klasörü: %1").arg(options.folder));
            if (r.passwordGenerated)
                out(QStringLiteral("Şifre: %1   (bir kez gösterilir; not alın)").arg(r.password));
            return 1;
        }
        // The first start shows the login filled in, so Enter opens the main window.
        SecretBox box;
        if (!RememberedLogin::write(AppPaths::loginSettingsFile(), true, options.companyCode.trimmed(),
                options.user.trimmed(), r.password, box, &error))
            err(QStringLiteral("Giriş bilgileri anımsanamadı (%1): %2").arg(AppPaths::loginSettingsFile(), error));
        out(QStringLiteral("Veri klasörü hazırlandı: %1").arg(options.folder));
        out(QStringLiteral("Şirket: %1 (veri tabanı %2.FDB)").arg(options.companyCode, r.dataYol));
        out(QStringLiteral("Kullanıcı: %1").arg(options.user));
        if (r.passwordGenerated)
            out(QStringLiteral("Şifre: %1   (bir kez gösterilir; not alın)").arg(r.password));
        if (options.demo)
            out(QStringLiteral("Örnek müşteriler, ürünler ve müşteri ürün listeleri eklendi."));
        out(QStringLiteral("Ayar dosyası: %1").arg(settingsFile));
        return 0;
    } catch (const DbError& e) {
        err(e.message());
        return 1;
    }
}

// Every database of the folder in turn; one that fails does not stop the others, but the
// exit status tells that something is left.
int runUpgrade(const QStringList& args)
{
    if (args.size() != 1 || args[0].startsWith(u'-'))
        return usage();
    const QString folder
        = Connection::isRemoteName(args[0]) ? args[0] : QDir::cleanPath(QFileInfo(args[0]).absoluteFilePath());
    const DbAyar settings = DbAyar::read(AppPaths::dbSettingsFile());
    try {
        const Schema::FolderUpgrade r = Schema::upgradeDataFolder(folder, settings);
        for (const QString& line : r.lines)
            out(line);
        for (const QString& line : r.failures)
            err(line);
        return r.failures.isEmpty() ? 0 : 1;
    } catch (const DbError& e) {
        err(e.message());
        return 1;
    }
}

// The amount may be written with either separator: "1234,50", "1234.50" or "1.234,50".
int runWords(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    QString text = args[0].trimmed();
    if (text.contains(u',')) {
        text.remove(u'.');
        text.replace(u',', u'.');
    }
    const auto amount = Decimal::fromString(text);
    if (!amount) {
        err(QStringLiteral("Geçerli bir tutar değil: %1").arg(args[0]));
        return 1;
    }
    FormatSettings::global().applyMainWindowFormats();
    out(Tutar_Yazi(*amount));
    return 0;
}

// Reads every cell of every sheet, so a damaged workbook that would bring the reader down does
// it here, in a process of its own, and not in the program. Exit 0: the file reads well.
int runCheckXls(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    XlsReader reader;
    QString error;
    if (!reader.open(args[0], &error)) {
        err(error);
        return 1;
    }
    for (int sheet = 0; sheet < reader.sheetCount(); ++sheet) {
        if (!reader.selectSheet(sheet))
            continue;
        for (int r = 0; r < reader.rowCount(); ++r)
            for (int c = 0; c < reader.columnCount(); ++c)
                reader.cell(r, c);
    }
    return 0;
}

// The DATA_YOL of the company named by --company, or of the only company of the data folder;
// told in words and empty when there is none or more than one.
// The settings of the data folder Db_Ayar.ini names, the formats set; none (after saying why)
// when it names none.
std::optional<DbAyar> dataFolderSettings()
{
    const DbAyar settings = DbAyar::read(AppPaths::dbSettingsFile());
    if (settings.veriYolu.isEmpty()) {
        err(QStringLiteral("Veri klasörü ayarlanmamış: %1").arg(AppPaths::dbSettingsFile()));
        return std::nullopt;
    }
    FormatSettings::global().applyMainWindowFormats();
    return settings;
}

// The directory opened, and its row of the company named by --company, or of the only
// company; none (after saying why) when there is no such company or the choice is not clear.
struct CompanyRow {
    int id = 0;
    QString code;
    QString dataYol;
};
std::optional<CompanyRow> companyRow(TFrm_DataModule_Firma& firma, const DbAyar& settings, const QString& company)
{
    firma.IBDatabase->setCredentials(settings.kullanici, settings.sifre);
    firma.IBDatabase->open(VeriKlasoru::directoryDatabase(settings.veriYolu));
    VeriKlasoru::checkIsDirectory(*firma.IBDatabase);
    Statement q(firma.IBDatabase, firma.IBTransaction);
    q.setSql(company.isEmpty()
            ? QStringLiteral("select id, firma_kodu, data_yol from firma_tanim")
            : QStringLiteral("select id, firma_kodu, data_yol from firma_tanim where firma_kodu = :kod"));
    if (!company.isEmpty())
        q.setParam(QStringLiteral("kod"), company.trimmed());
    q.open();
    QList<CompanyRow> rows;
    while (q.fetch())
        rows.append({ q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed() });
    q.close();
    if (rows.size() != 1) {
        err(rows.isEmpty() ? QStringLiteral("Şirket bulunamadı: %1").arg(company)
                           : QStringLiteral("Birden çok şirket var; --company ile birini seçin."));
        return std::nullopt;
    }
    return rows[0];
}

// A company of the data folder, opened as the login opens it (an older database is brought up
// to date first); the directory stays open beside it. Nothing, after saying why, when the
// company is not found.
struct OpenedCompany {
    TFrm_DataModule_Firma firma;
    CompanyRow row;
    std::unique_ptr<Company> company;
};
std::unique_ptr<OpenedCompany> openCompany(const DbAyar& settings, const QString& code)
{
    auto opened = std::make_unique<OpenedCompany>();
    const std::optional<CompanyRow> row = companyRow(opened->firma, settings, code);
    if (!row)
        return nullptr;
    opened->row = *row;
    opened->company = std::make_unique<Company>(&opened->firma);
    opened->company->open(row->id, row->code, VeriKlasoru::companyDatabase(settings.veriYolu, row->dataYol),
        settings.kullanici, settings.sifre);
    return opened;
}

// A document printed to a file with the program's templates, for printing without a desktop.
// The company is the one named by --company, or the only one of the data folder; the document
// is the one with the number printed on it.
int runPrint(const QStringList& args)
{
    QStringList plain;
    QString company;
    std::optional<QString> seri;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--company" && i + 1 < args.size())
            company = args[++i];
        else if (args[i] == u"--seri" && i + 1 < args.size())
            seri = args[++i];
        else if (args[i].startsWith(u'-'))
            return usage();
        else
            plain.append(args[i]);
    }
    if (plain.size() != 3 || (plain[0] != u"fatura" && plain[0] != u"irsaliye"))
        return usage();
    const auto document
        = plain[0] == u"fatura" ? TFrm_DataModule_Rapor::Document::Invoice : TFrm_DataModule_Rapor::Document::Waybill;
    bool ok = false;
    const int number = plain[1].toInt(&ok);
    if (!ok)
        return usage();
    const QString output = QFileInfo(plain[2]).absoluteFilePath();

    const std::optional<DbAyar> settings = dataFolderSettings();
    if (!settings)
        return 1;
    try {
        // The directory stays open: the seller printed is the company's own details.
        const std::unique_ptr<OpenedCompany> opened = openCompany(*settings, company);
        if (!opened)
            return 1;
        TFrm_DataModule& dm = opened->company->data();
        // The document with the number the user knows (EVRAK_NO), in the series given or, without
        // one, in the only series that has the number.
        const int id = DocumentService(dm).findDocument(document == TFrm_DataModule_Rapor::Document::Invoice
                ? DocumentService::Kind::Invoice
                : DocumentService::Kind::Waybill,
            number, seri);
        TFrm_DataModule_Rapor rapor(*opened->company);
        if (!rapor.locateDocument(document, id)) {
            err(QStringLiteral("%1 bulunamadı: %2")
                    .arg(plain[0] == u"fatura" ? QStringLiteral("Fatura") : QStringLiteral("İrsaliye"))
                    .arg(number));
            return 1;
        }
        const QStringList files = rapor.printToFile(document, output);
        dm.Transaction->rollback(); // printing changes nothing
        for (const QString& f : files)
            out(f);
        return 0;
    } catch (const AppError& e) { // the report's own errors included
        err(e.message());
    }
    return 1;
}

// A date as the user writes it: 2026-12-31 or 31.12.2026.
QDate userDate(const QString& text)
{
    QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    return d;
}

// Invoices or waybills as UBL-TR e-documents: the one with the number printed on it, or every
// one dated within a range; one .xml per document in the folder, named by its e-document number.
int runEbelge(const QStringList& args)
{
    QStringList plain;
    QString company;
    QString fromText;
    QString toText;
    std::optional<QString> seri;
    EDocumentOptions options;
    for (int i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--company" && hasValue)
            company = args[++i];
        else if (args[i] == u"--seri" && hasValue)
            seri = args[++i];
        else if (args[i] == u"--from" && hasValue)
            fromText = args[++i];
        else if (args[i] == u"--to" && hasValue)
            toText = args[++i];
        else if (args[i] == u"--istisna" && hasValue)
            options.exemptionCode = args[++i];
        else if (args[i] == u"--ticari")
            options.commercial = true;
        else if (args[i].startsWith(u'-'))
            return usage();
        else
            plain.append(args[i]);
    }
    const bool range = !fromText.isEmpty() || !toText.isEmpty();
    if (plain.size() != (range ? 2 : 3) || (plain[0] != u"fatura" && plain[0] != u"irsaliye"))
        return usage();
    const auto kind = plain[0] == u"fatura" ? DocumentService::Kind::Invoice : DocumentService::Kind::Waybill;
    int number = 0;
    QDate from;
    QDate to;
    if (range) {
        from = userDate(fromText);
        to = userDate(toText);
        if (!from.isValid() || !to.isValid() || from > to) {
            err(QStringLiteral("Tarih aralığı geçersiz: %1 - %2 (2026-12-31 ya da 31.12.2026 biçiminde yazınız)")
                    .arg(fromText, toText));
            return 2;
        }
    } else {
        bool ok = false;
        number = plain[1].toInt(&ok);
        if (!ok)
            return usage();
    }
    const QString folder = QFileInfo(plain.last()).absoluteFilePath();

    const std::optional<DbAyar> settings = dataFolderSettings();
    if (!settings)
        return 1;
    try {
        const std::unique_ptr<OpenedCompany> opened = openCompany(*settings, company);
        if (!opened)
            return 1;
        const UblParty seller = EDocumentExport::readSeller(*opened->firma.IBDatabase, opened->row.id);
        TFrm_DataModule& dm = opened->company->data();
        EDocumentExport exporter(dm, seller);
        const QList<int> ids = range ? exporter.documentsBetween(kind, from, to)
                                     : QList<int> { DocumentService(dm).findDocument(kind, number, seri) };
        const auto result = exporter.exportDocuments(kind, ids, folder, options);
        dm.Transaction->rollback(); // the export's own transactions hold what it stored
        for (const QString& f : result.files)
            out(f);
        for (const QString& n : result.changed)
            err(QStringLiteral("Uyarı: %1 dışa aktarıldıktan sonra değiştirilmişti; aynı numarayla yeniden yazıldı.")
                    .arg(n));
        out(result.summary(kind));
        return result.failures.isEmpty() ? 0 : 1;
    } catch (const AppError& e) {
        err(e.message());
    }
    return 1;
}

// The e-document of the invoice or waybill with the number printed on it cancelled: the number
// recorded as cancelled with the reason and the data folder's user, the document editable
// again. The number stays used; the next export gives the document a new one.
int runEbelgeIptal(const QStringList& args)
{
    QStringList plain;
    QString company;
    std::optional<QString> seri;
    std::optional<QString> reason;
    for (int i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--company" && hasValue)
            company = args[++i];
        else if (args[i] == u"--seri" && hasValue)
            seri = args[++i];
        else if (args[i] == u"--neden" && hasValue)
            reason = args[++i];
        else if (args[i].startsWith(u'-'))
            return usage();
        else
            plain.append(args[i]);
    }
    if (plain.size() != 2 || (plain[0] != u"fatura" && plain[0] != u"irsaliye") || !reason)
        return usage();
    const auto kind = plain[0] == u"fatura" ? DocumentService::Kind::Invoice : DocumentService::Kind::Waybill;
    bool ok = false;
    const int number = plain[1].toInt(&ok);
    if (!ok)
        return usage();
    if (const QString problem = EDocumentCancel::reasonProblem(*reason); !problem.isEmpty()) {
        err(problem);
        return 2;
    }

    const std::optional<DbAyar> settings = dataFolderSettings();
    if (!settings)
        return 1;
    try {
        const std::unique_ptr<OpenedCompany> opened = openCompany(*settings, company);
        if (!opened)
            return 1;
        TFrm_DataModule& dm = opened->company->data();
        const int id = DocumentService(dm).findDocument(kind, number, seri);
        dm.Transaction->rollback(); // the cancellation's own transaction holds what it stores
        const EDocumentCancel::Cancelled c = EDocumentCancel(dm).cancel(kind, id, *reason, settings->kullanici);
        out(QStringLiteral("%1: e-Belge %2 iptal edildi.").arg(c.document, c.number));
        return 0;
    } catch (const AppError& e) {
        err(e.message());
    }
    return 1;
}

// A verified backup of a company of the data folder Db_Ayar.ini names (the first company when
// none is named) into FOLDER; with --keep, older backups of it beyond that many go afterwards.
int runBackup(const QStringList& args)
{
    QStringList plain;
    QString company;
    int keep = 0;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--company" && i + 1 < args.size()) {
            company = args[++i];
        } else if (args[i] == u"--keep" && i + 1 < args.size()) {
            bool ok = false;
            keep = args[++i].toInt(&ok);
            if (!ok || keep < 1) {
                err(QStringLiteral("--keep bir ya da daha büyük bir sayı olmalı: %1").arg(args[i]));
                return 2;
            }
        } else if (args[i].startsWith(u'-')) {
            return usage();
        } else {
            plain << args[i];
        }
    }
    if (plain.size() != 1)
        return usage();
    const auto settings = dataFolderSettings();
    if (!settings)
        return 1;
    try {
        const Backup::Made made = Backup::backupCompany(
            settings->veriYolu, *settings, company, QDir::cleanPath(QFileInfo(plain[0]).absoluteFilePath()));
        out(made.file);
        if (keep > 0) {
            for (const QString& removed : Backup::rotate(QFileInfo(made.file).absolutePath(), made.companyCode, keep))
                out(QStringLiteral("Eski yedek silindi: %1").arg(removed));
        }
        return 0;
    } catch (const AppError& e) {
        err(e.message());
        return 1;
    }
}

// A backup file restored as a new company of the data folder Db_Ayar.ini names.
int runRestore(const QStringList& args)
{
    QStringList plain;
    QString code;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--code" && i + 1 < args.size())
            code = args[++i];
        else if (args[i].startsWith(u'-'))
            return usage();
        else
            plain << args[i];
    }
    if (plain.size() != 1)
        return usage();
    const auto settings = dataFolderSettings();
    if (!settings)
        return 1;
    try {
        const Backup::Restored r = Backup::restoreAsNewCompany(settings->veriYolu, *settings, plain[0], code);
        out(QStringLiteral("Yeni firma: %1 (%2), veri tabanı %3").arg(r.code, r.title, r.dataYol));
        return 0;
    } catch (const AppError& e) {
        err(e.message());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Printing draws text, which needs the GUI side of Qt; no screen is needed for it.
    const bool printing = argc > 1 && qstrcmp(argv[1], "print") == 0;
    if (printing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application(
        printing ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("korvan-velunta"));
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    if (args[0] == u"init")
        return runInit(args.mid(1));
    if (args[0] == u"words")
        return runWords(args.mid(1));
    if (args[0] == u"upgrade")
        return runUpgrade(args.mid(1));
    if (args[0] == u"print")
        return runPrint(args.mid(1));
    if (args[0] == u"ebelge" && args.size() > 1 && args[1] == u"iptal")
        return runEbelgeIptal(args.mid(2));
    if (args[0] == u"ebelge")
        return runEbelge(args.mid(1));
    if (args[0] == u"backup")
        return runBackup(args.mid(1));
    if (args[0] == u"restore")
        return runRestore(args.mid(1));
    if (args[0] == u"check-xls")
        return runCheckXls(args.mid(1));
    return usage();
}
