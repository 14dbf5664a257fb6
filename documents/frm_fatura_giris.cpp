/*
 * The invoice entry form: a DocumentForm set up by invoiceSetup over the invoice header and line
 * tables, with four pages. The customer page adds a band with the Add Invoice button and a grid of
 * the current customer's open waybills; the two invoicing buttons turn one or all of them into an
 * invoice through m_service. The document page adds the waybills linked to the current invoice and
 * its totals. Two list pages, all invoices and all invoice lines, run their SQL each time they are
 * selected. The constructor builds every widget and connection, then calls formReady() last; a
 * form opened from invoicing jumps to the document page on show.
 */
#include "documents/frm_fatura_giris.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "db/dataset.h"
#include "documents/document_widgets.h"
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

// Builds the DocumentSetup that the base form is constructed with: the document kind, the header
// and line tables, the state codes with their captions, the button captions and the behaviour
// flags.
DocumentSetup invoiceSetup(TFrm_DataModule* dm)
{
    DocumentSetup s;
    s.kind = DocumentService::Kind::Invoice;
    s.objectName = QStringLiteral("Frm_Fatura_Giris");
    s.title = QStringLiteral("Fatura Bilgi Girişi");
    s.header = dm->Tbl_Fatura_Ust;
    s.lines = dm->Tbl_Fatura_Alt;
    s.lineSource = dm->Ds_Fatura_Alt;
    // Each pair maps a stored state code to the caption shown for it.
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
    // Tables are opened in this list's order; the two open-waybill tables come just before the
    // invoice header and lines.
    s.openOrder = { dm->Tbl_Tanimlar, dm->Tbl_Cari_Left, dm->Tbl_Stok_Liste, dm->Tbl_Cari_Stok_Fiyat,
        dm->Tbl_Irsaliye_Ust_Ftr, dm->Tbl_Irsaliye_Alt_Ftr, dm->Tbl_Fatura_Ust, dm->Tbl_Fatura_Alt };
    // The open waybills of the invoicing commands stay open.
    s.closeOrder = { dm->Tbl_Tanimlar, dm->Tbl_Cari_Left, dm->Tbl_Cari_Stok_Fiyat, dm->Tbl_Irsaliyeler,
        dm->Tbl_Stok_Liste, dm->Tbl_Fatura_Ust, dm->Tbl_Fatura_Alt };
    // This is the form's starting size.
    s.size = QSize(1040, 720);
    return s;
}

} // namespace

// invoiceSetup runs before the base constructor, so company.data() must already be usable here.
TFrm_Fatura_Giris::TFrm_Fatura_Giris(Company& company, QWidget* parent, OpenedFrom openedFrom)
    : DocumentForm(company, invoiceSetup(&company.data()), parent)
    , m_openedFrom(openedFrom)
{
    TFrm_DataModule* dm = &company.data();
    using Column = DataGrid::Column;

    m_customerDefinitionsButton->setObjectName(QStringLiteral("cxButton6"));
    m_deleteDocumentButton->setObjectName(QStringLiteral("cxButton13"));
    m_designButton->setObjectName(QStringLiteral("cxButton14"));
    m_printButton->setObjectName(QStringLiteral("cxButton12"));
    m_addLineButton->setObjectName(QStringLiteral("cxButton66"));
    m_deleteLineButton->setObjectName(QStringLiteral("cxButton15"));
    m_documentDefinitionsButton->setObjectName(QStringLiteral("cxButton16"));

    // --- "Müşteri Listesi": the band that starts an invoice, the invoicing strip and the
    // chosen customer's open waybills
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(8, 0, 0, 0);
    auto* band = new QFrame(right);
    band->setObjectName(QStringLiteral("pnlFatura"));
    band->setFrameShape(QFrame::StyledPanel);
    band->setAutoFillBackground(true);
    // The light-blue band colour is set on the Window role; autoFillBackground above makes the
    // frame actually paint it.
    QPalette bandColour = band->palette();
    bandColour.setColor(QPalette::Window, QColor(0xdc, 0xe8, 0xf5));
    band->setPalette(bandColour);
    auto* bandLayout = new QHBoxLayout(band);
    auto* texts = new QVBoxLayout;
    m_titleLabel = makeHelpText(QStringLiteral("Fatura Bölümü : "), true);
    m_titleLabel->setObjectName(QStringLiteral("lblBaslik"));
    m_helpText = makeHelpText(QStringLiteral("Yeni fatura kesmek için öncelikle bir müşteri şeçiniz.\n"
                                             "\"Fatura Ekle\" butonuna tıklayın. Daha önceden kesilen\n"
                                             "irsaliyeleri faturalandırmak için \"Seçili İrsaliyeyi Faturalandır\"\n"
                                             "veya \"Tümünü Faturalandır \" butonuna tıklayınız."));
    m_helpText->setObjectName(QStringLiteral("lblYardim"));
    // makeHelpText's labels are reparented into the band so that they sit inside its layout.
    m_titleLabel->setParent(band);
    m_helpText->setParent(band);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_helpText);
    bandLayout->addLayout(texts, 1);
    // The base form's Add button moves into the band and is enlarged to at least 140 by 72 pixels.
    m_addDocumentButton->setParent(band);
    m_addDocumentButton->setMinimumSize(140, 72);
    bandLayout->addWidget(m_addDocumentButton);
    rightLayout->addWidget(band);

    auto* strip = new QHBoxLayout;
    m_invoiceSelectedButton = makeButton(QStringLiteral("cxButton8"), QStringLiteral("Seçili İrsaliyeyi Faturalandır"));
    m_invoiceAllButton = makeButton(QStringLiteral("cxButton9"), QStringLiteral("Tümünü Faturalandır"));
    // The casts give the initializer list a single element type; the customer-definitions button
    // from the base form moves into this strip too.
    for (QWidget* w : { static_cast<QWidget*>(m_invoiceSelectedButton), static_cast<QWidget*>(m_invoiceAllButton),
             static_cast<QWidget*>(m_customerDefinitionsButton) }) {
        w->setParent(right);
        strip->addWidget(w);
    }
    strip->addStretch(1);
    rightLayout->addLayout(strip);

    m_openWaybills = new DataGrid(right);
    m_openWaybills->view()->setObjectName(QStringLiteral("cxGridDBBandedTableView1"));
    m_openWaybills->setModel(dm->Ds_Irsaliye_Ust_Ftr);
    // The state column's footer counts rows, which shows how many open waybills the grid holds,
    // formatted with ",0".
    Column state(QStringLiteral("FATURA_IRSALIYE"), QStringLiteral("Durum"), 45);
    state.footer = Column::Summary::Count;
    state.footerFormat = QStringLiteral(",0");
    m_openWaybills->setColumns({ state, Column(QStringLiteral("SERI"), QStringLiteral("Seri"), 55),
        Column(QStringLiteral("EVRAK_NO"), QStringLiteral("Sıra No"), 70),
        Column(QStringLiteral("TARIH"), QStringLiteral("Tarih"), 85),
        Column(QStringLiteral("SAAT"), QStringLiteral("Saat"), 60),
        Column(QStringLiteral("UNVANI"), QStringLiteral("Müşteri Ünvanı"), 200) });
    m_openWaybills->setRowSelect(true);
    m_openWaybills->setFooterVisible(true);
    // The customer-name column takes all spare width; its index is looked up by field rather than
    // assumed.
    m_openWaybills->view()->horizontalHeader()->setSectionResizeMode(
        m_openWaybills->columnIndex(QStringLiteral("UNVANI")), QHeaderView::Stretch);
    rightLayout->addWidget(m_openWaybills, 1);
    m_customerPage = makeCustomerPage(right);
    m_customerPage->setObjectName(QStringLiteral("cxTabSheet5"));

    // --- "Fatura Bilgileri", with the waybills of the invoice and its totals at the bottom
    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    // One column per waybill linked to the current invoice, with the waybill date and number as
    // its two rows.
    m_linkedWaybills = new RecordColumnsView(dm->Tbl_Irsaliyeler,
        { { QStringLiteral("TARIH"), QStringLiteral("İrsaliye Tarihi :") },
            { QStringLiteral("EVRAK_NO"), QStringLiteral("İrsaliye No :") } },
        bottom);
    m_linkedWaybills->setObjectName(QStringLiteral("cxDBVerticalGrid3"));
    // The height fits exactly two rows: two default row heights, the frame on top and bottom, and
    // 2 pixels. With 30-pixel rows and a 1-pixel frame that is 60 + 2 + 2 = 64.
    m_linkedWaybills->setFixedHeight(
        2 * m_linkedWaybills->verticalHeader()->defaultSectionSize() + 2 * m_linkedWaybills->frameWidth() + 2);
    // The totals follow the invoice header's current row and refill themselves when it changes.
    m_totals = new TotalsBlock(dm->Tbl_Fatura_Ust,
        { { QStringLiteral("ARA_TOPLAM"), QStringLiteral("TOPLAM") },
            { QStringLiteral("ISKONTO_TOPLAM"), QStringLiteral("İSKONTO") },
            { QStringLiteral("KDV_TOPLAM"), QStringLiteral("K.D.V.") },
            { QStringLiteral("GENEL_TOPLAM"), QStringLiteral("GENEL TOPLAM") } },
        bottom);
    m_totals->setObjectName(QStringLiteral("cxDBVerticalGrid1"));
    // The totals keep a fixed 300-pixel width, while the linked-waybill view takes the rest of the
    // row, pinned to the top.
    m_totals->setFixedWidth(300);
    bottomLayout->addWidget(m_linkedWaybills, 1, Qt::AlignTop);
    bottomLayout->addWidget(m_totals);
    m_documentPage = makeDocumentPage(bottom);
    m_documentPage->setObjectName(QStringLiteral("cxTabSheet4"));

    // --- "Kesilen Faturalar"
    auto money = [](const QString& field, const QString& caption) {
        Column c(field, caption, 105);
        c.displayFormat = QStringLiteral(",0.00");
        c.footer = Column::Summary::Sum;
        c.footerFormat = QStringLiteral(",0.00");
        return c;
    };
    m_invoiceList = makeListGrid(QStringLiteral("cxGridDBTableView1"),
        { Column(QStringLiteral("SERI"), QStringLiteral("Seri"), 50),
            Column(QStringLiteral("EVRAK_NO"), QStringLiteral("Sıra No"), 70),
            Column(QStringLiteral("TARIH"), QStringLiteral("Tarih"), 85),
            Column(QStringLiteral("UNVANI"), QStringLiteral("Cari Ünvanı"), 220),
            Column(QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"), 110),
            Column(QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"), 95),
            money(QStringLiteral("ARA_TOPLAM"), QStringLiteral("TOPLAM")),
            money(QStringLiteral("KDV_TOPLAM"), QStringLiteral("K.D.V.")),
            money(QStringLiteral("GENEL_TOPLAM"), QStringLiteral("GENEL TOPLAM")) });
    m_invoiceList->setGroupBoxVisible(true);
    m_invoiceList->setFooterVisible(true);
    m_invoiceList->view()->horizontalHeader()->setSectionResizeMode(
        m_invoiceList->columnIndex(QStringLiteral("UNVANI")), QHeaderView::Stretch);
    m_inspectInvoiceButton = makeButton(QStringLiteral("cxButton1"), QStringLiteral("Fatura İncele"));
    m_exportInvoicesButton = makeButton(QStringLiteral("cxButton2"), QStringLiteral("Excel'e Aktar"));
    m_invoiceListPage = makeListPage(m_invoiceList, m_inspectInvoiceButton, m_exportInvoicesButton);
    m_invoiceListPage->setObjectName(QStringLiteral("cxTabSheet1"));

    // --- "Fatura Ürün Listesi": every line of every invoice, wider than the page
    Column quantity(QStringLiteral("miktar"), QStringLiteral("Miktar"), 80);
    quantity.numberFormat = dm->miktar_ondalik_format;
    Column unitPrice(QStringLiteral("birim_Fiyat"), QStringLiteral("Birim Fiyat"), 95);
    unitPrice.numberFormat = dm->para_ondalik_format;
    m_productLineList = makeListGrid(QStringLiteral("cxGridDBTableView2"),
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
    m_productLineList->setGroupBoxVisible(true);
    m_inspectProductLineButton = makeButton(QStringLiteral("cxButton7"), QStringLiteral("Fatura İncele"));
    m_exportProductLinesButton = makeButton(QStringLiteral("cxButton10"), QStringLiteral("Excel'e Aktar"));
    m_productLinePage = makeListPage(m_productLineList, m_inspectProductLineButton, m_exportProductLinesButton);
    m_productLinePage->setObjectName(QStringLiteral("cxTabSheet2"));

    // Pages are added in this order, so the customer page is tab 0 and the product-line page is
    // tab 3.
    finishLayout(
        { { m_customerPage, QStringLiteral("Müşteri Listesi") }, { m_documentPage, QStringLiteral("Fatura Bilgileri") },
            { m_invoiceListPage, QStringLiteral("Kesilen Faturalar") },
            { m_productLinePage, QStringLiteral("Fatura Ürün Listesi") } });
    m_pages->setObjectName(QStringLiteral("cxPageControl2"));
    // The base form clears these three lists when the form is shown and when it closes.
    m_listsClearedOnShowAndClose = { m_customerList, m_openWaybills, m_invoiceList };

    // The keyboard's way through the form.
    QList<QWidget*> chain;
    // A filter editor joins the chain only when the customer list has one for that field; missing
    // ones are skipped.
    for (const QString& field : { QStringLiteral("UNVANI"), QStringLiteral("OZEL_KOD") })
        if (QLineEdit* filter = m_customerList->filterEditor(field))
            chain << filter;
    chain << m_customerList->view() << m_addDocumentButton << m_invoiceSelectedButton << m_invoiceAllButton
          << m_customerDefinitionsButton << m_openWaybills->view();
    for (const QString& field : { QStringLiteral("SERI"), QStringLiteral("EVRAK_NO"), QStringLiteral("TARIH"),
             QStringLiteral("SAAT"), QStringLiteral("OZEL_ALAN"), QStringLiteral("OZEL_KOD"), QStringLiteral("VADE"),
             QStringLiteral("VADE_TARIHI"), QStringLiteral("SEVK_TARIHI"), QStringLiteral("SEVK_NO"),
             QStringLiteral("TESLIM_EDEN"), QStringLiteral("TESLIM_ALAN") })
        chain << m_headerGrid->editor(field);
    chain << m_deleteDocumentButton << m_designButton << m_printButton << m_addLineButton << m_deleteLineButton
          << m_documentDefinitionsButton << m_lineGrid->view() << m_inspectInvoiceButton << m_exportInvoicesButton
          << m_invoiceList->view() << m_inspectProductLineButton << m_exportProductLinesButton
          << m_productLineList->view() << m_saveButton << m_cancelButton;
    // Each setTabOrder call places a widget right after the previous one, so n widgets take n - 1
    // calls.
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    connect(m_invoiceSelectedButton, &QPushButton::clicked, this, [this] { invoiceSelectedWaybill(); });
    connect(m_invoiceAllButton, &QPushButton::clicked, this, [this] { invoiceAllWaybills(); });
    connect(m_inspectInvoiceButton, &QPushButton::clicked, this, &TFrm_Fatura_Giris::inspectInvoice);
    connect(m_inspectProductLineButton, &QPushButton::clicked, this, &TFrm_Fatura_Giris::inspectProductLine);
    // Activating a row does the same as the matching inspect button.
    connect(m_invoiceList, &DataGrid::rowActivated, this, &TFrm_Fatura_Giris::inspectInvoice);
    connect(m_productLineList, &DataGrid::rowActivated, this, &TFrm_Fatura_Giris::inspectProductLine);
    // The two list pages load only when their tab becomes current, and they reload every time it
    // is chosen again.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* page = m_pages->widget(index);
        if (page == m_invoiceListPage)
            showInvoiceList();
        else if (page == m_productLinePage)
            showProductLineList();
    });
    // A change of the current customer in Tbl_Cari_Left drops any filter left on the open-waybill
    // grid.
    connect(dm->Tbl_Cari_Left, &DataSet::currentChanged, this, &TFrm_Fatura_Giris::customerChanged);

    // formReady() comes last, once every page, tab order and connection exists.
    formReady();
}

TFrm_Fatura_Giris::~TFrm_Fatura_Giris()
{
}

void TFrm_Fatura_Giris::open(Company& company, QWidget* parent, OpenedFrom openedFrom)
{
    // The unique_ptr destroys the form when the modal run ends, even if exec throws.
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
    // The base form's show logic runs first; only then does the invoicing opening jump to the
    // document page.
    DocumentForm::formShow();
    if (m_openedFrom == OpenedFrom::Invoicing)
        m_pages->setCurrentWidget(m_documentPage);
}

void TFrm_Fatura_Giris::documentChanged(const QVariant& id)
{
    // The waybills this invoice was made from; none for an invoice entered directly.
    company().data().Irsaliyeler_Ac(id);
}

void TFrm_Fatura_Giris::inspectInvoice()
{
    inspect(m_invoiceList);
}

void TFrm_Fatura_Giris::inspectProductLine()
{
    // The rows here are invoice lines, so the invoice to inspect is found through FATURA_ID.
    inspect(m_productLineList, QStringLiteral("FATURA_ID"));
}

void TFrm_Fatura_Giris::showInvoiceList()
{
    // The whole header table is listed, with no filter.
    showList(m_invoiceList, QStringLiteral("select * from SATIS_FATURASI_UST"));
}

void TFrm_Fatura_Giris::showProductLineList()
{
    showList(m_productLineList, productListSql());
}

void TFrm_Fatura_Giris::customerChanged()
{
    // The open waybills follow the new customer; a filter set for the old one goes.
    if (m_openWaybills->dataSet()->isFiltered())
        m_openWaybills->clearFilter();
}

bool TFrm_Fatura_Giris::invoiceSelectedWaybill()
{
    return invoiceWaybills(false);
}

bool TFrm_Fatura_Giris::invoiceAllWaybills()
{
    return invoiceWaybills(true);
}

bool TFrm_Fatura_Giris::invoiceWaybills(bool all)
{
    DataSet* waybills = m_openWaybills->dataSet();
    // With no data set, an inactive one or no rows there is nothing to invoice, and the call
    // returns false without a message.
    if (!waybills || !waybills->isActive() || waybills->recordCount() < 1)
        return false;
    // The customer comes from the customer list's current row, and the single waybill from the
    // open-waybill grid's current row.
    const int customer = m_customerList->dataSet()->field(QStringLiteral("ID")).asInteger();
    const auto scope = all
        ? DocumentService::InvoicingScope::allOfCustomer(customer)
        : DocumentService::InvoicingScope::selected(customer, waybills->field(QStringLiteral("ID")).asInteger());
    int invoice = 0;
    // An invoice id of 0 means nothing was made, and it is treated like a thrown error: false,
    // with no page change.
    if (!ErrorDisplay::run(this, [&] { invoice = m_service.invoiceWaybills(scope); }) || invoice == 0)
        return false;
    // The new invoice was current before its waybills were linked to it.
    documentLinksChanged();
    // The newly made invoice is shown on its own page.
    m_pages->setCurrentWidget(m_documentPage);
    return true;
}
