#pragma once

#include "platform/app_error.h"
#include "platform/decimal.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class DataSet;
class StandingLinesWriter;
class TFrm_DataModule;

// A whole document as stored, in plain values: what an export or a later interface reads.
struct DocumentLine {
    int id = 0;
    int product = 0; // 0: none
    QString productCode;
    QString productName;
    Decimal quantity;
    QString unit;
    Decimal unitPrice;
    Decimal discountRate;
    Decimal vatRate;
    Decimal amount;
    Decimal discountAmount;
    Decimal base;
    Decimal vatAmount;
    Decimal total;
};

// The customer's columns as the header copied them when the customer was chosen.
struct CustomerCopy {
    int id = 0; // 0: no customer
    QString code;
    QString title;
    QString address1;
    QString address2;
    QString taxOffice;
    QString taxNumber;
    QString province; // IL
    QString district; // ILCE
    QString postCode;
    QString country;
    QString phone;
    QString email;
};

// A waybill's transport: the driver, or else the carrier.
struct Transport {
    QDate despatchDate; // SEVK_TARIHI; null: not given
    QTime despatchTime; // SEVK_SAATI
    QString driverFirstName;
    QString driverFamilyName;
    QString driverId; // TCKN
    QString carrierTitle;
    QString carrierTaxNumber;
    QString carrierProvince;
    QString carrierDistrict;
};

// What an export gave the document once: its UUID (ETTN) and e-document number, and whether
// it was changed after that.
struct EDocumentIdentity {
    QString uuid; // empty: never exported
    QString number;
    bool changedAfterExport = false;
};

struct LinkedWaybill {
    int id = 0;
    QString series;
    int number = 0;
    QDate date;
    QString edocumentNumber; // empty: not exported
};

struct DocumentRecord {
    bool invoice = false;
    int id = 0;
    QString series;
    int number = 0;
    QDate date;
    QTime time;
    QString state; // "I"/"F" for a waybill, "IF"/"F" for an invoice
    QString plate; // OZEL_ALAN
    QString specialCode; // OZEL_KOD
    CustomerCopy customer;
    Decimal subtotal;
    Decimal discountTotal;
    Decimal vatTotal;
    Decimal grandTotal;
    QList<DocumentLine> lines; // in the order they were written
    QList<LinkedWaybill> waybills; // an invoice's waybills, in ID order
    int invoiceId = 0; // a waybill's invoice; 0: none
    Transport transport; // a waybill's; empty for an invoice
    EDocumentIdentity edocument;
};

// The refusal of the main window's batch when its list offered waybills no longer open: the
// list is to be read again.
class WaybillListOutOfDate : public AppError {
public:
    using AppError::AppError;
};

// The document commands of one company, on its data module's data sets and main transaction,
// without any widget: the forms, the main window's panel, the command line and the test driver
// call these. Adding, deleting and invoicing are each one unit of work under a savepoint: one
// that fails midway takes back what it wrote (the rest of the pending work stays) and the data
// sets show the database again; saving and cancelling end the transaction. A business rule that
// refuses a command throws an AppError in the user's words, and a row another desktop holds is
// told in words as well.
class DocumentService {
public:
    enum class Kind { Waybill, Invoice };

    // What tells the two kinds apart in the database.
    struct KindInfo {
        QString headerTable;
        QString lineTable;
        QString linkColumn; // the line's column holding the header's ID
        QString stateColumn;
        QString stateWritten; // written when a document is added; empty: the database gives it
        QString counterColumn; // in TANIMLAR
    };
    static const KindInfo& kindInfo(Kind kind);

    // The term (VADE, in days) and the due date (VADE_TARIHI) of the header's current record
    // follow each other from the document date, after the user changed `field`: a term sets
    // the due date, a due date the term, a new document date moves the due date by the term.
    // An emptied term or due date empties the other; without a document date nothing follows.
    static void followDueDate(DataSet& header, const QString& field);

    // The settings' usual transport (TANIMLAR's column) and the waybill header's column it
    // fills on each new waybill.
    static const QList<QPair<QString, QString>>& usualTransportColumns();
    // A waybill's transport rows: an invoiced waybill's stay changeable until it is exported.
    static const QStringList& transportColumns();
    // Whether the header's current document has been given an e-document number.
    static bool isExported(const DataSet& header);

    explicit DocumentService(TFrm_DataModule& dataModule);
    ~DocumentService();
    DocumentService(const DocumentService&) = delete;
    DocumentService& operator=(const DocumentService&) = delete;

    // The data sets of the kind's headers and lines, current on the document a command works on.
    DataSet* header(Kind kind) const;
    DataSet* lines(Kind kind) const;

    // --- commands

    struct Added {
        int id = 0;
        QString series;
        int number = 0;
        int lines = 0;
    };
    // A new document for the customer: the counter taken first (another desktop holding it
    // stops the command before anything is written), the header with the customer, the
    // counter raised, a line per row of the customer's standing list, then the header and its
    // lines read back with what the database gave them. counterTaken runs once the counter is
    // held, before the header is written.
    Added addDocument(Kind kind, int customer, const std::function<void()>& counterTaken = {});
    // The current document with its lines; everything pending is committed with it.
    void deleteDocument(Kind kind);
    // What is pending in the data sets is written and the whole work committed. A failing
    // write leaves the rest pending for another try, so nothing the user sees is lost.
    void save(Kind kind);
    // Everything pending is dropped and rolled back; the data sets show the dropped rows until
    // they are read again.
    void cancel(Kind kind);
    // An empty line at the end of the current document.
    void addLine(Kind kind);
    // The current line.
    void deleteLine(Kind kind);
    // The current line read again (rewrite: also written as it stands, so that the database
    // works it over again).
    void rereadLine(Kind kind, bool rewrite);

    // Which open waybills become one new invoice.
    struct InvoicingScope {
        enum class Waybills {
            Selected, // the chosen one of the customer's open waybills, a line per waybill line
            AllOfCustomer, // all of them, in ID order, equal lines merged
            ListedCustomer, // the main window's batch: the customer of a listed waybill, merged
        };
        Waybills waybills = Waybills::AllOfCustomer;
        int customer = 0;
        int waybill = 0; // Selected: the chosen one; ListedCustomer: the listed one
        QString waybillNo; // ListedCustomer: its number, for the refusal when it is no longer open

        static InvoicingScope selected(int customer, int waybill)
        {
            return { Waybills::Selected, customer, waybill, {} };
        }
        static InvoicingScope allOfCustomer(int customer) { return { Waybills::AllOfCustomer, customer, 0, {} }; }
        static InvoicingScope listedCustomer(int customer, int waybill, const QString& waybillNo)
        {
            return { Waybills::ListedCustomer, customer, waybill, waybillNo };
        }
    };
    // Told the waybills done so far and how many there are, before the first and after each.
    using Progress = std::function<void(int done, int total)>;
    // One new invoice (state "F") from the scope's open waybills, the counter raised, each
    // waybill marked invoiced; nothing committed. Returns the invoice's ID, or 0 when the
    // scope has no open waybill to invoice (nothing is written then). A waybill invoiced or
    // held meanwhile by another desktop stops the command in words (WaybillListOutOfDate for
    // a batch whose list is stale) and nothing of it stays.
    int invoiceWaybills(const InvoicingScope& scope, const Progress& progress = {});

    // --- reading

    // The document with its lines, its waybills (an invoice) and its customer copy, as the
    // main transaction sees it. An AppError when there is no such document.
    DocumentRecord readDocument(Kind kind, int id) const;
    // The ID of the document printed with this number, in the series given or, without one,
    // in the only series that has the number; an AppError in words otherwise.
    int findDocument(Kind kind, int number, const std::optional<QString>& series = std::nullopt) const;

private:
    static void takeUsualTransport(DataSet& settings, DataSet& waybill);
    void addSteps(Kind kind, int customer, const std::function<void()>& counterTaken, Added& added);
    void undoFailedAddition(Kind kind);
    DataSet* batchWaybills();

    TFrm_DataModule& m_dm;
    std::unique_ptr<StandingLinesWriter> m_linesWriter[2];
    std::unique_ptr<DataSet> m_batchWaybills; // the batch's open waybills of one customer
    std::unique_ptr<DataSet> m_batchLines; // and the current one's lines
};
