#include "documents/frm_fatura_giris.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "db/dataset.h"
#include "documents/document_widgets.h"
#include "printing/frm_datamodule_rapor.h"
#include "ui/data_grid.h"
#include "ui/error_display.h"
#include "ui/modal_runner.h"
#include "ui/record_navigator.h"
#include "ui/vertical_grid.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

DocumentSetup invoiceSetup(TFrm_DataModule* dm)
{
    DocumentSetup s;
    s.kind = DocumentService::Kind::Invoice;
    s.objectName = QStringLiteral("Frm_Fatura_Giris");
    s.title = QStringLiteral("Fatura Bilgi Girişi");
    s.header = dm->Tbl_Fatura_Ust;
    s.lines = dm->Tbl_Fatura_Alt;
    s.lineSource = dm->Ds_Fatura_Alt;
    s.states = { { QStringLiteral("IF"), QStringLiteral("İrsaliyeli Fatura") },
        { QStringLiteral("F"), QStringLiteral("İrsaliye Faturalandırma") } };
    s.lock = DocumentSetup::Lock::ProductAndQuantity;
    s.postLineWhenEditing = true;
    s.refreshOnPriceChange = true;
    s.discountColumn = true;
    s.documentPageBeforeHeader = true;
    s.deleteQuestion = QStringLiteral("Faturayı silmek istiyor musunuz?");
    s.lineCountFormat = QStringLiteral(" ,0");
    s.addCaption = QStringLiteral("Fatura Ekle");
    s.deleteCaption = QStringLiteral("Fatura Sil");
    s.designCaption = QStringLiteral("Fatura Tasarla");
    s.printCaption = QStringLiteral("Fatura Yazdır");
    s.newCustomerCaption = QStringLiteral("Yeni Müşteri");
    s.openOrder = { dm->Tbl_Tanimlar, dm->Tbl_Cari_Left, dm->Tbl_Stok_Liste, dm->Tbl_Cari_Stok_Fiyat,
        dm->Tbl_Irsaliye_Ust_Ftr, dm->Tbl_Irsaliye_Alt_Ftr, dm->Tbl_Fatura_Ust, dm->Tbl_Fatura_Alt };
    // The open waybills of the invoicing commands stay open.
    s.closeOrder = { dm->Tbl_Tanimlar, dm->Tbl_Cari_Left, dm->Tbl_Cari_Stok_Fiyat, dm->Tbl_Irsaliyeler,
        dm->Tbl_Stok_Liste, dm->Tbl_Fatura_Ust, dm->Tbl_Fatura_Alt };
    s.size = QSize(1040, 720);
    return s;
}

} // namespace

TFrm_Fatura_Giris::TFrm_Fatura_Giris(Company& company, QWidget* parent, OpenedFrom openedFrom)
    : DocumentForm(company, invoiceSetup(&company.data()), parent)
    , m_openedFrom(openedFrom)
{
    TFrm_DataModule* dm = &company.data();
    using Column = DataGrid::Column;

    cxGrid1DBTableView1 = customerList;
    cxButton5 = btnAddDocument;
    cxButton6 = btnCustomerDefinitions;
    cxDBVerticalGrid2 = headerGrid;
    cxDBNavigator1 = navigator;
    cxButton13 = btnDeleteDocument;
    cxButton14 = btnDesign;
    cxButton12 = btnPrint;
    cxButton66 = btnAddLine;
    cxButton15 = btnDeleteLine;
    cxButton16 = btnDocumentDefinitions;
    cxGrid2DBBandedTableView1 = lineGrid;
    cxButton4 = btnSave;
    cxButton3 = btnCancel;
    cxButton6->setObjectName(QStringLiteral("cxButton6"));
    cxButton13->setObjectName(QStringLiteral("cxButton13"));
    cxButton14->setObjectName(QStringLiteral("cxButton14"));
    cxButton12->setObjectName(QStringLiteral("cxButton12"));
    cxButton66->setObjectName(QStringLiteral("cxButton66"));
    cxButton15->setObjectName(QStringLiteral("cxButton15"));
    cxButton16->setObjectName(QStringLiteral("cxButton16"));

    // --- "Müşteri Listesi": the band that starts an invoice, the invoicing strip and the
    // chosen customer's open waybills
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(8, 0, 0, 0);
    auto* band = new QFrame(right);
    band->setObjectName(QStringLiteral("pnlFatura"));
    band->setFrameShape(QFrame::StyledPanel);
    band->setAutoFillBackground(true);
    QPalette bandColour = band->palette();
    bandColour.setColor(QPalette::Window, QColor(0xdc, 0xe8, 0xf5));
    band->setPalette(bandColour);
    auto* bandLayout = new QHBoxLayout(band);
    auto* texts = new QVBoxLayout;
    lblBaslik = makeHelpText(QStringLiteral("Fatura Bölümü : "), true);
    lblBaslik->setObjectName(QStringLiteral("lblBaslik"));
    lblYardim = makeHelpText(QStringLiteral("Yeni fatura kesmek için öncelikle bir müşteri şeçiniz.\n"
                                            "\"Fatura Ekle\" butonuna tıklayın. Daha önceden kesilen\n"
                                            "irsaliyeleri faturalandırmak için \"Seçili İrsaliyeyi Faturalandır\"\n"
                                            "veya \"Tümünü Faturalandır \" butonuna tıklayınız."));
    lblYardim->setObjectName(QStringLiteral("lblYardim"));
    lblBaslik->setParent(band);
    lblYardim->setParent(band);
    texts->addWidget(lblBaslik);
    texts->addWidget(lblYardim);
    bandLayout->addLayout(texts, 1);
    cxButton5->setParent(band);
    cxButton5->setMinimumSize(140, 72);
    bandLayout->addWidget(cxButton5);
    rightLayout->addWidget(band);

    auto* strip = new QHBoxLayout;
    cxButton8 = makeButton(QStringLiteral("cxButton8"), QStringLiteral("Seçili İrsaliyeyi Faturalandır"));
    cxButton9 = makeButton(QStringLiteral("cxButton9"), QStringLiteral("Tümünü Faturalandır"));
    for (QWidget* w :
        { static_cast<QWidget*>(cxButton8), static_cast<QWidget*>(cxButton9), static_cast<QWidget*>(cxButton6) }) {
        w->setParent(right);
        strip->addWidget(w);
    }
    strip->addStretch(1);
    rightLayout->addLayout(strip);

    cxGridDBBandedTableView1 = new DataGrid(right);
    cxGridDBBandedTableView1->view()->setObjectName(QStringLiteral("cxGridDBBandedTableView1"));
    cxGridDBBandedTableView1->setModel(dm->Ds_Irsaliye_Ust_Ftr);
    Column state(QStringLiteral("FATURA_IRSALIYE"), QStringLiteral("İ/F"), 45);
    state.footer = Column::Summary::Count;
    state.footerFormat = QStringLiteral(",0");
    cxGridDBBandedTableView1->setColumns({ state, Column(QStringLiteral("SERI"), QStringLiteral("Seri"), 55),
        Column(QStringLiteral("EVRAK_NO"), QStringLiteral("Sıra No"), 70),
        Column(QStringLiteral("TARIH"), QStringLiteral("Tarih"), 85),
        Column(QStringLiteral("SAAT"), QStringLiteral("Saat"), 60),
        Column(QStringLiteral("UNVANI"), QStringLiteral("Müşteri Ünvanı"), 200) });
    cxGridDBBandedTableView1->setRowSelect(true);
    cxGridDBBandedTableView1->setFooterVisible(true);
    cxGridDBBandedTableView1->view()->horizontalHeader()->setSectionResizeMode(
        cxGridDBBandedTableView1->columnIndex(QStringLiteral("UNVANI")), QHeaderView::Stretch);
    rightLayout->addWidget(cxGridDBBandedTableView1, 1);
    cxTabSheet5 = makeCustomerPage(right);
    cxTabSheet5->setObjectName(QStringLiteral("cxTabSheet5"));

    // --- "Fatura Bilgileri", with the waybills of the invoice and its totals at the bottom
    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    cxDBVerticalGrid3 = new RecordColumnsView(dm->Tbl_Irsaliyeler,
        { { QStringLiteral("TARIH"), QStringLiteral("İrsaliye Tarihi :") },
            { QStringLiteral("EVRAK_NO"), QStringLiteral("İrsaliye No :") } },
        bottom);
    cxDBVerticalGrid3->setObjectName(QStringLiteral("cxDBVerticalGrid3"));
    cxDBVerticalGrid3->setFixedHeight(
        2 * cxDBVerticalGrid3->verticalHeader()->defaultSectionSize() + 2 * cxDBVerticalGrid3->frameWidth() + 2);
    cxDBVerticalGrid1 = new TotalsBlock(dm->Tbl_Fatura_Ust,
        { { QStringLiteral("ARA_TOPLAM"), QStringLiteral("TOPLAM") },
            { QStringLiteral("ISKONTO_TOPLAM"), QStringLiteral("İSKONTO") },
            { QStringLiteral("KDV_TOPLAM"), QStringLiteral("K.D.V.") },
            { QStringLiteral("GENEL_TOPLAM"), QStringLiteral("GENEL TOPLAM") } },
        bottom);
    cxDBVerticalGrid1->setObjectName(QStringLiteral("cxDBVerticalGrid1"));
    cxDBVerticalGrid1->setFixedWidth(300);
    bottomLayout->addWidget(cxDBVerticalGrid3, 1, Qt::AlignTop);
    bottomLayout->addWidget(cxDBVerticalGrid1);
    cxTabSheet4 = makeDocumentPage(bottom);
    cxTabSheet4->setObjectName(QStringLiteral("cxTabSheet4"));

    // --- "Kesilen Faturalar"
    auto money = [](const QString& field, const QString& caption) {
        Column c(field, caption, 105);
        c.displayFormat = QStringLiteral(",0.00");
        c.footer = Column::Summary::Sum;
        c.footerFormat = QStringLiteral(",0.00");
        return c;
    };
    cxGridDBTableView1 = makeListGrid(QStringLiteral("cxGridDBTableView1"),
        { Column(QStringLiteral("SERI"), QStringLiteral("Seri"), 50),
            Column(QStringLiteral("EVRAK_NO"), QStringLiteral("Sıra No"), 70),
            Column(QStringLiteral("TARIH"), QStringLiteral("Tarih"), 85),
            Column(QStringLiteral("UNVANI"), QStringLiteral("Cari Ünvanı"), 220),
            Column(QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"), 110),
            Column(QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"), 95),
            money(QStringLiteral("ARA_TOPLAM"), QStringLiteral("TOPLAM")),
            money(QStringLiteral("KDV_TOPLAM"), QStringLiteral("K.D.V.")),
            money(QStringLiteral("GENEL_TOPLAM"), QStringLiteral("GENEL TOPLAM")) });
    cxGridDBTableView1->setGroupBoxVisible(true);
    cxGridDBTableView1->setFooterVisible(true);
    cxGridDBTableView1->view()->horizontalHeader()->setSectionResizeMode(
        cxGridDBTableView1->columnIndex(QStringLiteral("UNVANI")), QHeaderView::Stretch);
    cxButton1 = makeButton(QStringLiteral("cxButton1"), QStringLiteral("Fatura İncele"));
    cxButton2 = makeButton(QStringLiteral("cxButton2"), QStringLiteral("Excel'e Aktar"));
    cxTabSheet1 = makeListPage(cxGridDBTableView1, cxButton1, cxButton2);
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));

    // --- "Fatura Ürün Listesi": every line of every invoice, wider than the page
    Column quantity(QStringLiteral("miktar"), QStringLiteral("Miktar"), 80);
    quantity.numberFormat = dm->miktar_ondalik_format;
    Column unitPrice(QStringLiteral("birim_Fiyat"), QStringLiteral("Birim Fiyat"), 95);
    unitPrice.numberFormat = dm->para_ondalik_format;
    cxGridDBTableView2 = makeListGrid(QStringLiteral("cxGridDBTableView2"),
        { Column(QStringLiteral("SERI"), QStringLiteral("Seri"), 50),
            Column(QStringLiteral("EVRAK_NO"), QStringLiteral("Sıra No"), 70),
            // The invoice's date: the line has a TARIH of its own.
            Column(QStringLiteral("FATURA_TARIHI"), QStringLiteral("Tarih"), 85),
            Column(QStringLiteral("UNVANI"), QStringLiteral("Cari Ünvanı"), 220),
            Column(QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"), 110),
            Column(QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"), 95),
            Column(QStringLiteral("stok_kodu"), QStringLiteral("Stok Kodu"), 90),
            Column(QStringLiteral("stok_adi"), QStringLiteral("Stok Adı"), 200), quantity,
            Column(QStringLiteral("birim"), QStringLiteral("Birim"), 60), unitPrice,
            Column(QStringLiteral("Tutar"), QString(), 95),
            Column(QStringLiteral("iskonto_orani"), QStringLiteral("İsk.Oran"), 70),
            Column(QStringLiteral("indirim_tutari"), QStringLiteral("İskonto Tutarı"), 95),
            Column(QStringLiteral("matrah"), QStringLiteral("Matrah"), 95),
            Column(QStringLiteral("KDV_ORANI"), QStringLiteral("Kdv%"), 55),
            Column(QStringLiteral("kdv_tutari"), QStringLiteral("Kdv Tutarı"), 95),
            Column(QStringLiteral("kdvli_matrah"), QStringLiteral("Satır Tutar"), 100) });
    cxGridDBTableView2->setGroupBoxVisible(true);
    cxButton7 = makeButton(QStringLiteral("cxButton7"), QStringLiteral("Fatura İncele"));
    cxButton10 = makeButton(QStringLiteral("cxButton10"), QStringLiteral("Excel'e Aktar"));
    cxTabSheet2 = makeListPage(cxGridDBTableView2, cxButton7, cxButton10);
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));

    finishLayout({ { cxTabSheet5, QStringLiteral("Müşteri Listesi") },
        { cxTabSheet4, QStringLiteral("Fatura Bilgileri") }, { cxTabSheet1, QStringLiteral("Kesilen Faturalar") },
        { cxTabSheet2, QStringLiteral("Fatura Ürün Listesi") } });
    cxPageControl2 = pageControl;
    cxPageControl2->setObjectName(QStringLiteral("cxPageControl2"));
    m_listsClearedOnShowAndClose = { cxGrid1DBTableView1, cxGridDBBandedTableView1, cxGridDBTableView1 };

    // The keyboard's way through the form.
    QList<QWidget*> chain;
    for (const QString& field : { QStringLiteral("UNVANI"), QStringLiteral("OZEL_KOD") })
        if (QLineEdit* filter = cxGrid1DBTableView1->filterEditor(field))
            chain << filter;
    chain << cxGrid1DBTableView1->view() << cxButton5 << cxButton8 << cxButton9 << cxButton6
          << cxGridDBBandedTableView1->view();
    for (const QString& field : { QStringLiteral("SERI"), QStringLiteral("EVRAK_NO"), QStringLiteral("TARIH"),
             QStringLiteral("SAAT"), QStringLiteral("OZEL_ALAN"), QStringLiteral("OZEL_KOD") })
        chain << cxDBVerticalGrid2->editor(field);
    chain << cxButton13 << cxButton14 << cxButton12 << cxButton66 << cxButton15 << cxButton16
          << cxGrid2DBBandedTableView1->view() << cxButton1 << cxButton2 << cxGridDBTableView1->view() << cxButton7
          << cxButton10 << cxGridDBTableView2->view() << cxButton4 << cxButton3;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    connect(cxButton5, &QToolButton::clicked, this, &TFrm_Fatura_Giris::cxButton5Click);
    connect(cxButton13, &QPushButton::clicked, this, &TFrm_Fatura_Giris::cxButton13Click);
    connect(cxButton12, &QToolButton::clicked, this, &TFrm_Fatura_Giris::cxButton12Click);
    connect(cxButton14, &QPushButton::clicked, this, &TFrm_Fatura_Giris::cxButton14Click);
    connect(cxButton4, &QPushButton::clicked, this, &TFrm_Fatura_Giris::cxButton4Click);
    connect(cxButton3, &QPushButton::clicked, this, &TFrm_Fatura_Giris::cxButton3Click);
    connect(cxButton8, &QPushButton::clicked, this, [this] { cxButton8Click(); });
    connect(cxButton9, &QPushButton::clicked, this, [this] { cxButton9Click(); });
    connect(cxButton66, &QPushButton::clicked, this, &TFrm_Fatura_Giris::cxButton66Click);
    connect(cxButton15, &QPushButton::clicked, this, &TFrm_Fatura_Giris::cxButton15Click);
    connect(cxButton1, &QPushButton::clicked, this, &TFrm_Fatura_Giris::cxButton1Click);
    connect(cxButton7, &QPushButton::clicked, this, &TFrm_Fatura_Giris::cxButton7Click);
    connect(cxGridDBTableView1, &DataGrid::rowActivated, this, &TFrm_Fatura_Giris::cxGridDBTableView1DblClick);
    connect(cxGridDBTableView2, &DataGrid::rowActivated, this, &TFrm_Fatura_Giris::cxGridDBTableView2DblClick);
    connect(cxPageControl2, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* page = cxPageControl2->widget(index);
        if (page == cxTabSheet1)
            cxTabSheet1Show();
        else if (page == cxTabSheet2)
            cxTabSheet2Show();
    });
    connect(
        dm->Tbl_Cari_Left, &DataSet::currentChanged, this, &TFrm_Fatura_Giris::cxGrid1DBTableView1FocusedRecordChanged);

    formReady();
}

TFrm_Fatura_Giris::~TFrm_Fatura_Giris()
{
}

void TFrm_Fatura_Giris::open(Company& company, QWidget* parent, OpenedFrom openedFrom)
{
    std::unique_ptr<TFrm_Fatura_Giris> form(new TFrm_Fatura_Giris(company, parent, openedFrom));
    if (parent)
        form->move(parent->window()->frameGeometry().center() - form->rect().center());
    ModalRunner::exec(form.get());
}

QString TFrm_Fatura_Giris::productListSql()
{
    // The header's series is added, and its date named apart from the line's own TARIH.
    // clang-format off
    return QStringList{
        QStringLiteral("  select  "),
        QStringLiteral("    satis_faturasi_ust.unvani, "),
        QStringLiteral("    satis_faturasi_ust.adres_1, "),
        QStringLiteral("    satis_faturasi_ust.adres_2, "),
        QStringLiteral("    satis_faturasi_ust.vergi_dairesi, "),
        QStringLiteral("    satis_faturasi_ust.vergi_no, "),
        QStringLiteral("    satis_faturasi_ust.seri, "),
        QStringLiteral("    satis_faturasi_ust.evrak_no, "),
        QStringLiteral("    satis_faturasi_ust.tarih as fatura_tarihi, "),
        QStringLiteral("    satis_faturasi_ust.ara_toplam,  "),
        QStringLiteral("    satis_faturasi_ust.iskonto_toplam, "),
        QStringLiteral("    satis_faturasi_ust.kdv_toplam, "),
        QStringLiteral("    satis_faturasi_ust.genel_toplam,  "),
        QStringLiteral("    satis_faturasi_alt.*  "),
        QStringLiteral("    from satis_faturasi_alt "),
        QStringLiteral("    LEFT join satis_faturasi_ust on(satis_faturasi_alt.fatura_id = satis_faturasi_ust.id)"),
    }.join(u'\n');
    // clang-format on
}

void TFrm_Fatura_Giris::formShow()
{
    DocumentForm::formShow();
    if (m_openedFrom == OpenedFrom::Invoicing)
        cxPageControl2->setCurrentWidget(cxTabSheet4);
}

void TFrm_Fatura_Giris::documentChanged(const QVariant& id)
{
    // The waybills this invoice was made from; none for an invoice entered directly.
    company().data().Irsaliyeler_Ac(id);
}

void TFrm_Fatura_Giris::cxButton5Click()
{
    addDocument();
}

void TFrm_Fatura_Giris::cxButton13Click()
{
    deleteDocument();
}

void TFrm_Fatura_Giris::cxButton4Click()
{
    save();
}

void TFrm_Fatura_Giris::cxButton3Click()
{
    cancel();
}

void TFrm_Fatura_Giris::cxButton66Click()
{
    addLine();
}

void TFrm_Fatura_Giris::cxButton15Click()
{
    deleteLine();
}

void TFrm_Fatura_Giris::cxButton1Click()
{
    inspect(cxGridDBTableView1);
}

void TFrm_Fatura_Giris::cxButton7Click()
{
    inspect(cxGridDBTableView2, QStringLiteral("FATURA_ID"));
}

void TFrm_Fatura_Giris::cxGridDBTableView1DblClick()
{
    inspect(cxGridDBTableView1);
}

void TFrm_Fatura_Giris::cxGridDBTableView2DblClick()
{
    inspect(cxGridDBTableView2, QStringLiteral("FATURA_ID"));
}

void TFrm_Fatura_Giris::cxTabSheet1Show()
{
    showList(cxGridDBTableView1, QStringLiteral("select * from SATIS_FATURASI_UST"));
}

void TFrm_Fatura_Giris::cxTabSheet2Show()
{
    showList(cxGridDBTableView2, productListSql());
}

void TFrm_Fatura_Giris::cxGrid1DBTableView1FocusedRecordChanged()
{
    // The open waybills follow the new customer; a filter set for the old one goes.
    if (cxGridDBBandedTableView1->dataSet()->isFiltered())
        cxGridDBBandedTableView1->clearFilter();
}

bool TFrm_Fatura_Giris::cxButton8Click()
{
    return invoiceWaybills(false);
}

bool TFrm_Fatura_Giris::cxButton9Click()
{
    return invoiceWaybills(true);
}

bool TFrm_Fatura_Giris::invoiceWaybills(bool all)
{
    DataSet* waybills = cxGridDBBandedTableView1->dataSet();
    if (!waybills || !waybills->isActive() || waybills->recordCount() < 1)
        return false;
    const int customer = cxGrid1DBTableView1->dataSet()->field(QStringLiteral("ID")).asInteger();
    const auto scope = all
        ? DocumentService::InvoicingScope::allOfCustomer(customer)
        : DocumentService::InvoicingScope::selected(customer, waybills->field(QStringLiteral("ID")).asInteger());
    int invoice = 0;
    if (!ErrorDisplay::run(this, [&] { invoice = m_service.invoiceWaybills(scope); }) || invoice == 0)
        return false;
    // The new invoice was current before its waybills were linked to it.
    documentLinksChanged();
    cxPageControl2->setCurrentWidget(cxTabSheet4);
    return true;
}

void TFrm_Fatura_Giris::cxButton12Click()
{
    report()->Yazdir(TFrm_DataModule_Rapor::Belge::Fatura, this);
}

void TFrm_Fatura_Giris::cxButton14Click()
{
    report()->Tasarla(TFrm_DataModule_Rapor::Belge::Fatura, this);
}
