#include "documents/service/document_service.h"

#include "data/frm_datamodule.h"
#include "db/dataset.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "documents/service/column_values.h"
#include "documents/service/document_columns.h"
#include "documents/service/document_texts.h"
#include "documents/service/waybill_invoicing.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace DocumentColumns;
using ColumnValues::isNull;
using ColumnValues::toDecimal;

namespace {

// A row another desktop holds is told in words alone (the engine's words stay the detail);
// heldText says what the command was.
template <typename Step> void inWords(Step&& step, const QString& heldText = DbError::rowHeldText())
{
    try {
        step();
    } catch (const DbError& e) {
        if (!e.isLockConflict())
            throw;
        throw AppError(heldText, e.engineText());
    }
}

void ensureStarted(Transaction* transaction)
{
    if (!transaction->isActive())
        transaction->start();
}

void ensureOpen(std::initializer_list<DataSet*> dataSets)
{
    for (DataSet* ds : dataSets)
        if (!ds->isActive())
            ds->open();
}

QString textOf(const QVariant& value)
{
    return isNull(value) ? QString() : value.toString();
}

int intOf(const QVariant& value)
{
    return isNull(value) ? 0 : value.toInt();
}

struct StandingRow {
    int product = 0;
    Decimal quantity;
    Decimal price;
};

} // namespace

// The lines of a new document, one per row of the customer's standing list, written the way
// a line is written by hand: first without a product, then with the product, then with the
// list's quantity and price, so that the customer's price is the one kept. The statements
// are prepared once; the lines and their header are read back together when all are written,
// which shows the same as reading them back after every write.
class StandingLinesWriter {
public:
    StandingLinesWriter(DataSet* lines, const QString& linkColumn)
        : m_insert(lines->connection(), lines->transaction())
        , m_product(lines->connection(), lines->transaction())
        , m_amounts(lines->connection(), lines->transaction())
    {
        // Names that come from the data module, never from input. The key is drawn from the
        // table's generator as the data set draws it.
        const QString table = lines->updateTable();
        m_insert.setSql(QStringLiteral("INSERT INTO %1 (ID, %2, STOK_KART_ID) VALUES (NEXT VALUE FOR %3, :BELGE, 0) "
                                       "RETURNING ID")
                            .arg(table, linkColumn, lines->generator()));
        m_product.setSql(QStringLiteral("UPDATE %1 SET STOK_KART_ID = :STOK_KART_ID WHERE ID = :ID").arg(table));
        m_amounts.setSql(
            QStringLiteral("UPDATE %1 SET MIKTAR = :MIKTAR, BIRIM_FIYAT = :BIRIM_FIYAT WHERE ID = :ID").arg(table));
    }

    void write(const QVariant& documentId, int product, const Decimal& quantity, const Decimal& price)
    {
        m_insert.setParam(QStringLiteral("BELGE"), documentId);
        m_insert.execute();
        const QVariant id = m_insert.value(0);
        m_product.setParam(kStokKartId, product);
        m_product.setParam(kId, id);
        m_product.execute();
        m_amounts.setParam(kMiktar, QVariant::fromValue(quantity));
        m_amounts.setParam(kBirimFiyat, QVariant::fromValue(price));
        m_amounts.setParam(kId, id);
        m_amounts.execute();
    }

private:
    Statement m_insert;
    Statement m_product;
    Statement m_amounts;
};

// ------------------------------------------------------------------ the two kinds

const DocumentService::KindInfo& DocumentService::kindInfo(Kind kind)
{
    static const KindInfo waybill { QStringLiteral("IRSALIYE_UST"), QStringLiteral("IRSALIYE_ALT"),
        QStringLiteral("IRSALIYE_ID"), QStringLiteral("FATURA_IRSALIYE"), QString(), QStringLiteral("IRSALIYE_NO") };
    static const KindInfo invoice { QStringLiteral("SATIS_FATURASI_UST"), QStringLiteral("SATIS_FATURASI_ALT"),
        kFaturaId, QStringLiteral("FATURA_DURUM"), QStringLiteral("IF"), QStringLiteral("FATURA_NO") };
    return kind == Kind::Invoice ? invoice : waybill;
}

namespace {

// The date `days` after `date`, if the database can hold it (years 1 to 9999).
QDate dueOf(const QDate& date, qint64 days)
{
    if (!date.isValid())
        return {};
    const QDate due = date.addDays(days);
    return due >= QDate(1, 1, 1) && due <= QDate(9999, 12, 31) ? due : QDate();
}

} // namespace

void DocumentService::followDueDate(DataSet& header, const QString& field)
{
    if (!header.isActive() || header.recNo() < 0)
        return;
    const QDate date = header.field(kTarih).asDate();
    const Field term = header.field(kVade);
    const Field due = header.field(kVadeTarihi);
    if (field == kVade) {
        if (term.isNull())
            header.setValue(kVadeTarihi, QVariant());
        else if (const QDate d = dueOf(date, term.asInteger()); d.isValid())
            header.setValue(kVadeTarihi, d);
    } else if (field == kVadeTarihi) {
        if (due.isNull())
            header.setValue(kVade, QVariant());
        else if (date.isValid())
            header.setValue(kVade, qlonglong(date.daysTo(due.asDate())));
    } else if (field == kTarih) {
        if (const QDate d = dueOf(date, term.asInteger()); !term.isNull() && d.isValid())
            header.setValue(kVadeTarihi, d);
    }
}

DocumentService::DocumentService(TFrm_DataModule& dataModule)
    : m_dm(dataModule)
{
}

DocumentService::~DocumentService() = default;

DataSet* DocumentService::header(Kind kind) const
{
    return kind == Kind::Invoice ? m_dm.Tbl_Fatura_Ust : m_dm.Tbl_Irsaliye_Ust;
}

DataSet* DocumentService::lines(Kind kind) const
{
    return kind == Kind::Invoice ? m_dm.Tbl_Fatura_Alt : m_dm.Tbl_Irsaliye_Alt;
}

// ------------------------------------------------------------------ adding

DocumentService::Added DocumentService::addDocument(Kind kind, int customer, const std::function<void()>& counterTaken)
{
    Added added;
    // Any row held on the way is the counter (or a row behind it) in another desktop's new
    // document: the addition is told as stopped there.
    inWords([&] { addSteps(kind, customer, counterTaken, added); }, additionCounterInUseText());
    return added;
}

void DocumentService::takeUsualTransport(DataSet& settings, DataSet& waybill)
{
    if (!settings.isActive() || settings.recNo() < 0)
        return;
    for (const auto& [setting, column] : usualTransportColumns()) {
        const QVariant value = settings.value(setting);
        if (!value.isNull() && !value.toString().trimmed().isEmpty())
            waybill.setValue(column, value);
    }
}

const QStringList& DocumentService::transportColumns()
{
    // What an e-İrsaliye names of the despatch: its date and time, the plate, the driver, the
    // carrier.
    static const QStringList columns { QStringLiteral("SEVK_TARIHI"), QStringLiteral("SEVK_SAATI"),
        QStringLiteral("OZEL_ALAN"), QStringLiteral("SOFOR_ADI"), QStringLiteral("SOFOR_SOYADI"),
        QStringLiteral("SOFOR_TCKN"), QStringLiteral("TASIYICI_UNVANI"), QStringLiteral("TASIYICI_VERGI_NO"),
        QStringLiteral("TASIYICI_IL"), QStringLiteral("TASIYICI_ILCE") };
    return columns;
}

bool DocumentService::isExported(const DataSet& header)
{
    const int column = header.fieldIndex(QStringLiteral("EBELGE_NO"));
    return header.isActive() && header.recNo() >= 0 && column >= 0
        && !header.value(column).toString().trimmed().isEmpty();
}

const QList<QPair<QString, QString>>& DocumentService::usualTransportColumns()
{
    // The plate is the header's OZEL_ALAN ("Plaka").
    static const QList<QPair<QString, QString>> columns {
        { QStringLiteral("PLAKA"), QStringLiteral("OZEL_ALAN") },
        { QStringLiteral("SOFOR_ADI"), QStringLiteral("SOFOR_ADI") },
        { QStringLiteral("SOFOR_SOYADI"), QStringLiteral("SOFOR_SOYADI") },
        { QStringLiteral("SOFOR_TCKN"), QStringLiteral("SOFOR_TCKN") },
        { QStringLiteral("TASIYICI_UNVANI"), QStringLiteral("TASIYICI_UNVANI") },
        { QStringLiteral("TASIYICI_VERGI_NO"), QStringLiteral("TASIYICI_VERGI_NO") },
        { QStringLiteral("TASIYICI_IL"), QStringLiteral("TASIYICI_IL") },
        { QStringLiteral("TASIYICI_ILCE"), QStringLiteral("TASIYICI_ILCE") },
    };
    return columns;
}

void DocumentService::addSteps(Kind kind, int customer, const std::function<void()>& counterTaken, Added& added)
{
    const KindInfo& info = kindInfo(kind);
    DataSet* header = this->header(kind);
    DataSet* lines = this->lines(kind);
    DataSet* settings = m_dm.Tbl_Tanimlar;
    ensureStarted(m_dm.Transaction);
    ensureOpen({ settings, header, lines });

    // The standing list as the module shows it for the customer (with what the user changed and
    // has not saved yet), otherwise as its own transaction sees it.
    std::vector<StandingRow> standing;
    DataSet* customers = m_dm.Tbl_Cari_Left;
    DataSet* shown = m_dm.Tbl_Cari_Stok_Fiyat;
    if (customers->isActive() && customers->recNo() >= 0 && customers->field(kId).asInteger() == customer
        && shown->isActive()) {
        for (shown->first(); !shown->eof(); shown->next())
            standing.push_back({ shown->field(kStokKartId).asInteger(), shown->field(kMiktar).asDecimal(),
                shown->field(kFiyat).asDecimal() });
    } else {
        Statement read(m_dm.Database, m_dm.pFIBTransaction1);
        read.setSql(QStringLiteral("SELECT STOK_KART_ID, MIKTAR, FIYAT FROM CARI_STOK_FIYAT WHERE CARI_KART_ID = :C "
                                   "ORDER BY ID"));
        read.setParam(QStringLiteral("C"), customer);
        read.open();
        while (read.fetch())
            standing.push_back({ intOf(read.value(0)), toDecimal(read.value(1)), toDecimal(read.value(2)) });
        read.close();
    }

    // A failed addition takes back what it wrote, so the number it took is not taken twice.
    Savepoint savepoint(*m_dm.Transaction);
    try {
        // The counter row first: a held counter stops the addition before anything is written.
        m_dm.Sayaci_Tut(info.counterColumn);
        if (counterTaken)
            counterTaken();
        header->append();
        header->post();
        header->edit();
        header->setValue(kCariKartId, customer);
        if (!info.stateWritten.isEmpty())
            header->setValue(info.stateColumn, info.stateWritten);
        if (kind == Kind::Waybill)
            takeUsualTransport(*settings, *header);
        header->post();

        // The counter as it stands now: another desktop may have raised it since it was read.
        settings->refresh();
        settings->edit();
        settings->setValue(info.counterColumn,
            TFrm_DataModule::Sayac_Sonraki(info.counterColumn, settings->value(info.counterColumn)));
        settings->post();

        const QVariant headerId = header->value(kId);
        std::unique_ptr<StandingLinesWriter>& writer = m_linesWriter[kind == Kind::Invoice ? 1 : 0];
        if (!writer)
            writer = std::make_unique<StandingLinesWriter>(lines, info.linkColumn);
        for (const StandingRow& row : standing)
            writer->write(headerId, row.product, row.quantity, row.price);
        header->refresh();
        lines->fullRefresh();
        if (lines->recordCount() > 0)
            lines->last();
        savepoint.release();
        added.id = header->field(kId).asInteger();
        added.series = header->field(kSeri).asString();
        added.number = header->field(kEvrakNo).asInteger();
        added.lines = lines->recordCount();
    } catch (...) {
        try {
            savepoint.rollback();
            undoFailedAddition(kind);
        } catch (const std::exception&) {
            // The first failure is the one to report.
        }
        throw;
    }
}

void DocumentService::undoFailedAddition(Kind kind)
{
    // The database is back where the command found it; the data sets follow.
    DataSet* settings = m_dm.Tbl_Tanimlar;
    settings->cancelUpdates();
    lines(kind)->cancelUpdates();
    header(kind)->cancelUpdates();
    header(kind)->fullRefresh();
    if (settings->isActive() && settings->recNo() >= 0)
        settings->refresh();
}

// ------------------------------------------------------------------ deleting, saving, cancelling

void DocumentService::deleteDocument(Kind kind)
{
    DataSet* header = this->header(kind);
    DataSet* lines = this->lines(kind);
    if (!header->isActive() || header->recNo() < 0)
        return;
    inWords([&] {
        ensureOpen({ lines });
        Savepoint savepoint(*m_dm.Transaction);
        try {
            lines->first();
            while (!lines->isEmpty())
                lines->remove();
            header->remove();
            savepoint.release();
        } catch (...) {
            // The document stays whole: its lines come back as they are stored.
            try {
                savepoint.rollback();
                header->fullRefresh();
                lines->fullRefresh();
            } catch (const std::exception&) {
            }
            throw;
        }
        // Everything written so far goes with it: "İptal" can no longer undo it.
        m_dm.Transaction->commitRetaining();
        header->fullRefresh();
        lines->fullRefresh();
    });
}

void DocumentService::save(Kind kind)
{
    DataSet* settings = m_dm.Tbl_Tanimlar;
    DataSet* header = this->header(kind);
    DataSet* lines = this->lines(kind);
    // The invoice form's open waybills are saved and cancelled with it.
    DataSet* also = kind == Kind::Invoice ? m_dm.Tbl_Irsaliye_Ust_Ftr : nullptr;
    // No savepoint: the command ends the transaction, and a write that fails leaves the
    // others pending as the data sets show them, to be saved on the next try.
    inWords([&] {
        settings->applyUpdates();
        header->applyUpdates();
        lines->applyUpdates();
        if (also)
            also->applyUpdates();
        m_dm.Transaction->commitRetaining();
        for (DataSet* ds : { settings, header, lines })
            if (ds->isActive())
                ds->fullRefresh();
    });
}

void DocumentService::cancel(Kind kind)
{
    m_dm.Tbl_Tanimlar->cancelUpdates();
    lines(kind)->cancelUpdates();
    header(kind)->cancelUpdates();
    if (kind == Kind::Invoice)
        m_dm.Tbl_Irsaliye_Ust_Ftr->cancelUpdates();
    // The rows the data sets still hold go when they are read again (the forms close them).
    m_dm.Transaction->rollbackRetaining();
}

// ------------------------------------------------------------------ lines

void DocumentService::addLine(Kind kind)
{
    DataSet* header = this->header(kind);
    DataSet* lines = this->lines(kind);
    inWords([&] {
        lines->last();
        lines->append();
        lines->setValue(kindInfo(kind).linkColumn, header->value(kId));
        lines->setValue(kStokKartId, 0);
        lines->post();
    });
}

void DocumentService::deleteLine(Kind kind)
{
    DataSet* lines = this->lines(kind);
    inWords([&] {
        lines->remove();
        lines->refresh();
        // The VAT of the line's rate was spread again over the others.
        lines->refreshRows();
        header(kind)->refresh();
    });
}

void DocumentService::rereadLine(Kind kind, bool rewrite)
{
    DataSet* lines = this->lines(kind);
    inWords([&] {
        lines->refresh();
        if (rewrite && lines->recNo() >= 0) {
            const QString link = kindInfo(kind).linkColumn;
            lines->edit();
            lines->setValue(link, lines->value(link));
            lines->post();
        }
        // A line's VAT is its share of its rate's: writing one may have moved the others'.
        lines->refreshRows();
    });
}

// ------------------------------------------------------------------ invoicing

DataSet* DocumentService::batchWaybills()
{
    if (!m_batchWaybills) {
        // Every open waybill of one customer, in ID order: the first one decides a merged
        // line's unit and price.
        m_batchWaybills = std::make_unique<DataSet>(QStringLiteral("Tbl_UIrs"));
        m_batchWaybills->setConnection(m_dm.Database);
        m_batchWaybills->setTransaction(m_dm.Transaction);
        m_batchWaybills->setSelectSql(QStringLiteral("select * from irsaliye_ust\n"
                                                     "where cari_kart_id=:cari_kart_id and fatura_irsaliye='I'\n"
                                                     "order by ID"));
        m_batchLines = std::make_unique<DataSet>(QStringLiteral("Tbl_AIrs"));
        m_batchLines->setConnection(m_dm.Database);
        m_batchLines->setTransaction(m_dm.Transaction);
        m_batchLines->setSelectSql(QStringLiteral("select * from irsaliye_ALT\nwhere IRSALIYE_id=:id\nORDER BY ID"));
        m_batchLines->setMaster(m_batchWaybills.get(), false);
    }
    return m_batchWaybills.get();
}

int DocumentService::invoiceWaybills(const InvoicingScope& scope, const Progress& progress)
{
    using Waybills = InvoicingScope::Waybills;
    ensureStarted(m_dm.Transaction);

    if (scope.waybills == Waybills::ListedCustomer) {
        DataSet* waybills = batchWaybills();
        DataSet* waybillLines = m_batchLines.get();
        waybillLines->close();
        waybills->close();
        // Undone as a whole when a step fails.
        WaybillInvoicing invoicing(m_dm);
        invoicing.begin(QVariant());
        invoicing.raiseCounter(true);
        waybills->setParam(QStringLiteral("cari_kart_id"), scope.customer);
        waybills->open();
        // The list was read earlier: this customer's waybills may have been invoiced since, by
        // another desktop or by this one's invoice form, and an invoice of nothing is no invoice.
        if (waybills->isEmpty()) {
            const QVariant invoice = Statement::singleValue(m_dm.Database, m_dm.Transaction,
                QStringLiteral("SELECT FATURA_ID FROM IRSALIYE_UST WHERE ID = :ID"), { { kId, scope.waybill } });
            throw WaybillListOutOfDate(WaybillInvoicing::madeHere(invoice)
                    ? waybillListOutOfDateText(scope.waybillNo)
                    : waybillAlreadyInvoicedText(scope.waybillNo));
        }
        const int count = waybills->recordCount();
        if (progress)
            progress(0, count);
        int done = 0;
        for (waybills->first(); !waybills->eof(); waybills->next()) {
            invoicing.setCustomer(waybills->value(kCariKartId));
            invoicing.markWaybill(waybills->value(kId), waybills->field(kEvrakNo).asString());
            waybillLines->open();
            invoicing.takeLines(waybillLines, true);
            if (progress)
                progress(++done, count);
        }
        invoicing.finish();
        m_dm.Tbl_Fatura_Alt->refresh();
        return invoicing.invoiceId().toInt();
    }

    // The customer's open waybills as the module holds them (the invoice form shows them).
    DataSet* customers = m_dm.Tbl_Cari_Left;
    DataSet* waybills = m_dm.Tbl_Irsaliye_Ust_Ftr;
    DataSet* waybillLines = m_dm.Tbl_Irsaliye_Alt_Ftr;
    ensureOpen({ customers, waybills, waybillLines });
    if (customers->recNo() < 0 || customers->field(kId).asInteger() != scope.customer) {
        if (!customers->locate(kId, scope.customer))
            return 0;
    }
    if (!waybills->isActive() || waybills->recordCount() < 1)
        return 0;
    const bool all = scope.waybills == Waybills::AllOfCustomer;
    const int idColumn = waybills->fieldIndex(kId);
    std::vector<std::pair<int, int>> order; // waybill ID, row
    for (int r = 0; r < waybills->recordCount(); ++r) {
        const int id = waybills->value(r, idColumn).toInt();
        if (all || id == scope.waybill)
            order.emplace_back(id, r);
    }
    if (order.empty())
        return 0;
    // Definite: the first waybill decides a merged line's unit and price.
    std::sort(order.begin(), order.end());

    WaybillInvoicing invoicing(m_dm);
    invoicing.begin(scope.customer);
    invoicing.raiseCounter(false);
    int done = 0;
    if (progress)
        progress(0, int(order.size()));
    for (const auto& [id, row] : order) {
        waybills->setRecNo(row);
        invoicing.markWaybill(id, waybills->field(kEvrakNo).asString());
        waybillLines->open();
        invoicing.takeLines(waybillLines, all);
        if (progress)
            progress(++done, int(order.size()));
    }
    invoicing.finish();
    waybills->fullRefresh();
    m_dm.Tbl_Fatura_Ust->refresh();
    m_dm.Tbl_Fatura_Alt->fullRefresh();
    return invoicing.invoiceId().toInt();
}

// ------------------------------------------------------------------ reading

DocumentRecord DocumentService::readDocument(Kind kind, int id) const
{
    const KindInfo& info = kindInfo(kind);
    const bool invoice = kind == Kind::Invoice;
    DocumentRecord d;
    d.invoice = invoice;
    Statement q(m_dm.Database, m_dm.Transaction);
    q.setSql(QStringLiteral("SELECT ID, SERI, EVRAK_NO, TARIH, SAAT, %1, OZEL_ALAN, OZEL_KOD, CARI_KART_ID, CARI_KODU, "
                            "UNVANI, ADRES_1, ADRES_2, VERGI_DAIRESI, VERGI_NO, ARA_TOPLAM, ISKONTO_TOPLAM, "
                            "KDV_TOPLAM, GENEL_TOPLAM, %2, IL, ILCE, POSTA_KODU, ULKE, TELEFON, EMAIL, EBELGE_ETTN, "
                            "EBELGE_NO, EBELGE_DEGISTI, %4 FROM %3 WHERE ID = :ID")
                 .arg(info.stateColumn, invoice ? QStringLiteral("CAST(NULL AS INTEGER)") : kFaturaId, info.headerTable,
                     invoice ? QStringLiteral("CAST(NULL AS DATE), CAST(NULL AS TIME), '', '', '', '', '', '', ''")
                             : QStringLiteral("SEVK_TARIHI, SEVK_SAATI, SOFOR_ADI, SOFOR_SOYADI, SOFOR_TCKN, "
                                              "TASIYICI_UNVANI, TASIYICI_VERGI_NO, TASIYICI_IL, TASIYICI_ILCE")));
    q.setParam(kId, id);
    q.open();
    if (!q.fetch())
        throw AppError(QStringLiteral("%1 bulunamadı: %2")
                           .arg(invoice ? QStringLiteral("Fatura") : QStringLiteral("İrsaliye"))
                           .arg(id));
    d.id = intOf(q.value(0));
    d.series = textOf(q.value(1));
    d.number = intOf(q.value(2));
    d.date = q.value(3).toDate();
    d.time = q.value(4).toTime();
    d.state = textOf(q.value(5));
    d.plate = textOf(q.value(6));
    d.specialCode = textOf(q.value(7));
    d.customer = { intOf(q.value(8)), textOf(q.value(9)), textOf(q.value(10)), textOf(q.value(11)), textOf(q.value(12)),
        textOf(q.value(13)), textOf(q.value(14)), textOf(q.value(20)), textOf(q.value(21)), textOf(q.value(22)),
        textOf(q.value(23)), textOf(q.value(24)), textOf(q.value(25)) };
    d.subtotal = toDecimal(q.value(15));
    d.discountTotal = toDecimal(q.value(16));
    d.vatTotal = toDecimal(q.value(17));
    d.grandTotal = toDecimal(q.value(18));
    d.invoiceId = intOf(q.value(19));
    d.edocument = { textOf(q.value(26)), textOf(q.value(27)), intOf(q.value(28)) != 0 };
    d.transport = { q.value(29).toDate(), q.value(30).toTime(), textOf(q.value(31)), textOf(q.value(32)),
        textOf(q.value(33)), textOf(q.value(34)), textOf(q.value(35)), textOf(q.value(36)), textOf(q.value(37)) };
    q.close();

    q.setSql(QStringLiteral("SELECT ID, STOK_KART_ID, STOK_KODU, STOK_ADI, MIKTAR, BIRIM, BIRIM_FIYAT, ISKONTO_ORANI, "
                            "KDV_ORANI, TUTAR, INDIRIM_TUTARI, MATRAH, KDV_TUTARI, KDVLI_MATRAH FROM %1 "
                            "WHERE %2 = :ID ORDER BY ID")
                 .arg(info.lineTable, info.linkColumn));
    q.setParam(kId, id);
    q.open();
    while (q.fetch()) {
        DocumentLine l;
        l.id = intOf(q.value(0));
        l.product = intOf(q.value(1));
        l.productCode = textOf(q.value(2));
        l.productName = textOf(q.value(3));
        l.quantity = toDecimal(q.value(4));
        l.unit = textOf(q.value(5));
        l.unitPrice = toDecimal(q.value(6));
        l.discountRate = toDecimal(q.value(7));
        l.vatRate = toDecimal(q.value(8));
        l.amount = toDecimal(q.value(9));
        l.discountAmount = toDecimal(q.value(10));
        l.base = toDecimal(q.value(11));
        l.vatAmount = toDecimal(q.value(12));
        l.total = toDecimal(q.value(13));
        d.lines.append(l);
    }
    q.close();

    if (invoice) {
        q.setSql(QStringLiteral("SELECT ID, SERI, EVRAK_NO, TARIH, EBELGE_NO FROM IRSALIYE_UST WHERE FATURA_ID = :ID "
                                "ORDER BY ID"));
        q.setParam(kId, id);
        q.open();
        while (q.fetch())
            d.waybills.append(
                { intOf(q.value(0)), textOf(q.value(1)), intOf(q.value(2)), q.value(3).toDate(), textOf(q.value(4)) });
        q.close();
    }
    return d;
}

int DocumentService::findDocument(Kind kind, int number, const std::optional<QString>& series) const
{
    const bool invoice = kind == Kind::Invoice;
    Statement q(m_dm.Database, m_dm.Transaction);
    q.setSql(QStringLiteral("select id, seri from %1 where evrak_no = :no order by seri, id")
                 .arg(kindInfo(kind).headerTable.toLower()));
    q.setParam(QStringLiteral("no"), number);
    q.open();
    QList<int> ids;
    QStringList found; // the series that have the number, as stored
    while (q.fetch()) {
        const QString s = q.value(1).toString().trimmed();
        found.append(s.isEmpty() ? QStringLiteral("(serisiz)") : s);
        if (!series || s == series->trimmed())
            ids.append(q.value(0).toInt());
    }
    q.close();
    found.removeDuplicates();
    const QString name = invoice ? QStringLiteral("Fatura") : QStringLiteral("İrsaliye");
    const QString nameInText = invoice ? QStringLiteral("fatura") : QStringLiteral("irsaliye");
    const QString asked
        = series ? QStringLiteral("seri %1, no %2").arg(series->trimmed()).arg(number) : QString::number(number);
    if (ids.isEmpty()) {
        if (found.isEmpty())
            throw AppError(QStringLiteral("%1 bulunamadı: %2").arg(name, asked));
        throw AppError(QStringLiteral("%1 bulunamadı: %2. Bu numara şu serilerde var: %3")
                           .arg(name, asked, found.join(QStringLiteral(", "))));
    }
    if (ids.size() > 1) {
        if (series)
            throw AppError(QStringLiteral("%1 serisinde %2 numaralı birden çok %3 var; hangisi olduğu seçilemez.")
                               .arg(series->trimmed())
                               .arg(number)
                               .arg(nameInText));
        throw AppError(QStringLiteral("%1 numaralı birden çok %2 var (seriler: %3); --seri ile birini seçin.")
                           .arg(number)
                           .arg(nameInText, found.join(QStringLiteral(", "))));
    }
    return ids.first();
}
