#include "documents/frm_irsaliye_giris.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "db/dataset.h"
#include "printing/frm_datamodule_rapor.h"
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

DocumentSetup waybillSetup(TFrm_DataModule* dm)
{
    DocumentSetup s;
    s.kind = DocumentService::Kind::Waybill;
    s.objectName = QStringLiteral("Frm_Irsaliye_Giris");
    s.title = QStringLiteral("İrsaliye Kayıt Giriş");
    s.header = dm->Tbl_Irsaliye_Ust;
    s.lines = dm->Tbl_Irsaliye_Alt;
    s.lineSource = dm->DS_Irsaliye_Alt;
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

    cxGrid1DBTableView1 = customerList;
    cxButton5 = btnAddDocument;
    cxButton11 = btnCustomerDefinitions;
    cxDBVerticalGrid2 = headerGrid;
    cxDBNavigator1 = navigator;
    cxButton6 = btnDeleteDocument;
    cxButton9 = btnDesign;
    cxButton10 = btnPrint;
    cxButton1 = btnAddLine;
    cxButton2 = btnDeleteLine;
    cxButton7 = btnDocumentDefinitions;
    cxGrid2DBBandedTableView1 = lineGrid;
    cxButton4 = btnSave;
    cxButton3 = btnCancel;
    cxButton11->setObjectName(QStringLiteral("cxButton11"));
    cxButton6->setObjectName(QStringLiteral("cxButton6"));
    cxButton9->setObjectName(QStringLiteral("cxButton9"));
    cxButton10->setObjectName(QStringLiteral("cxButton10"));
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton7->setObjectName(QStringLiteral("cxButton7"));

    // --- "Müşteri Listesi": how a waybill is started
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(16, 12, 8, 8);
    rightLayout->setSpacing(10);
    lblBaslik = makeHelpText(QStringLiteral("İrsaliye Bölümü : "), true);
    lblYardim1 = makeHelpText(QStringLiteral("Yeni irsaliye kesmek için öncelikle bir müşteri şeçiniz.\n"
                                             "\"İrsaliye Ekle\" butonuna tıklayın. Daha önceden\n"
                                             "tanımlanan ürünler ve fiyat miktar bilgileri otomatik gelecek."));
    lblYardim2 = makeHelpText(QStringLiteral("Müşteriye ait ürün ve fiyat miktar bilgilerini değiştirmek\n"
                                             "veya yeni ürün eklemek için \"Tanımlar\" daha sonra\n"
                                             "\"Müşteri Fiyat Değiştir\" butonuna tıklayın."));
    lblBaslik->setObjectName(QStringLiteral("lblBaslik"));
    lblYardim1->setObjectName(QStringLiteral("lblYardim1"));
    lblYardim2->setObjectName(QStringLiteral("lblYardim2"));
    for (QWidget* w :
        { static_cast<QWidget*>(lblBaslik), static_cast<QWidget*>(lblYardim1), static_cast<QWidget*>(lblYardim2) }) {
        w->setParent(right);
        rightLayout->addWidget(w);
    }
    cxButton5->setParent(right);
    cxButton11->setParent(right);
    cxButton5->setMinimumSize(160, 72);
    cxButton11->setMinimumWidth(160);
    rightLayout->addSpacing(8);
    rightLayout->addWidget(cxButton5, 0, Qt::AlignLeft);
    rightLayout->addWidget(cxButton11, 0, Qt::AlignLeft);
    rightLayout->addStretch(1);
    cxTabSheet1 = makeCustomerPage(right);
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));

    // --- "İrsaliye Bilgi Girişi"
    cxTabSheet2 = makeDocumentPage();
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));

    // --- "Kesilen İrsaliyeler"
    using Column = DataGrid::Column;
    cxGridDBTableView1 = makeListGrid(QStringLiteral("cxGridDBTableView1"),
        { Column(QStringLiteral("FATURA_IRSALIYE"), QStringLiteral("İ/F"), 45),
            Column(QStringLiteral("SERI"), QStringLiteral("Seri"), 60),
            Column(QStringLiteral("EVRAK_NO"), QStringLiteral("Sıra No"), 80),
            Column(QStringLiteral("TARIH"), QStringLiteral("Tarih"), 90),
            Column(QStringLiteral("UNVANI"), QStringLiteral("Cari Ünvanı"), 300),
            Column(QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"), 130),
            Column(QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"), 110) });
    cxGridDBTableView1->setFooterVisible(true);
    cxGridDBTableView1->view()->horizontalHeader()->setSectionResizeMode(
        cxGridDBTableView1->columnIndex(QStringLiteral("UNVANI")), QHeaderView::Stretch);
    cxButton8 = makeButton(QStringLiteral("cxButton8"), QStringLiteral("İrsaliye İncele"));
    cxButton12 = makeButton(QStringLiteral("cxButton12"), QStringLiteral("Excel'e Aktar"));
    cxTabSheet3 = makeListPage(cxGridDBTableView1, cxButton8, cxButton12);
    cxTabSheet3->setObjectName(QStringLiteral("cxTabSheet3"));

    finishLayout(
        { { cxTabSheet1, QStringLiteral("Müşteri Listesi") }, { cxTabSheet2, QStringLiteral("İrsaliye Bilgi Girişi") },
            { cxTabSheet3, QStringLiteral("Kesilen İrsaliyeler") } });
    cxPageControl1 = pageControl;
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    m_listsClearedOnShowAndClose = { cxGrid1DBTableView1, cxGridDBTableView1 };

    // The keyboard's way through the form.
    QList<QWidget*> chain;
    for (const QString& field : { QStringLiteral("UNVANI"), QStringLiteral("OZEL_KOD") })
        if (QLineEdit* filter = cxGrid1DBTableView1->filterEditor(field))
            chain << filter;
    chain << cxGrid1DBTableView1->view() << cxButton5 << cxButton11;
    for (const QString& field : { QStringLiteral("SERI"), QStringLiteral("EVRAK_NO"), QStringLiteral("TARIH"),
             QStringLiteral("SAAT"), QStringLiteral("OZEL_ALAN"), QStringLiteral("OZEL_KOD") })
        chain << cxDBVerticalGrid2->editor(field);
    chain << cxButton6 << cxButton9 << cxButton10 << cxButton1 << cxButton2 << cxButton7
          << cxGrid2DBBandedTableView1->view() << cxButton8 << cxButton12;
    for (const QString& field : { QStringLiteral("FATURA_IRSALIYE"), QStringLiteral("SERI"), QStringLiteral("EVRAK_NO"),
             QStringLiteral("TARIH"), QStringLiteral("UNVANI"), QStringLiteral("VERGI_DAIRESI"),
             QStringLiteral("VERGI_NO") })
        if (QLineEdit* filter = cxGridDBTableView1->filterEditor(field))
            chain << filter;
    chain << cxGridDBTableView1->view() << cxButton4 << cxButton3;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    connect(cxButton5, &QToolButton::clicked, this, &TFrm_Irsaliye_Giris::cxButton5Click);
    connect(cxButton6, &QPushButton::clicked, this, &TFrm_Irsaliye_Giris::cxButton6Click);
    connect(cxButton10, &QToolButton::clicked, this, &TFrm_Irsaliye_Giris::cxButton10Click);
    connect(cxButton9, &QPushButton::clicked, this, &TFrm_Irsaliye_Giris::cxButton9Click);
    connect(cxButton4, &QPushButton::clicked, this, &TFrm_Irsaliye_Giris::cxButton4Click);
    connect(cxButton3, &QPushButton::clicked, this, &TFrm_Irsaliye_Giris::cxButton3Click);
    connect(cxButton1, &QPushButton::clicked, this, &TFrm_Irsaliye_Giris::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TFrm_Irsaliye_Giris::cxButton2Click);
    connect(cxButton8, &QPushButton::clicked, this, &TFrm_Irsaliye_Giris::cxButton8Click);
    connect(cxGridDBTableView1, &DataGrid::rowActivated, this, &TFrm_Irsaliye_Giris::cxGridDBTableView1DblClick);
    connect(cxPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (cxPageControl1->widget(index) == cxTabSheet3)
            cxTabSheet3Show();
    });

    formReady();
}

TFrm_Irsaliye_Giris::~TFrm_Irsaliye_Giris()
{
}

void TFrm_Irsaliye_Giris::open(Company& company, QWidget* parent)
{
    std::unique_ptr<TFrm_Irsaliye_Giris> form(new TFrm_Irsaliye_Giris(company, parent));
    if (parent)
        form->move(parent->window()->frameGeometry().center() - form->rect().center());
    ModalRunner::exec(form.get());
}

void TFrm_Irsaliye_Giris::cxButton5Click()
{
    addDocument();
}

void TFrm_Irsaliye_Giris::cxButton6Click()
{
    deleteDocument();
}

void TFrm_Irsaliye_Giris::cxButton4Click()
{
    save();
}

void TFrm_Irsaliye_Giris::cxButton3Click()
{
    cancel();
}

void TFrm_Irsaliye_Giris::cxButton1Click()
{
    addLine();
}

void TFrm_Irsaliye_Giris::cxButton2Click()
{
    deleteLine();
}

void TFrm_Irsaliye_Giris::cxButton8Click()
{
    inspect(cxGridDBTableView1);
}

void TFrm_Irsaliye_Giris::cxGridDBTableView1DblClick()
{
    inspect(cxGridDBTableView1);
}

void TFrm_Irsaliye_Giris::cxTabSheet3Show()
{
    showList(cxGridDBTableView1, QStringLiteral("select * from IRSALIYE_UST"));
}

void TFrm_Irsaliye_Giris::cxButton10Click()
{
    report()->Yazdir(TFrm_DataModule_Rapor::Belge::Irsaliye, this);
}

void TFrm_Irsaliye_Giris::cxButton9Click()
{
    report()->Tasarla(TFrm_DataModule_Rapor::Belge::Irsaliye, this);
}
