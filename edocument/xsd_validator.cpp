/*
 * Validates UBL-TR XML bytes against the invoice or despatch advice schema, collecting every
 * libxml2 error as a Problem. Parsed schemas are kept in a process-wide cache, one slot per
 * schema, and each is parsed on first use under a mutex. validate first parses the bytes,
 * reporting only read faults. It then runs the cached schema over the document, and an empty list
 * means the document passed. schemaFolder searches fixed candidate folders for the schema set.
 */
#include "edocument/xsd_validator.h"

#include "platform/app_error.h"
#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

namespace XsdValidator {

namespace {

QString mainFile(Schema schema)
{
    // Any value other than Invoice gets the despatch advice file.
    return schema == Schema::Invoice ? QStringLiteral("maindoc/UBL-Invoice-2.1.xsd")
                                     : QStringLiteral("maindoc/UBL-DespatchAdvice-2.1.xsd");
}

struct SchemaDeleter {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};

// Parsed schemas live as long as the program: reading the UBL set takes a noticeable moment,
// and a parsed schema may be shared by any number of validations.
struct Cache {
    std::mutex mutex;
    // Slot 0 holds the invoice schema and slot 1 the despatch advice; an empty slot means that
    // schema has not been parsed yet.
    std::unique_ptr<xmlSchema, SchemaDeleter> schemas[2];
};

Cache& cache()
{
    static Cache c;
    return c;
}

// Error callback for both parsing and validation. data must be the QList<Problem> registered with
// it. Each error adds one Problem, with a node path when the error names a node.
void collect(void* data, xmlErrorPtr error)
{
    if (!error)
        return;
    auto* problems = static_cast<QList<Problem>*>(data);
    Problem p;
    p.line = error->line;
    if (error->node) {
        xmlChar* path = xmlGetNodePath(static_cast<xmlNodePtr>(error->node));
        if (path) {
            p.path = QString::fromUtf8(reinterpret_cast<const char*>(path));
            // xmlGetNodePath allocates the string, so it is released once copied.
            xmlFree(path);
        }
    }
    p.text = QString::fromUtf8(error->message ? error->message : "").trimmed();
    problems->append(p);
}

xmlSchema* schemaFor(Schema schema)
{
    Cache& c = cache();
    // The lock covers the whole parse, so concurrent first calls for one schema parse it once.
    std::lock_guard lock(c.mutex);
    // The library's own start, once, before any thread parses.
    xmlInitParser();
    auto& slot = c.schemas[schema == Schema::Invoice ? 0 : 1];
    if (slot)
        return slot.get();
    const QString folder = schemaFolder();
    const QString file = QDir(folder).filePath(mainFile(schema));
    // schemaFolder only checks for the invoice main file, so the despatch advice file can still be
    // missing here.
    if (folder.isEmpty() || !QFileInfo::exists(file))
        throw AppError(QStringLiteral("e-Belge şemaları bulunamadı (xsdrt klasörü programın yanında ya da kurulumun "
                                      "share/korvan-velunta klasöründe olmalı): %1")
                           .arg(mainFile(schema)));
    QList<Problem> problems;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(QFile::encodeName(file).constData());
    xmlSchemaSetParserStructuredErrors(parser, collect, &problems);
    // A failed parse leaves the slot empty, so the next call tries again instead of caching the
    // failure.
    slot.reset(xmlSchemaParse(parser));
    xmlSchemaFreeParserCtxt(parser);
    if (!slot)
        throw AppError(QStringLiteral("e-Belge şeması okunamadı: %1").arg(file),
            problems.isEmpty() ? QString() : problems.first().text);
    return slot.get();
}

} // namespace

QString schemaFolder()
{
    QStringList candidates;
    // Beside the program (the build tree, a portable copy), else the installation's share folder.
    if (QCoreApplication::instance()) {
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("xsdrt"));
        const QString shipped = AppPaths::shippedFolder(QStringLiteral("xsdrt"));
        if (!shipped.isEmpty())
            candidates << shipped;
    }
#ifdef KORVAN_XSDRT_SOURCE
    candidates << QStringLiteral(KORVAN_XSDRT_SOURCE);
#endif
    // The first candidate that holds the invoice main file wins, in the order added.
    for (const QString& c : std::as_const(candidates))
        if (QFileInfo::exists(QDir(c).filePath(QStringLiteral("maindoc/UBL-Invoice-2.1.xsd"))))
            return c;
    return {};
}

QList<Problem> validate(Schema schema, const QByteArray& xml)
{
    xmlSchema* parsed = schemaFor(schema);
    QList<Problem> problems;
    // The document's own faults are told by the validation below; the parser's are caught
    // here so that nothing is printed on the console.
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    // The handler is global, so it is cleared right after the read; otherwise later errors would
    // append to this local list after it is gone.
    xmlSetStructuredErrorFunc(&problems, collect);
    xmlDocPtr doc = xmlCtxtReadMemory(parser, xml.constData(), int(xml.size()), "belge.xml", "UTF-8", XML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeParserCtxt(parser);
    if (!doc) {
        if (problems.isEmpty())
            problems.append({ 0, {}, QStringLiteral("XML okunamadı") });
        return problems;
    }
    // Anything the read reported for a document it did parse is dropped, so only validation
    // findings are returned.
    problems.clear();
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(parsed);
    xmlSchemaSetValidStructuredErrors(valid, collect, &problems);
    const int result = xmlSchemaValidateDoc(valid, doc);
    xmlSchemaFreeValidCtxt(valid);
    xmlFreeDoc(doc);
    // xmlSchemaValidateDoc returns nonzero on failure. If nothing was collected, a generic problem
    // is added so a failed check never looks valid.
    if (result != 0 && problems.isEmpty())
        problems.append({ 0, {}, QStringLiteral("şema denetimi tamamlanamadı") });
    return problems;
}

} // namespace XsdValidator
