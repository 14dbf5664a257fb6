/*
 * Builds the company data module: one connection, two transactions on it, data sets whose select,
 * refresh, insert, update and delete statements come from CompanyTables together with their ID
 * generators, master-detail links between some of them, and a model over each set. Every data set
 * made here is added to m_dataSets, which the destructor walks to apply or cancel pending updates
 * and to close each set before the connection closes. The settings readers work through
 * Tbl_Tanimlar: Para_Ondalik opens it and Miktar_Ondalik reads it as it stands, so Para_Ondalik
 * must come first. Sayaci_Tut and Sayac_Sonraki range-check the document counters.
 */
#include "data/frm_datamodule.h"

#include "data/company_tables.h"
#include "data/number_format.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/dataset_model.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/app_error.h"
#include "platform/qt_translation.h"

#include <QCoreApplication>

#include <limits>

namespace {
// The display format of the SAAT column in the four header sets configured at the end of the
// constructor.
const QString kTimeFormat = QStringLiteral("HH:mm ");
}

TFrm_DataModule::TFrm_DataModule(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Frm_DataModule"));
    // The connection, both transactions, the data sets and the models are QObject children of the
    // module, so Qt deletes them after the destructor body has run.
    Database = new Connection(this);
    Database->setObjectName(QStringLiteral("Database"));
    // Inside the class the member named Transaction hides the class, so the type is reached as
    // ::Transaction.
    Transaction = new ::Transaction(Database, this);
    Transaction->setObjectName(QStringLiteral("Transaction"));
    pFIBTransaction1 = new ::Transaction(Database, this);
    pFIBTransaction1->setObjectName(QStringLiteral("pFIBTransaction1"));

    const QString cariKart = QStringLiteral("select * from cari_kart");
    const QString stokKarti = QStringLiteral("select * from stok_karti");

    // Tbl_Cari_Kart and Tbl_Cari_Left read the same table through different transactions; only the
    // Kart set is given a generator, so the Left set's auto-update gets an empty one.
    Tbl_Cari_Kart = makeDataSet(QStringLiteral("Tbl_Cari_Kart"), pFIBTransaction1, QStringLiteral("CARI_KART"),
        cariKart, {}, {}, QStringLiteral("GEN_CARI_KART_ID"));
    Tbl_Cari_Left = makeDataSet(QStringLiteral("Tbl_Cari_Left"), Transaction, QStringLiteral("CARI_KART"), cariKart);
    Tbl_Stok_Kart = makeDataSet(QStringLiteral("Tbl_Stok_Kart"), pFIBTransaction1, QStringLiteral("STOK_KARTI"),
        stokKarti, {}, {}, QStringLiteral("GEN_STOK_KARTI_ID"));
    Tbl_Stok_Liste
        = makeDataSet(QStringLiteral("Tbl_Stok_Liste"), Transaction, QStringLiteral("STOK_KARTI"), stokKarti);
    // With its condition the select becomes "select * from cari_stok_fiyat where
    // cari_kart_id=:id"; the master is Tbl_Cari_Left, not Tbl_Cari_Kart.
    Tbl_Cari_Stok_Fiyat = makeDataSet(QStringLiteral("Tbl_Cari_Stok_Fiyat"), pFIBTransaction1,
        QStringLiteral("CARI_STOK_FIYAT"), QStringLiteral("select * from cari_stok_fiyat"),
        QStringLiteral("cari_kart_id=:id"), {}, QStringLiteral("GEN_CARI_STOK_FIYAT_ID"));
    Tbl_Cari_Stok_Fiyat->setMaster(Tbl_Cari_Left, false);
    Tbl_Tanimlar = makeDataSet(QStringLiteral("Tbl_Tanimlar"), Transaction, QStringLiteral("TANIMLAR"),
        QStringLiteral("SELECT * FROM TANIMLAR"), {}, {}, QStringLiteral("GEN_TANIMLAR_ID"));
    // The units' e-document codes, kept with the other master data.
    Tbl_Birim_Kodu = makeDataSet(QStringLiteral("Tbl_Birim_Kodu"), pFIBTransaction1, QStringLiteral("BIRIM_KODU"),
        QStringLiteral("SELECT * FROM BIRIM_KODU"), {}, {}, QStringLiteral("GEN_BIRIM_KODU_ID"));

    Tbl_Fatura_Ust = makeDataSet(QStringLiteral("Tbl_Fatura_Ust"), Transaction, QStringLiteral("SATIS_FATURASI_UST"),
        QStringLiteral("select * from satis_faturasi_ust"), {}, {}, QStringLiteral("GEN_SATIS_FATURASI_UST_ID"));
    // Select built: "select * from SATIS_FATURASI_ALT where fatura_id=:id ORDER BY ID"; modifySql
    // still gets the bare select and the condition apart.
    Tbl_Fatura_Alt = makeDataSet(QStringLiteral("Tbl_Fatura_Alt"), Transaction, QStringLiteral("SATIS_FATURASI_ALT"),
        QStringLiteral("select * from SATIS_FATURASI_ALT"), QStringLiteral("fatura_id=:id"),
        QStringLiteral("ORDER BY ID"), QStringLiteral("GEN_SATIS_FATURASI_ALT_ID"));
    Tbl_Fatura_Alt->setMaster(Tbl_Fatura_Ust, true);

    // The waybill window can never write a waybill's state.
    Tbl_Irsaliye_Ust = makeDataSet(QStringLiteral("Tbl_Irsaliye_Ust"), Transaction, QStringLiteral("IRSALIYE_UST"),
        QStringLiteral("select * from irsaliye_ust"), {}, {}, QStringLiteral("GEN_IRSALIYE_UST_ID"),
        { QStringLiteral("FATURA_ID"), QStringLiteral("FATURA_IRSALIYE") });
    // Waybill lines under Tbl_Irsaliye_Ust, ordered by ID like the invoice lines.
    Tbl_Irsaliye_Alt = makeDataSet(QStringLiteral("Tbl_Irsaliye_Alt"), Transaction, QStringLiteral("IRSALIYE_ALT"),
        QStringLiteral("select * from irsaliye_ALT"), QStringLiteral("IRSALIYE_id=:id"), QStringLiteral("ORDER BY ID"),
        QStringLiteral("GEN_IRSALIYE_ALT_ID"));
    Tbl_Irsaliye_Alt->setMaster(Tbl_Irsaliye_Ust, true);

    // Waybills of the customer current in Tbl_Cari_Left whose fatura_irsaliye is 'I'; no generator
    // is passed.
    Tbl_Irsaliye_Ust_Ftr
        = makeDataSet(QStringLiteral("Tbl_Irsaliye_Ust_Ftr"), Transaction, QStringLiteral("IRSALIYE_UST"),
            QStringLiteral("select * from irsaliye_ust"), QStringLiteral("cari_kart_id=:id and fatura_irsaliye='I'"));
    Tbl_Irsaliye_Ust_Ftr->setMaster(Tbl_Cari_Left, false);
    // Lines of the waybill current in Tbl_Irsaliye_Ust_Ftr, so the chain runs customer, waybill,
    // lines.
    Tbl_Irsaliye_Alt_Ftr = makeDataSet(QStringLiteral("Tbl_Irsaliye_Alt_Ftr"), Transaction,
        QStringLiteral("IRSALIYE_ALT"), QStringLiteral("select * from irsaliye_ALT"), QStringLiteral("IRSALIYE_id=:id"),
        QStringLiteral("ORDER BY ID"));
    Tbl_Irsaliye_Alt_Ftr->setMaster(Tbl_Irsaliye_Ust_Ftr, true);

    // makeDataSet first gives this set statements over all IRSALIYE_UST columns; the block below
    // then replaces only insert and update, leaving refresh and delete as made.
    Tbl_Irsaliyeler = makeDataSet(QStringLiteral("Tbl_Irsaliyeler"), Transaction, QStringLiteral("IRSALIYE_UST"),
        QStringLiteral("select id,tarih,evrak_no from irsaliye_ust"));
    {
        // Its statements write the three columns it reads and nothing else.
        const auto m = CompanyTables::modifySql(QStringLiteral("IRSALIYE_UST"),
            { QStringLiteral("ID"), QStringLiteral("TARIH"), QStringLiteral("EVRAK_NO") },
            QStringLiteral("select id,tarih,evrak_no from irsaliye_ust"));
        Tbl_Irsaliyeler->setInsertSql(m.insert);
        Tbl_Irsaliyeler->setUpdateSql(m.update);
    }

    // Built directly rather than through makeDataSet: it gets no select, no modify statements and
    // no auto-update here, only the connection and the main transaction.
    Tbl_Rapor = new DataSet(QStringLiteral("Tbl_Rapor"), this);
    Tbl_Rapor->setConnection(Database);
    Tbl_Rapor->setTransaction(Transaction);
    // Registered by hand so the destructor applies, cancels and closes it like the rest.
    m_dataSets << Tbl_Rapor;

    for (DataSet* ds : { Tbl_Fatura_Ust, Tbl_Irsaliye_Ust, Tbl_Irsaliye_Ust_Ftr, Tbl_Irsaliyeler })
        ds->setDisplayFormat(QStringLiteral("SAAT"), kTimeFormat);

    // Models are not added to m_dataSets; each only gets its object name here.
    Ds_Cari_Kart = makeModel(QStringLiteral("Ds_Cari_Kart"), Tbl_Cari_Kart);
    Ds_Cari_Left = makeModel(QStringLiteral("Ds_Cari_Left"), Tbl_Cari_Left);
    Ds_Stok_Kart = makeModel(QStringLiteral("Ds_Stok_Kart"), Tbl_Stok_Kart);
    Ds_Stok_Liste = makeModel(QStringLiteral("Ds_Stok_Liste"), Tbl_Stok_Liste);
    Ds_Cari_Stok_Fiyat = makeModel(QStringLiteral("Ds_Cari_Stok_Fiyat"), Tbl_Cari_Stok_Fiyat);
    Ds_Tanimlar = makeModel(QStringLiteral("Ds_Tanimlar"), Tbl_Tanimlar);
    Ds_Birim_Kodu = makeModel(QStringLiteral("Ds_Birim_Kodu"), Tbl_Birim_Kodu);
    Ds_Fatura_Ust = makeModel(QStringLiteral("Ds_Fatura_Ust"), Tbl_Fatura_Ust);
    Ds_Fatura_Alt = makeModel(QStringLiteral("Ds_Fatura_Alt"), Tbl_Fatura_Alt);
    Ds_Irsaliye_Ust = makeModel(QStringLiteral("Ds_Irsaliye_Ust"), Tbl_Irsaliye_Ust);
    DS_Irsaliye_Alt = makeModel(QStringLiteral("DS_Irsaliye_Alt"), Tbl_Irsaliye_Alt);
    Ds_Irsaliye_Ust_Ftr = makeModel(QStringLiteral("Ds_Irsaliye_Ust_Ftr"), Tbl_Irsaliye_Ust_Ftr);
    Ds_Irsaliye_Alt_Ftr = makeModel(QStringLiteral("Ds_Irsaliye_Alt_Ftr"), Tbl_Irsaliye_Alt_Ftr);
    Ds_Irsaliyeler = makeModel(QStringLiteral("Ds_Irsaliyeler"), Tbl_Irsaliyeler);
    Ds_Rapor = makeModel(QStringLiteral("Ds_Rapor"), Tbl_Rapor);

    // The general statement runs on the main transaction; held by unique_ptr and released first in
    // the destructor.
    Tbl_Tmp = std::make_unique<Statement>(Database, Transaction);

    // Design values until the settings row has been read.
    para_ondalik_format = new NumberFormatItem(QStringLiteral("para_ondalik_format"), 6, 3, this);
    miktar_ondalik_format = new NumberFormatItem(QStringLiteral("miktar_ondalik_format"), 4, 0, this);

    // Runs last, once every member exists, and installs Qt's Turkish texts.
    DataModuleCreate();
}

TFrm_DataModule::~TFrm_DataModule()
{
    // Pending edits are kept, then statements and data sets let go of their handles before
    // the connection commits and closes. Nothing may escape a destructor.
    Tbl_Tmp.reset();
    // A set whose updates fail to apply has them cancelled, and the loop goes on to the next set.
    for (DataSet* ds : std::as_const(m_dataSets)) {
        try {
            ds->applyUpdates();
        } catch (const std::exception&) {
            ds->cancelUpdates();
        }
    }
    try {
        // Every data set is closed before the connection.
        for (DataSet* ds : std::as_const(m_dataSets))
            ds->close();
        Database->close();
    } catch (const std::exception&) {
    }
}

// The select run is select + " where " + condition + " " + order, each part only when given;
// modifySql gets the bare select, the condition, every column of the table and the excluded ones.
// The set is appended to m_dataSets, so that list keeps creation order.
DataSet* TFrm_DataModule::makeDataSet(const QString& name, ::Transaction* transaction, const QString& table,
    const QString& select, const QString& masterCondition, const QString& order, const QString& generator,
    const QStringList& excluded)
{
    auto* ds = new DataSet(name, this);
    ds->setConnection(Database);
    ds->setTransaction(transaction);
    QString sql = select;
    if (!masterCondition.isEmpty())
        sql += QStringLiteral(" where ") + masterCondition;
    if (!order.isEmpty())
        sql += u' ' + order;
    ds->setSelectSql(sql);
    const auto m = CompanyTables::modifySql(table, CompanyTables::columns(table), select, masterCondition, excluded);
    ds->setRefreshSql(m.refresh);
    ds->setInsertSql(m.insert);
    ds->setUpdateSql(m.update);
    ds->setDeleteSql(m.remove);
    // ID is the key column; a set made without a generator passes an empty string.
    ds->setAutoUpdate(table, QStringLiteral("ID"), generator);
    m_dataSets << ds;
    return ds;
}

DataSetModel* TFrm_DataModule::makeModel(const QString& name, DataSet* dataSet)
{
    auto* model = new DataSetModel(dataSet, this);
    model->setObjectName(name);
    return model;
}

QList<DataSet*> TFrm_DataModule::dataSets() const
{
    // A copy of the list; the sets themselves stay owned by the module.
    return m_dataSets;
}

void TFrm_DataModule::DataModuleCreate()
{
    QtTranslation::installTurkish();
}

namespace {
int settingOrZero(DataSet* tanimlar, const QString& field)
{
    // A missing row or a null value counts as 0.
    if (!tanimlar->isActive() || tanimlar->recNo() < 0)
        return 0;
    const QVariant v = tanimlar->value(field);
    // The value is read twice: once to test for null, then as an integer through its field.
    return v.isNull() ? 0 : tanimlar->field(field).asInteger();
}
} // namespace

void TFrm_DataModule::Para_Ondalik()
{
    // Opening here lets both readers use the row; Miktar_Ondalik opens nothing, so before this
    // runs the set is inactive and it applies 0.
    Tbl_Tanimlar->open();
    para_ondalik_format->applySetting(settingOrZero(Tbl_Tanimlar, QStringLiteral("PARA_ONDALIK")));
}

void TFrm_DataModule::Miktar_Ondalik()
{
    miktar_ondalik_format->applySetting(settingOrZero(Tbl_Tanimlar, QStringLiteral("MIKTAR_ONDALIK")));
}

void TFrm_DataModule::Irsaliyeler_Ac(const QVariant& faturaId)
{
    // Closed first so the select can be replaced; from now on this set reads only evrak_no and
    // tarih filtered by prfatura_id, not the select from construction.
    Tbl_Irsaliyeler->close();
    Tbl_Irsaliyeler->setSelectSql(
        QStringLiteral("select evrak_no,tarih from irsaliye_ust\n where fatura_id=:prfatura_id"));
    // A null invoice ID is sent as 0, so the set opens empty.
    Tbl_Irsaliyeler->setParam(QStringLiteral("prfatura_id"), faturaId.isNull() ? 0 : faturaId.toInt());
    Tbl_Irsaliyeler->open();
}

namespace {

QString counterOutOfRangeText(const QString& counterColumn, const QVariant& value)
{
    // "FATURA_NO" names the invoice counter; any other column is named as the waybill counter.
    const QString name
        = counterColumn == QStringLiteral("FATURA_NO") ? QStringLiteral("Fatura No") : QStringLiteral("İrsaliye No");
    return QStringLiteral("%1 sayacı %2 değerinde; yeni belgenin ya da ondan sonrakinin numarası 1 ile 2147483647 "
                          "arasında kalmıyor. Hiçbir şey yazılmadı; sayacı Genel Ayarlar bölümünden düzeltiniz.")
        .arg(name, value.toString());
}

} // namespace

// Worked values: a null or invalid counter gives 1; 41 gives 42; 2147483646 gives 2147483647;
// 2147483647, 0, negatives and non-numeric values throw. The value is read as a 64-bit integer so
// that numbers beyond int still reach the range check instead of failing the conversion.
int TFrm_DataModule::Sayac_Sonraki(const QString& counterColumn, const QVariant& value)
{
    // An empty counter starts the numbers at 1, as it always has.
    if (!value.isValid() || value.isNull())
        return 1;
    bool ok = false;
    const qlonglong current = value.toLongLong(&ok);
    // The new document takes the current value, the counter keeps the next one.
    if (!ok || current < 1 || current >= std::numeric_limits<qint32>::max())
        throw AppError(counterOutOfRangeText(counterColumn, value));
    return int(current + 1);
}

void TFrm_DataModule::Sayaci_Tut(const QString& counterColumn)
{
    Statement take(Database, Transaction);
    // Setting the column to itself changes no value, yet the update takes the row lock of every
    // TANIMLAR row (there is no where clause) in the main transaction; the statement meets a lock
    // held by another transaction before anything is written.
    take.setSql(QStringLiteral("UPDATE TANIMLAR SET %1 = %1").arg(counterColumn));
    take.execute();
    // The row is ours now: the value read is the one the new header takes.
    Sayac_Sonraki(counterColumn,
        Statement::singleValue(
            Database, Transaction, QStringLiteral("SELECT FIRST 1 %1 FROM TANIMLAR ORDER BY ID").arg(counterColumn)));
}
