#pragma once

#include "documents/document_form.h"
#include "ui/opened_from.h"

class RecordColumnsView;
class TotalsBlock;

// "Fatura Bilgi Girişi": sales invoices entered for a customer from the customer's standing
// list (state "IF") or made from waybills (state "F", whose products and quantities are
// fixed), with the waybills each invoice was made from and its totals, and two lists.
//
// Opened by the main window's invoicing, the form starts on the document page, at the invoice
// just made.
class TFrm_Fatura_Giris : public DocumentForm {
    Q_OBJECT

public:
    explicit TFrm_Fatura_Giris(
        Company& company, QWidget* parent = nullptr, OpenedFrom openedFrom = OpenedFrom::MainWindow);
    ~TFrm_Fatura_Giris() override;

    // Creates the form centred on the parent's window, shows it modally and frees it.
    static void open(Company& company, QWidget* parent, OpenedFrom openedFrom = OpenedFrom::MainWindow);
    OpenedFrom openedFrom() const { return m_openedFrom; }

    // "Fatura Ekle", "Fatura Sil", "Kaydet", "İptal", "Satır Ekle", "Satır Sil", the two
    // "Fatura İncele" and double clicks on their lists, showing the two list pages, and
    // another customer chosen.
    void cxButton5Click();
    void cxButton13Click();
    void cxButton12Click(); // print the document as the form holds it now
    void cxButton14Click();
    void cxButton4Click();
    void cxButton3Click();
    void cxButton66Click();
    void cxButton15Click();
    void cxButton1Click();
    void cxButton7Click();
    void cxGridDBTableView1DblClick();
    void cxGridDBTableView2DblClick();
    void cxTabSheet1Show();
    void cxTabSheet2Show();
    void cxGrid1DBTableView1FocusedRecordChanged();
    // "Seçili İrsaliyeyi Faturalandır": one invoice from the selected open waybill, a line
    // per waybill line. "Tümünü Faturalandır": one invoice from all open waybills of the
    // customer, in ID order, lines of the same product merged. Each returns whether an
    // invoice was made.
    bool cxButton8Click();
    bool cxButton9Click();

    // The statement of "Fatura Ürün Listesi".
    static QString productListSql();

    QTabWidget* cxPageControl2;
    QWidget* cxTabSheet5;
    QWidget* cxTabSheet4;
    QWidget* cxTabSheet1;
    QWidget* cxTabSheet2;
    DataGrid* cxGrid1DBTableView1;
    QLabel* lblBaslik;
    QLabel* lblYardim;
    QToolButton* cxButton5;
    QPushButton* cxButton8;
    QPushButton* cxButton9;
    QToolButton* cxButton6;
    DataGrid* cxGridDBBandedTableView1;
    VerticalGrid* cxDBVerticalGrid2;
    RecordNavigator* cxDBNavigator1;
    QPushButton* cxButton13;
    QPushButton* cxButton14;
    QToolButton* cxButton12;
    QPushButton* cxButton66;
    QPushButton* cxButton15;
    QToolButton* cxButton16;
    DataGrid* cxGrid2DBBandedTableView1;
    RecordColumnsView* cxDBVerticalGrid3;
    TotalsBlock* cxDBVerticalGrid1;
    QPushButton* cxButton1;
    QPushButton* cxButton2;
    DataGrid* cxGridDBTableView1;
    QPushButton* cxButton7;
    QPushButton* cxButton10;
    DataGrid* cxGridDBTableView2;
    QPushButton* cxButton4;
    QPushButton* cxButton3;

protected:
    void formShow() override;

private:
    OpenedFrom m_openedFrom;
    bool invoiceWaybills(bool all);

    void documentChanged(const QVariant& id) override;
};
