/*
 * Builds the content of a new sales invoice from open waybills inside the data module's main
 * transaction, under a savepoint the constructor takes. begin() holds the invoice counter and
 * posts the header, raiseCounter() and setCustomer() adjust the settings row and the header,
 * markWaybill() turns each waybill to invoiced through one reused UPDATE, and takeLines() copies
 * waybill lines into the invoice lines data set. Merged quantities wait in m_merged, across calls,
 * until finish() writes them. finish() also releases the savepoint and marks the run done; an
 * object destroyed before that rolls back to the savepoint and drops the data sets' pending
 * changes.
 */
#include "waybill_invoicing.h"

#include "db_error.h"
#include "dataset.h"
#include "decimal.h"
#include "frm_datamodule.h"
#include "statement.h"
#include "transaction.h"

namespace {
// Column names shared by line copying, the merge bookkeeping and the final write of merged lines.
const QString kId = QStringLiteral("ID");
const QString kFaturaId = QStringLiteral("FATURA_ID");
const QString kStokKartId = QStringLiteral("STOK_KART_ID");
const QString kMiktar = QStringLiteral("MIKTAR");
const QString kBirim = QStringLiteral("BIRIM");
const QString kKdvOrani = QStringLiteral("KDV_ORANI");
const QString kBirimFiyat = QStringLiteral("BIRIM_FIYAT");
} // namespace

// Refusal for a waybill whose mark matched no open row; the waybill's printed number goes into the
// text.
QString waybillAlreadyInvoicedText(const QString& waybillNo)
{
    return QStringLiteral("%1 numaralı irsaliye bu arada başka bir kullanıcı tarafından faturalandırılmış. "
                          "İşlem geri alındı; listeyi yenileyip tekrar deneyiniz.")
        .arg(waybillNo);
}

// Refusal for a lock conflict on the waybill row, raised from markWaybill().
QString waybillInUseText(const QString& waybillNo)
{
    return QStringLiteral("%1 numaralı irsaliye şu anda başka bir kullanıcı tarafından değiştiriliyor. "
                          "İşlem geri alındı; daha sonra tekrar deneyiniz.")
        .arg(waybillNo);
}

// Used by begin() when holding the document counter meets a lock conflict.
QString invoiceCounterInUseText()
{
    return QStringLiteral("Belge numarası sayacı, başka bir kullanıcının henüz kaydedilmemiş bir belgesi tarafından "
                          "kullanılıyor. Faturalandırma yapılmadı; o belge kaydedilince ya da iptal edilince yeniden "
                          "deneyiniz.");
}

WaybillInvoicing::WaybillInvoicing()
    : m_header(Frm_DataModule->Tbl_Fatura_Ust)
    , m_lines(Frm_DataModule->Tbl_Fatura_Alt)
    , m_settings(Frm_DataModule->Tbl_Tanimlar)
{
    // The savepoint needs a running transaction; one that is already active is joined, so this
    // work stays pending together with what the form already holds.
    if (!Frm_DataModule->Transaction->isActive())
        Frm_DataModule->Transaction->start();
    m_savepoint = std::make_unique<Savepoint>(*Frm_DataModule->Transaction);
}

WaybillInvoicing::~WaybillInvoicing()
{
    // finish() sets m_done as its last step, so only a run that got through writeMerged() and the
    // savepoint release skips the rollback.
    if (m_done)
        return;
    // Unfinished: a step failed. The database goes back to where the command found it.
    try {
        // The rollback comes before undo(), so the data sets re-read rows as they stand after it.
        // Exceptions are swallowed because a destructor that throws while the original error is
        // unwinding ends the program.
        m_savepoint->rollback();
        undo();
    } catch (const std::exception&) {
        // The first failure is the one reported.
    }
}

void WaybillInvoicing::undo()
{
    m_mark.reset();
    // Cached edits are cancelled first, so the refreshes below reload from the database instead of
    // keeping unposted values.
    for (DataSet* ds : { m_settings, m_lines, m_header })
        ds->cancelUpdates();
    if (m_header->isActive())
        m_header->fullRefresh();
    if (m_lines->isActive())
        m_lines->fullRefresh();
    // The settings set is refreshed only when it has a current row to re-read.
    if (m_settings->isActive() && m_settings->recNo() >= 0)
        m_settings->refresh();
}

void WaybillInvoicing::begin(const QVariant& customer)
{
    // The counter row first, as adding a document takes it; a held counter is told in words.
    try {
        // Held before the header is made, so a held counter stops the command with no row written.
        // Other DbErrors pass unchanged; a lock conflict is rethrown with the readable text,
        // keeping the engine's code and text.
        Frm_DataModule->Sayaci_Tut(QStringLiteral("FATURA_NO"));
    } catch (const DbError& e) {
        if (!e.isLockConflict())
            throw;
        throw DbError(invoiceCounterInUseText(), e.gdsCode(), e.engineText());
    }
    m_header->open();
    // The header row is posted as soon as it is appended; the customer and the state go in through
    // a second edit and post.
    m_header->append();
    m_header->post();
    m_header->edit();
    if (customer.isValid() && !customer.isNull())
        m_header->setValue(QStringLiteral("CARI_KART_ID"), customer);
    m_header->setValue(QStringLiteral("FATURA_DURUM"), QStringLiteral("F"));
    m_header->post();
    // Remembered so setCustomer() can skip writing the same customer again; the ID is read only
    // after both posts.
    m_customer = customer;
    m_invoiceId = m_header->value(kId);
}

void WaybillInvoicing::raiseCounter(bool reopen)
{
    // With reopen the set is closed and opened again; otherwise it is opened and then refreshed.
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
    // The next value is derived from the value just read, not from an older copy held by the data
    // set.
    m_settings->setValue(counter, TFrm_DataModule::Sayac_Sonraki(counter, m_settings->value(counter)));
    m_settings->post();
}

void WaybillInvoicing::setCustomer(const QVariant& customer)
{
    // A write is skipped only when a known customer equals the new one. Made with customer 5, a
    // waybill of customer 5 writes nothing; begun with no customer, the first waybill's customer
    // is always written.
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
    // Built once per run and reused for every waybill with new parameters; finish() and undo()
    // drop it.
    if (!m_mark) {
        m_mark = std::make_unique<Statement>(Frm_DataModule->Database, Frm_DataModule->Transaction);
        // The condition on 'I' makes the update change nothing for a waybill no longer open; the
        // row count below is how that is detected.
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
        throw DbError(waybillInUseText(waybillNo), e.gdsCode(), e.engineText());
    }
    // Counted after every execute that returns, whether or not a row changed.
    ++m_marks;
    // Zero rows means the ID matched no row still in state 'I'; throwing leaves the run
    // unfinished, so the destructor rolls the whole command back.
    if (m_mark->rowsAffected() != 1)
        throw DbError(waybillAlreadyInvoicedText(waybillNo));
}

void WaybillInvoicing::takeLines(DataSet* waybillLines, bool merge)
{
    m_lines->open();
    for (waybillLines->first(); !waybillLines->eof(); waybillLines->next()) {
        if (!merge) {
            addLine(waybillLines, false);
            continue;
        }
        // The first invoice line of the same product gathers the sum and the last rate; it
        // is written once, when the command ends.
        const int product = waybillLines->field(kStokKartId).asInteger();
        auto found = m_merged.find(product);
        if (found == m_merged.end()) {
            // The first line of a product is written at once; its invoice line ID and the quantity
            // and VAT rate that line holds after posting seed the entry.
            addLine(waybillLines, true);
            Merged m;
            m.id = m_lines->value(kId);
            m.quantity = QVariant::fromValue(m_lines->field(kMiktar).asDecimal());
            m.vat = m_lines->value(kKdvOrani);
            m_merged.insert(product, m);
            continue;
        }
        Merged& m = found.value();
        // Example: 3 and then 2 of product 7 give one invoice line written with 3 and an entry of
        // 3, then 5. The entry takes the second line's VAT rate and is marked changed so
        // writeMerged() rewrites it.
        m.quantity = QVariant::fromValue(m.quantity.value<Decimal>() + waybillLines->field(kMiktar).asDecimal());
        m.vat = waybillLines->value(kKdvOrani);
        m.changed = true;
    }
}

void WaybillInvoicing::writeMerged()
{
    for (auto it = m_merged.cbegin(); it != m_merged.cend(); ++it) {
        // Entries met only once already hold their final values on the invoice line.
        if (!it->changed)
            continue;
        // Found again by ID because the cursor has moved since. A missing row throws and leaves
        // m_done false, so the destructor rolls back.
        if (!m_lines->locate(kId, it->id))
            throw DbError(QStringLiteral("Fatura satırı bulunamadı."));
        m_lines->edit();
        m_lines->setValue(kMiktar, it->quantity);
        m_lines->setValue(kKdvOrani, it->vat);
        m_lines->post();
    }
    // Cleared so a later finish() does not write the same sums again.
    m_merged.clear();
}

void WaybillInvoicing::addLine(DataSet* waybillLine, bool secondPost)
{
    // The cursor goes to the last row first, so the new line is appended at the end.
    m_lines->last();
    m_lines->append();
    m_lines->setValue(kFaturaId, m_invoiceId);
    m_lines->setValue(kStokKartId, 0);
    m_lines->post();
    m_lines->edit();
    m_lines->setValue(kStokKartId, waybillLine->field(kStokKartId).asInteger());
    m_lines->post();
    // The waybill's unit and VAT rate replace what the product supplied.
    m_lines->edit();
    m_lines->setValue(kMiktar, waybillLine->value(kMiktar));
    m_lines->setValue(kBirim, waybillLine->value(kBirim));
    m_lines->setValue(kKdvOrani, waybillLine->value(kKdvOrani));
    m_lines->setValue(kBirimFiyat, waybillLine->value(kBirimFiyat));
    m_lines->post();
    // Set only for the first line of a merge group: one more edit and post with nothing changed.
    if (secondPost) {
        m_lines->edit();
        m_lines->post();
    }
}

void WaybillInvoicing::finish()
{
    // Merged lines are written before the release, so a failure there leaves the run unfinished
    // and the destructor rolls it back to the savepoint.
    writeMerged();
    m_mark.reset();
    m_savepoint->release();
    m_done = true;
}
