#pragma once

#include "documents/service/document_service.h"
#include "ui/data_grid.h"
#include "ui/vertical_grid.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class Company;
class TFrm_DataModule_Rapor;
class DataSet;
class DataSetModel;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class RecordNavigator;
class VerticalGrid;

// What tells the waybill form from the invoice form; everything else of the two forms is
// this one design.
struct DocumentSetup {
    enum class Lock {
        Document, // the header, the lines, deleting and saving
        ProductAndQuantity, // the lines' product and quantity, adding and deleting lines
    };

    DocumentService::Kind kind = DocumentService::Kind::Waybill;
    QString objectName;
    QString title;
    DataSet* header = nullptr; // the service's data sets of the kind
    DataSet* lines = nullptr;
    DataSetModel* lineSource = nullptr;
    QString lockingState = QStringLiteral("F");
    QList<QPair<QString, QString>> states; // stored value, what the "İZLEME" row shows
    Lock lock = Lock::Document;
    bool postLineWhenEditing = false; // starting to edit a cell also writes the line again
    bool refreshOnPriceChange = false; // a changed unit price is written and re-read at once
    bool discountColumn = false; // "İsk.%"
    bool documentPageBeforeHeader = false; // the page shows before the new header is written
    QString deleteQuestion;
    QString lineCountFormat;
    int productDropDownRows = 0; // 0: the grid's own
    QString addCaption; // "İrsaliye Ekle" / "Fatura Ekle"
    QString deleteCaption; // "İrsaliye Sil" / "Fatura Sil"
    QString designCaption;
    QString printCaption;
    QString newCustomerCaption; // the "Tanımlar" menu's first entry
    // The kind's own header rows, after the shared ones (the waybill's transport).
    QList<VerticalGrid::Row> extraHeaderRows;
    QList<DataSet*> openOrder;
    QList<DataSet*> closeOrder;
    QSize size;
};

// The shared design of the document forms: a customer page from which a document is added,
// a document page with the header above its lines, list pages of issued documents, and
// "Kaydet" / "İptal" at the bottom. Every change is written at once inside the company's
// main transaction; "Kaydet" commits the whole form's work and closes it, "İptal" rolls it
// back and closes it.
//
// Each command is a method that a button calls and a test can call too: it reads the form,
// calls one command of the document service and shows the outcome; an error is shown by the
// error display.
class DocumentForm : public QDialog {
    Q_OBJECT

public:
    ~DocumentForm() override;

    // --- commands; each returns whether it ran to its end
    // Adds a document for the current customer, one line per row of the standing list.
    bool addDocument();
    // Deletes the current document with its lines after asking, and commits.
    bool deleteDocument();
    // Writes what is pending, commits, closes.
    bool save();
    // Drops what is pending, rolls back, closes; asks first when there is unsaved work.
    bool cancel();
    // Whether "Kaydet" would keep anything: rows written since the last commit, or a value
    // typed into a cell or field and not yet written.
    bool hasUnsavedWork() const;
    // An empty line at the end of the current document.
    bool addLine();
    // The current line, after asking.
    bool deleteLine();
    // Shows the document of the list's current row; nothing when the list shows no rows.
    bool inspect(DataGrid* list, const QString& keyField = QStringLiteral("ID"));
    // Closes Tbl_Rapor, gives it the statement, opens it, the list unfiltered and by ID.
    void showList(DataGrid* list, const QString& sql);
    // "Yazdır" and "Tasarla": the document as the form holds it now, in its template.
    void print();
    void design();
    // "e-Belge Oluştur": the current document (saved), or on a list page the documents of a
    // range of days, as e-documents in the e-document folder, which is asked for once. A
    // document changed after its export is written again only after the user agreed. Returns
    // whether every document asked for was written.
    bool createEDocument();
    bool createEDocumentsOfRange();
    // "e-Belgeyi İptal Et": the current exported document's e-document cancelled after the
    // reason is asked and a question naming its number answered Yes; the document becomes
    // editable again and its next export takes a new number.
    bool cancelEDocument();
    // Where e-documents are written: the folder chosen the first time (kept in
    // Ayarlar/EBelge.ini); empty until one is chosen.
    static QString eDocumentFolder();
    static void setEDocumentFolder(const QString& folder);
    // The "Tanımlar" menu.
    void newCustomer();
    void newProduct();
    void customerPrices();

    // The line grid's reactions.
    void lineEditingStarted();
    void lineProductChanged();
    void linePriceChanged();
    // Any other value of the line: written at once, so the totals show it.
    void lineValueChanged();

    // Enables or disables what the state of the current document decides.
    void applyLockRule();
    bool isLocked() const { return m_locked; }
    // Whether the waybill's transport rows can be changed (until it is exported).
    bool isTransportOpen() const { return m_transportOpen; }
    // Whether the current document has an e-document number: it opens read only then.
    bool isSealed() const { return m_sealed; }
    bool isFinished() const { return m_finished; }

    const DocumentSetup& setup() const { return m_setup; }
    DocumentService& service() { return m_service; }
    Company& company() const { return m_company; }
    // The report module the form's print and design commands use.
    TFrm_DataModule_Rapor* report() const { return m_report; }
    QPushButton* eDocumentButton() const { return m_eDocumentButton; }
    QPushButton* cancelEDocumentButton() const { return m_cancelEDocumentButton; }
    // Why an exported document cannot be changed, above its header.
    QLabel* sealLabel() const { return m_sealLabel; }

    // --- controls shared by both forms
    QTabWidget* pages() const { return m_pages; }
    QWidget* customerPage() const { return m_customerPage; }
    QWidget* documentPage() const { return m_documentPage; }
    DataGrid* customerList() const { return m_customerList; }
    QToolButton* addDocumentButton() const { return m_addDocumentButton; }
    QToolButton* customerDefinitionsButton() const { return m_customerDefinitionsButton; }
    VerticalGrid* headerGrid() const { return m_headerGrid; }
    RecordNavigator* navigator() const { return m_navigator; }
    QPushButton* deleteDocumentButton() const { return m_deleteDocumentButton; }
    QPushButton* designButton() const { return m_designButton; }
    QToolButton* printButton() const { return m_printButton; }
    QPushButton* addLineButton() const { return m_addLineButton; }
    QPushButton* deleteLineButton() const { return m_deleteLineButton; }
    QToolButton* documentDefinitionsButton() const { return m_documentDefinitionsButton; }
    DataGrid* lineGrid() const { return m_lineGrid; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QMenu* definitionsMenu() const { return m_definitionsMenu; }
    QAction* newCustomerAction() const { return m_newCustomerAction; }
    QAction* newProductAction() const { return m_newProductAction; }
    QAction* customerPricesAction() const { return m_customerPricesAction; }

public Q_SLOTS:
    // Only "Kaydet" and "İptal" leave the form: Escape and the window manager do not.
    void reject() override;

protected:
    DocumentSetup m_setup;
    Company& m_company;
    DocumentService m_service;
    TFrm_DataModule_Rapor* m_report;
    QPushButton* m_eDocumentButton = nullptr;
    QPushButton* m_cancelEDocumentButton = nullptr;
    QLabel* m_sealLabel = nullptr;

    QTabWidget* m_pages = nullptr;
    QWidget* m_customerPage = nullptr;
    QWidget* m_documentPage = nullptr;
    DataGrid* m_customerList = nullptr;
    QToolButton* m_addDocumentButton = nullptr;
    QToolButton* m_customerDefinitionsButton = nullptr;
    VerticalGrid* m_headerGrid = nullptr;
    RecordNavigator* m_navigator = nullptr;
    QPushButton* m_deleteDocumentButton = nullptr;
    QPushButton* m_designButton = nullptr;
    QToolButton* m_printButton = nullptr;
    QPushButton* m_addLineButton = nullptr;
    QPushButton* m_deleteLineButton = nullptr;
    QToolButton* m_documentDefinitionsButton = nullptr;
    DataGrid* m_lineGrid = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QMenu* m_definitionsMenu = nullptr;
    QAction* m_newCustomerAction = nullptr;
    QAction* m_newProductAction = nullptr;
    QAction* m_customerPricesAction = nullptr;

    DocumentForm(Company& company, const DocumentSetup& setup, QWidget* parent);

    // The creation steps: the main transaction active, the data sets opened in order.
    void formCreate();
    // The showing steps: the customer page, the named lists unfiltered.
    virtual void formShow();
    // The closing steps: the named lists unfiltered, the data sets closed in order.
    void formClose();
    // Lists whose filter goes when the form shows and closes.
    QList<DataGrid*> m_listsClearedOnShowAndClose;

    // Building blocks the forms lay out.
    QWidget* makeCustomerPage(QWidget* rightSide);
    QWidget* makeDocumentPage(QWidget* bottomBand = nullptr);
    DataGrid* makeListGrid(const QString& viewName, const QList<DataGrid::Column>& columns);
    QWidget* makeListPage(DataGrid* list, QPushButton* inspectButton, QPushButton* exportButton);
    QPushButton* makeButton(const QString& objectName, const QString& text);
    QToolButton* makeLargeButton(const QString& objectName, const QString& text, const QIcon& icon);
    QToolButton* makeDefinitionsButton(const QString& objectName);
    QLabel* makeHelpText(const QString& text, bool bold = false);
    // The pages and the bottom strip; called once the pages are made.
    void finishLayout(const QList<QPair<QWidget*, QString>>& pages);

    // The current document changed to another one (the invoice reloads its waybills).
    virtual void documentChanged(const QVariant& id) { Q_UNUSED(id) }
    // A command linked other records to the current document (waybills to an invoice): what
    // documentChanged() reads is read again, although the document stayed the same.
    void documentLinksChanged();
    // Called by a form at the end of its constructor: from here on the current document's
    // changes are followed.
    void formReady();

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool createEDocuments(const QList<int>& ids);
    // "Fatura A/12" of a stored document, as the export's messages name it.
    QString documentName(int id) const;
    QString loggedInUser() const;
    QString chooseEDocumentFolder();
    void showDocumentPageForLines();
    // The open cell editor's text goes to its row first; false when it was refused.
    bool writeLineEditor();
    void focusLineProduct();
    void showInvalidInput(const QString& caption, const QString& text, int kind);
    void lineInvalidInput(const QString& field, const QString& text, const QString& message);
    void headerInvalidInput(const QString& field, const QString& text, const QString& message);
    void onHeaderChanged();
    void onLineRowChanged(int row);
    void takeLineSnapshot();
    void setProductAndQuantityFocusable(bool focusable);
    bool leaveLineGrid(bool forward);
    void hookLineEditor(QWidget* editor);
    void refreshProductChoices();
    void finish(int result);

    QList<DataGrid::Column> m_lineColumns;
    bool m_locked = false;
    bool m_transportOpen = false;
    bool m_sealed = false;
    bool m_busy = false;
    bool m_finished = false;
    bool m_written = false; // rows written since the document transaction's last end
    bool m_ready = false;
    int m_refusedInputs = 0;
    QVariant m_documentId;
    bool m_documentIdKnown = false;
    struct LineSnapshot {
        QVariant id;
        QVariant product;
        QVariant price;
    } m_lineSnapshot;
};
