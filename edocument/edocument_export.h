#pragma once

#include "documents/service/document_service.h"
#include "edocument/ubl_document.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Connection;
class TFrm_DataModule;
class UnitCodes;

// How the documents of one export are written.
struct EDocumentOptions {
    // The exemption code of 0 % VAT lines; empty: the one in the settings. A document with such
    // a line and no code is refused.
    QString exemptionCode;
    // TICARIFATURA instead of TEMELFATURA for buyers registered for e-Fatura.
    bool commercial = false;
    // The day the export runs on (an e-document cannot be dated later); null: today.
    QDate today;
    // The profile a document exported before keeps (TEMELFATURA, TICARIFATURA, EARSIVFATURA);
    // empty: chosen from the buyer and `commercial`.
    QString profile;
};

// Writes the company's invoices and waybills as UBL-TR 1.2.1 documents (e-Fatura, e-Arşiv
// Fatura, e-İrsaliye), one .xml file per document named by its e-document number. A document
// is written only when it passes every check: its seller, buyer and lines have what the
// document needs, each unit has its code, its amounts add up, and the result is valid by the
// published schemas. What fails is told in Turkish, naming the document, the field and why.
//
// e-Fatura, e-Arşiv Fatura and e-İrsaliye each have a series of their own: a prefix in the
// settings and a counter per year. The e-document number (prefix + year + nine digits) and
// UUID are given once per document, in one short transaction that raises the counter, checks
// that no earlier number of the series carries a later date, writes the file beside its final
// name, checks it, gives it its name and only then stores the identity, the profile and the
// very file on the document, so that no number is taken for a file not written. From then on
// the document is sealed (the database refuses changes); exported again, the same file is
// written again, until the e-document is cancelled.
class EDocumentExport {
public:
    using Kind = DocumentService::Kind;

    // seller: the company as the directory keeps it (readSeller).
    EDocumentExport(TFrm_DataModule& dataModule, const UblParty& seller);
    ~EDocumentExport();
    EDocumentExport(const EDocumentExport&) = delete;
    EDocumentExport& operator=(const EDocumentExport&) = delete;

    // The company's row of the directory (FIRMA_TANIM.ID), as the logged-in company knows itself.
    static UblParty readSeller(Connection& directory, int companyId);

    // The three series.
    enum class Series { EFatura, EArsiv, EIrsaliye };
    static Series seriesOf(const QString& profile);
    // "e-Fatura", "e-Arşiv Fatura", "e-İrsaliye".
    static QString seriesName(Series series);

    struct Settings {
        QString prefix; // e-Fatura's three characters
        QString archivePrefix; // e-Arşiv Fatura's
        QString waybillPrefix; // e-İrsaliye's
        QString exemptionCode; // the default for 0 % lines; may be empty
        QString prefixOf(Series series) const;
    };
    // TANIMLAR's e-document settings.
    Settings settings() const;

    // --- one document, step by step (what exportDocument does)

    // The document as a UBL-TR document, all checks but the schema's made; number and uuid are
    // left for the caller. Throws AppError naming the field.
    UblDocument prepare(const DocumentRecord& document, const EDocumentOptions& options) const;
    // The XML of a prepared document, validated by the schemas; throws AppError naming the
    // element when it is not valid.
    static QByteArray write(bool invoice, const UblDocument& document, const QString& documentName = {});

    struct Written {
        QString number;
        QString uuid;
        QString file;
        bool wasChanged = false; // the document had been changed since its last export
    };
    // Checks the document, gives it its identity (once), writes folder/<number>.xml. Nothing is
    // written, and no number is taken, when a check fails.
    Written exportDocument(Kind kind, int id, const QString& folder, const EDocumentOptions& options = {});

    // Whether the document was changed after its last export (the caller warns before
    // exporting it again).
    bool changedAfterExport(Kind kind, int id) const;

    // The kind's documents dated from..to (both included), in date, time and number order.
    QList<int> documentsBetween(Kind kind, const QDate& from, const QDate& to) const;

    struct BatchResult {
        int written = 0;
        QStringList files;
        QStringList failures; // one message per document that was not written
        QStringList changed; // the e-document numbers written again after their document changed
        // "12 fatura yazıldı, 1 belge hatalı: …"
        QString summary(Kind kind) const;
    };
    using Progress = std::function<void(int done, int total)>;
    // Every document of the list; a failing one is named in the result and the rest go on.
    BatchResult exportDocuments(Kind kind, const QList<int>& ids, const QString& folder,
        const EDocumentOptions& options = {}, const Progress& progress = {});

    // "Fatura A/12", "İrsaliye B/7": how messages name a document.
    static QString documentName(const DocumentRecord& document);

private:
    // A document checked and prepared, waiting for its number; what became of it.
    struct Pending {
        DocumentRecord record;
        UblDocument document;
        Written written;
        std::optional<AppError> error;
    };
    Written writeAgain(Kind kind, const DocumentRecord& record, const QString& folder, EDocumentOptions options);
    // Numbers and writes the documents in one unit of work (see the class comment).
    void writeNew(Kind kind, QList<Pending>& documents, const QString& folder);

    TFrm_DataModule& m_dm;
    UblParty m_seller;
    mutable std::unique_ptr<UnitCodes> m_units; // read at the first document
    std::unique_ptr<DocumentService> m_service;
};
