#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class DataSet;
class Savepoint;
class Statement;

// Turns open waybills into the content of one new sales invoice, in the company data
// module's main transaction: the header in state "F", the counter raised, each waybill
// marked invoiced and its lines taken over (merged by product or one by one). Nothing is
// committed here; "Kaydet" or "İptal" of the invoice form ends the work.
//
// A run is one command: begin() sets a savepoint, finish() releases it, and an object that
// goes away unfinished (a database error thrown midway) rolls its writes back.
class WaybillInvoicing {
public:
    WaybillInvoicing();
    ~WaybillInvoicing();
    WaybillInvoicing(const WaybillInvoicing&) = delete;
    WaybillInvoicing& operator=(const WaybillInvoicing&) = delete;

    // The counter row taken (another desktop holding it stops the command with a message),
    // then the new header: posted, then put in state "F" (with the customer when one is given).
    void begin(const QVariant& customer);
    // TANIMLAR.FATURA_NO plus one; reopen re-reads the settings row first.
    void raiseCounter(bool reopen);
    // The header gets the waybill's customer when it has none or another one yet.
    void setCustomer(const QVariant& customer);
    // Marks the waybill invoiced, only when it is still open: a waybill invoiced meanwhile by
    // another desktop, or held in its unsaved change, stops the command with a message
    // (thrown as a DbError).
    void markWaybill(const QVariant& waybillId, const QString& waybillNo);
    // Takes every line of the lines data set over, from its first row. Merged, a product
    // already on the invoice adds its quantity and brings its VAT rate; the unit and unit
    // price stay those of the first occurrence. Lines without a product count as product 0.
    void takeLines(DataSet* waybillLines, bool merge);
    // Writes what merging has gathered; the work stays pending in the main transaction.
    void finish();

    QVariant invoiceId() const { return m_invoiceId; }
    // Statements sent so far by the waybill marks (the rest go through the data sets).
    int markCount() const { return m_marks; }

private:
    void addLine(DataSet* waybillLine, bool secondPost);
    void writeMerged();

    // A merged invoice line: its ID, and the sum and rate it is to get.
    struct Merged {
        QVariant id;
        QVariant quantity;
        QVariant vat;
        bool changed = false;
    };
    void undo();

    DataSet* m_header;
    DataSet* m_lines;
    DataSet* m_settings;
    std::unique_ptr<Savepoint> m_savepoint;
    std::unique_ptr<Statement> m_mark;
    QVariant m_invoiceId;
    QVariant m_customer;
    QHash<int, Merged> m_merged; // by product
    bool m_done = false;
    int m_marks = 0;
};

// The text shown when another desktop holds the document counter (its new document unsaved).
QString invoiceCounterInUseText();
// The text shown when a waybill was invoiced by someone else meanwhile.
QString waybillAlreadyInvoicedText(const QString& waybillNo);
// The text shown when another desktop holds the waybill in an unsaved change.
QString waybillInUseText(const QString& waybillNo);
