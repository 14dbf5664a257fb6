#pragma once

#include "platform/decimal.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class DataSet;
class Savepoint;
class Statement;
class TFrm_DataModule;

// The document service's invoicing steps (DocumentService::invoiceWaybills drives them).
// Turns open waybills into the content of one new sales invoice, in the company data
// module's main transaction: the header in state "F", the counter raised, each waybill
// marked invoiced and its lines taken over (merged by product or one by one). Nothing is
// committed here; "Kaydet" or "İptal" of the invoice form ends the work.
//
// A run is one command: begin() sets a savepoint, finish() releases it, and an object that
// goes away unfinished (a database error thrown midway) rolls its writes back.
class WaybillInvoicing {
public:
    explicit WaybillInvoicing(TFrm_DataModule& dataModule);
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
    // (an AppError).
    void markWaybill(const QVariant& waybillId, const QString& waybillNo);
    // Takes every line of the lines data set over, from its first row, with its quantity,
    // unit, unit price, VAT rate and discount rate. Merged, lines equal in product, unit, unit
    // price, VAT rate and discount rate become one invoice line with the summed quantity, in
    // the order their first line was met (written by finish()); a line that differs in any of
    // them is a line of its own, so no money is lost. Lines without a product count as
    // product 0. Not merged, each line becomes an invoice line at once.
    void takeLines(DataSet* waybillLines, bool merge);
    // Writes what merging has gathered; the work stays pending in the main transaction.
    void finish();

    QVariant invoiceId() const { return m_invoiceId; }
    // Statements sent so far by the waybill marks (the rest go through the data sets).
    int markCount() const { return m_marks; }

    // Whether this program made the invoice (with waybills, since it started): a waybill found
    // invoiced then went by this desktop's own hand, not another user's.
    static bool madeHere(const QVariant& invoiceId);

private:
    // A waybill line as it is taken over, with the amounts the database gave it.
    struct Line {
        int product = 0;
        QVariant quantity;
        QVariant unit;
        QVariant price;
        QVariant vat;
        QVariant discount;
        Decimal amount;
        Decimal discountAmount;
    };
    static Line readLine(DataSet* waybillLine);
    static QString numberKey(const QVariant& value);
    static QString mergeKey(const Line& line);
    void addLine(const Line& line, const QVariant& quantity, bool secondPost);
    void writeMerged();
    void undo();

    TFrm_DataModule& m_dm;
    DataSet* m_header;
    DataSet* m_lines;
    DataSet* m_settings;
    std::unique_ptr<Savepoint> m_savepoint;
    std::unique_ptr<Statement> m_mark;
    QVariant m_invoiceId;
    QVariant m_customer;
    QList<QList<Line>> m_groups; // lines that become one invoice line, in the order met
    QHash<QString, int> m_groupOf; // merge key -> index in m_groups
    static QSet<int> s_madeHere;
    bool m_done = false;
    int m_marks = 0;
};
