#include "admin/frm_kullanici.h"

#include "data/frm_datamodule_firma.h"
#include "db/dataset.h"
#include "db/transaction.h"
#include "platform/password_hash.h"
#include "ui/data_grid.h"
#include "ui/error_display.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"
#include "ui/vertical_grid.h"

#include <QGuiApplication>
#include <QPushButton>

namespace {
const QString kAd = QStringLiteral("KULLANICI_ADI");
const QString kSifre = QStringLiteral("SIFRE");
} // namespace

TFrm_Kullanici::TFrm_Kullanici(TFrm_DataModule_Firma& directory, QWidget* parent)
    : RecordPagesForm(directory.Tbl_Kullanici, directory.IBTransaction, QStringLiteral("Kullanıcı Listesi"),
        QStringLiteral("Kullanıcı Tanımları"), parent)
    , m_directory(directory)
{
    setObjectName(QStringLiteral("Frm_Kullanici"));
    setWindowTitle(QStringLiteral("Kullanıcı Bilgisi"));

    liste->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    DataGrid::Column password(kSifre, QStringLiteral("Şifre"), 150);
    password.masked = true;
    password.filterable = false;
    setListColumns(RowPicture::User, { DataGrid::Column(kAd, QStringLiteral("Kullanıcı Adı"), 250), password });

    using Row = VerticalGrid::Row;
    // The password row writes the hash of what is typed; a row left empty keeps the stored
    // hash, which no editor ever shows.
    Row sifre(Row::Kind::Password, kSifre, QStringLiteral("Şifre"));
    sifre.storedValue = [](const QString& typed) {
        const QString hash = PasswordHash::hash(typed);
        return hash.isEmpty() ? QVariant() : QVariant(hash);
    };
    QList<Row> rows { Row(Row::Kind::Text, kAd, QStringLiteral("Kullanıcı Adı")), sifre };
    Row yonetici(Row::Kind::Text, QStringLiteral("YONETICI"), QStringLiteral("Yönetici"));
    yonetici.visible = false;
    rows << yonetici;
    for (const auto& [field, caption] : { std::pair { QStringLiteral("EKLE"), QStringLiteral("Ekle") },
             std::pair { QStringLiteral("DEGISTIR"), QStringLiteral("Değiştir") },
             std::pair { QStringLiteral("SIL"), QStringLiteral("Sil") },
             std::pair { QStringLiteral("INCELE"), QStringLiteral("İncele") } }) {
        Row r(Row::Kind::Text, field, caption);
        r.visible = false;
        rows << r;
    }
    detay->setRows(rows);

    btnKullaniciEkle = new QPushButton(QStringLiteral("Kullanıcı Ekle"), this);
    btnKullaniciEkle->setObjectName(QStringLiteral("btnKullaniciEkle"));
    btnKullaniciDegistir = new QPushButton(QStringLiteral("Kullanıcı Değiştir"), this);
    btnKullaniciDegistir->setObjectName(QStringLiteral("btnKullaniciDegistir"));
    btnKullaniciSil = new QPushButton(QStringLiteral("Kullanıcı Sil"), this);
    btnKullaniciSil->setObjectName(QStringLiteral("btnKullaniciSil"));
    addListButton(btnKullaniciEkle);
    addListButton(btnKullaniciDegistir);
    addListButton(btnKullaniciSil);

    connect(btnKullaniciEkle, &QPushButton::clicked, this, &TFrm_Kullanici::btnKullaniciEkleClick);
    connect(btnKullaniciDegistir, &QPushButton::clicked, this, &TFrm_Kullanici::btnKullaniciDegistirClick);
    connect(btnKullaniciSil, &QPushButton::clicked, this, &TFrm_Kullanici::btnKullaniciSilClick);
    connect(btnKaydet, &QPushButton::clicked, this, &TFrm_Kullanici::btnKaydetClick);
    connect(btnIptal, &QPushButton::clicked, this, &TFrm_Kullanici::btnIptalClick);

    ErrorDisplay::run(this, [this] { m_dataSet->open(); });
}

TFrm_Kullanici::~TFrm_Kullanici()
{
}

void TFrm_Kullanici::open(TFrm_DataModule_Firma& directory, QWidget* parent)
{
    TFrm_Kullanici form(directory, parent);
    ModalRunner::exec(&form);
}

void TFrm_Kullanici::showEvent(QShowEvent* event)
{
    RecordPagesForm::showEvent(event);
    liste->setFocus();
}

void TFrm_Kullanici::btnKullaniciEkleClick()
{
    ErrorDisplay::run(this, [this] {
        enterMode(Mode::Add, kAd);
        m_dataSet->append();
        m_dataSet->setValue(QStringLiteral("YONETICI"), QStringLiteral("False"));
        m_dataSet->post();
        focusDetailRow(kAd);
    });
}

void TFrm_Kullanici::btnKullaniciDegistirClick()
{
    if (m_dataSet->isEmpty()) {
        showInfo(QStringLiteral("Değiştirilecek kullanici kaydı bulunamadı !"));
        return;
    }
    enterMode(Mode::Change, kAd);
}

void TFrm_Kullanici::btnKullaniciSilClick()
{
    if (m_dataSet->recordCount() < 2) {
        showInfo(QStringLiteral("Tek Kullanıcıda Silme İşlemi Yapılamaz !"));
        return;
    }
    if (!MessageService::confirm(this, QStringLiteral("Kullanıcı kaydını silmek istiyor musunuz ?"),
            QStringLiteral("Bilgi"), MessageService::Icon::Warning))
        return;
    // Not committed here: the next save commits it, a cancel brings the user back.
    ErrorDisplay::run(this, [this] { m_dataSet->remove(); });
}

void TFrm_Kullanici::btnKaydetClick()
{
    ErrorDisplay::run(this, [this] {
        if (!detay->commit())
            return;
        if (m_dataSet->field(kAd).asString().isEmpty() || m_dataSet->field(kSifre).asString().isEmpty()) {
            showInfo(QStringLiteral("Kullanıcı Adı ve Şifre  Boş Bırakılamaz !"));
            focusDetailRow(kAd);
            return;
        }
        m_dataSet->applyUpdates();
        m_transaction->commitRetaining();
        m_dataSet->fullRefresh();
        // The login's own list sees the change at once.
        DataSet* kullanicilar = m_directory.Tbl_Kullanicilar;
        if (kullanicilar->isActive())
            kullanicilar->fullRefresh();
        leaveMode();
    });
}

void TFrm_Kullanici::btnIptalClick()
{
    ErrorDisplay::run(this, [this] {
        m_dataSet->cancelUpdates();
        m_transaction->rollbackRetaining();
        reopen();
        leaveMode();
    });
}

bool TFrm_Kullanici::canClose()
{
    if (m_dataSet->isEmpty()) {
        MessageService::show(this, QStringLiteral("Kullanıcı ekleyiniz"), MessageService::applicationTitle(),
            MessageService::Icon::None);
        return false;
    }
    return true;
}
