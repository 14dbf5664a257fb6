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
        SirketBilgileri // the menu only
    };

    explicit TFRMANAFORM(Company& company, QWidget* parent = nullptr);
    ~TFRMANAFORM() override;

    // Creates the main window on the logged-in company and shows it without waiting; it is
    // freed when it closes.
    static TFRMANAFORM* showMainWindow(Company& company);
    Company& company() const { return m_company; }

    void FormShow();
    // Runs the command of the tree's selected node (double-click, Enter).
    void agacKomut();
    void runCommand(int number);
    void btnCikisClick();
    // "Şirket Bilgileri" of the company logged in to.
    void openCompanyDetails();
    void logoClick();

    // The open-waybill panel: "Faturalandırılacak İrsaliyeler", "7 Gün İçinde
    // Faturalandırılacak", "Faturalandır" (the batch invoicing; returns whether the invoice
    // form was opened on a new invoice) and "Kayıt Ara".
    void btnFaturalandirilacakClick();
    void btn7GunClick();
    bool btnFaturalandirClick();
    void btnKayitAraClick();
    void btnExcelClick(); // "Excel'e Aktar": the open-waybill list into a workbook

    QAction* action(int number) const;
    QTreeWidget* agac() const { return m_tree; }
    DataGrid* liste() const { return m_list; }

    DataSet* Tbl_Rapor1;
    DataSetModel* Ds_Rapor1;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildToolbar();
    void buildClient();
    void fillList(const QString& sql);
    QAction* makeAction(int number, const QString& caption, const QString& picture);

    Company& m_company;
    QList<QAction*> m_actions;
    QTreeWidget* m_tree = nullptr;
    DataGrid* m_list = nullptr;
    ClickableLabel* m_logo = nullptr;
    QToolButton* m_tanimlar = nullptr;
};
