#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Checks a UBL-TR document against the published schemas (xsdrt/maindoc and xsdrt/common, kept
// unchanged beside the program). A schema set is read once per program run.
namespace XsdValidator {

enum class Schema { Invoice, DespatchAdvice };

// The folder that holds maindoc/ and common/: xsdrt/ beside the program, else the
// installation's (<prefix>/share/korvan-velunta/xsdrt), else the copy in the source tree this
// program was built from. Empty when none is there.
QString schemaFolder();

struct Problem {
    int line = 0;
    QString path; // the element, as /Invoice/cac:InvoiceLine[2]/cbc:InvoicedQuantity
    QString text; // the validator's own words
};

// What the document breaks; nothing when it is valid. Throws AppError when the schemas cannot
// be read.
QList<Problem> validate(Schema schema, const QByteArray& xml);

} // namespace XsdValidator
