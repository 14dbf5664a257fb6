#pragma once

#include <QMainWindow>

class QAction;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class DataGrid;
class ClickableLabel;
class Company;
class DataSet;
class DataSetModel;

// The main window: toolbar, navigation tree and the panel of waybills waiting to be
// invoiced. Closing it ends the program.
class TFRMANAFORM : public QMainWindow {
    Q_OBJECT

public:
    // Command numbers of the navigation tree's nodes and of the "Tanımlar" menu.
    enum Komut {
        Irsaliye = 0,
        Fatura,
        Musteriler,
        Urunler,
        MusteriFiyat,
        GenelAyarlar,
        Kullanicilar,
        Sirketim,
        Hakkinda,
        Cikis,
        SirketBilgileri, // the menu only
        BirimKodlari, // the menu only
        Yedekle, // the menu only
        GeriYukle, // the menu only
        YedeklemeAyarlari, // the menu only
        IptalEdilenEBelgeler // the tree only
    };

    explicit TFRMANAFORM(Company& company, QWidget* parent = nullptr);
    ~TFRMANAFORM() override;

    // Creates the main window on the logged-in company and shows it without waiting; it is
    // freed when it closes.
    static TFRMANAFORM* showMainWindow(Company& company);
    Company& company() const { return m_company; }

    // Runs the command of the tree's selected node (double-click, Enter).
    void runSelectedNode();
    void runCommand(int number);
    // "Programdan Çıkış": after a question, the company's database closes and so does the window.
    void quit();
    // "Şirket Bilgileri" of the company logged in to.
    void openCompanyDetails();

    // The open-waybill panel: "Faturalandırılacak İrsaliyeler", "7 Gün İçinde
    // Faturalandırılacak", "Faturalandır" (the batch invoicing of the listed customer; returns
    // whether the invoice form was opened on a new invoice), "Kayıt Ara" and "Excel'e Aktar"
    // (the list into a workbook).
    void listOpenWaybills();
    void listWaybillsOfLastWeek();
    bool invoiceListedCustomer();
    void searchByNumber();
    void exportList();

    QAction* action(int number) const;
    QTreeWidget* tree() const { return m_tree; }
    DataGrid* waybillList() const { return m_waybillList; }
    // The panel's data set (its objectName is Tbl_Rapor1).
    DataSet* waybills() const { return m_waybills; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyStartSettings();
    void prepareOnShow();
    void fitFrameIntoWorkArea();
    // The open-waybill list read again after another window may have changed the waybills.
    void refreshWaybillList();
    void openWebSite();
    void buildToolbar();
    void buildClient();
    void fillList(const QString& sql);
    QAction* makeAction(int number, const QString& caption, const QString& picture);

    Company& m_company;
    QList<QAction*> m_actions;
    DataSet* m_waybills = nullptr;
    DataSetModel* m_waybillsModel = nullptr;
    QTreeWidget* m_tree = nullptr;
    DataGrid* m_waybillList = nullptr;
    ClickableLabel* m_logo = nullptr;
    QToolButton* m_definitionsButton = nullptr;
};
