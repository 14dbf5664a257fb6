#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QSpinBox;
class XlsReader;

class Company;

// "Excel'den Veri Al": adds the rows of the first worksheet of an .xls workbook as new
// products to Tbl_Stok_Kart, inside the products form's unit of work, so that form's
// "Kaydet" keeps them and its "İptal" drops them. The user says which column holds which
// value, the first row to read and how many records to take (rows F to N + 1 are read).
// The workbook is read straight from the file; no spreadsheet program is needed.
class TFrm_Excel : public QDialog {
    Q_OBJECT

public:
    explicit TFrm_Excel(Company& company, QWidget* parent = nullptr);
    ~TFrm_Excel() override;

    // Creates the form over the parent, shows it modally and frees it when it has closed.
    static void open(Company& company, QWidget* parent);

    // "Excel'den Aktar": asks for the workbook and imports it. The form closes after a
    // complete run and stays open when the run stopped (no count, no file chosen, a file that
    // is not a workbook, a cell its column cannot take); true after a complete run.
    bool importWorkbook();
    // "Kapat".
    void closeForm();

    // Progress is shown when more rows than the threshold are to be read, refreshed every
    // `step` rows.
    void setProgressThreshold(int rows) { m_progressThreshold = rows; }
    void setProgressStep(int rows) { m_progressStep = rows > 0 ? rows : 1; }
    int progressThreshold() const { return m_progressThreshold; }

    QSpinBox* codeColumn() const { return m_codeColumn; }
    QSpinBox* nameColumn() const { return m_nameColumn; }
    QSpinBox* vatColumn() const { return m_vatColumn; }
    QSpinBox* unitColumn() const { return m_unitColumn; }
    QSpinBox* priceColumn() const { return m_priceColumn; }
    QSpinBox* firstRow() const { return m_firstRow; }
    QSpinBox* rowCount() const { return m_rowCount; }
    QPushButton* importButton() const { return m_importButton; }
    QPushButton* closeButton() const { return m_closeButton; }

Q_SIGNALS:
    // While a long import runs: rows read so far out of the rows to read.
    void progressChanged(int done, int total);

protected:
    // The form sees every key first: Escape closes it wherever the focus is. Other keys go
    // on to the control that has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSpinBox* addSpinBox(const QString& objectName, int value, int minimum);

    Company& m_company;
    QSpinBox* m_codeColumn = nullptr;
    QSpinBox* m_nameColumn = nullptr;
    QSpinBox* m_vatColumn = nullptr;
    QSpinBox* m_unitColumn = nullptr;
    QSpinBox* m_priceColumn = nullptr;
    QSpinBox* m_firstRow = nullptr;
    QSpinBox* m_rowCount = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    // The cell's value as the program writes values: numbers with the decimal separator,
    // dates in the date format, empty for an empty cell.
    static QString cellText(const XlsReader& reader, qint64 row, int column);
    // Puts text into a product column the way the column takes it; an empty text is an empty
    // value. Returns an error text when a number column cannot take it.
    QString setFieldText(int field, const QString& text);
    // "Satır 7, Kdv Oranı sütunu (C)"
    static QString place(qint64 row, const QString& caption, int column);

    int m_progressThreshold = 2000;
    int m_progressStep = 250;
};

// "C" for column 3, "AA" for 27.
QString excelColumnName(int column);
