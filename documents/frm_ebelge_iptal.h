#pragma once

#include "printing/cancelled_edocuments_report.h"

#include <QDialog>

class Company;
class QDateEdit;
class QPushButton;

// "İptal Edilen e-Belgeler": asks for a period of cancellations and prints its list (the
// preview, with the printer and PDF) or saves it as an Excel workbook. What is listed and how
// is CancelledEDocumentsReport's; the form only reads the two dates.
class TFrm_EBelge_Iptal : public QDialog {
    Q_OBJECT

public:
    explicit TFrm_EBelge_Iptal(Company& company, QWidget* parent = nullptr);
    ~TFrm_EBelge_Iptal() override;

    // Opens the window modally; returns when it closes.
    static void open(Company& company, QWidget* parent);

    // "Önizle / Yazdır": the period's list in the preview.
    void preview();
    // "Excel'e Aktar": asks the file name and writes the list; returns the file written.
    QString exportWorkbook();
    // "Tasarla": the list's template in the designer.
    void design();

    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }
    CancelledEDocumentsReport& report() { return m_report; }

private:
    // Reads the period's rows; false (after saying why) when there are none or they could not
    // be read.
    bool load();

    CancelledEDocumentsReport m_report;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_excelButton = nullptr;
    QPushButton* m_designButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
