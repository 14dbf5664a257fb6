/*
 * Builds the company directory module: one connection and one transaction, two editable sets whose
 * statements come from CompanyTables and whose IDs share one generator, two read-only sets over
 * the same tables, and models for three of the sets. All objects are QObject children of the
 * module. The destructor applies or cancels pending updates of all four sets, then closes the
 * connection without letting an exception escape.
 */
#include "data/frm_datamodule_firma.h"

#include "data/company_tables.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/dataset_model.h"
#include "db/transaction.h"

namespace {

// Full statement set built from every column of the table, as in the company data module.
DataSet* editable(
    QObject* owner, const QString& name, Connection* db, Transaction* tr, const QString& table, const QString& select)
{
    auto* ds = new DataSet(name, owner);
    ds->setConnection(db);
    ds->setTransaction(tr);
    ds->setSelectSql(select);
    const auto m = CompanyTables::modifySql(table, CompanyTables::columns(table), select);
    ds->setRefreshSql(m.refresh);
    ds->setInsertSql(m.insert);
    ds->setUpdateSql(m.update);
    ds->setDeleteSql(m.remove);
    // Companies and users are numbered by one generator.
    ds->setAutoUpdate(table, QStringLiteral("ID"), QStringLiteral("GEN_FIRMA_TANIM_ID"));
    return ds;
}

// Only a select: with no modify statements nothing is written back through these sets.
DataSet* readOnly(QObject* owner, const QString& name, Connection* db, Transaction* tr, const QString& select)
{
    auto* ds = new DataSet(name, owner);
    ds->setConnection(db);
    ds->setTransaction(tr);
    ds->setSelectSql(select);
    return ds;
}

} // namespace

TFrm_DataModule_Firma::TFrm_DataModule_Firma(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Frm_DataModule_Firma"));
    IBDatabase = new Connection(this);
    IBDatabase->setObjectName(QStringLiteral("IBDatabase"));
    IBTransaction = new Transaction(IBDatabase, this);
    IBTransaction->setObjectName(QStringLiteral("IBTransaction"));

    Tbl_Firma_Tanim = editable(this, QStringLiteral("Tbl_Firma_Tanim"), IBDatabase, IBTransaction,
        QStringLiteral("FIRMA_TANIM"), QStringLiteral("SELECT * FROM FIRMA_TANIM"));
    Tbl_Kullanici = editable(this, QStringLiteral("Tbl_Kullanici"), IBDatabase, IBTransaction,
        QStringLiteral("KULLANICI"), QStringLiteral("select * from kullanici"));
    Tbl_Firmalar = readOnly(
        this, QStringLiteral("Tbl_Firmalar"), IBDatabase, IBTransaction, QStringLiteral("SELECT * FROM FIRMA_TANIM"));
    Tbl_Kullanicilar = readOnly(
        this, QStringLiteral("Tbl_Kullanicilar"), IBDatabase, IBTransaction, QStringLiteral("select * from kullanici"));

    Ds_Firma_Tanim = new DataSetModel(Tbl_Firma_Tanim, this);
    Ds_Firma_Tanim->setObjectName(QStringLiteral("Ds_Firma_Tanim"));
    Ds_Kullanici = new DataSetModel(Tbl_Kullanici, this);
    Ds_Kullanici->setObjectName(QStringLiteral("Ds_Kullanici"));
    // Tbl_Kullanicilar gets no model.
    Ds_Firmalar = new DataSetModel(Tbl_Firmalar, this);
    Ds_Firmalar->setObjectName(QStringLiteral("Ds_Firmalar"));
}

TFrm_DataModule_Firma::~TFrm_DataModule_Firma()
{
    for (DataSet* ds : { Tbl_Firma_Tanim, Tbl_Kullanici, Tbl_Firmalar, Tbl_Kullanicilar }) {
        try {
            // A failed apply cancels that set's changes and the loop moves on.
            ds->applyUpdates();
        } catch (const std::exception&) {
            ds->cancelUpdates();
        }
    }
    try {
        // Close errors are swallowed, since nothing may leave a destructor.
        IBDatabase->close();
    } catch (const std::exception&) {
    }
}
