/*
 * Runs the program's main window for one logged-in Company. Toolbar buttons, menu entries and tree
 * nodes all lead to numbered commands: makeAction stores each command's QAction under its number,
 * and runCommand opens the matching form only when that number has an enabled action. The
 * right-hand panel shows a DataSet of waybills whose select statement fillList swaps between two
 * lists. Faturalandır invoices the current row's customer through DocumentService, then opens the
 * invoice form and refreshes the list. On a program-made show the window loads the list, selects
 * the first command node and fits its frame into the work area.
 */
#include "app/frm_anaform.h"

#include "admin/frm_firma_tanimlari.h"
#include "admin/frm_kullanici.h"
#include "admin/frm_sirket_bilgileri.h"
#include "admin/frm_yedekleme.h"
#include "app/clickable_label.h"
#include "app/frm_hakkinda.h"
#include "app/maker_info.h"
#include "app/pictures.h"
#include "data/company.h"
#include "data/company_tables.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/dataset_model.h"
#include "documents/frm_ebelge_iptal.h"
#include "documents/frm_fatura_giris.h"
#include "documents/frm_irsaliye_giris.h"
#include "documents/service/document_service.h"
#include "masterdata/frm_birim_kodlari.h"
#include "masterdata/frm_cari_kart.h"
#include "masterdata/frm_cari_stok_fiyat.h"
#include "masterdata/frm_stok_karti.h"
#include "masterdata/frm_tanimlar.h"
#include "platform/caps_lock.h"
#include "platform/format_settings.h"
#include "platform/program_name.h"
#include "platform/version.h"
#include "printing/grid_export.h"
#include "ui/data_grid.h"
#include "ui/error_display.h"
#include "ui/message_service.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Item data role holding a tree node's command number; nodes without it, such as Tanımlar, run
// nothing.
constexpr int kCommandRole = Qt::UserRole + 1;
}

// The waybill data set and its model are made before buildClient, which hands m_waybillsModel to
// the panel's grid.
TFRMANAFORM::TFRMANAFORM(Company& company, QWidget* parent)
    : QMainWindow(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_company(company)
{
    setObjectName(QStringLiteral("FRMANAFORM"));
    // Closing the window deletes it, which runs the destructor and so restores Caps Lock.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(
        ProgramName::name() + QStringLiteral(" - Fatura ve İrsaliye Yazdırma Programı - Sürüm " KORVAN_VERSION));

    // The panel's list; its statements are set by the list commands.
    m_waybills = new DataSet(QStringLiteral("Tbl_Rapor1"), this);
    m_waybills->setConnection(m_company.data().Database);
    m_waybills->setTransaction(m_company.data().Transaction);
    m_waybillsModel = new DataSetModel(m_waybills, this);
    m_waybillsModel->setObjectName(QStringLiteral("Ds_Rapor1"));
    const QString waybillSelect = QStringLiteral("select * from irsaliye_ust");
    {
        // Refresh, insert, update and delete statements for IRSALIYE_UST are generated from the
        // table's columns and this plain select; the select itself is replaced later by fillList.
        const auto m = CompanyTables::modifySql(
            QStringLiteral("IRSALIYE_UST"), CompanyTables::columns(QStringLiteral("IRSALIYE_UST")), waybillSelect);
        m_waybills->setRefreshSql(m.refresh);
        m_waybills->setInsertSql(m.insert);
        m_waybills->setUpdateSql(m.update);
        m_waybills->setDeleteSql(m.remove);
        m_waybills->setAutoUpdate(QStringLiteral("IRSALIYE_UST"), QStringLiteral("ID"), QString());
    }

    buildToolbar();
    buildClient();
    applyStartSettings();
}

TFRMANAFORM::~TFRMANAFORM()
{
    // The program ends with the main window: Caps Lock goes back to what it found.
    CapsLock::restore();
}

TFRMANAFORM* TFRMANAFORM::showMainWindow(Company& company)
{
    // The window has no parent and frees itself when closed, so the returned pointer is only good
    // until then.
    auto* window = new TFRMANAFORM(company);
    window->show();
    return window;
}

void TFRMANAFORM::applyStartSettings()
{
    FormatSettings::global().applyMainWindowFormats();

    // Cover the desktop's work area without being maximised.
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // setFixedSize stops the user resizing; fitFrameIntoWorkArea later shrinks the window by
        // its frame once the desktop has drawn one.
        setGeometry(area);
        setFixedSize(area.size());
    }
    // Paired with CapsLock::restore in the destructor.
    CapsLock::switchOn();
}

QAction* TFRMANAFORM::makeAction(int number, const QString& caption, const QString& picture)
{
    auto* a = new QAction(Pictures::command(picture), caption, this);
    a->setToolTip(caption);
    a->setStatusTip(caption);
    a->setObjectName(QStringLiteral("komut%1").arg(number));
    // Every route to a command ends in runCommand, which checks again that the action exists and
    // is enabled.
    connect(a, &QAction::triggered, this, [this, number] { runCommand(number); });
    // m_actions is indexed by command number and padded with nulls; e.g. registering number 7
    // while it holds 3 entries appends five nulls (indices 3 to 7), then sets index 7.
    while (m_actions.size() <= number)
        m_actions.append(nullptr);
    m_actions[number] = a;
    return a;
}

QAction* TFRMANAFORM::action(int number) const
{
    // Null for a number outside m_actions or for a padded slot that was never registered.
    return number >= 0 && number < m_actions.size() ? m_actions[number] : nullptr;
}

void TFRMANAFORM::buildToolbar()
{
    auto* bar = new QToolBar(QStringLiteral("Araç Çubuğu"), this);
    bar->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, bar);
    // With PreventContextMenu and a disabled toggle action, the toolbar cannot be hidden.
    bar->toggleViewAction()->setEnabled(false);

    bar->addAction(makeAction(Irsaliye, QStringLiteral("İrsaliye"), QStringLiteral("İrsaliye")));
    bar->addAction(makeAction(Fatura, QStringLiteral("Fatura"), QStringLiteral("Fatura")));
    bar->addSeparator();
    bar->addAction(makeAction(Musteriler, QStringLiteral("Müşteriler"), QStringLiteral("Müşteriler")));
    bar->addAction(makeAction(Urunler, QStringLiteral("Ürünler"), QStringLiteral("Ürünler")));
    bar->addAction(makeAction(MusteriFiyat, QStringLiteral("Müşteri Fiyat"), QStringLiteral("Fiyat")));
    bar->addSeparator();

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuTanimlar"));
    menu->setToolTipsVisible(true);
    menu->addAction(makeAction(GenelAyarlar, QStringLiteral("Genel Ayarlar"), QStringLiteral("Ayarlar")));
    menu->addSeparator();
    menu->addAction(makeAction(Kullanicilar, QStringLiteral("Kullanıcılar"), QStringLiteral("Kullanıcılar")));
    // The directory's companies, apart from the logged-in company's own details below.
    menu->addAction(makeAction(Sirketim, QStringLiteral("Şirketler"), QStringLiteral("Şirketim")));
    menu->addAction(
        makeAction(SirketBilgileri, QStringLiteral("Şirket Bilgileri"), QStringLiteral("Şirket Bilgileri")));
    menu->addAction(makeAction(BirimKodlari, QStringLiteral("Birim Kodları"), QStringLiteral("Birim Kodları")));
    menu->addSeparator();
    menu->addAction(makeAction(Yedekle, QStringLiteral("Yedekle"), QStringLiteral("Yedekle")));
    menu->addAction(makeAction(GeriYukle, QStringLiteral("Geri Yükle"), QStringLiteral("Geri Yükle")));
    menu->addAction(makeAction(YedeklemeAyarlari, QStringLiteral("Yedekleme Ayarları"), QStringLiteral("Ayarlar")));
    m_definitionsButton = new QToolButton(bar);
    m_definitionsButton->setObjectName(QStringLiteral("btnTanimlar"));
    m_definitionsButton->setText(QStringLiteral("Tanımlar"));
    m_definitionsButton->setToolTip(QStringLiteral("Tanımlar"));
    m_definitionsButton->setIcon(Pictures::command(QStringLiteral("Tanımlar")));
    m_definitionsButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_definitionsButton->setMenu(menu);
    // A click on the button itself, not only on its arrow, opens the menu, at the mouse.
    m_definitionsButton->setPopupMode(QToolButton::InstantPopup);
    // The filter makes a left press open the menu at the mouse rather than under the button.
    m_definitionsButton->installEventFilter(this);
    bar->addWidget(m_definitionsButton);
    bar->addAction(makeAction(Hakkinda, QStringLiteral("Hakkında"), QStringLiteral("Hakkında")));
    bar->addSeparator();
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    bar->addAction(makeAction(Cikis, QStringLiteral("Programdan Çıkış"), QStringLiteral("Çıkış")));
}

void TFRMANAFORM::buildClient()
{
    auto* client = new QFrame(this);
    client->setObjectName(QStringLiteral("pnlClient"));
    client->setAutoFillBackground(true);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, Qt::white);
    client->setPalette(pal);
    auto* clientLayout = new QHBoxLayout(client);
    clientLayout->setContentsMargins(7, 7, 7, 7);

    // Left column: logo and navigation tree.
    auto* left = new QWidget(client);
    left->setFixedWidth(226);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_logo = new ClickableLabel(left);
    m_logo->setObjectName(QStringLiteral("imgLogo"));
    m_logo->setPixmap(Pictures::logo(QSize(210, 90)));
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setCursor(Qt::PointingHandCursor);
    connect(m_logo, &ClickableLabel::clicked, this, &TFRMANAFORM::openWebSite);
    leftLayout->addWidget(m_logo);

    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::Box);
    m_tree->setCursor(Qt::PointingHandCursor);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setIndentation(19);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(true);
    m_tree->setExpandsOnDoubleClick(true);
    auto node = [](QTreeWidgetItem* parent, const QString& text, int command) {
        auto* item = new QTreeWidgetItem(parent, { text });
        if (command >= 0)
            item->setData(0, kCommandRole, command);
        return item;
    };
    auto* root = new QTreeWidgetItem(m_tree, { QStringLiteral("Korvan Fatura ve İrsaliye " KORVAN_VERSION) });
    node(root, QStringLiteral("İrsaliye"), Irsaliye);
    node(root, QStringLiteral("Fatura"), Fatura);
    node(root, QStringLiteral("Müşteriler"), Musteriler);
    node(root, QStringLiteral("Ürünler"), Urunler);
    node(root, QStringLiteral("Müşteri Fiyat"), MusteriFiyat);
    // Made without placing it on the toolbar or menu: runCommand ignores a number that has no
    // action, so the tree node below needs this one to run.
    makeAction(IptalEdilenEBelgeler, QStringLiteral("İptal Edilen e-Belgeler"), QStringLiteral("Fatura"));
    node(root, QStringLiteral("İptal Edilen e-Belgeler"), IptalEdilenEBelgeler);
    // -1 stores no command, so Enter or a double-click on this node runs nothing.
    auto* definitions = node(root, QStringLiteral("Tanımlar"), -1);
    node(definitions, QStringLiteral("Genel Ayarlar"), GenelAyarlar);
    node(definitions, QStringLiteral("Kullanıcılar"), Kullanicilar);
    node(definitions, QStringLiteral("Şirketler"), Sirketim);
    node(root, QStringLiteral("Hakkında"), Hakkinda);
    node(root, QStringLiteral("Programdan Çıkış"), Cikis);
    // A double-click on a node runs the current node, which that click has just selected.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { runSelectedNode(); });
    // Enter and Return in the tree are caught in eventFilter.
    m_tree->installEventFilter(this);
    // A double-click beside the nodes runs the selected node's command too.
    m_tree->viewport()->installEventFilter(this);
    leftLayout->addWidget(m_tree, 1);
    clientLayout->addWidget(left);

    // Right: the open-waybill panel.
    auto* panel = new QWidget(client);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    auto* header = new QFrame(panel);
    header->setObjectName(QStringLiteral("pnlBaslik"));
    header->setStyleSheet(QStringLiteral("#pnlBaslik { background: #2b3a4a; }"));
    auto* headerLayout = new QHBoxLayout(header);
    auto* headerPicture = new QLabel(header);
    headerPicture->setPixmap(Pictures::command(QStringLiteral("İrsaliye")).pixmap(20, 20));
    auto* caption = new QLabel(QStringLiteral("FATURALANDIRILACAK İRSALİYELER"), header);
    caption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    headerLayout->addWidget(headerPicture);
    headerLayout->addWidget(caption, 1);
    panelLayout->addWidget(header);

    auto* strip = new QFrame(panel);
    strip->setObjectName(QStringLiteral("pnlDugmeler"));
    strip->setStyleSheet(QStringLiteral("#pnlDugmeler { background: #dce6f2; }"));
    auto* stripLayout = new QHBoxLayout(strip);
    auto button = [&](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, strip);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    auto* all = button(QStringLiteral("btnFaturalandirilacak"), QStringLiteral("Faturalandırılacak İrsaliyeler"));
    connect(all, &QPushButton::clicked, this, &TFRMANAFORM::listOpenWaybills);
    stripLayout->addWidget(all);
    auto* week = button(QStringLiteral("btn7Gun"), QStringLiteral("7 Gün İçinde Faturalandırılacak"));
    connect(week, &QPushButton::clicked, this, &TFRMANAFORM::listWaybillsOfLastWeek);
    stripLayout->addWidget(week);
    auto* invoice = button(QStringLiteral("btnFaturalandir"), QStringLiteral("Faturalandır"));
    QFont bold = invoice->font();
    bold.setBold(true);
    invoice->setFont(bold);
    connect(invoice, &QPushButton::clicked, this, [this] { invoiceListedCustomer(); });
    stripLayout->addWidget(invoice);
    auto* search = button(QStringLiteral("btnKayitAra"), QStringLiteral("Kayıt Ara"));
    connect(search, &QPushButton::clicked, this, &TFRMANAFORM::searchByNumber);
    stripLayout->addWidget(search);
    stripLayout->addStretch(1);
    auto* excel = button(QStringLiteral("btnExcel"), QStringLiteral("Excel'e Aktar"));
    connect(excel, &QPushButton::clicked, this, &TFRMANAFORM::exportList);
    stripLayout->addWidget(excel);
    panelLayout->addWidget(strip);

    m_waybillList = new DataGrid(panel);
    m_waybillList->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_waybillList->setModel(m_waybillsModel);
    // Only "Seri" and "Saat" sort on a click: the list keeps its order by customer and date.
    auto unsorted = [](const QString& field, const QString& caption, int width) {
        DataGrid::Column c(field, caption, width);
        c.sortable = false;
        return c;
    };
    m_waybillList->setColumns({ DataGrid::Column(QStringLiteral("SERI"), QStringLiteral("Seri"), 70),
        unsorted(QStringLiteral("EVRAK_NO"), QStringLiteral("Seri No"), 90),
        unsorted(QStringLiteral("TARIH"), QStringLiteral("Evrak Tarihi"), 100),
        DataGrid::Column(QStringLiteral("SAAT"), QStringLiteral("Saat"), 70),
        unsorted(QStringLiteral("UNVANI"), QStringLiteral("Müşteri Adı/Ünvanı"), 400) });
    m_waybillList->setRowSelect(true);
    m_waybillList->view()->horizontalHeader()->setStretchLastSection(true);
    // The filter row is also where searchByNumber puts the focus.
    m_waybillList->setFilterRowVisible(true, QStringLiteral("Arama ve filtre tanımlamak için buraya tıklayın."));
    connect(m_waybillList, &DataGrid::dataError, this,
        [this](const QString& message) { ErrorDisplay::show(this, message); });
    panelLayout->addWidget(m_waybillList, 1);
    clientLayout->addWidget(panel, 1);

    setCentralWidget(client);
}

void TFRMANAFORM::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only shows made by the program, such as the first show(), prepare the window; shows from the
    // window system, like a restore after minimising, leave the list and tree as they are.
    if (!event->spontaneous()) {
        prepareOnShow();
        // The desktop puts its frame around the window once it is shown.
        QTimer::singleShot(0, this, &TFRMANAFORM::fitFrameIntoWorkArea);
    }
}

void TFRMANAFORM::fitFrameIntoWorkArea()
{
    QScreen* screen = this->screen();
    if (!screen)
        return;
    // The title bar and borders go inside the work area too, so that nothing of the window
    // hangs below a small screen's edge.
    const QRect area = screen->availableGeometry();
    // frameGeometry includes the title bar and borders while geometry does not; e.g. a 1920 by
    // 1040 work area with a 16 by 39 frame gives an inside of 1904 by 1001.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize inside = area.size() - frame;
    // No frame known yet on either axis, or the window already has the inside size: nothing to
    // change.
    if ((frame.width() <= 0 && frame.height() <= 0) || inside == size())
        return;
    setFixedSize(inside);
    move(area.topLeft());
}

void TFRMANAFORM::prepareOnShow()
{
    // A failure here is shown, and the list is still loaded after it.
    ErrorDisplay::run(this, [this] {
        m_company.data().Para_Ondalik();
        m_company.data().Miktar_Ondalik();
    });
    // The panel shows what waits to be invoiced from the start.
    listOpenWaybills();
    m_tree->expandAll();
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    // The first child of the root is the İrsaliye node, so Enter at once opens the waybill form.
    m_tree->setCurrentItem(root->child(0));
    m_tree->setFocus();
}

bool TFRMANAFORM::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed so the tree does not act on it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runSelectedNode();
            return true;
        }
    }
    if (m_tree && watched == m_tree->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a double-click on empty space is handled here; one on an item goes through
        // itemDoubleClicked, so the command does not run twice, and the event still passes on.
        if (mouse->button() == Qt::LeftButton && !m_tree->itemAt(mouse->position().toPoint()))
            runSelectedNode();
    }
    if (watched == m_definitionsButton && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Returning true stops the button's own press handling, so the menu pops up once, at
            // the mouse.
            m_definitionsButton->menu()->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFRMANAFORM::runSelectedNode()
{
    // It is always the selected node that counts.
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    const QVariant command = item->data(0, kCommandRole);
    if (command.isValid())
        runCommand(command.toInt());
}

void TFRMANAFORM::runCommand(int number)
{
    QAction* a = action(number);
    // Also the gate for every toolbar, menu and tree route: a disabled action blocks its command
    // from all of them.
    if (!a || !a->isEnabled())
        return;
    switch (number) {
    case Irsaliye:
        TFrm_Irsaliye_Giris::open(m_company, this);
        // A waybill saved there waits to be invoiced here.
        refreshWaybillList();
        break;
    case Fatura:
        TFrm_Fatura_Giris::open(m_company, this);
        break;
    case Musteriler:
        TFrm_Cari_Kart::open(m_company, this);
        break;
    case Urunler:
        TFrm_Stok_Karti::open(m_company, this);
        break;
    case MusteriFiyat:
        // Opened from here, the form opens and closes its own data sets.
        TFrm_Cari_Stok_Fiyat::open(m_company, this, OpenedFrom::MainWindow);
        break;
    case GenelAyarlar:
        TFrm_Tanimlar::open(m_company, this);
        // Changed decimals take effect at once in every grid.
        ErrorDisplay::run(this, [this] {
            m_company.data().Para_Ondalik();
            m_company.data().Miktar_Ondalik();
        });
        break;
    case Kullanicilar:
        // Without a directory the Kullanıcılar and Şirketler commands do nothing.
        if (m_company.directory())
            TFrm_Kullanici::open(*m_company.directory(), this);
        break;
    case Sirketim:
        if (m_company.directory())
            TFrm_Firma_Tanimlari::open(*m_company.directory(), this);
        break;
    case BirimKodlari:
        TFrm_Birim_Kodlari::open(m_company, this);
        break;
    case SirketBilgileri:
        openCompanyDetails();
        break;
    case Yedekle:
        BackupCommands::backUp(this, m_company);
        break;
    case GeriYukle:
        BackupCommands::restore(this);
        break;
    case YedeklemeAyarlari:
        TFrm_Yedekleme::open(m_company, this);
        break;
    case IptalEdilenEBelgeler:
        TFrm_EBelge_Iptal::open(m_company, this);
        break;
    case Hakkinda:
        TFRMHAKKINDA::open(this);
        break;
    case Cikis:
        quit();
        break;
    default:
        break;
    }
}

void TFRMANAFORM::openCompanyDetails()
{
    TFrm_DataModule_Firma* directory = m_company.directory();
    // Needs both the directory and a company id above zero.
    if (!directory || m_company.id() <= 0)
        return;
    TFrm_Sirket_Bilgileri::open(*directory->IBDatabase, m_company.id(), *m_company.data().Database, this);
}

void TFRMANAFORM::quit()
{
    if (!MessageService::confirm(this, QStringLiteral("Programdan çıkmak istiyor musunuz?"), QStringLiteral("Uyarı"),
            MessageService::Icon::Information))
        return;
    ErrorDisplay::run(this, [this] {
        TFrm_DataModule& dm = m_company.data();
        // Tables are closed before the database they use; the window is closed afterwards even
        // when one of these fails, the error having been shown.
        dm.Tbl_Tanimlar->close();
        dm.Tbl_Fatura_Alt->close();
        dm.Tbl_Fatura_Ust->close();
        dm.Database->close();
    });
    close();
}

void TFRMANAFORM::openWebSite()
{
    QDesktopServices::openUrl(QUrl(MakerInfo::webUrl()));
}

void TFRMANAFORM::fillList(const QString& sql)
{
    // Filters are cleared first so a filter typed for the old list does not hide rows of the new
    // one; the statement is swapped only while the data set is closed.
    m_waybillList->clearFilter();
    ErrorDisplay::run(this, [this, &sql] {
        m_waybills->close();
        m_waybills->setSelectSql(sql);
        m_waybills->open();
    });
}

void TFRMANAFORM::listOpenWaybills()
{
    // Only rows whose fatura_irsaliye is 'I' are listed, ordered by customer and then date so each
    // customer's waybills sit together.
    fillList(QStringLiteral("select * from irsaliye_ust where fatura_irsaliye='I' ")
        + QStringLiteral(" order by CARI_KART_ID,TARIH"));
}

void TFRMANAFORM::listWaybillsOfLastWeek()
{
    // CURRENT_DATE-tarih counts the days since the waybill's date: one dated three days ago gives
    // 3 and is listed, one eight days ago gives 8 and is not; the same 'I' filter and order apply.
    fillList(QStringLiteral("select * from irsaliye_ust  ") + QStringLiteral(" WHERE FATURA_IRSALIYE = 'I'")
        + QStringLiteral(" AND  CURRENT_DATE-tarih <= 7 ") + QStringLiteral(" order by CARI_KART_ID,TARIH"));
}

void TFRMANAFORM::refreshWaybillList()
{
    // With no list open yet, the full open list is loaded instead of refreshed.
    if (!m_waybills->isActive()) {
        listOpenWaybills();
        return;
    }
    // The list chosen last ("7 Gün" or all) stays the one shown.
    ErrorDisplay::run(this, [this] { m_waybills->fullRefresh(); });
}

void TFRMANAFORM::searchByNumber()
{
    m_waybillList->clearFilter();
    // The grid view takes the focus first so the EVRAK_NO filter cell can receive it.
    m_waybillList->view()->setFocus(Qt::OtherFocusReason);
    m_waybillList->focusFilterCell(QStringLiteral("EVRAK_NO"));
}

bool TFRMANAFORM::invoiceListedCustomer()
{
    // An inactive or empty list shows Kayıt bulunamadı and invoices nothing.
    if (!m_waybills->isActive() || m_waybills->recordCount() < 1) {
        MessageService::show(this, QStringLiteral("Kayıt bulunamadı !"), QStringLiteral("Bilgi"),
            MessageService::Icon::Information, MessageService::Buttons::Ok);
        return false;
    }
    // The scope comes from the current row: its customer, its own id and its document number.
    const auto scope = DocumentService::InvoicingScope::listedCustomer(
        m_waybills->field(QStringLiteral("CARI_KART_ID")).asInteger(),
        m_waybills->field(QStringLiteral("ID")).asInteger(), m_waybills->field(QStringLiteral("EVRAK_NO")).asString());
    std::unique_ptr<QProgressDialog> progress;
    auto showProgress = [&](int done, int total) {
        // A single waybill gets no progress dialog.
        if (total < 2)
            return;
        if (!progress) {
            // Made on the first report with two or more waybills; it has no cancel button, appears
            // only after 500 ms and neither closes nor resets itself when full.
            progress = std::make_unique<QProgressDialog>(
                QStringLiteral("İrsaliyeler faturalandırılıyor..."), QString(), 0, total, this);
            progress->setObjectName(QStringLiteral("prgFaturalandir"));
            progress->setWindowTitle(QStringLiteral("Bilgi"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setCancelButton(nullptr);
            progress->setMinimumDuration(500);
            progress->setAutoClose(false);
            progress->setAutoReset(false);
        }
        // A report with done at zero only creates the dialog.
        if (done > 0)
            progress->setValue(done);
        // Gone once every waybill is taken, before the invoice's last lines are written.
        if (done == total)
            progress.reset();
    };
    DocumentService documents(m_company.data());
    const bool made = ErrorDisplay::run(this, [&] {
        // Whether invoicing ends or throws, the dialog is gone before ErrorDisplay shows anything.
        const auto closeProgress = qScopeGuard([&] { progress.reset(); });
        try {
            documents.invoiceWaybills(scope, showProgress);
        } catch (const WaybillListOutOfDate&) {
            // A list that offered waybills no longer open is read again before the user is told.
            ErrorDisplay::run(this, [this] { m_waybills->fullRefresh(); });
            // Rethrown so ErrorDisplay::run shows the error and made becomes false.
            throw;
        }
    });
    if (!made)
        return false;

    // Reached only when the invoicing block threw nothing.
    TFrm_Fatura_Giris::open(m_company, this, OpenedFrom::Invoicing);
    // After "Kaydet" the customer's waybills are gone from the list, after "İptal" back.
    ErrorDisplay::run(this, [this] { m_waybills->fullRefresh(); });
    return true;
}

void TFRMANAFORM::exportList()
{
    // Exports the waybill panel's grid.
    GridExport::exportToWorkbook(m_waybillList, this);
}
