#pragma once

#include "ui/opened_from.h"
#include <QDialog>

class Company;
class DataGrid;
class QLabel;
class QPushButton;

// The customers' standing product lists: customers on the left, the chosen customer's
// products with quantity and price on the right. Everything written here stays in
// pFIBTransaction1 until "Kaydet" or "İptal".
//
// F7 adds a product, F8 deletes one, F2 saves, F3 and Escape cancel (asking first when
// something was done). Opened from the main window, the form opens and closes Tbl_Cari_Left, Tbl_Cari_Stok_Fiyat
// and Tbl_Stok_Liste itself; opened from a document form, it works on the data sets that form
// holds open and leaves them open, on the customer chosen here.
class TFrm_Cari_Stok_Fiyat : public QDialog {
    Q_OBJECT

public:
    TFrm_Cari_Stok_Fiyat(Company& company, QWidget* parent, OpenedFrom openedFrom);
    ~TFrm_Cari_Stok_Fiyat() override;

    // Creates the form centred on the parent's window, shows it modally and frees it.
    static void open(Company& company, QWidget* parent, OpenedFrom openedFrom);
    OpenedFrom openedFrom() const { return m_openedFrom; }

    void showSteps();
    void addProduct();
    void deleteProduct();
    void save();
    void cancel();
    // "İptal", F3 and Escape: cancel(), after asking when there is typed, unsaved work.
    bool requestCancel();
    bool hasUnsavedWork() const;
    // The closing steps after "Kaydet" or "İptal": the customer filter goes, the data sets
    // the form opened itself are closed and the flag is reset.
    void closeSteps();

    DataGrid* customerGrid() const { return m_customerGrid; }
    DataGrid* priceGrid() const { return m_priceGrid; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QLabel* addHint() const { return m_addHint; }
    QLabel* purposeHint() const { return m_purposeHint; }

public Q_SLOTS:
    // Escape and the window manager's close are "İptal".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildLayout();
    // Writes what the open cell editor holds into the row; false when it was refused.
    bool commitListEditor();
    void showInvalidInput(const QString& field, const QString& text, const QString& message);

    DataGrid* m_customerGrid = nullptr;
    DataGrid* m_priceGrid = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_addHint = nullptr;
    QLabel* m_purposeHint = nullptr;
    bool m_refused = false;
    bool m_edited = false; // rows added, deleted or typed into since opening
    Company& m_company;
    OpenedFrom m_openedFrom;
};
