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

    // "İrsaliye İncele" and a double click on "Kesilen İrsaliyeler": the chosen waybill in the
    // document page; showing that page lists the issued waybills.
    void inspectIssued();
    void showIssuedList();

    QWidget* issuedPage() const { return m_issuedPage; }
    DataGrid* issuedList() const { return m_issuedList; }
    QPushButton* inspectButton() const { return m_inspectButton; }
    QPushButton* exportButton() const { return m_exportButton; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* startHelp() const { return m_startHelp; }
    QLabel* pricesHelp() const { return m_pricesHelp; }

private:
    QWidget* m_issuedPage = nullptr;
    DataGrid* m_issuedList = nullptr;
    QPushButton* m_inspectButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_startHelp = nullptr;
    QLabel* m_pricesHelp = nullptr;
};
