#pragma once

#include <QObject>

#include <memory>

class Connection;
class DataSet;
class DataSetModel;
class NumberFormatItem;
class Statement;
class Transaction;

// The company data module: the one place through which every form reaches the open
// company's database. It holds the connection, the two transactions, the data sets with
// their statements and their models ("data sources"), the general query and the two
// number-format items. It opens nothing by itself.
class TFrm_DataModule : public QObject {
    Q_OBJECT

public:
    explicit TFrm_DataModule(QObject* parent = nullptr);
    ~TFrm_DataModule() override;

    // Creation handler: Qt's own texts in Turkish.
    void DataModuleCreate();

    // Decimals of prices and quantities from the settings row.
    void Para_Ondalik();
    void Miktar_Ondalik();

    // Tbl_Irsaliyeler on the waybills an invoice was made from (none for an invoice entered
    // directly or for no invoice).
    void Irsaliyeler_Ac(const QVariant& faturaId);

    // Takes the TANIMLAR counter row for the main transaction before a new document is begun:
    // a desktop holding it (its new document not yet saved) makes this throw a lock conflict
    // before anything is written, and once taken no other desktop can hand out the number the
    // new header reads. counterColumn: "IRSALIYE_NO" or "FATURA_NO". A counter whose number, or
    // the number after it, would leave 1..2147483647 stops the command (an AppError
    // in words), so a number never wraps round to a negative one.
    void Sayaci_Tut(const QString& counterColumn);
    // The counter's value raised by one, for writing back; checked as above.
    static int Sayac_Sonraki(const QString& counterColumn, const QVariant& value);

    // Every data set of the module, in declaration order.
    QList<DataSet*> dataSets() const;

    Connection* Database;
    ::Transaction* Transaction; // documents, settings, look-ups
    ::Transaction* pFIBTransaction1; // customers, products, standing lists

    DataSet* Tbl_Cari_Kart;
    DataSet* Tbl_Cari_Left;
    DataSet* Tbl_Stok_Kart;
    DataSet* Tbl_Stok_Liste;
    DataSet* Tbl_Cari_Stok_Fiyat;
    DataSet* Tbl_Tanimlar;
    DataSet* Tbl_Birim_Kodu;
    DataSet* Tbl_Fatura_Ust;
    DataSet* Tbl_Fatura_Alt;
    DataSet* Tbl_Irsaliye_Ust;
    DataSet* Tbl_Irsaliye_Alt;
    DataSet* Tbl_Irsaliye_Ust_Ftr;
    DataSet* Tbl_Irsaliye_Alt_Ftr;
    DataSet* Tbl_Irsaliyeler;
    DataSet* Tbl_Rapor;

    DataSetModel* Ds_Cari_Kart;
    DataSetModel* Ds_Cari_Left;
    DataSetModel* Ds_Stok_Kart;
    DataSetModel* Ds_Stok_Liste;
    DataSetModel* Ds_Cari_Stok_Fiyat;
    DataSetModel* Ds_Tanimlar;
    DataSetModel* Ds_Birim_Kodu;
    DataSetModel* Ds_Fatura_Ust;
    DataSetModel* Ds_Fatura_Alt;
    DataSetModel* Ds_Irsaliye_Ust;
    DataSetModel* DS_Irsaliye_Alt;
    DataSetModel* Ds_Irsaliye_Ust_Ftr;
    DataSetModel* Ds_Irsaliye_Alt_Ftr;
    DataSetModel* Ds_Irsaliyeler;
    DataSetModel* Ds_Rapor;

    std::unique_ptr<Statement> Tbl_Tmp;

    NumberFormatItem* para_ondalik_format;
    NumberFormatItem* miktar_ondalik_format;

private:
    DataSet* makeDataSet(const QString& name, ::Transaction* transaction, const QString& table, const QString& select,
        const QString& masterCondition = {}, const QString& order = {}, const QString& generator = {},
        const QStringList& excluded = {});
    DataSetModel* makeModel(const QString& name, DataSet* dataSet);

    QList<DataSet*> m_dataSets;
};
