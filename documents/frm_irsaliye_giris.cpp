/*
 * The waybill entry form, built on DocumentForm: waybillSetup hands the base the waybill tables,
 * the two states, the captions and the extra transport rows of the header grid. The constructor
 * then lays out three tabs: the customer list with the add and definitions buttons and help text,
 * the document page, and the issued waybills list. It also chains the keyboard order through them
 * and wires inspecting and listing, and it calls formReady only after all of that. open shows the
 * form modally and deletes it when the modal run returns.
 */
#include "documents/frm_irsaliye_giris.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "db/dataset.h"
#include "ui/data_grid.h"
#include "ui/modal_runner.h"
#include "ui/record_navigator.h"
#include "ui/vertical_grid.h"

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

// Built before the base class exists, because its result is an argument to the DocumentForm
// constructor; everything it reads comes from the data module passed in.
DocumentSetup waybillSetup(TFrm_DataModule* dm)
{
    DocumentSetup s;
    s.kind = DocumentService::Kind::Waybill;
    s.objectName = QStringLiteral("Frm_Irsaliye_Giris");
    s.title = QStringLiteral("İrsaliye Kayıt Giriş");
    s.header = dm->Tbl_Irsaliye_Ust;
    s.lines = dm->Tbl_Irsaliye_Alt;
    s.lineSource = dm->DS_Irsaliye_Alt;
    // Each pair is the state code stored in the header and the label shown for it: "I" is an open
    // waybill and "F" an invoiced one.
    s.states = { { QStringLiteral("I"), QStringLiteral("İrsaliye") },
        { QStringLiteral("F"), QStringLiteral("Faturalandı") } };
    s.lock = DocumentSetup::Lock::Document;
    s.deleteQuestion = QStringLiteral("İrsaliyeyi silmek istiyor musunuz?");
    s.lineCountFormat = QStringLiteral(",0");
    s.productDropDownRows = 15;
    s.addCaption = QStringLiteral("İrsaliye Ekle");
    s.deleteCaption = QStringLiteral("İrsaliye Sil");
    s.designCaption = QStringLiteral("İrsaliye Tasarla");
    s.printCaption = QStringLiteral("İrsaliye Yazdır");
    s.newCustomerCaption = QStringLiteral("Yeni Müşteri ");
    // The transport an e-İrsaliye names: the driver, or else the carrier (the plate is "Plaka").
    using Row = VerticalGrid::Row;
    // Rows appended to the base's header grid, in this order, after its own fields; the names are
    // the header columns they edit.
    s.extraHeaderRows = { Row(Row::Kind::Time, QStringLiteral("SEVK_SAATI"), QStringLiteral("Sevk Saati")),
        Row(Row::Kind::Text, QStringLiteral("SOFOR_ADI"), QStringLiteral("Şoför Adı")),
        Row(Row::Kind::Text, QStringLiteral("SOFOR_SOYADI"), QStringLiteral("Şoför Soyadı")),
        Row(Row::Kind::Text, QStringLiteral("SOFOR_TCKN"), QStringLiteral("Şoför TCKN")),
        Row(Row::Kind::Text, QStringLiteral("TASIYICI_UNVANI"), QStringLiteral("Taşıyıcı Ünvanı")),
        Row(Row::Kind::Text, QStringLiteral("TASIYICI_VERGI_NO"), QStringLiteral("Taşıyıcı Vergi No")),
        Row(Row::Kind::Text, QStringLiteral("TASIYICI_IL"), QStringLiteral("Taşıyıcı İl")),
        Row(Row::Kind::Text, QStringLiteral("TASIYICI_ILCE"), QStringLiteral("Taşıyıcı İlçe")) };
    // The settings and customer sets come ahead of the waybill header and lines in this list;
    // closeOrder reuses the same list, so closing follows the same sequence.
    s.openOrder = { dm->Tbl_Tanimlar, dm->Tbl_Cari_Left, dm->Tbl_Cari_Stok_Fiyat, dm->Tbl_Irsaliye_Ust,
        dm->Tbl_Irsaliye_Alt, dm->Tbl_Stok_Liste };
    s.closeOrder = s.openOrder;
    s.size = QSize(1000, 660);
    return s;
}

} // namespace

TFrm_Irsaliye_Giris::TFrm_Irsaliye_Giris(Company& company, QWidget* parent)
    : DocumentForm(company, waybillSetup(&company.data()), parent)
{

    // These buttons belong to the base class; here they only receive object names, and the layout
    // below moves some of them.
    m_customerDefinitionsButton->setObjectName(QStringLiteral("cxButton11"));
    m_deleteDocumentButton->setObjectName(QStringLiteral("cxButton6"));
    m_designButton->setObjectName(QStringLiteral("cxButton9"));
    m_printButton->setObjectName(QStringLiteral("cxButton10"));
    m_addLineButton->setObjectName(QStringLiteral("cxButton1"));
    m_deleteLineButton->setObjectName(QStringLiteral("cxButton2"));
    m_documentDefinitionsButton->setObjectName(QStringLiteral("cxButton7"));

    // --- "Müşteri Listesi": how a waybill is started
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(16, 12, 8, 8);
    rightLayout->setSpacing(10);
    m_titleLabel = makeHelpText(QStringLiteral("İrsaliye Bölümü : "), true);
    m_startHelp = makeHelpText(QStringLiteral("Yeni irsaliye kesmek için öncelikle bir müşteri şeçiniz.\n"
                                              "\"İrsaliye Ekle\" butonuna tıklayın. Daha önceden\n"
                                              "tanımlanan ürünler ve fiyat miktar bilgileri otomatik gelecek."));
    m_pricesHelp = makeHelpText(QStringLiteral("Müşteriye ait ürün ve fiyat miktar bilgilerini değiştirmek\n"
                                               "veya yeni ürün eklemek için \"Tanımlar\" daha sonra\n"
                                               "\"Müşteri Fiyat Değiştir\" butonuna tıklayın."));
    m_titleLabel->setObjectName(QStringLiteral("lblBaslik"));
    m_startHelp->setObjectName(QStringLiteral("lblYardim1"));
    m_pricesHelp->setObjectName(QStringLiteral("lblYardim2"));
    for (QWidget* w : { static_cast<QWidget*>(m_titleLabel), static_cast<QWidget*>(m_startHelp),
             static_cast<QWidget*>(m_pricesHelp) }) {
        // Reparented before being added, so each label belongs to the right column rather than to
        // whatever parent makeHelpText gave it.
        w->setParent(right);
        rightLayout->addWidget(w);
    }
    m_addDocumentButton->setParent(right);
    m_customerDefinitionsButton->setParent(right);
    m_addDocumentButton->setMinimumSize(160, 72);
    m_customerDefinitionsButton->setMinimumWidth(160);
    rightLayout->addSpacing(8);
    rightLayout->addWidget(m_addDocumentButton, 0, Qt::AlignLeft);
    rightLayout->addWidget(m_customerDefinitionsButton, 0, Qt::AlignLeft);
    rightLayout->addStretch(1);
    // The right column is passed to makeCustomerPage, which builds the first tab around it.
    m_customerPage = makeCustomerPage(right);
    m_customerPage->setObjectName(QStringLiteral("cxTabSheet1"));

    // --- "İrsaliye Bilgi Girişi"
    m_documentPage = makeDocumentPage();
    m_documentPage->setObjectName(QStringLiteral("cxTabSheet2"));

    // --- "Kesilen İrsaliyeler"
    using Column = DataGrid::Column;
    // Column widths are starting widths in pixels; UNVANI is then set to stretch, so the customer
    // name takes whatever width is left.
    m_issuedList = makeListGrid(QStringLiteral("cxGridDBTableView1"),
        { Column(QStringLiteral("FATURA_IRSALIYE"), QStringLiteral("Durum"), 45),
            Column(QStringLiteral("SERI"), QStringLiteral("Seri"), 60),
            Column(QStringLiteral("EVRAK_NO"), QStringLiteral("Sıra No"), 80),
            Column(QStringLiteral("TARIH"), QStringLiteral("Tarih"), 90),
            Column(QStringLiteral("UNVANI"), QStringLiteral("Cari Ünvanı"), 300),
            Column(QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"), 130),
            Column(QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"), 110) });
    m_issuedList->setFooterVisible(true);
    m_issuedList->view()->horizontalHeader()->setSectionResizeMode(
        m_issuedList->columnIndex(QStringLiteral("UNVANI")), QHeaderView::Stretch);
    m_inspectButton = makeButton(QStringLiteral("cxButton8"), QStringLiteral("İrsaliye İncele"));
    m_exportButton = makeButton(QStringLiteral("cxButton12"), QStringLiteral("Excel'e Aktar"));
    m_issuedPage = makeListPage(m_issuedList, m_inspectButton, m_exportButton);
    m_issuedPage->setObjectName(QStringLiteral("cxTabSheet3"));

    // The tabs appear in the order given here: customer list, document page, issued list.
    finishLayout({ { m_customerPage, QStringLiteral("Müşteri Listesi") },
        { m_documentPage, QStringLiteral("İrsaliye Bilgi Girişi") },
        { m_issuedPage, QStringLiteral("Kesilen İrsaliyeler") } });
    m_pages->setObjectName(QStringLiteral("cxPageControl1"));
    // Both the customer list and the issued list are named here; the member name says they are
    // cleared when the form is shown and when it closes.
    m_listsClearedOnShowAndClose = { m_customerList, m_issuedList };

    // The keyboard's way through the form.
    QList<QWidget*> chain;
    for (const QString& field : { QStringLiteral("UNVANI"), QStringLiteral("OZEL_KOD") })
        if (QLineEdit* filter = m_customerList->filterEditor(field))
            chain << filter;
    chain << m_customerList->view() << m_addDocumentButton << m_customerDefinitionsButton;
    for (const QString& field : { QStringLiteral("SERI"), QStringLiteral("EVRAK_NO"), QStringLiteral("TARIH"),
             QStringLiteral("SAAT"), QStringLiteral("OZEL_ALAN"), QStringLiteral("OZEL_KOD"), QStringLiteral("VADE"),
             QStringLiteral("VADE_TARIHI"), QStringLiteral("SEVK_TARIHI"), QStringLiteral("SEVK_NO"),
             QStringLiteral("TESLIM_EDEN"), QStringLiteral("TESLIM_ALAN") })
        chain << m_headerGrid->editor(field);
    chain << m_deleteDocumentButton << m_designButton << m_printButton << m_addLineButton << m_deleteLineButton
          << m_documentDefinitionsButton << m_lineGrid->view() << m_inspectButton << m_exportButton;
    for (const QString& field : { QStringLiteral("FATURA_IRSALIYE"), QStringLiteral("SERI"), QStringLiteral("EVRAK_NO"),
             QStringLiteral("TARIH"), QStringLiteral("UNVANI"), QStringLiteral("VERGI_DAIRESI"),
             QStringLiteral("VERGI_NO") })
        if (QLineEdit* filter = m_issuedList->filterEditor(field))
            chain << filter;
    chain << m_issuedList->view() << m_saveButton << m_cancelButton;
    // Each widget is linked to the one before it: for a chain A, B, C this sets A→B, then B→C.
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    connect(m_inspectButton, &QPushButton::clicked, this, &TFrm_Irsaliye_Giris::inspectIssued);
    connect(m_issuedList, &DataGrid::rowActivated, this, &TFrm_Irsaliye_Giris::inspectIssued);
    // The issued list is read again every time its tab becomes current, rather than once when the
    // form is built.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) == m_issuedPage)
            showIssuedList();
    });

    // Called last, once the pages, tab order and connections all exist.
    formReady();
}

TFrm_Irsaliye_Giris::~TFrm_Irsaliye_Giris()
{
}

void TFrm_Irsaliye_Giris::open(Company& company, QWidget* parent)
{
    // The unique_ptr deletes the form when the modal run returns, or if it throws.
    std::unique_ptr<TFrm_Irsaliye_Giris> form(new TFrm_Irsaliye_Giris(company, parent));
    // The form's top-left is placed so both centres meet: with the window centred at (500, 400)
    // and a 1000×660 form, rect().center() is (499, 329), so the form moves to (1, 71). Without a
    // parent the position is left to Qt.
    if (parent)
        form->move(parent->window()->frameGeometry().center() - form->rect().center());
    ModalRunner::exec(form.get());
}

void TFrm_Irsaliye_Giris::inspectIssued()
{
    // The base shows the waybill of the list's current row on the document page.
    inspect(m_issuedList);
}

void TFrm_Irsaliye_Giris::showIssuedList()
{
    // The query has no filter, so open and invoiced waybills both appear; their state is the
    // "Durum" column, FATURA_IRSALIYE.
    showList(m_issuedList, QStringLiteral("select * from IRSALIYE_UST"));
}
