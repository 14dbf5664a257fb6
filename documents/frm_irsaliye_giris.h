#pragma once

#include "documents/document_form.h"

// "İrsaliye Kayıt Giriş": waybills written for a customer from the customer's standing
// list, changed, listed and deleted. An invoiced waybill is shown but cannot be changed.
class TFrm_Irsaliye_Giris : public DocumentForm {
    Q_OBJECT

public:
    explicit TFrm_Irsaliye_Giris(Company& company, QWidget* parent = nullptr);
    ~TFrm_Irsaliye_Giris() override;

    // Creates the form centred on the parent's window, shows it modally and frees it.
    static void open(Company& company, QWidget* parent);

    // "İrsaliye Ekle", "İrsaliye Sil", "Kaydet", "İptal", "Satır Ekle", "Satır Sil",
    // "İrsaliye İncele", a double click on the issued list, showing "Kesilen İrsaliyeler".
    void cxButton5Click();
    void cxButton6Click();
    void cxButton10Click(); // print the document as the form holds it now
    void cxButton9Click();
    void cxButton4Click();
    void cxButton3Click();
    void cxButton1Click();
    void cxButton2Click();
    void cxButton8Click();
    void cxGridDBTableView1DblClick();
    void cxTabSheet3Show();

    QTabWidget* cxPageControl1;
    QWidget* cxTabSheet1;
    QWidget* cxTabSheet2;
    QWidget* cxTabSheet3;
    DataGrid* cxGrid1DBTableView1;
    QLabel* lblBaslik;
    QLabel* lblYardim1;
    QLabel* lblYardim2;
    QToolButton* cxButton5;
    QToolButton* cxButton11;
    VerticalGrid* cxDBVerticalGrid2;
    RecordNavigator* cxDBNavigator1;
    QPushButton* cxButton6;
    QPushButton* cxButton9;
    QToolButton* cxButton10;
    QPushButton* cxButton1;
    QPushButton* cxButton2;
    QToolButton* cxButton7;
    DataGrid* cxGrid2DBBandedTableView1;
    QPushButton* cxButton8;
    QPushButton* cxButton12;
    DataGrid* cxGridDBTableView1;
    QPushButton* cxButton4;
    QPushButton* cxButton3;
};
