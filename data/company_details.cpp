/*
 * Keeps the company's printed details in one static field table, in which each entry pairs a
 * FIRMA_TANIM column with a pointer to its member. value, setValue, read and save walk that table
 * instead of naming each column. Reading uses two separate transactions, one for the directory row
 * and one for the logo. Saving writes both through one two-phase transaction. Logo pictures from a
 * file or from bytes pass through one reader, which accepts only PNG or JPEG and re-encodes the
 * result as PNG no larger than kMaxSize.
 */
#include "data/company_details.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "db/two_phase_transaction.h"
#include "platform/app_error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

const QList<CompanyDetails::Field>& CompanyDetails::fields()
{
    // This order sets both the SELECT column order and the window order. The four OZEL_ALAN
    // columns hold the bank rows. A maxLength of 0 marks the unbounded notes column.
    static const QList<Field> list {
        { "UNVANI", "Ünvanı", 200, &CompanyDetails::unvani },
        { "ADRES_1", "Adres 1", 100, &CompanyDetails::adres1 },
        { "ADRES_2", "Adres 2", 100, &CompanyDetails::adres2 },
        { "ILCE", "İlçe", 50, &CompanyDetails::ilce },
        { "IL", "İl", 50, &CompanyDetails::il },
        { "POSTA_KODU", "Posta Kodu", 10, &CompanyDetails::postaKodu },
        { "TELEFON_1", "Telefon 1", 20, &CompanyDetails::telefon1 },
        { "TELEFON_2", "Telefon 2", 20, &CompanyDetails::telefon2 },
        { "FAKS", "Faks", 20, &CompanyDetails::faks },
        { "GSM", "Gsm", 20, &CompanyDetails::gsm },
        { "VERGI_DAIRESI", "Vergi Dairesi", 50, &CompanyDetails::vergiDairesi },
        { "VERGI_NO", "Vergi No", 20, &CompanyDetails::vergiNo },
        { "WEB_ADRESI", "Web Adresi", 100, &CompanyDetails::webAdresi },
        { "EMAIL_ADRESI", "E-posta Adresi", 100, &CompanyDetails::emailAdresi },
        { "OZEL_ALAN_1", "Banka Adı", 100, &CompanyDetails::bankaAdi },
        { "OZEL_ALAN_2", "Banka Şube", 100, &CompanyDetails::bankaSube },
        { "OZEL_ALAN_3", "Şube Kodu", 100, &CompanyDetails::subeKodu },
        { "OZEL_ALAN_4", "Hesap No", 100, &CompanyDetails::hesapNo },
        { "NOTLAR", "Notlar", 0, &CompanyDetails::notlar },
    };
    return list;
}

QString CompanyDetails::value(const QString& column) const
{
    // Matching ignores case, so "unvani" finds UNVANI; a column outside the table returns an empty
    // string.
    for (const Field& f : fields())
        if (column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
            return this->*f.member;
    return {};
}

void CompanyDetails::setValue(const QString& column, const QString& value)
{
    // A column outside the table is ignored without an error.
    for (const Field& f : fields())
        if (column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
            this->*f.member = value;
}

namespace {

QString columnList()
{
    QStringList names;
    for (const CompanyDetails::Field& f : CompanyDetails::fields())
        names << f.columnName();
    return names.join(QStringLiteral(", "));
}

} // namespace

CompanyDetails CompanyDetails::read(Connection& directory, int companyId, Connection& company)
{
    CompanyDetails d;
    {
        Transaction tr(&directory);
        Statement s(&directory, &tr);
        s.setSql(QStringLiteral("SELECT %1 FROM FIRMA_TANIM WHERE ID = :ID").arg(columnList()));
        s.setParam(QStringLiteral("ID"), companyId);
        s.execute();
        // A missing directory row throws before any field is filled.
        if (!s.hasRow())
            throw DbError(QStringLiteral("Şirketin kaydı bulunamadı."));
        for (const Field& f : fields())
            d.*f.member = s.value(f.columnName()).toString();
        s.close();
        tr.commit();
    }
    // The directory statement and transaction have gone out of scope by now, so the two reads
    // never hold transactions at the same time.
    Transaction tr(&company);
    Statement s(&company, &tr);
    s.setSql(QStringLiteral("SELECT LOGO FROM FIRMA_LOGO WHERE ID = 1"));
    s.execute();
    // Without a FIRMA_LOGO row the logo stays empty.
    if (s.hasRow())
        d.logo = s.value(0).toByteArray();
    s.close();
    tr.commit();
    return d;
}

void CompanyDetails::save(Connection& directory, int companyId, Connection& company) const
{
    // Both updates run in parts of this transaction, and the commit at the end comes only after
    // both have succeeded. An exception thrown before it skips the commit.
    TwoPhaseTransaction work(directory, company);
    {
        QStringList sets;
        for (const Field& f : fields())
            sets << QStringLiteral("%1 = :%1").arg(f.columnName());
        Statement s(&directory, &work.part(directory));
        s.setSql(QStringLiteral("UPDATE FIRMA_TANIM SET %1 WHERE ID = :ID").arg(sets.join(QStringLiteral(", "))));
        for (const Field& f : fields())
            s.setParam(f.columnName(), this->*f.member);
        s.setParam(QStringLiteral("ID"), companyId);
        s.execute();
        // Any count other than one row means the company ID did not match, and the throw comes
        // before either database is committed.
        if (s.rowsAffected() != 1)
            throw DbError(QStringLiteral("Şirketin kaydı bulunamadı."));
    }
    {
        Statement s(&company, &work.part(company));
        s.setSql(QStringLiteral("UPDATE OR INSERT INTO FIRMA_LOGO (ID, LOGO) VALUES (1, :LOGO) MATCHING (ID)"));
        // An empty logo is stored as NULL. MATCHING (ID) updates row 1 when it exists and inserts
        // it when it does not.
        s.setParam(QStringLiteral("LOGO"), logo.isEmpty() ? QVariant() : QVariant(logo));
        s.execute();
    }
    work.commit();
}

namespace CompanyLogo {

namespace {

const QString kNotAPicture = QStringLiteral("Logo olarak yalnız PNG ya da JPEG resmi seçilebilir.");

QByteArray fromReader(QImageReader& reader, const QString& what)
{
    // The format is taken from the bytes, not from a file extension. Auto-transform applies the
    // picture's orientation metadata before any scaling.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Both "jpeg" and "jpg" are accepted, compared in lower case.
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg")
        throw AppError(kNotAPicture, what);
    QImage image = reader.read();
    if (image.isNull())
        throw AppError(QStringLiteral("Resim okunamadı: %1").arg(reader.errorString()), what);
    // The picture is scaled only when either side exceeds kMaxSize, and it is never enlarged. For
    // example, 800x200 becomes 400x100, while 300x150 stays as it is.
    if (image.width() > kMaxSize.width() || image.height() > kMaxSize.height())
        image = image.scaled(kMaxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A JPEG is re-encoded too, so the stored logo is always PNG.
    if (!image.save(&buffer, "PNG"))
        throw AppError(QStringLiteral("Resim kaydedilemedi."), what);
    return png;
}

} // namespace

QByteArray fromFile(const QString& path)
{
    QFile file(path);
    // The message names only the file's name, and the reader's error text goes along as the
    // detail.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Dosya açılamadı: %1").arg(QFileInfo(path).fileName()), file.errorString());
    QImageReader reader(&file);
    return fromReader(reader, path);
}

QByteArray fromData(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Raw bytes have no path to report, so the detail text stays empty.
    return fromReader(reader, QString());
}

} // namespace CompanyLogo
