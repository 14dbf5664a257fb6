#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

class Connection;

// The logged-in company's details as its documents print them: the directory's FIRMA_TANIM
// row (title, address, contact, tax office and number, bank rows, notes) and the logo, which
// lives in the company's own database (FIRMA_LOGO) so it travels with the company.
struct CompanyDetails {
    QString unvani;
    QString adres1;
    QString adres2;
    QString ilce;
    QString il;
    QString postaKodu;
    QString telefon1;
    QString telefon2;
    QString faks;
    QString gsm;
    QString vergiDairesi;
    QString vergiNo;
    QString webAdresi;
    QString emailAdresi;
    QString bankaAdi; // OZEL_ALAN_1
    QString bankaSube; // OZEL_ALAN_2
    QString subeKodu; // OZEL_ALAN_3
    QString hesapNo; // OZEL_ALAN_4
    QString notlar;
    QByteArray logo; // PNG; empty when the company has none

    bool operator==(const CompanyDetails&) const = default;

    // One text detail: its FIRMA_TANIM column, the caption a user reads, the column's length
    // (0 for the long notes) and where it is kept here. In the order the window shows them.
    struct Field {
        const char* column;
        const char* caption;
        int maxLength;
        QString CompanyDetails::*member;

        QString columnName() const { return QLatin1String(column); }
        QString captionText() const { return QString::fromUtf8(caption); }
    };
    static const QList<Field>& fields();

    QString value(const QString& column) const; // "" for a column that is none of the fields
    void setValue(const QString& column, const QString& value);

    // Reads the company's row of the directory and its logo, each in a transaction of its own.
    // Throws AppError (DbError) when the row is not there or a database cannot be read.
    static CompanyDetails read(Connection& directory, int companyId, Connection& company);
    // Writes both as one unit over the two databases: a failure in either leaves both as they
    // were. Throws AppError (DbError).
    void save(Connection& directory, int companyId, Connection& company) const;
};

namespace CompanyLogo {

// A logo is kept no larger than this, its shape kept: enough for a letterhead, small enough
// for every document to carry.
inline constexpr QSize kMaxSize { 400, 200 };

// A PNG or JPEG picture (file or bytes) as the PNG bytes to keep, scaled down to kMaxSize
// when larger. Anything else is refused with a Turkish AppError.
QByteArray fromFile(const QString& path);
QByteArray fromData(const QByteArray& data);

} // namespace CompanyLogo
