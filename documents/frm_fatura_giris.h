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

    // "Fatura İncele" on either list (and a double click on it): the chosen invoice in the
    // document page; showing a list page lists its rows; another customer chosen.
    void inspectInvoice();
    void inspectProductLine();
    void showInvoiceList();
    void showProductLineList();
    void customerChanged();
    // "Seçili İrsaliyeyi Faturalandır": one invoice from the selected open waybill, a line
    // per waybill line. "Tümünü Faturalandır": one invoice from all open waybills of the
    // customer, in ID order, lines of the same product merged. Each returns whether an
    // invoice was made.
    bool invoiceSelectedWaybill();
    bool invoiceAllWaybills();

    // The statement of "Fatura Ürün Listesi".
    static QString productListSql();

    QWidget* invoiceListPage() const { return m_invoiceListPage; }
    QWidget* productLinePage() const { return m_productLinePage; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* helpText() const { return m_helpText; }
    QPushButton* invoiceSelectedButton() const { return m_invoiceSelectedButton; }
    QPushButton* invoiceAllButton() const { return m_invoiceAllButton; }
    DataGrid* openWaybills() const { return m_openWaybills; }
    RecordColumnsView* linkedWaybills() const { return m_linkedWaybills; }
    TotalsBlock* totals() const { return m_totals; }
    DataGrid* invoiceList() const { return m_invoiceList; }
    QPushButton* inspectInvoiceButton() const { return m_inspectInvoiceButton; }
    QPushButton* exportInvoicesButton() const { return m_exportInvoicesButton; }
    DataGrid* productLineList() const { return m_productLineList; }
    QPushButton* inspectProductLineButton() const { return m_inspectProductLineButton; }
    QPushButton* exportProductLinesButton() const { return m_exportProductLinesButton; }

protected:
    void formShow() override;

private:
    OpenedFrom m_openedFrom;
    QWidget* m_invoiceListPage = nullptr;
    QWidget* m_productLinePage = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_helpText = nullptr;
    QPushButton* m_invoiceSelectedButton = nullptr;
    QPushButton* m_invoiceAllButton = nullptr;
    DataGrid* m_openWaybills = nullptr;
    RecordColumnsView* m_linkedWaybills = nullptr;
    TotalsBlock* m_totals = nullptr;
    DataGrid* m_invoiceList = nullptr;
    QPushButton* m_inspectInvoiceButton = nullptr;
    QPushButton* m_exportInvoicesButton = nullptr;
    DataGrid* m_productLineList = nullptr;
    QPushButton* m_inspectProductLineButton = nullptr;
    QPushButton* m_exportProductLinesButton = nullptr;
    bool invoiceWaybills(bool all);

    void documentChanged(const QVariant& id) override;
};
