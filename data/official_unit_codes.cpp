#include "data/official_unit_codes.h"

#include <QFile>
#include <QIODevice>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

const QString kListName = QStringLiteral("UnitCodeList");

} // namespace

const OfficialUnitCodes& OfficialUnitCodes::shipped()
{
    static const OfficialUnitCodes codes = [] {
        QFile file(QStringLiteral(":/codelist/UBL-TR_Codelist.xml"));
        std::optional<OfficialUnitCodes> read;
        if (file.open(QIODevice::ReadOnly))
            read = OfficialUnitCodes::read(file);
        // The file is built into the program; without it every code is refused, which its
        // test catches long before a user could.
        if (!read)
            qWarning("The unit code list is missing from the shipped e-document rules.");
        return read.value_or(OfficialUnitCodes());
    }();
    return codes;
}

std::optional<OfficialUnitCodes> OfficialUnitCodes::read(QIODevice& file)
{
    // The rules write the list as an XPath string, "',05,06,...,ZZ,'", which they search for
    // ",CODE,".
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"let"
            || xml.attributes().value(QStringLiteral("name")) != kListName)
            continue;
        QString value = xml.attributes().value(QStringLiteral("value")).toString().trimmed();
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        OfficialUnitCodes codes;
        const QStringList parts = value.split(u',', Qt::SkipEmptyParts);
        for (const QString& part : parts)
            if (const QString code = part.trimmed(); !code.isEmpty())
                codes.m_codes.insert(code);
        if (codes.m_codes.isEmpty())
            return std::nullopt;
        return codes;
    }
    return std::nullopt;
}

std::optional<QString> OfficialUnitCodes::officialForm(const QString& code) const
{
    // Not QString::toUpper: it makes "I" of a dotless "ı", and a Turkish word would pass.
    QString form = code;
    for (QChar& c : form)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    if (form.isEmpty() || !m_codes.contains(form))
        return std::nullopt;
    return form;
}

QString OfficialUnitCodes::notListedMessage(const QString& code)
{
    return QStringLiteral("\"%1\" resmî birim kodu listesinde yok. Adet için C62, kilogram için KGM, litre için LTR "
                          "gibi listedeki bir kodu giriniz.")
        .arg(code);
}
