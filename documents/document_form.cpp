/*
 * Runs the dialog for one kind of document, invoice or waybill, as a DocumentSetup describes it: a
 * customer list, a header grid with a navigator, a line grid, and list pages whose grids share one
 * report data set. The constructor builds the widgets and wires data-set signals and buttons, and
 * every command hands its database work to DocumentService inside ErrorDisplay::run. The caller
 * lays out pages with the make…Page helpers and must then call finishLayout(), because formShow()
 * and the commands use the tab widget it creates. Header tracking stays off until formReady().
 * applyLockRule() keeps m_locked, m_sealed and m_transportOpen, and the commands check these
 * flags. m_busy marks the form's own writes, so the line reactions can tell them from the user's
 * choices, and save() or cancel() end the dialog through finish().
 */
#include "documents/document_form.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "data/number_format.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/dataset_model.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "documents/service/document_columns.h"
#include "edocument/edocument_cancel.h"
#include "edocument/edocument_export.h"
#include "masterdata/frm_cari_kart.h"
#include "masterdata/frm_cari_stok_fiyat.h"
#include "masterdata/frm_stok_karti.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "platform/program_name.h"
#include "printing/frm_datamodule_rapor.h"
#include "printing/grid_export.h"
#include "ui/cell_values.h"
#include "ui/data_grid.h"
#include "ui/date_range_dialog.h"
#include "ui/error_display.h"
#include "ui/form_commands.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"
#include "ui/record_navigator.h"
#include "ui/vertical_grid.h"

#include <algorithm>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace DocumentColumns;

namespace {

// Any kind other than Invoice prints and designs with the waybill template.
TFrm_DataModule_Rapor::Document templateOf(DocumentService::Kind kind)
{
    return kind == DocumentService::Kind::Invoice ? TFrm_DataModule_Rapor::Document::Invoice
                                                  : TFrm_DataModule_Rapor::Document::Waybill;
}

} // namespace

// ------------------------------------------------------------------ creation

DocumentForm::DocumentForm(Company& company, const DocumentSetup& setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_setup(setup)
    , m_company(company)
    , m_service(company.data())
    , m_report(new TFrm_DataModule_Rapor(company, this))
{
    setObjectName(setup.objectName);
    setWindowTitle(ProgramName::windowTitle(setup.title));
    // The data sets come first, so the grids find their fields when they are built.
    formCreate();

    TFrm_DataModule* dm = &company.data();

    // --- the customer list
    m_customerList = new DataGrid(this);
    m_customerList->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_customerList->setModel(dm->Ds_Cari_Left);
    DataGrid::Column unvan(QStringLiteral("UNVANI"), QStringLiteral("Müşteri Ünvanı"), 260);
    unvan.footer = DataGrid::Column::Summary::Count;
    unvan.footerFormat = QStringLiteral("Kayıt: ,0");
    m_customerList->setColumns({ unvan, DataGrid::Column(QStringLiteral("OZEL_KOD"), QStringLiteral("Servis"), 90) });
    m_customerList->setRowSelect(true);
    m_customerList->setFilterRowVisible(true, QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
    m_customerList->setFooterVisible(true);
    // Column 0 is the customer name, which takes the spare width while the service code keeps its
    // 90 pixels.
    m_customerList->view()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    m_addDocumentButton = makeLargeButton(QStringLiteral("cxButton5"), setup.addCaption,
        QIcon::fromTheme(QStringLiteral("document-new"), style()->standardIcon(QStyle::SP_FileDialogNewFolder)));

    // --- the "Tanımlar" menu, one for both drop-down buttons
    m_definitionsMenu = new QMenu(this);
    m_definitionsMenu->setObjectName(QStringLiteral("pm_tanim"));
    m_newCustomerAction = m_definitionsMenu->addAction(setup.newCustomerCaption);
    m_newCustomerAction->setObjectName(QStringLiteral("YeniMusteri1"));
    m_newProductAction = m_definitionsMenu->addAction(QStringLiteral("Yeni Ürün"));
    m_newProductAction->setObjectName(QStringLiteral("YeniUrun1"));
    m_definitionsMenu->addSeparator();
    m_customerPricesAction = m_definitionsMenu->addAction(QStringLiteral("Müşteri Fiyat"));
    m_customerPricesAction->setObjectName(QStringLiteral("MusteriFiyat1"));
    connect(m_newCustomerAction, &QAction::triggered, this, &DocumentForm::newCustomer);
    connect(m_newProductAction, &QAction::triggered, this, &DocumentForm::newProduct);
    connect(m_customerPricesAction, &QAction::triggered, this, &DocumentForm::customerPrices);
    // Both buttons open the same menu, so its three actions are reachable from the customer page
    // and the document page alike; neither button gets an object name.
    m_customerDefinitionsButton = makeDefinitionsButton(QString());
    m_documentDefinitionsButton = makeDefinitionsButton(QString());

    // --- the header grid
    m_headerGrid = new VerticalGrid(setup.header, this);
    m_headerGrid->setObjectName(QStringLiteral("cxDBVerticalGrid2"));
    using Row = VerticalGrid::Row;
    // The state column depends on the kind; applyLockRule() looks up the same column to decide the
    // lock.
    const QString stateColumn = DocumentService::kindInfo(setup.kind).stateColumn;
    Row state(Row::Kind::ValueList, stateColumn, QStringLiteral("İZLEME"));
    state.values = setup.states;
    // Not focusable, and transparent to the mouse further down, so the state row only displays the
    // value.
    state.focusable = false;
    Row customer(Row::Kind::Text, QStringLiteral("UNVANI"), QStringLiteral("Müşteri Adı/Ünvanı"));
    customer.focusable = false;
    customer.readOnly = true;
    QList<Row> rows { state, Row(Row::Kind::Text, QStringLiteral("SERI"), QStringLiteral("SERİ")),
        Row(Row::Kind::Text, QStringLiteral("EVRAK_NO"), QStringLiteral("SERİ NO")),
        Row(Row::Kind::Date, kTarih, QStringLiteral("Düzenleme Tarihi")),
        Row(Row::Kind::Time, kSaat, QStringLiteral("Düzenleme Saati")), customer,
        Row(Row::Kind::Text, QStringLiteral("OZEL_ALAN"), QStringLiteral("Plaka")),
        Row(Row::Kind::Text, QStringLiteral("OZEL_KOD"), QStringLiteral("Özel Kod")),
        // Payment and delivery, after the rows above.
        Row(Row::Kind::Text, kVade, QStringLiteral("Vade (Gün)")),
        Row(Row::Kind::Date, kVadeTarihi, QStringLiteral("Vade Tarihi")),
        Row(Row::Kind::Date, QStringLiteral("SEVK_TARIHI"), QStringLiteral("Sevk Tarihi")),
        Row(Row::Kind::Text, QStringLiteral("SEVK_NO"), QStringLiteral("Sevk No")),
        Row(Row::Kind::Text, QStringLiteral("TESLIM_EDEN"), QStringLiteral("Teslim Eden")),
        Row(Row::Kind::Text, QStringLiteral("TESLIM_ALAN"), QStringLiteral("Teslim Alan")) };
    // Extra header rows of the setup always come after the fixed rows, below the delivery fields.
    rows += setup.extraHeaderRows;
    m_headerGrid->setRows(rows);
    m_headerGrid->setCaptionWidth(150);
    // The state is shown, never chosen here.
    m_headerGrid->editor(stateColumn)->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The document date is always there; the optional dates below take no mask, whose empty
    // text ("..") would read as a date typed wrong.
    if (auto* date = qobject_cast<QLineEdit*>(m_headerGrid->editor(kTarih)))
        date->setInputMask(QStringLiteral("00.00.0000;_"));
    if (auto* time = qobject_cast<QLineEdit*>(m_headerGrid->editor(kSaat)))
        time->setInputMask(QStringLiteral("00:00;_"));

    // The navigator moves the header data set, which in turn drives onHeaderChanged() through
    // currentChanged.
    m_navigator = new RecordNavigator(setup.header, this);
    m_navigator->setObjectName(QStringLiteral("cxDBNavigator1"));

    m_deleteDocumentButton = makeButton(QString(), setup.deleteCaption);
    m_designButton = makeButton(QString(), setup.designCaption);
    m_printButton = makeLargeButton(QString(), setup.printCaption,
        QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    m_eDocumentButton = makeButton(QStringLiteral("btnEBelge"), QStringLiteral("e-Belge Oluştur"));
    m_cancelEDocumentButton = makeButton(QStringLiteral("btnEBelgeIptal"), QStringLiteral("e-Belgeyi İptal Et"));
    // Stays disabled until applyLockRule() finds the current document sealed.
    m_cancelEDocumentButton->setEnabled(false);
    m_sealLabel = new QLabel(this);
    m_sealLabel->setObjectName(QStringLiteral("lblEBelgeMuhur"));
    m_sealLabel->setTextFormat(Qt::PlainText);
    m_sealLabel->setWordWrap(true);
    m_sealLabel->setStyleSheet(
        QStringLiteral("QLabel { background: #fff4ce; color: #5c3c00; border: 1px solid #e0b000; padding: 4px; "
                       "font-weight: bold; }"));
    // Shown, with its text, by applyLockRule() only while the document is sealed.
    m_sealLabel->hide();
    m_addLineButton = makeButton(QString(), QStringLiteral("Satır Ekle"));
    m_deleteLineButton = makeButton(QString(), QStringLiteral("Satır Sil"));

    // --- the line grid
    m_lineGrid = new DataGrid(this);
    m_lineGrid->view()->setObjectName(QStringLiteral("cxGrid2DBBandedTableView1"));
    // The grid shows setup.lineSource, while the reactions below watch setup.lines for row and
    // state changes.
    m_lineGrid->setModel(setup.lineSource);
    // Hidden and not focusable, so leaveLineGrid() leaves the ID out when it looks for the first
    // and last cells.
    DataGrid::Column id(kId);
    id.visible = false;
    id.focusable = false;
    DataGrid::Column product(kStokKartId, QStringLiteral("Ürün Adı"), 300);
    // The cell stores the product key and shows STOK_ADI from the product list;
    // refreshProductChoices() rebuilds an open drop-down from the same two fields.
    product.lookupList = dm->Tbl_Stok_Liste;
    product.lookupKeyField = kId;
    product.lookupListField = QStringLiteral("STOK_ADI");
    product.footer = DataGrid::Column::Summary::Count;
    product.footerFormat = setup.lineCountFormat;
    DataGrid::Column quantity(kMiktar, QStringLiteral("Miktar"), 95);
    quantity.numberFormat = dm->miktar_ondalik_format;
    DataGrid::Column price(kBirimFiyat, QStringLiteral("Birim Fiyat"), 115);
    price.numberFormat = dm->para_ondalik_format;
    DataGrid::Column amount(QStringLiteral("TUTAR"), QStringLiteral("Tutar"), 120);
    // The amount comes from the database when the line is written, so it is neither typed nor
    // reached with Tab.
    amount.readOnly = true;
    amount.focusable = false;
    amount.displayFormat = QStringLiteral(",0.00 ;-,0.00 ");
    amount.footer = DataGrid::Column::Summary::Sum;
    amount.footerFormat = QStringLiteral(",0.00");
    // Kept as a member so setProductAndQuantityFocusable() can change the focus flags and set the
    // columns again.
    m_lineColumns = { id, product, quantity, DataGrid::Column(QStringLiteral("BIRIM"), QStringLiteral("Birim"), 80),
        price, DataGrid::Column(QStringLiteral("KDV_ORANI"), QStringLiteral("Kdv %"), 65) };
    // With the discount column added, the amount moves one place to the right, which is why the
    // stretch below looks up the product column by field.
    if (setup.discountColumn)
        m_lineColumns << DataGrid::Column(QStringLiteral("ISKONTO_ORANI"), QStringLiteral("İsk.%"), 65);
    m_lineColumns << amount;
    for (DataGrid::Column& c : m_lineColumns)
        c.filterable = false;
    m_lineGrid->setColumns(m_lineColumns);
    // Lines keep the order of their IDs: only the buttons add and remove them.
    m_lineGrid->setHeaderSortingEnabled(false);
    m_lineGrid->setFooterVisible(true);
    m_lineGrid->view()->horizontalHeader()->setSectionResizeMode(
        m_lineGrid->columnIndex(kStokKartId), QHeaderView::Stretch);
    // The viewport's ChildPolished events reach eventFilter(), which passes each new cell editor
    // to hookLineEditor().
    m_lineGrid->view()->viewport()->installEventFilter(this);

    m_saveButton = makeButton(QStringLiteral("cxButton4"), QStringLiteral("Kaydet"));
    m_cancelButton = makeButton(QStringLiteral("cxButton3"), QStringLiteral("İptal"));
    m_saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    // --- reactions
    DataSet* header = setup.header;
    DataSet* lines = setup.lines;
    connect(header, &DataSet::currentChanged, this, &DocumentForm::onHeaderChanged);
    connect(header, &DataSet::reset, this, &DocumentForm::onHeaderChanged);
    // A row change matters to the header only when it is the current row, e.g. a refresh of the
    // row being shown.
    connect(header, &DataSet::rowChanged, this, [this](int row) {
        if (row == m_setup.header->recNo())
            onHeaderChanged();
    });
    // The snapshot is taken while the line is in Browse; onLineRowChanged() compares edits against
    // it to tell which value the user changed.
    connect(lines, &DataSet::rowChanged, this, &DocumentForm::onLineRowChanged);
    connect(lines, &DataSet::currentChanged, this, &DocumentForm::takeLineSnapshot);
    connect(lines, &DataSet::reset, this, &DocumentForm::takeLineSnapshot);
    // Moving the current cell opens its editor, so this fires whenever the user enters a line
    // cell.
    connect(m_lineGrid->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) {
            // The cell's editor has opened under the user's hands: editing starts.
            if (!current.isValid() || m_busy || !m_lineGrid->currentEditor())
                return;
            // Only a cell entered while the keyboard is in the line grid counts; a current change
            // made while focus is elsewhere does not start a reread.
            const QWidget* focus = QApplication::focusWidget();
            if (focus && (focus == m_lineGrid->view() || m_lineGrid->view()->isAncestorOf(focus)))
                lineEditingStarted();
        });
    // A product added meanwhile can be chosen in the drop-down that is open already.
    connect(dm->Tbl_Stok_Liste, &DataSet::reset, this, &DocumentForm::refreshProductChoices);
    connect(m_lineGrid, &DataGrid::invalidInput, this, &DocumentForm::lineInvalidInput);
    connect(m_headerGrid, &VerticalGrid::invalidInput, this, &DocumentForm::headerInvalidInput);
    // Every edited header field is handed over, and followDueDate() decides whether the due date
    // follows it.
    connect(m_headerGrid, &VerticalGrid::valueEdited, this, [this](const QString& field) {
        ErrorDisplay::run(this, [&] { DocumentService::followDueDate(*m_setup.header, field); });
    });
    // One handler shows data errors from every grid and the navigator in this dialog.
    auto showError = [this](const QString& message) { ErrorDisplay::show(this, message); };
    connect(m_lineGrid, &DataGrid::dataError, this, showError);
    connect(m_customerList, &DataGrid::dataError, this, showError);
    connect(m_headerGrid, &VerticalGrid::dataError, this, showError);
    connect(m_navigator, &RecordNavigator::dataError, this, showError);
    // The commands both forms have.
    connect(m_addDocumentButton, &QToolButton::clicked, this, &DocumentForm::addDocument);
    // What "İptal" would drop: rows written since the transaction last ended.
    for (DataSet* ds : { m_setup.header, m_setup.lines }) {
        // m_written is set by every post or delete on header or lines and cleared when the data
        // module's transaction commits or rolls back; hasUnsavedWork() reads it.
        connect(ds, &DataSet::afterPost, this, [this] { m_written = true; });
        connect(ds, &DataSet::afterDelete, this, [this] { m_written = true; });
    }
    Transaction* documents = m_company.data().Transaction;
    connect(documents, &Transaction::committed, this, [this] { m_written = false; });
    connect(documents, &Transaction::rolledBack, this, [this] { m_written = false; });
    // The keys every window shares (CONTRIBUTING.md, "Keyboard"), shown on the buttons.
    const std::pair<QAbstractButton*, Qt::Key> keys[]
        = { { m_addDocumentButton, Qt::Key_F7 }, { m_saveButton, Qt::Key_F2 }, { m_cancelButton, Qt::Key_F3 } };
    // Each key clicks its button only while the button is visible and enabled, so F2 does nothing
    // once applyLockRule() has disabled "Kaydet".
    for (const auto& [button, key] : keys) {
        FormCommands::showKey(button, key);
        FormCommands::pressOnEnter(button);
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
    }
    // Enter or a double click on a customer starts its document, as "İrsaliye Ekle" does.
    connect(m_customerList, &DataGrid::rowActivated, this, &DocumentForm::addDocument);
    connect(m_deleteDocumentButton, &QPushButton::clicked, this, &DocumentForm::deleteDocument);
    connect(m_printButton, &QToolButton::clicked, this, &DocumentForm::print);
    connect(m_designButton, &QPushButton::clicked, this, &DocumentForm::design);
    connect(m_eDocumentButton, &QPushButton::clicked, this, &DocumentForm::createEDocument);
    connect(m_cancelEDocumentButton, &QPushButton::clicked, this, &DocumentForm::cancelEDocument);
    connect(m_saveButton, &QPushButton::clicked, this, &DocumentForm::save);
    connect(m_cancelButton, &QPushButton::clicked, this, &DocumentForm::cancel);
    connect(m_addLineButton, &QPushButton::clicked, this, &DocumentForm::addLine);
    connect(m_deleteLineButton, &QPushButton::clicked, this, &DocumentForm::deleteLine);
    // Enter past the last line adds one, F8 deletes the current one: after the key is done.
    m_lineGrid->setNewRowOnEnter(true);
    connect(m_lineGrid, &DataGrid::newRowRequested, this, &DocumentForm::addLine, Qt::QueuedConnection);
    connect(m_lineGrid, &DataGrid::deleteRowRequested, this, &DocumentForm::deleteLine, Qt::QueuedConnection);
    // Tab at the line grid's last cell goes on to "Kaydet"; the grid itself would keep it.
    qApp->installEventFilter(this);

    // Starts from the current line, if any, so the first edit has something to compare against.
    takeLineSnapshot();
}

DocumentForm::~DocumentForm()
{
    // Removed first, so no key or child event is filtered by a form that is being torn down.
    qApp->removeEventFilter(this);
    // Torn down without "Kaydet" or "İptal": the lists and data sets are still left as the
    // closing steps leave them; what was written stays with the transaction.
    if (!m_finished) {
        try {
            // A destructor must not throw, so a failure while closing is swallowed.
            formClose();
        } catch (const std::exception&) {
        }
    }
}

// Starts the data module's transaction only when none is active, then opens the data sets strictly
// in openOrder. A failure is shown, and the constructor goes on with whatever opened.
void DocumentForm::formCreate()
{
    ErrorDisplay::run(this, [this] {
        if (!company().data().Transaction->isActive())
            company().data().Transaction->start();
        for (DataSet* ds : std::as_const(m_setup.openOrder))
            ds->open();
    });
}

// The object name may be empty; several buttons are created without one.
QPushButton* DocumentForm::makeButton(const QString& objectName, const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    // Enter belongs to the grids, never to a default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumWidth(100);
    return button;
}

// Strong focus lets Tab reach the large buttons as well as the mouse.
QToolButton* DocumentForm::makeLargeButton(const QString& objectName, const QString& text, const QIcon& icon)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(text);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumSize(120, 64);
    return button;
}

QToolButton* DocumentForm::makeDefinitionsButton(const QString& objectName)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(QStringLiteral("Tanımlar"));
    button->setMenu(m_definitionsMenu);
    // InstantPopup opens the menu on a plain click; the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumWidth(100);
    return button;
}

// Bold help text is also made 1.2 times larger, e.g. 10 points become 12.
QLabel* DocumentForm::makeHelpText(const QString& text, bool bold)
{
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.2);
        label->setFont(f);
    }
    return label;
}

// The customer list keeps 400 pixels and the right side takes the rest. The page is remembered
// because formShow() always returns to it.
QWidget* DocumentForm::makeCustomerPage(QWidget* rightSide)
{
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    m_customerList->setParent(page);
    m_customerList->setFixedWidth(400);
    layout->addWidget(m_customerList);
    rightSide->setParent(page);
    layout->addWidget(rightSide, 1);
    m_customerPage = page;
    return page;
}

// The page is remembered because addDocument(), inspect() and showDocumentPageForLines() switch to
// it.
QWidget* DocumentForm::makeDocumentPage(QWidget* bottomBand)
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_sealLabel->setParent(page);
    layout->addWidget(m_sealLabel);

    auto* top = new QHBoxLayout;
    m_headerGrid->setParent(page);
    // Room for eight rows: with a line edit 22 pixels high this gives 8 × 23 + 10 = 194 pixels.
    m_headerGrid->setFixedHeight(8 * (QLineEdit().sizeHint().height() + 1) + 10);
    top->addWidget(m_headerGrid, 1);
    auto* right = new QVBoxLayout;
    m_navigator->setParent(page);
    right->addWidget(m_navigator);
    auto* buttons = new QHBoxLayout;
    auto* small = new QVBoxLayout;
    // The four small buttons stack in one column to the left of the large print button.
    for (QWidget* w : { static_cast<QWidget*>(m_deleteDocumentButton), static_cast<QWidget*>(m_designButton),
             static_cast<QWidget*>(m_eDocumentButton), static_cast<QWidget*>(m_cancelEDocumentButton) }) {
        w->setParent(page);
        small->addWidget(w);
    }
    buttons->addLayout(small);
    m_printButton->setParent(page);
    buttons->addWidget(m_printButton);
    right->addLayout(buttons);
    right->addStretch(1);
    top->addLayout(right);
    layout->addLayout(top);

    auto* strip = new QHBoxLayout;
    for (QWidget* w : { static_cast<QWidget*>(m_addLineButton), static_cast<QWidget*>(m_deleteLineButton),
             static_cast<QWidget*>(m_documentDefinitionsButton) }) {
        w->setParent(page);
        strip->addWidget(w);
    }
    strip->addStretch(1);
    layout->addLayout(strip);
    m_lineGrid->setParent(page);
    layout->addWidget(m_lineGrid, 1);
    // The bottom band is optional; without one the line grid reaches down to the page's edge.
    if (bottomBand) {
        bottomBand->setParent(page);
        layout->addWidget(bottomBand);
    }
    m_documentPage = page;
    return page;
}

// Every grid made here uses the same Ds_Rapor model, so the list pages all show whatever
// showList() last loaded. Each grid gets a hidden ID column in front of the given columns, which
// inspect() can use as its key.
DataGrid* DocumentForm::makeListGrid(const QString& viewName, const QList<DataGrid::Column>& columns)
{
    auto* list = new DataGrid(this);
    list->view()->setObjectName(viewName);
    list->setModel(company().data().Ds_Rapor);
    QList<DataGrid::Column> all;
    DataGrid::Column id(kId);
    id.visible = false;
    id.focusable = false;
    all << id << columns;
    list->setColumns(all);
    list->setRowSelect(true);
    list->setFilterRowVisible(true, QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
    connect(list, &DataGrid::dataError, this, [this](const QString& message) { ErrorDisplay::show(this, message); });
    return list;
}

// The export button is wired here, while the inspect button's click is left to the caller. The
// e-document button asks for a date range and exports the documents of this form's kind.
QWidget* DocumentForm::makeListPage(DataGrid* list, QPushButton* inspectButton, QPushButton* exportButton)
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* strip = new QHBoxLayout;
    inspectButton->setParent(page);
    exportButton->setParent(page);
    strip->addWidget(inspectButton);
    strip->addWidget(exportButton);
    auto* eDocuments = new QPushButton(QStringLiteral("e-Belge Oluştur"), page);
    eDocuments->setObjectName(QStringLiteral("btnEBelgeListe"));
    eDocuments->setAutoDefault(false);
    strip->addWidget(eDocuments);
    strip->addStretch(1);
    connect(eDocuments, &QPushButton::clicked, this, &DocumentForm::createEDocumentsOfRange);
    layout->addLayout(strip);
    list->setParent(page);
    layout->addWidget(list, 1);
    connect(exportButton, &QPushButton::clicked, this, [this, list] { GridExport::exportToWorkbook(list, this); });
    return page;
}

// The dialog is fixed at the setup's size, widened or heightened to the size hint where that is
// larger, e.g. 900×600 against a hint of 950×580 gives 950×600.
void DocumentForm::finishLayout(const QList<QPair<QWidget*, QString>>& pages)
{
    m_pages = new QTabWidget(this);
    for (const auto& [page, title] : pages)
        m_pages->addTab(page, title);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 2, 6, 6);
    bottom->addStretch(1);
    bottom->addWidget(m_saveButton);
    bottom->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pages, 1);
    layout->addLayout(bottom);
    setFixedSize(m_setup.size.expandedTo(sizeHint()));
}

// ------------------------------------------------------------------ showing and closing

void DocumentForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A non-spontaneous show comes from the program opening the dialog, so formShow() runs on each
    // opening and not when the window system merely shows it again.
    if (!event->spontaneous())
        formShow();
}

// Each opening starts on the customer page with cleared filters and the keyboard on the customer
// list. The header check at the end does nothing before formReady().
void DocumentForm::formShow()
{
    m_pages->setCurrentWidget(m_customerPage);
    for (DataGrid* list : std::as_const(m_listsClearedOnShowAndClose))
        list->clearFilter();
    m_customerList->view()->setFocus(Qt::OtherFocusReason);
    onHeaderChanged();
}

// Filters are cleared and the data sets closed in closeOrder. Errors are shown, not thrown.
void DocumentForm::formClose()
{
    // Closing the header is no change of document to follow any more.
    m_ready = false;
    for (DataGrid* list : std::as_const(m_listsClearedOnShowAndClose))
        list->clearFilter();
    ErrorDisplay::run(this, [this] {
        for (DataSet* ds : std::as_const(m_setup.closeOrder))
            ds->close();
    });
}

// Until this is called, onHeaderChanged() ignores every header signal; from here on the current
// document is tracked and the lock rule applied.
void DocumentForm::formReady()
{
    m_ready = true;
    onHeaderChanged();
}

void DocumentForm::finish(int result)
{
    // m_finished is set only after formClose(), so the destructor does not close the data sets a
    // second time; done() then ends the dialog's exec().
    formClose();
    m_finished = true;
    done(result);
}

void DocumentForm::reject()
{
    // Esc: "İptal", which asks first when there is unsaved work.
    if (!m_busy && !m_finished)
        cancel();
}

// ------------------------------------------------------------------ commands

bool DocumentForm::addDocument()
{
    DataSet* customers = company().data().Tbl_Cari_Left;
    // With no customer there is nothing to start a document for, so the user is told where to add
    // one.
    if (!customers->isActive() || customers->recordCount() < 1) {
        MessageService::show(this,
            QStringLiteral("Müşteri bulunamadı. Tanımlar bölümünden bir müşteri girişi yapınız."),
            QStringLiteral("Bilgi"), MessageService::Icon::Information, MessageService::Buttons::Ok);
        return false;
    }
    // A value still in a line cell is written first; if it is refused, no new document is started.
    if (!writeLineEditor())
        return false;
    QScopedValueRollback<bool> busy(m_busy, true);
    // The customer's ID is read before the service starts changing data sets.
    const int customer = customers->field(kId).asInteger();
    std::function<void()> counterTaken;
    // For setups that ask for it, the document page is shown as soon as the service has taken the
    // document number, before the header is filled in.
    if (m_setup.documentPageBeforeHeader)
        counterTaken = [this] { showDocumentPageForLines(); };
    if (!ErrorDisplay::run(this, [&] { m_service.addDocument(m_setup.kind, customer, counterTaken); }))
        return false;
    // Shown again for the other setups; switching to the page that is already current does
    // nothing.
    showDocumentPageForLines();
    focusLineProduct();
    return true;
}

void DocumentForm::showDocumentPageForLines()
{
    // The keyboard goes to the lines next: no control of the page left behind needs to take
    // it on the way, which would cost a search through the whole form.
    QWidget* focus = QApplication::focusWidget();
    // Focus is cleared only when it sits on the page being left.
    if (focus && m_pages->currentWidget() != m_documentPage && m_pages->currentWidget()->isAncestorOf(focus))
        focus->clearFocus();
    m_pages->setCurrentWidget(m_documentPage);
}

bool DocumentForm::deleteDocument()
{
    DataSet* header = m_setup.header;
    // An exported document is refused in the database's own words, before any question.
    if (m_sealed) {
        MessageService::show(this,
            EDocumentCancel::sealedDeleteText(header->field(QStringLiteral("EBELGE_NO")).asString().trimmed()),
            QStringLiteral("Uyarı"), MessageService::Icon::Warning);
        return false;
    }
    if (m_locked && m_setup.lock == DocumentSetup::Lock::Document)
        return false;
    if (!header->isActive() || header->recordCount() < 1) {
        MessageService::warnNothingToDelete(this);
        return false;
    }
    if (!MessageService::confirm(this, m_setup.deleteQuestion, QStringLiteral("Dikkat"), MessageService::Icon::Warning))
        return false;
    QScopedValueRollback<bool> busy(m_busy, true);
    return ErrorDisplay::run(this, [this] { m_service.deleteDocument(m_setup.kind); });
}

bool DocumentForm::save()
{
    // Under a document lock, a locked waybill can still be saved while its transport is open, so
    // its delivery fields can be completed.
    if (m_sealed || (m_locked && m_setup.lock == DocumentSetup::Lock::Document && !m_transportOpen))
        return false;
    if (!writeLineEditor())
        return false;
    // headerInvalidInput() counts each header value that commit() refuses; one refusal keeps the
    // dialog open with nothing saved.
    m_refusedInputs = 0;
    m_headerGrid->commit();
    if (m_refusedInputs > 0)
        return false;
    QScopedValueRollback<bool> busy(m_busy, true);
    // When saving fails, the error is shown and the dialog stays open with its work.
    if (!ErrorDisplay::run(this, [this] { m_service.save(m_setup.kind); }))
        return false;
    finish(QDialog::Accepted);
    return true;
}

// Unsaved work is any of three things: rows written since the transaction last ended, a header or
// line in Edit or Insert, or typed text still held in a line or header editor.
bool DocumentForm::hasUnsavedWork() const
{
    if (m_written)
        return true;
    for (const DataSet* ds : { m_setup.header, m_setup.lines }) {
        if (ds->isActive() && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert))
            return true;
    }
    const QList<QLineEdit*> edits = findChildren<QLineEdit*>();
    return std::any_of(edits.cbegin(), edits.cend(), [this](const QLineEdit* edit) {
        // Only editors inside the two grids count, so text typed in the customer list's filter row
        // does not make "İptal" ask.
        return edit->isModified() && (m_lineGrid->isAncestorOf(edit) || m_headerGrid->isAncestorOf(edit));
    });
}

bool DocumentForm::cancel()
{
    // With nothing unsaved, the dialog cancels without a question.
    if (hasUnsavedWork() && !FormCommands::confirmDiscard(this))
        return false;
    QScopedValueRollback<bool> busy(m_busy, true);
    if (!ErrorDisplay::run(this, [this] { m_service.cancel(m_setup.kind); }))
        return false;
    finish(QDialog::Rejected);
    return true;
}

bool DocumentForm::addLine()
{
    DataSet* header = m_setup.header;
    // A line needs a current header that already has a customer, and a document that is neither
    // locked nor sealed.
    if (m_locked || m_sealed || !header->isActive() || header->recNo() < 0 || header->field(kCariKartId).isNull())
        return false;
    if (!writeLineEditor())
        return false;
    QScopedValueRollback<bool> busy(m_busy, true);
    if (!ErrorDisplay::run(this, [this] { m_service.addLine(m_setup.kind); }))
        return false;
    focusLineProduct();
    return true;
}

bool DocumentForm::deleteLine()
{
    DataSet* lines = m_setup.lines;
    if (m_locked || m_sealed)
        return false;
    if (!lines->isActive() || lines->recordCount() < 1) {
        MessageService::warnNothingToDelete(this);
        return false;
    }
    if (!MessageService::confirm(this, QStringLiteral("Seçili ürünü silmek istiyor musunuz?"), QStringLiteral("Dikkat"),
            MessageService::Icon::Warning))
        return false;
    QScopedValueRollback<bool> busy(m_busy, true);
    const bool deleted = ErrorDisplay::run(this, [this] { m_service.deleteLine(m_setup.kind); });
    // The line grid gets the keyboard back even when the delete failed.
    m_lineGrid->view()->setFocus(Qt::OtherFocusReason);
    return deleted;
}

bool DocumentForm::inspect(DataGrid* list, const QString& keyField)
{
    DataSet* rows = list->dataSet();
    // A list with no current row has nothing to inspect.
    if (!rows || !rows->isActive() || rows->recordCount() < 1 || rows->recNo() < 0)
        return false;
    const QVariant key = rows->value(keyField);
    // The page switches only when the header could be moved to the document; on an error the list
    // stays in front.
    if (!ErrorDisplay::run(this, [&] { m_setup.header->locate(kId, key); }))
        return false;
    m_pages->setCurrentWidget(m_documentPage);
    return true;
}

void DocumentForm::showList(DataGrid* list, const QString& sql)
{
    // The filter is cleared first, so the new rows are not hidden by a filter typed for the old
    // ones.
    list->clearFilter();
    ErrorDisplay::run(this, [&] {
        // The report data set is closed before its SQL changes and opened again with the new text;
        // the rows then come sorted by ID.
        DataSet* rapor = company().data().Tbl_Rapor;
        rapor->close();
        rapor->setSelectSql(sql);
        rapor->open();
        list->sortByColumn(kId);
    });
}

void DocumentForm::print()
{
    m_report->preview(templateOf(m_setup.kind), this);
}

void DocumentForm::design()
{
    m_report->design(templateOf(m_setup.kind), this);
}

QString DocumentForm::eDocumentFolder()
{
    // The folder is kept in EBelge.ini in the settings folder, under section EBELGE, key Klasör.
    IniFile ini(AppPaths::settingsFolder() + QStringLiteral("/EBelge.ini"));
    ini.load();
    return ini.value(QStringLiteral("EBELGE"), QStringLiteral("Klasör"));
}

void DocumentForm::setEDocumentFolder(const QString& folder)
{
    IniFile ini(AppPaths::settingsFolder() + QStringLiteral("/EBelge.ini"));
    ini.load();
    ini.setValue(QStringLiteral("EBELGE"), QStringLiteral("Klasör"), folder);
    QString error;
    // The ini file's own error goes along with the message.
    if (!ini.save(&error))
        throw AppError(QStringLiteral("e-Belge klasörü ayarlara yazılamadı."), error);
}

QString DocumentForm::chooseEDocumentFolder()
{
    QString folder = eDocumentFolder();
    // A stored folder is used only while it still exists as a directory; otherwise the user is
    // asked again.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    MessageService::FileRequest request;
    request.folder = true;
    request.caption = QStringLiteral("e-Belge Klasörü");
    folder = MessageService::fileName(this, request);
    // An empty answer means the user cancelled, and nothing is stored; callers then stop.
    if (!folder.isEmpty())
        setEDocumentFolder(folder);
    return folder;
}

bool DocumentForm::createEDocument()
{
    DataSet* header = m_setup.header;
    // Only a saved document can be exported: the header must have a current row and be in Browse,
    // with no edit pending.
    if (!header->isActive() || header->recNo() < 0 || header->state() != DataSet::State::Browse) {
        MessageService::show(
            this, QStringLiteral("Önce belgeyi kaydedin."), QStringLiteral("Uyarı"), MessageService::Icon::Warning);
        return false;
    }
    return createEDocuments({ header->field(kId).asInteger() });
}

bool DocumentForm::createEDocumentsOfRange()
{
    const QDate today = QDate::currentDate();
    // The range offered runs from the first day of the current month to today.
    const auto range
        = DateRangeDialog::ask(this, QStringLiteral("e-Belge Oluştur"), QDate(today.year(), today.month(), 1), today);
    if (!range)
        return false;
    QList<int> ids;
    bool listed = ErrorDisplay::run(this, [&] {
        // Listing the documents needs no seller, so an empty party is enough here.
        EDocumentExport exporter(m_company.data(), UblParty());
        ids = exporter.documentsBetween(m_setup.kind, range->first, range->second);
    });
    if (!listed)
        return false;
    if (ids.isEmpty()) {
        MessageService::show(this, QStringLiteral("Bu tarihler arasında belge yok."), QStringLiteral("Bilgi"),
            MessageService::Icon::Information);
        return false;
    }
    return createEDocuments(ids);
}

bool DocumentForm::createEDocuments(const QList<int>& ids)
{
    const QString folder = chooseEDocumentFolder();
    if (folder.isEmpty())
        return false;
    TFrm_DataModule_Firma* directory = m_company.directory();
    // The seller is read from the company directory for this company, so without a directory or a
    // positive company ID nothing is exported.
    if (!directory || m_company.id() <= 0)
        return false;
    EDocumentExport::BatchResult result;
    QStringList rewritten; // "Fatura A/12 (KRV…)": changed after their export, written again
    QStringList notWritten; // "Fatura A/13: why", every document asked for and not written
    std::unique_ptr<QProgressDialog> progress;
    const bool ran = ErrorDisplay::run(this, [&] {
        // A document saved only in this window's open unit of work is not there for the export's own.
        const QString headerTable = DocumentService::kindInfo(m_setup.kind).headerTable;
        // Each ID is counted in a fresh transaction of its own, which is rolled back after the
        // read. An ID present only in this window's uncommitted work counts zero and stops the
        // whole batch before anything is written.
        for (int id : ids) {
            Transaction fresh(m_company.data().Database);
            const bool saved
                = Statement::singleValue(m_company.data().Database, &fresh,
                      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = :ID").arg(headerTable), { { kId, id } })
                      .toInt()
                > 0;
            fresh.rollback();
            if (!saved)
                throw AppError(QStringLiteral("Önce belgeyi kaydedin."));
        }
        EDocumentExport exporter(m_company.data(), EDocumentExport::readSeller(*directory->IBDatabase, m_company.id()));

        // Documents changed after their export are written again, under the same number, only
        // when the user agrees; of a range the others are written either way.
        QList<int> changed;
        // Which documents changed after their export is asked before any question, so one question
        // covers all of them.
        for (int id : ids)
            if (exporter.changedAfterExport(m_setup.kind, id))
                changed << id;
        QSet<int> skipped;
        if (!changed.isEmpty()) {
            // For a single document, "no" leaves the lambda with nothing exported; result keeps
            // written at zero and notWritten stays empty, so the method returns false with no
            // message.
            if (ids.size() == 1) {
                if (!MessageService::confirm(this,
                        QStringLiteral(
                            "Bu belge e-belgesi oluşturulduktan sonra değiştirildi. Aynı e-belge numarasıyla "
                            "yeniden oluşturulsun mu?"),
                        QStringLiteral("Uyarı"), MessageService::Icon::Warning))
                    return;
            } else {
                QStringList names;
                for (int id : std::as_const(changed))
                    names << documentName(id);
                if (!MessageService::confirm(this,
                        QStringLiteral("Şu belgeler e-belgeleri oluşturulduktan sonra değiştirildi:\n%1\n\nAynı "
                                       "e-belge numaralarıyla yeniden oluşturulsunlar mı? (Hayır: bu belgeler "
                                       "atlanır, diğerleri oluşturulur.)")
                            .arg(names.join(u'\n')),
                        QStringLiteral("Uyarı"), MessageService::Icon::Warning)) {
                    // Declined documents are skipped and listed with the reason, while the rest of
                    // the range is still exported.
                    for (int id : std::as_const(changed)) {
                        skipped.insert(id);
                        notWritten << documentName(id)
                                + QStringLiteral(": e-belgesi oluşturulduktan sonra değiştirildi; yeniden "
                                                 "oluşturulmadı");
                    }
                }
            }
        }

        // The export takes the documents in lots and names each one it did not write.
        QList<int> asked;
        for (int id : ids)
            if (!skipped.contains(id))
                asked << id;
        // Only documents actually asked for are counted, e.g. 5 in the range with 2 skipped gives
        // a total of 3.
        const int total = int(asked.size());
        const auto step = [&](int done, int) {
            // A single document gets no progress dialog.
            if (total < 2)
                return;
            // The dialog is created at the first step, has no cancel button and appears only when
            // the work lasts longer than 500 ms.
            if (!progress) {
                progress = std::make_unique<QProgressDialog>(
                    QStringLiteral("e-Belgeler oluşturuluyor..."), QString(), 0, total, this);
                progress->setObjectName(QStringLiteral("prgEBelge"));
                progress->setWindowModality(Qt::WindowModal);
                progress->setCancelButton(nullptr);
                progress->setMinimumDuration(500);
            }
            progress->setValue(done);
        };
        result = exporter.exportDocuments(m_setup.kind, asked, folder, {}, step);
        for (int id : std::as_const(changed)) {
            const QString name = documentName(id);
            // A rewritten document is found by name: documentName() puts the e-document number in
            // parentheses, so a name containing one of result.changed's numbers is one that was
            // written again.
            if (!skipped.contains(id)
                && std::any_of(result.changed.cbegin(), result.changed.cend(),
                    [&](const QString& number) { return name.contains(number); }))
                rewritten << name;
        }
        for (const QString& failure : std::as_const(result.failures))
            notWritten << failure;
        // The progress dialog is closed before the result message appears.
        progress.reset();
        // The document on the page may have just been given its number: it shows sealed at once.
        DataSet* header = m_setup.header;
        // Only a header that is in Browse and shows one of the exported documents is refreshed.
        if (result.written > 0 && header->isActive() && header->recNo() >= 0
            && header->state() == DataSet::State::Browse && ids.contains(header->field(kId).asInteger()))
            header->refresh();
    });
    // When nothing was written and nothing failed, e.g. after the single document's question was
    // declined, the method ends quietly.
    if (!ran || (result.written == 0 && notWritten.isEmpty()))
        return false;
    // The export's own first words ("2 fatura yazıldı"), then the documents by name.
    EDocumentExport::BatchResult head = result;
    head.failures.clear();
    QString text = head.summary(m_setup.kind) + u'.';
    if (!rewritten.isEmpty())
        text += QStringLiteral("\n\nDeğiştirildikleri için aynı e-belge numarasıyla yeniden yazılanlar:\n")
            + rewritten.join(u'\n');
    if (!notWritten.isEmpty())
        text += QStringLiteral("\n\nYazılmayan belgeler (%1):\n").arg(notWritten.size()) + notWritten.join(u'\n');
    MessageService::show(this, text, notWritten.isEmpty() ? QStringLiteral("Bilgi") : QStringLiteral("Uyarı"),
        notWritten.isEmpty() ? MessageService::Icon::Information : MessageService::Icon::Warning);
    // True only when every document asked for was written, e.g. 3 IDs with one skipped give false.
    return notWritten.isEmpty() && result.written == ids.size();
}

QString DocumentForm::documentName(int id) const
{
    // The name is read in the window's own transaction, so a document written in it and not yet
    // committed is found too.
    Statement q(m_company.data().Database, m_company.data().Transaction);
    q.setSql(QStringLiteral("SELECT SERI, EVRAK_NO, EBELGE_NO FROM %1 WHERE ID = :ID")
                 .arg(DocumentService::kindInfo(m_setup.kind).headerTable));
    q.setParam(kId, id);
    q.execute();
    DocumentRecord d;
    d.invoice = m_setup.kind == DocumentService::Kind::Invoice;
    // A missing row still gets a name, built from a record holding only the kind.
    if (!q.hasRow())
        return EDocumentExport::documentName(d);
    // A null series or number reads as empty or zero.
    d.series = q.value(0).isNull() ? QString() : q.value(0).toString().trimmed();
    d.number = q.value(1).isNull() ? 0 : q.value(1).toInt();
    const QString number = q.value(2).isNull() ? QString() : q.value(2).toString().trimmed();
    const QString name = EDocumentExport::documentName(d);
    // The e-document number, when there is one, follows the name in parentheses;
    // createEDocuments() relies on this to find rewritten documents.
    return number.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, number);
}

QString DocumentForm::loggedInUser() const
{
    // The login leaves the directory's user list on the user who logged in.
    if (TFrm_DataModule_Firma* directory = m_company.directory()) {
        DataSet* users = directory->Tbl_Kullanicilar;
        // The name comes from the user list only when the list is open, has a current row and has
        // the KULLANICI_ADI column; otherwise it is the database user.
        if (users->isActive() && users->recNo() >= 0 && users->fieldIndex(QStringLiteral("KULLANICI_ADI")) >= 0)
            return users->field(QStringLiteral("KULLANICI_ADI")).asString().trimmed();
    }
    return m_company.data().Database->userName();
}

bool DocumentForm::cancelEDocument()
{
    DataSet* header = m_setup.header;
    // Only a sealed document with a current header row can have its e-document cancelled.
    if (!m_sealed || !header->isActive() || header->recNo() < 0)
        return false;
    const int id = header->field(kId).asInteger();
    const QString number = header->field(QStringLiteral("EBELGE_NO")).asString().trimmed();
    MessageService::TextRequest request;
    request.title = QStringLiteral("e-Belgeyi İptal Et");
    request.label = QStringLiteral("%1 numaralı e-Belgenin iptal nedeni:").arg(number);
    request.multiLine = true;
    const std::optional<QString> reason = MessageService::text(this, request);
    // An empty optional means the text dialog was closed without an answer.
    if (!reason)
        return false;
    // A reason that EDocumentCancel refuses is reported, and the cancellation stops.
    if (const QString problem = EDocumentCancel::reasonProblem(*reason); !problem.isEmpty()) {
        MessageService::show(this, problem, QStringLiteral("Uyarı"), MessageService::Icon::Warning);
        return false;
    }
    if (!MessageService::confirm(this,
            QStringLiteral("%1 numaralı e-Belge iptal edilsin mi?\n\nNumara iptal edilmiş olarak kaydedilir ve bir "
                           "daha kullanılmaz; belge yeniden düzenlenebilir olur ve bir sonraki e-Belge oluşturmada "
                           "yeni bir numara alır.")
                .arg(number),
            QStringLiteral("Dikkat"), MessageService::Icon::Warning))
        return false;
    QScopedValueRollback<bool> busy(m_busy, true);
    return ErrorDisplay::run(this, [&] {
        EDocumentCancel(m_company.data()).cancel(m_setup.kind, id, *reason, loggedInUser());
        // The header shows what the database holds now: no e-document, editable again.
        header->refresh();
        applyLockRule();
    });
}

void DocumentForm::newCustomer()
{
    // The card is deleted when it returns, as the unique_ptr goes out of scope after the modal
    // run.
    std::unique_ptr<TFrm_Cari_Kart> form(new TFrm_Cari_Kart(m_company, this, OpenedFrom::DocumentForm));
    ModalRunner::exec(form.get());
}

void DocumentForm::newProduct()
{
    std::unique_ptr<TFrm_Stok_Karti> form(new TFrm_Stok_Karti(m_company, this, OpenedFrom::DocumentForm));
    ModalRunner::exec(form.get());
}

void DocumentForm::customerPrices()
{
    // It works on the data sets this form holds open and leaves them open.
    std::unique_ptr<TFrm_Cari_Stok_Fiyat> form(new TFrm_Cari_Stok_Fiyat(m_company, this, OpenedFrom::DocumentForm));
    // Placed over the middle of this window rather than where the card would open by itself.
    form->move(window()->frameGeometry().center() - form->rect().center());
    ModalRunner::exec(form.get());
}

// ------------------------------------------------------------------ the line grid

void DocumentForm::lineEditingStarted()
{
    DataSet* lines = m_setup.lines;
    if (!lines->isActive() || lines->recNo() < 0)
        return;
    // m_busy stays set while the line is reread, so the service's writes do not reach
    // onLineRowChanged() as the user's edits.
    QScopedValueRollback<bool> busy(m_busy, true);
    ErrorDisplay::run(this, [this] { m_service.rereadLine(m_setup.kind, m_setup.postLineWhenEditing); });
}

void DocumentForm::lineProductChanged()
{
    DataSet* lines = m_setup.lines;
    if (!lines->isActive() || lines->recNo() < 0)
        return;
    QScopedValueRollback<bool> busy(m_busy, true);
    // A product change always rereads without posting the line, whatever postLineWhenEditing says.
    ErrorDisplay::run(this, [this] { m_service.rereadLine(m_setup.kind, false); });
}

void DocumentForm::linePriceChanged()
{
    // onLineRowChanged() checks the same flag, so a price change reaches here only when the setup
    // asks for a refresh.
    if (m_setup.refreshOnPriceChange)
        lineProductChanged();
}

void DocumentForm::takeLineSnapshot()
{
    DataSet* lines = m_setup.lines;
    // During Edit or Insert the old snapshot is kept, so it still holds the values from before the
    // edit; it is cleared only when there is no current line.
    if (!lines->isActive() || lines->recNo() < 0 || lines->state() != DataSet::State::Browse) {
        if (!lines->isActive() || lines->recNo() < 0)
            m_lineSnapshot = {};
        return;
    }
    m_lineSnapshot = { lines->value(kId), lines->value(kStokKartId), lines->value(kBirimFiyat) };
}

void DocumentForm::onLineRowChanged(int row)
{
    DataSet* lines = m_setup.lines;
    // Changes to any row other than the current one are ignored.
    if (row != lines->recNo())
        return;
    if (lines->state() == DataSet::State::Browse) {
        takeLineSnapshot();
        return;
    }
    // Our own writes are not the user's choices.
    if (m_busy || !CellValues::sameValue(lines->value(kId), m_lineSnapshot.id))
        return;
    if (!CellValues::sameValue(lines->value(kStokKartId), m_lineSnapshot.product))
        lineProductChanged();
    else if (m_setup.refreshOnPriceChange && !CellValues::sameValue(lines->value(kBirimFiyat), m_lineSnapshot.price))
        linePriceChanged();
    else
        lineValueChanged();
}

void DocumentForm::lineValueChanged()
{
    // The database works out the line's amount and the header's totals when the line is
    // written: written at once, the totals follow each typed value, the last cell's too,
    // although the keyboard leaves for "Kaydet" without moving to another line.
    lineProductChanged();
}

bool DocumentForm::writeLineEditor()
{
    // With no editor open there is nothing to write, and the write counts as done.
    QWidget* editor = m_lineGrid->currentEditor();
    if (!editor)
        return true;
    // lineInvalidInput() raises the count while the delegate handles the editor's text, so a value
    // it refuses makes the method return false.
    m_refusedInputs = 0;
    // The view hands the editor's text to the grid's delegate, as leaving the cell would.
    Q_EMIT m_lineGrid->view()->itemDelegate()->commitData(editor);
    return m_refusedInputs == 0;
}

void DocumentForm::focusLineProduct()
{
    // m_busy keeps the selection handler in the constructor from rereading the line when the cell
    // is entered here.
    QScopedValueRollback<bool> busy(m_busy, true);
    DataGridView* view = m_lineGrid->view();
    view->setFocus(Qt::OtherFocusReason);
    // The current index is cleared and set again so the grid opens the product editor.
    if (!m_lineGrid->setCurrentField(kStokKartId) || !m_lineGrid->currentEditor()) {
        // The cell was current already while the keyboard was elsewhere: enter it afresh.
        view->setCurrentIndex(QModelIndex());
        m_lineGrid->setCurrentField(kStokKartId);
    }
    // All of the text is selected, so the first key typed replaces the old product.
    if (auto* line = qobject_cast<QLineEdit*>(m_lineGrid->currentEditor()))
        line->selectAll();
}

bool DocumentForm::leaveLineGrid(bool forward)
{
    // Only visible, focusable columns count, so the hidden ID and the read-only amount are never
    // the first or last cell.
    QList<int> columns;
    for (int i = 0; i < m_lineGrid->columnCount(); ++i)
        if (m_lineGrid->column(i).visible && m_lineGrid->column(i).focusable)
            columns << i;
    const QModelIndex current = m_lineGrid->view()->currentIndex();
    const int rows = m_lineGrid->view()->model()->rowCount();
    // An empty grid or no current cell counts as the edge, so Tab leaves the grid at once.
    bool atEdge = rows == 0 || columns.isEmpty() || !current.isValid();
    if (!atEdge)
        atEdge = forward ? current.row() == rows - 1 && current.column() == columns.last()
                         : current.row() == 0 && current.column() == columns.first();
    if (!atEdge)
        return false;
    // A refused value keeps the keyboard in the grid, and the key is still consumed, so the grid
    // does not move on either.
    if (!writeLineEditor())
        return true;
    // Forward goes to "Kaydet", or to "İptal" while saving is disabled; back goes to the
    // "Tanımlar" button above the lines.
    QWidget* target = forward ? (m_saveButton->isEnabled() ? static_cast<QWidget*>(m_saveButton) : m_cancelButton)
                              : static_cast<QWidget*>(m_documentDefinitionsButton);
    target->setFocus(Qt::TabFocusReason);
    return true;
}

void DocumentForm::hookLineEditor(QWidget* editor)
{
    // Only drop-downs are changed, and only when the setup gives a positive row count.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && m_setup.productDropDownRows > 0)
        combo->setMaxVisibleItems(m_setup.productDropDownRows);
}

void DocumentForm::refreshProductChoices()
{
    // The grid fills a drop-down when it opens; one open while the products are read again
    // would still offer the old ones.
    auto* combo = qobject_cast<QComboBox*>(m_lineGrid->currentEditor());
    DataSet* products = company().data().Tbl_Stok_Liste;
    if (!combo || !products->isActive())
        return;
    const int key = products->fieldIndex(kId);
    const int name = products->fieldIndex(QStringLiteral("STOK_ADI"));
    if (key < 0 || name < 0)
        return;
    // The choice is matched by key text, so it survives the list being rebuilt; if that product is
    // gone, nothing ends up chosen.
    const QString chosen = CellValues::keyText(combo->currentData());
    // Blocking the combo's signals keeps the rebuild from looking like a new choice of product.
    const QSignalBlocker quiet(combo);
    combo->clear();
    int current = -1;
    for (int r = 0; r < products->recordCount(); ++r) {
        const QVariant id = products->value(r, key);
        combo->addItem(products->displayText(r, name), id);
        if (!chosen.isEmpty() && CellValues::keyText(id) == chosen)
            current = combo->count() - 1;
    }
    combo->setCurrentIndex(current);
}

bool DocumentForm::eventFilter(QObject* watched, QEvent* event)
{
    // Editors created in the line grid's viewport are hooked as they are polished.
    if (event->type() == QEvent::ChildPolished && watched == m_lineGrid->view()->viewport()) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            hookLineEditor(child);
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Tab with Ctrl or Alt is left alone; Backtab, or Tab with Shift, means backward.
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            auto* widget = qobject_cast<QWidget*>(watched);
            DataGridView* view = m_lineGrid->view();
            // The key is taken only inside this dialog's line view, and only when leaveLineGrid()
            // moved focus or held it back.
            if (widget && widget->window() == this && (widget == view || view->isAncestorOf(widget))
                && leaveLineGrid(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------ the header

void DocumentForm::onHeaderChanged()
{
    // Before formReady(), or after formClose(), header signals change nothing.
    if (!m_ready)
        return;
    DataSet* header = m_setup.header;
    // With no current row, the document is a null value, so moving from a document to no row also
    // counts as a change of document.
    const QVariant id = header->isActive() && header->recNo() >= 0 ? header->value(kId) : QVariant();
    // documentChanged() runs only for a new ID, e.g. a reset that leaves the same document current
    // only reapplies the lock rule below.
    if (!m_documentIdKnown || !CellValues::sameValue(id, m_documentId)) {
        m_documentId = id;
        m_documentIdKnown = true;
        ErrorDisplay::run(this, [&] { documentChanged(id); });
    }
    applyLockRule();
}

void DocumentForm::documentLinksChanged()
{
    // Forgetting the last ID makes the next check treat the same document as new, so
    // documentChanged() runs for it again.
    m_documentIdKnown = false;
    onHeaderChanged();
}

void DocumentForm::applyLockRule()
{
    DataSet* header = m_setup.header;
    const QString& stateColumn = DocumentService::kindInfo(m_setup.kind).stateColumn;
    const bool current = header->isActive() && header->recNo() >= 0;
    const QString state
        = current && header->fieldIndex(stateColumn) >= 0 ? header->field(stateColumn).asString() : QString();
    // Locked means the state column holds exactly the setup's locking state.
    const bool locked = state == m_setup.lockingState;
    // An exported document is sealed by the database: nothing of it can change, whatever its
    // state, until its e-document is cancelled.
    const bool sealed = current && DocumentService::isExported(*header);
    // A waybill's transport can be completed until it is exported, even once it is invoiced:
    // an e-İrsaliye needs it, and the invoice does not depend on it.
    const bool hasTransport = m_setup.kind == DocumentService::Kind::Waybill;
    const bool transportOpen = hasTransport && current && !sealed;
    // Applied on every change of the header: the grid enables its editors again each time it
    // shows the row.
    m_locked = locked;
    m_transportOpen = transportOpen;
    m_sealed = sealed;
    const bool documentLock = m_setup.lock == DocumentSetup::Lock::Document;
    // For example, a locked, unexported waybill under a document lock has its line grid and delete
    // button disabled, only its transport rows editable, and "Kaydet" enabled because the
    // transport is open.
    const bool headerLocked = sealed || (documentLock && locked);
    for (QWidget* w : { static_cast<QWidget*>(m_lineGrid), static_cast<QWidget*>(m_deleteDocumentButton) })
        w->setEnabled(!headerLocked);
    const QStringList& transport = DocumentService::transportColumns();
    for (int i = 0; i < m_headerGrid->rowCount(); ++i) {
        const QString& field = m_headerGrid->row(i).field;
        QWidget* editor = m_headerGrid->editor(field);
        if (!editor)
            continue;
        const bool transportRow = hasTransport && transport.contains(field, Qt::CaseInsensitive);
        // Transport rows follow the transport alone, ahead of either lock.
        if (transportRow)
            editor->setEnabled(transportOpen);
        else if (documentLock)
            editor->setEnabled(!headerLocked);
        else if (sealed)
            editor->setEnabled(false); // otherwise as the grid enabled it when it showed the row
    }
    // Saving is refused only for a sealed document, or under a document lock for a locked one
    // whose transport is closed.
    m_saveButton->setEnabled(!sealed && (!documentLock || !locked || transportOpen));
    if (documentLock) {
        m_addLineButton->setEnabled(!locked && !sealed);
        m_deleteLineButton->setEnabled(!locked && !sealed);
    } else {
        // Under the other lock, a locked document only loses Tab and focus on product and
        // quantity; its other cells stay as the grid set them.
        setProductAndQuantityFocusable(!locked);
        m_addLineButton->setEnabled(!locked && !sealed);
        m_deleteLineButton->setEnabled(!locked && !sealed);
    }
    m_cancelEDocumentButton->setEnabled(sealed);
    if (sealed)
        m_sealLabel->setText(
            EDocumentCancel::sealedText(header->field(QStringLiteral("EBELGE_NO")).asString().trimmed()));
    m_sealLabel->setVisible(sealed);
}

void DocumentForm::setProductAndQuantityFocusable(bool focusable)
{
    bool changed = false;
    // Only the product and quantity columns are touched, and only when their flag differs.
    for (DataGrid::Column& c : m_lineColumns)
        if ((c.field == kStokKartId || c.field == kMiktar) && c.focusable != focusable) {
            c.focusable = focusable;
            changed = true;
        }
    // setColumns() rebuilds the grid's columns, so it runs only on a real change, and the product
    // column's stretch is set again after it.
    if (!changed)
        return;
    m_lineGrid->setColumns(m_lineColumns);
    m_lineGrid->view()->horizontalHeader()->setSectionResizeMode(
        m_lineGrid->columnIndex(kStokKartId), QHeaderView::Stretch);
}

// ------------------------------------------------------------------ bad input

void DocumentForm::showInvalidInput(const QString& caption, const QString& text, int kind)
{
    // The kind travels as an int and is cast back for the message.
    MessageService::show(this, CellValues::invalidInputMessage(caption, text, ColumnInfo::Kind(kind)),
        QStringLiteral("Uyarı"), MessageService::Icon::Warning, MessageService::Buttons::Ok);
}

void DocumentForm::lineInvalidInput(const QString& field, const QString& text, const QString& message)
{
    // Every refusal counts, so writeLineEditor() and save() stop even when a message of its own is
    // shown.
    ++m_refusedInputs;
    if (!message.isEmpty()) {
        MessageService::show(
            this, message, QStringLiteral("Uyarı"), MessageService::Icon::Warning, MessageService::Buttons::Ok);
        return;
    }
    const int column = m_lineGrid->columnIndex(field);
    // Without a grid column for the field, its name stands in as the caption; without a data-set
    // column, the value is treated as text.
    const QString caption = column >= 0 ? m_lineGrid->column(column).caption : field;
    const int f = m_setup.lines->fieldIndex(field);
    const ColumnInfo::Kind kind = f >= 0 ? m_setup.lines->column(f).kind : ColumnInfo::Kind::Text;
    showInvalidInput(caption, text, int(kind));
}

void DocumentForm::headerInvalidInput(const QString& field, const QString& text, const QString& message)
{
    DataSet* header = m_setup.header;
    const bool date = field.compare(kTarih, Qt::CaseInsensitive) == 0;
    const bool time = field.compare(kSaat, Qt::CaseInsensitive) == 0;
    bool typed = false;
    // Any digit means something was typed, e.g. "1_.__.____" is a mistake, while a mask with no
    // digits is empty.
    for (const QChar c : text)
        typed = typed || c.isDigit();
    if ((date || time) && !typed) {
        // The mask left empty means no date (or time), which is no mistake.
        if (header->isActive() && header->recNo() >= 0 && !header->field(field).isNull())
            ErrorDisplay::run(this, [&] { header->setValue(field, QVariant()); });
        return;
    }
    // Only real mistakes are counted, so an emptied date does not stop save().
    ++m_refusedInputs;
    if (!message.isEmpty()) {
        MessageService::show(
            this, message, QStringLiteral("Uyarı"), MessageService::Icon::Warning, MessageService::Buttons::Ok);
        return;
    }
    const int row = m_headerGrid->rowIndex(field);
    const QString caption = row >= 0 ? m_headerGrid->row(row).caption : field;
    // Date and time get their own kinds whatever the data set says; other fields take the column's
    // kind, or text when the column is not found.
    ColumnInfo::Kind kind = ColumnInfo::Kind::Text;
    if (date)
        kind = ColumnInfo::Kind::Date;
    else if (time)
        kind = ColumnInfo::Kind::Time;
    else if (const int f = header->fieldIndex(field); f >= 0)
        kind = header->column(f).kind;
    showInvalidInput(caption, text, int(kind));
}
