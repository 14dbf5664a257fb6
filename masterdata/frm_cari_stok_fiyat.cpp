/*
 * A modal dialog for editing each customer's standing product list: the customer grid on the left
 * shows Ds_Cari_Left, and the price grid on the right shows Ds_Cari_Stok_Fiyat, with a product,
 * quantity and unit price per row. Adding, deleting or typing sets m_edited. save() writes the
 * cached rows and commits pFIBTransaction1 with retaining, while cancel() drops them and rolls it
 * back; both then call closeSteps() and end the dialog. The three tables are opened in
 * FormCreate() and closed in closeSteps() only when the form was opened from the main window. An
 * application-wide event filter carries the F2, F3, F7 and F8 commands and the cell tooltips, and
 * commitListEditor() writes a half-typed cell before adding a row or saving.
 */
#include "masterdata/frm_cari_stok_fiyat.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "db/dataset.h"
#include "db/transaction.h"
#include "platform/program_name.h"
#include "ui/cell_values.h"
#include "ui/data_grid.h"
#include "ui/error_display.h"
#include "ui/form_commands.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

namespace {

// The product column's field, used both to build that column and to put the cursor on it after a
// row is added.
const QString kStokKartId = QStringLiteral("STOK_KART_ID");

} // namespace

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the system buttons,
// so the dialog closes through "Kaydet", "İptal" or reject().
TFrm_Cari_Stok_Fiyat::TFrm_Cari_Stok_Fiyat(Company& company, QWidget* parent, OpenedFrom openedFrom)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_company(company)
    , m_openedFrom(openedFrom)
{
    setObjectName(QStringLiteral("Frm_Cari_Stok_Fiyat"));
    setWindowTitle(ProgramName::windowTitle(QStringLiteral("Müşteri Ürün Fiyat Bilgi Girişi")));
    // The data sets come first, so the grids find their fields when they are built.
    FormCreate();
    buildLayout();
}

TFrm_Cari_Stok_Fiyat::~TFrm_Cari_Stok_Fiyat()
{
    // The constructor installed this dialog as a filter on qApp; it must go before the object
    // does, or qApp would keep passing events to a destroyed filter.
    qApp->removeEventFilter(this);
}

void TFrm_Cari_Stok_Fiyat::open(Company& company, QWidget* parent, OpenedFrom openedFrom)
{
    std::unique_ptr<TFrm_Cari_Stok_Fiyat> form(new TFrm_Cari_Stok_Fiyat(company, parent, openedFrom));
    // Centres on the parent's window: with a window centre of (683, 384) and a 1000×600 form whose
    // rect centre is (499, 299), the top-left becomes (184, 85).
    if (parent)
        form->move(parent->window()->geometry().center() - form->rect().center());
    ModalRunner::exec(form.get());
}

void TFrm_Cari_Stok_Fiyat::FormCreate()
{
    // Opened from a document form, the tables are that form's and are already open.
    if (m_openedFrom != OpenedFrom::MainWindow)
        return;
    ErrorDisplay::run(this, [this] {
        m_company.data().Tbl_Cari_Left->open();
        m_company.data().Tbl_Cari_Stok_Fiyat->open();
        // The product column looks names up in Tbl_Stok_Liste, so it must be open as well.
        m_company.data().Tbl_Stok_Liste->open();
    });
}

void TFrm_Cari_Stok_Fiyat::buildLayout()
{
    // Left: the customers.
    m_customerGrid = new DataGrid(this);
    m_customerGrid->setObjectName(QStringLiteral("cariGrid"));
    m_customerGrid->view()->setObjectName(QStringLiteral("grdCari"));
    m_customerGrid->setModel(m_company.data().Ds_Cari_Left);
    m_customerGrid->setColumns({ DataGrid::Column(QStringLiteral("UNVANI"), QStringLiteral("Müşteri Ünvanı"), 250),
        DataGrid::Column(QStringLiteral("OZEL_KOD"), QStringLiteral("Servis"), 90) });
    m_customerGrid->setRowSelect(true);
    m_customerGrid->view()->horizontalHeader()->setStretchLastSection(true);
    m_customerGrid->setFilterRowVisible(true, QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
    m_customerGrid->setFixedWidth(380);

    // Right: the buttons' bar over the chosen customer's list.
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("pnlDugmeler"));
    bar->setFrameShape(QFrame::StyledPanel);
    m_addButton = new QPushButton(QStringLiteral("Ürün/Fiyat Ekle"), bar);
    m_addButton->setObjectName(QStringLiteral("btnEkle"));
    m_deleteButton = new QPushButton(QStringLiteral("Ürün/Fiyat Sil"), bar);
    m_deleteButton->setObjectName(QStringLiteral("btnSil"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 4, 4, 4);
    barLayout->addWidget(m_addButton);
    barLayout->addWidget(m_deleteButton);
    barLayout->addStretch(1);

    m_priceGrid = new DataGrid(this);
    m_priceGrid->setObjectName(QStringLiteral("listeGrid"));
    m_priceGrid->view()->setObjectName(QStringLiteral("grdListe"));
    m_priceGrid->setModel(m_company.data().Ds_Cari_Stok_Fiyat);
    DataGrid::Column urun(kStokKartId, QStringLiteral("Ürün Adı"), 300);
    // The cell stores STOK_KART_ID but shows the STOK_ADI of the Tbl_Stok_Liste row whose ID
    // matches.
    urun.lookupList = m_company.data().Tbl_Stok_Liste;
    urun.lookupKeyField = QStringLiteral("ID");
    urun.lookupListField = QStringLiteral("STOK_ADI");
    urun.filterable = false;
    DataGrid::Column miktar(QStringLiteral("MIKTAR"), QStringLiteral("Miktar"), 100);
    miktar.numberFormat = m_company.data().miktar_ondalik_format;
    miktar.filterable = false;
    DataGrid::Column fiyat(QStringLiteral("FIYAT"), QStringLiteral("Birim Fiyat"), 120);
    fiyat.numberFormat = m_company.data().para_ondalik_format;
    fiyat.filterable = false;
    m_priceGrid->setColumns({ urun, miktar, fiyat });
    // The rows' order is the one the documents copy the lines in: no sorting by header.
    m_priceGrid->setHeaderSortingEnabled(false);
    m_priceGrid->view()->horizontalHeader()->setStretchLastSection(true);
    // Lets eventFilter see the price grid's tooltip events.
    m_priceGrid->view()->viewport()->installEventFilter(this);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(bar);
    right->addWidget(m_priceGrid, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(m_customerGrid);
    top->addLayout(right, 1);

    // Bottom: how the form is used, and the two buttons that close it.
    m_addHint = new QLabel(QStringLiteral("Yeni ürün/fiyat eklemek  için öncelikle bir müşteri şeçiniz. "
                                          "\"Ürün/Fiyat Ekle\" butonuna tıklayın. "),
        this);
    m_addHint->setObjectName(QStringLiteral("lblBilgi1"));
    m_addHint->setTextFormat(Qt::PlainText);
    QFont bold = m_addHint->font();
    bold.setBold(true);
    m_addHint->setFont(bold);
    m_purposeHint = new QLabel(QStringLiteral("Bu bölümde giriş yaptığımız ürünler ve miktar fiyat bilgileri fatura ve "
                                              "irsaliye bölümünde otomatik aktarılacaktır."),
        this);
    m_purposeHint->setObjectName(QStringLiteral("lblBilgi2"));
    m_purposeHint->setTextFormat(Qt::PlainText);
    auto* texts = new QVBoxLayout;
    texts->addWidget(m_addHint);
    texts->addWidget(m_purposeHint);

    m_saveButton = new QPushButton(QStringLiteral("Kaydet"), this);
    m_saveButton->setObjectName(QStringLiteral("btnKaydet"));
    m_cancelButton = new QPushButton(QStringLiteral("İptal"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnIptal"));
    m_saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(texts, 1);
    bottom->addWidget(m_saveButton);
    bottom->addWidget(m_cancelButton);

    FormCommands::showKey(m_addButton, Qt::Key_F7);
    FormCommands::showKey(m_deleteButton, Qt::Key_F8);
    FormCommands::showKey(m_saveButton, Qt::Key_F2);
    FormCommands::showKey(m_cancelButton, Qt::Key_F3);
    for (QPushButton* b : { m_addButton, m_deleteButton, m_saveButton, m_cancelButton }) {
        b->setCursor(Qt::PointingHandCursor);
        // Enter belongs to the grids, never to a default button; a focused button takes it.
        b->setAutoDefault(false);
        b->setDefault(false);
        FormCommands::pressOnEnter(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    layout->addLayout(bottom);

    // Tab walks left to right: customers, the bar's buttons, the list, then the closing buttons.
    setTabOrder(m_customerGrid->view(), m_addButton);
    setTabOrder(m_addButton, m_deleteButton);
    setTabOrder(m_deleteButton, m_priceGrid->view());
    setTabOrder(m_priceGrid->view(), m_saveButton);
    setTabOrder(m_saveButton, m_cancelButton);

    connect(m_addButton, &QPushButton::clicked, this, &TFrm_Cari_Stok_Fiyat::addProduct);
    connect(m_deleteButton, &QPushButton::clicked, this, &TFrm_Cari_Stok_Fiyat::deleteProduct);
    connect(m_saveButton, &QPushButton::clicked, this, &TFrm_Cari_Stok_Fiyat::save);
    connect(m_cancelButton, &QPushButton::clicked, this, &TFrm_Cari_Stok_Fiyat::requestCancel);
    // Any edited cell counts as unsaved work for hasUnsavedWork().
    connect(m_priceGrid, &DataGrid::valueEdited, this, [this] { m_edited = true; });
    // Application-wide, so the function keys work whichever child holds the focus; removed in the
    // destructor.
    qApp->installEventFilter(this);
    // Sets m_refused, which commitListEditor reads once the editor's data has been handed over.
    connect(m_priceGrid, &DataGrid::invalidInput, this, &TFrm_Cari_Stok_Fiyat::showInvalidInput);
    m_priceGrid->setNewRowOnEnter(true);
    // Queued, so adding or deleting runs from the event loop after the grid has finished handling
    // its key, not inside it.
    connect(m_priceGrid, &DataGrid::newRowRequested, this, &TFrm_Cari_Stok_Fiyat::addProduct, Qt::QueuedConnection);
    connect(
        m_priceGrid, &DataGrid::deleteRowRequested, this, &TFrm_Cari_Stok_Fiyat::deleteProduct, Qt::QueuedConnection);
    for (DataGrid* grid : { m_customerGrid, m_priceGrid })
        connect(
            grid, &DataGrid::dataError, this, [this](const QString& message) { ErrorDisplay::show(this, message); });

    // At least 1000×600, larger only when the layout asks for more.
    setFixedSize(QSize(1000, 600).expandedTo(sizeHint()));
}

void TFrm_Cari_Stok_Fiyat::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising; only the
    // program's own show clears the filter and puts the focus on the customers.
    if (!event->spontaneous())
        showSteps();
}

void TFrm_Cari_Stok_Fiyat::showSteps()
{
    m_customerGrid->clearFilter();
    m_customerGrid->view()->setFocus(Qt::OtherFocusReason);
}

void TFrm_Cari_Stok_Fiyat::reject()
{
    requestCancel();
}

bool TFrm_Cari_Stok_Fiyat::hasUnsavedWork() const
{
    if (m_edited)
        return true;
    // Text typed into an open cell that has not been written yet also counts.
    auto* line = qobject_cast<QLineEdit*>(m_priceGrid->currentEditor());
    return line && line->isModified();
}

bool TFrm_Cari_Stok_Fiyat::requestCancel()
{
    // With nothing done, cancelling asks nothing; false leaves the dialog open.
    if (hasUnsavedWork() && !FormCommands::confirmDiscard(this))
        return false;
    cancel();
    return true;
}

void TFrm_Cari_Stok_Fiyat::addProduct()
{
    DataSet* cari = m_company.data().Tbl_Cari_Left;
    DataSet* liste = m_company.data().Tbl_Cari_Stok_Fiyat;
    // A new row needs a customer to belong to.
    if (!cari->isActive() || cari->isEmpty()) {
        MessageService::show(this, QStringLiteral("Müşteri bulunamadı. Müşteri girişi yapınız."),
            QStringLiteral("Bilgi"), MessageService::Icon::Information, MessageService::Buttons::Ok);
        return;
    }
    // A refused value in the open cell stops the add, so the bad text stays in its editor for
    // correcting.
    if (!commitListEditor())
        return;
    const bool added = ErrorDisplay::run(this, [&] {
        liste->last();
        liste->append();
        // Ties the row to the customer current in Tbl_Cari_Left.
        liste->setValue(QStringLiteral("CARI_KART_ID"), cari->value(QStringLiteral("ID")));
        liste->post();
    });
    // A failed add leaves m_edited and the focus as they were.
    if (!added)
        return;
    m_edited = true;
    DataGridView* view = m_priceGrid->view();
    view->setFocus(Qt::OtherFocusReason);
    m_priceGrid->setCurrentField(kStokKartId);
    if (!m_priceGrid->currentEditor()) {
        // The cell was current already while the keyboard was elsewhere: enter it afresh.
        view->setCurrentIndex(QModelIndex());
        m_priceGrid->setCurrentField(kStokKartId);
    }
}

void TFrm_Cari_Stok_Fiyat::deleteProduct()
{
    DataSet* liste = m_company.data().Tbl_Cari_Stok_Fiyat;
    // A closed or empty list has no current row to remove.
    if (!liste->isActive() || liste->isEmpty()) {
        MessageService::warnNothingToDelete(this);
        return;
    }
    if (!MessageService::confirm(this, QStringLiteral("Bu kaydı silmek istiyor musunuz?"), QStringLiteral("Dikkat"),
            MessageService::Icon::Warning))
        return;
    // The flag only grows: a failed remove does not clear earlier work.
    m_edited |= ErrorDisplay::run(this, [this, liste] { liste->remove(); });
}

void TFrm_Cari_Stok_Fiyat::save()
{
    // The open cell is written first, or its text would be lost from the save.
    if (!commitListEditor())
        return;
    DataSet* liste = m_company.data().Tbl_Cari_Stok_Fiyat;
    const bool saved = ErrorDisplay::run(this, [this, liste] {
        // The cached rows are written before the commit so they become part of it; fullRefresh
        // then reads the list back as the database holds it.
        liste->applyUpdates();
        m_company.data().pFIBTransaction1->commitRetaining();
        if (liste->isActive())
            liste->fullRefresh();
    });
    // On failure, the form stays open with the changes still pending, so the user can correct or
    // cancel.
    if (!saved)
        return;
    closeSteps();
    done(QDialog::Accepted);
}

void TFrm_Cari_Stok_Fiyat::cancel()
{
    DataSet* liste = m_company.data().Tbl_Cari_Stok_Fiyat;
    const bool undone = ErrorDisplay::run(this, [this, liste] {
        // Cached changes are dropped before the rollback, so nothing unposted survives into the
        // reread.
        liste->cancelUpdates();
        m_company.data().pFIBTransaction1->rollbackRetaining();
        if (liste->isActive())
            liste->fullRefresh();
    });
    // A failure keeps the dialog open.
    if (!undone)
        return;
    closeSteps();
    done(QDialog::Rejected);
}

void TFrm_Cari_Stok_Fiyat::closeSteps()
{
    // A document form showing the same customers must not inherit our filter.
    m_customerGrid->clearFilter();
    // Closes only what FormCreate opened; a document form keeps its tables open.
    if (m_openedFrom == OpenedFrom::MainWindow) {
        ErrorDisplay::run(this, [this] {
            m_company.data().Tbl_Cari_Left->close();
            m_company.data().Tbl_Cari_Stok_Fiyat->close();
            m_company.data().Tbl_Stok_Liste->close();
        });
    }
}

bool TFrm_Cari_Stok_Fiyat::commitListEditor()
{
    QWidget* editor = m_priceGrid->currentEditor();
    // With no editor open there is nothing to write, and nothing can be refused.
    if (!editor)
        return true;
    // Cleared here, because a refusal from an earlier commit must not stop this one.
    m_refused = false;
    // The delegate's own route: the view hands the editor's text to it for writing.
    Q_EMIT m_priceGrid->view()->itemDelegate()->commitData(editor);
    // invalidInput comes from the grid in this thread, so showInvalidInput has run before this
    // line if the text was refused.
    return !m_refused;
}

void TFrm_Cari_Stok_Fiyat::showInvalidInput(const QString& field, const QString& text, const QString& message)
{
    m_refused = true;
    // A message from the grid is shown as it is.
    if (!message.isEmpty()) {
        ErrorDisplay::show(this, message);
        return;
    }
    DataSet* liste = m_company.data().Tbl_Cari_Stok_Fiyat;
    const int column = m_priceGrid->columnIndex(field);
    // Without a column for the field, the field name stands in for the caption; an unknown field
    // is treated as text.
    const QString caption = column >= 0 ? m_priceGrid->column(column).caption : field;
    const int f = liste->fieldIndex(field);
    const ColumnInfo::Kind kind = f >= 0 ? liste->column(f).kind : ColumnInfo::Kind::Text;
    ErrorDisplay::show(this, CellValues::invalidInputMessage(caption, text, kind));
}

bool TFrm_Cari_Stok_Fiyat::eventFilter(QObject* watched, QEvent* event)
{
    // A key found in this table is consumed and its command run, whichever widget had it.
    if (FormCommands::runKeyCommand(this, watched, event,
            { { Qt::Key_F2, [this] { save(); } }, { Qt::Key_F3, [this] { requestCancel(); } },
                { Qt::Key_F7, [this] { addProduct(); } }, { Qt::Key_F8, [this] { deleteProduct(); } } }))
        return true;
    // A cell too narrow for its text shows the whole text as a hint.
    if (event->type() == QEvent::ToolTip && watched == m_priceGrid->view()->viewport()) {
        auto* help = static_cast<QHelpEvent*>(event);
        DataGridView* view = m_priceGrid->view();
        const QModelIndex index = view->indexAt(help->pos());
        const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
        // The cell's width less the focus frame margin and one pixel on each side: a 120 px cell
        // with a 2 px margin leaves 114 px, so a name 130 px wide gets the hint.
        const int room
            = view->visualRect(index).width() - 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        if (!text.isEmpty() && view->fontMetrics().horizontalAdvance(text) > room)
            QToolTip::showText(help->globalPos(), text, view->viewport(), view->visualRect(index));
        else
            QToolTip::hideText();
        // Every tooltip event on the list's viewport is handled here, so no other tooltip appears
        // there.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
