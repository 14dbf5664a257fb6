#pragma once

#include <QDialog>

class QPushButton;
class VerticalGrid;

// The company's settings row (TANIMLAR): series and counters of the documents, decimals of
// quantities and prices, the default VAT rate. It works in the main transaction, so
// "Kaydet" and "İptal" also settle whatever else is pending there. The number formats are
// rebuilt by the opener once the form has closed, not here.
class Company;

class TFrm_Tanimlar : public QDialog {
    Q_OBJECT

public:
    explicit TFrm_Tanimlar(Company& company, QWidget* parent = nullptr);
    ~TFrm_Tanimlar() override;

    // Creates the form centred on the parent's window, shows it modally and frees it.
    static void open(Company& company, QWidget* parent);

    void FormShow();
    void save();
    void cancel();
    // "İptal", F3 and Escape: cancel(), after asking when something was typed.
    bool requestCancel();
    bool hasUnsavedWork() const;

    VerticalGrid* grid() const { return m_grid; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

public Q_SLOTS:
    // Escape and the window manager's close are "İptal".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    // F2 and F3, seen before the row editor that has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void showInvalidInput(const QString& field, const QString& text, const QString& message);
    // After the grid has shown the row: the VAT rate with thousands separators and the
    // drop-downs' lists on the item shown.
    void showRow();

    Company& m_company;
    VerticalGrid* m_grid = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    bool m_edited = false;
};
