#include "documents/service/waybill_invoicing.h"

#include "data/frm_datamodule.h"
#include "db/dataset.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "documents/service/column_values.h"
#include "documents/service/document_columns.h"
#include "documents/service/document_texts.h"
#include "platform/app_error.h"
#include "platform/decimal.h"

using namespace DocumentColumns;

using ColumnValues::isNull;
using ColumnValues::toDecimal;

QSet<int> WaybillInvoicing::s_madeHere;

WaybillInvoicing::WaybillInvoicing(TFrm_DataModule& dataModule)
    : m_dm(dataModule)
    , m_header(dataModule.Tbl_Fatura_Ust)
    , m_lines(dataModule.Tbl_Fatura_Alt)
    , m_settings(dataModule.Tbl_Tanimlar)
{
    if (!m_dm.Transaction->isActive())
        m_dm.Transaction->start();
    m_savepoint = std::make_unique<Savepoint>(*m_dm.Transaction);
}

WaybillInvoicing::~WaybillInvoicing()
{
    if (m_done)
        return;
    // Unfinished: a step failed. The database goes back to where the command found it.
    try {
        m_savepoint->rollback();
        undo();
    } catch (const std::exception&) {
        // The first failure is the one reported.
    }
}

void WaybillInvoicing::undo()
{
    m_mark.reset();
    for (DataSet* ds : { m_settings, m_lines, m_header })
        ds->cancelUpdates();
    if (m_header->isActive())
        m_header->fullRefresh();
    if (m_lines->isActive())
        m_lines->fullRefresh();
    if (m_settings->isActive() && m_settings->recNo() >= 0)
        m_settings->refresh();
}

void WaybillInvoicing::begin(const QVariant& customer)
{
    // The counter row first, as adding a document takes it; a held counter is told in words.
    try {
        m_dm.Sayaci_Tut(QStringLiteral("FATURA_NO"));
    } catch (const DbError& e) {
        if (!e.isLockConflict())
            throw;
        throw AppError(invoiceCounterInUseText(), e.engineText());
    }
    m_header->open();
    m_header->append();
    m_header->post();
    m_header->edit();
    if (customer.isValid() && !customer.isNull())
        m_header->setValue(QStringLiteral("CARI_KART_ID"), customer);
    m_header->setValue(QStringLiteral("FATURA_DURUM"), QStringLiteral("F"));
    m_header->post();
    m_customer = customer;
    m_invoiceId = m_header->value(kId);
}

void WaybillInvoicing::raiseCounter(bool reopen)
{
    if (reopen) {
        m_settings->close();
        m_settings->open();
    } else {
        // The counter as it stands now: another desktop may have raised it since.
        m_settings->open();
        m_settings->refresh();
    }
    m_settings->edit();
    const QString counter = QStringLiteral("FATURA_NO");
    m_settings->setValue(counter, TFrm_DataModule::Sayac_Sonraki(counter, m_settings->value(counter)));
    m_settings->post();
}

void WaybillInvoicing::setCustomer(const QVariant& customer)
{
    if (m_customer.isValid() && !m_customer.isNull() && m_customer == customer)
        return;
    // Stored at once, so the database copies the customer's data into the header.
    m_header->edit();
    m_header->setValue(QStringLiteral("CARI_KART_ID"), customer);
    m_header->post();
    m_customer = customer;
}

void WaybillInvoicing::markWaybill(const QVariant& waybillId, const QString& waybillNo)
{
    if (!m_mark) {
        m_mark = std::make_unique<Statement>(m_dm.Database, m_dm.Transaction);
        m_mark->setSql(QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_IRSALIYE='F', FATURA_ID=:F "
                                      "WHERE ID=:ID AND FATURA_IRSALIYE='I'"));
    }
    m_mark->setParam(QStringLiteral("F"), m_invoiceId);
    m_mark->setParam(QStringLiteral("ID"), waybillId);
    try {
        m_mark->execute();
    } catch (const DbError& e) {
        if (!e.isLockConflict())
            throw;
        throw AppError(waybillInUseText(waybillNo), e.engineText());
    }
    ++m_marks;
    if (m_mark->rowsAffected() != 1)
        throw AppError(waybillAlreadyInvoicedText(waybillNo));
}

WaybillInvoicing::Line WaybillInvoicing::readLine(DataSet* waybillLine)
{
    Line l;
    l.product = waybillLine->field(kStokKartId).asInteger();
    l.quantity = waybillLine->value(kMiktar);
    l.unit = waybillLine->value(kBirim);
    l.price = waybillLine->value(kBirimFiyat);
    l.vat = waybillLine->value(kKdvOrani);
    l.discount = waybillLine->value(kIskontoOrani);
    l.amount = waybillLine->field(kTutar).asDecimal();
    l.discountAmount = waybillLine->field(kIndirimTutari).asDecimal();
    return l;
}

QString WaybillInvoicing::numberKey(const QVariant& value)
{
    // Empty numbers count as 0, as the amounts count them; 8 and 8.00 are the same rate.
    return toDecimal(value).normalized().toString();
}

QString WaybillInvoicing::mergeKey(const Line& line)
{
    return QStringList { QString::number(line.product), line.unit.toString(), numberKey(line.price),
        numberKey(line.vat), numberKey(line.discount) }
        .join(QChar(0x1f));
}

void WaybillInvoicing::takeLines(DataSet* waybillLines, bool merge)
{
    m_lines->open();
    for (waybillLines->first(); !waybillLines->eof(); waybillLines->next()) {
        const Line line = readLine(waybillLines);
        if (!merge) {
            addLine(line, line.quantity, false);
            continue;
        }
        // Gathered; written once the command has seen every waybill.
        const QString key = mergeKey(line);
        const auto found = m_groupOf.constFind(key);
        if (found == m_groupOf.cend()) {
            m_groupOf.insert(key, int(m_groups.size()));
            m_groups.append({ line });
        } else {
            m_groups[found.value()].append(line);
        }
    }
}

void WaybillInvoicing::writeMerged()
{
    for (const QList<Line>& group : std::as_const(m_groups)) {
        const Line& first = group.first();
        if (group.size() == 1) {
            addLine(first, first.quantity, true);
            continue;
        }
        Decimal quantity, amount, discountAmount;
        for (const Line& l : group) {
            quantity += toDecimal(l.quantity);
            amount += l.amount;
            discountAmount += l.discountAmount;
        }
        addLine(first, QVariant::fromValue(quantity), true);
        // A line's amount and discount are rounded to the kuruş: those of the sum can differ
        // from the sums of the waybills' ones. Then the lines stay apart, so that the invoice's
        // bases still equal its waybills'. The VAT is no reason: it is rounded once per rate
        // of the invoice, on the sum of the bases, whatever the waybills' own VATs add up to.
        if (m_lines->field(kTutar).asDecimal() == amount
            && m_lines->field(kIndirimTutari).asDecimal() == discountAmount)
            continue;
        m_lines->edit();
        m_lines->setValue(kMiktar, first.quantity);
        m_lines->post();
        for (qsizetype i = 1; i < group.size(); ++i)
            addLine(group[i], group[i].quantity, true);
    }
    m_groups.clear();
    m_groupOf.clear();
}

void WaybillInvoicing::addLine(const Line& line, const QVariant& quantity, bool secondPost)
{
    m_lines->last();
    m_lines->append();
    m_lines->setValue(kFaturaId, m_invoiceId);
    m_lines->setValue(kStokKartId, 0);
    m_lines->post();
    m_lines->edit();
    m_lines->setValue(kStokKartId, line.product);
    m_lines->post();
    // The waybill's unit, rates and price replace what the product supplied.
    m_lines->edit();
    m_lines->setValue(kMiktar, quantity);
    m_lines->setValue(kBirim, line.unit);
    m_lines->setValue(kKdvOrani, line.vat);
    m_lines->setValue(kBirimFiyat, line.price);
    m_lines->setValue(kIskontoOrani, line.discount);
    m_lines->post();
    if (secondPost) {
        m_lines->edit();
        m_lines->post();
    }
}

void WaybillInvoicing::finish()
{
    writeMerged();
    m_mark.reset();
    m_savepoint->release();
    m_done = true;
    s_madeHere.insert(m_invoiceId.toInt());
}

bool WaybillInvoicing::madeHere(const QVariant& invoiceId)
{
    return !isNull(invoiceId) && s_madeHere.contains(invoiceId.toInt());
}
