#pragma once

#include <QObject>

class Connection;
class DataSet;
class DataSetModel;
class Transaction;

// The company directory module: FIRMA.FDB with its companies and users, one
// transaction and four data sets.
class TFrm_DataModule_Firma : public QObject {
    Q_OBJECT

public:
    explicit TFrm_DataModule_Firma(QObject* parent = nullptr);
    ~TFrm_DataModule_Firma() override;

    Connection* IBDatabase;
    Transaction* IBTransaction;
    DataSet* Tbl_Firma_Tanim;
    DataSet* Tbl_Kullanici;
    DataSet* Tbl_Firmalar;
    DataSet* Tbl_Kullanicilar;
    DataSetModel* Ds_Firma_Tanim;
    DataSetModel* Ds_Kullanici;
    DataSetModel* Ds_Firmalar;
};
