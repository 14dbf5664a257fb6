#include "app/frm_giris.h"

#include "app/clickable_label.h"
#include "app/frm_anaform.h"
#include "app/maker_info.h"
#include "app/pictures.h"
#include "data/company.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "data/schema_upgrade.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "platform/password_hash.h"
#include "platform/remembered_login.h"
#include "platform/secret_box.h"
#include "platform/version.h"
#include "printing/frm_datamodule_rapor.h"
#include "ui/error_display.h"
#include "ui/message_service.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {
const QString kAliasFirma = QStringLiteral("Korvan_Velunta_Firma_603");
const QString kAlias = QStringLiteral("Korvan_Velunta_603");
const QString kSection = QStringLiteral("ACILIS");
} // namespace

TFrm_Giris::TFrm_Giris(Company& company, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_company(company)
{
    Q_ASSERT(company.directory());
    setObjectName(QStringLiteral("Frm_Giris"));
    buildLayout();

    Alias_Sil(kAliasFirma);
    Alias_Sil(kAlias);
}

TFrm_DataModule_Firma& TFrm_Giris::directory() const
{
    return *m_company.directory();
}

TFrm_Giris::~TFrm_Giris()
{
}

void TFrm_Giris::Alias_Sil(const QString& alias)
{
    Q_UNUSED(alias);
}

void TFrm_Giris::buildLayout()
{
    setWindowTitle(QStringLiteral("Korvan Yazılım - Fatura ve İrsaliye Yazdırma " KORVAN_VERSION));

    auto* white = new QFrame(this);
    white->setObjectName(QStringLiteral("pnlBeyaz"));
    white->setAutoFillBackground(true);
    QPalette pal = white->palette();
    pal.setColor(QPalette::Window, Qt::white);
    white->setPalette(pal);

    auto* group = new QGroupBox(QStringLiteral(" Kullanıcı Girişi "), white);
    auto* picture = new QLabel(group);
    picture->setPixmap(Pictures::keys(QSize(64, 64)));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    cbFirma = new QComboBox(group);
    cbFirma->setObjectName(QStringLiteral("cbFirma"));
    cbFirma->setEditable(true);
    cbFirma->setInsertPolicy(QComboBox::NoInsert);
    edKullanici = new QLineEdit(group);
    edKullanici->setObjectName(QStringLiteral("edKullanici"));
    edSifre = new QLineEdit(group);
    edSifre->setObjectName(QStringLiteral("edSifre"));
    edSifre->setEchoMode(QLineEdit::Password);
    chkAnimsa = new QCheckBox(QStringLiteral("Kullanıcı Bilgilerini Anımsa "), group);
    chkAnimsa->setObjectName(QStringLiteral("chkAnimsa"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Firma Kodu :"), group), 0, 0);
    fields->addWidget(cbFirma, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Kullanıcı Adı:"), group), 1, 0);
    fields->addWidget(edKullanici, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Şifre           :"), group), 2, 0);
    fields->addWidget(edSifre, 2, 1);
    fields->addWidget(chkAnimsa, 3, 1);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(picture);
    groupLayout->addLayout(fields, 1);

    auto* maker = new QLabel(MakerInfo::name(), white);
    QFont bold = maker->font();
    bold.setBold(true);
    maker->setFont(bold);
    auto linkStyle = [&](ClickableLabel* l) {
        l->setFont(bold);
        l->setStyleSheet(QStringLiteral("color: blue;"));
        l->setCursor(Qt::PointingHandCursor);
    };
    lblWeb = new ClickableLabel(MakerInfo::web(), white);
    lblWeb->setObjectName(QStringLiteral("lblWeb"));
    linkStyle(lblWeb);
    lblMail = new ClickableLabel(MakerInfo::email(), white);
    lblMail->setObjectName(QStringLiteral("lblMail"));
    linkStyle(lblMail);

    auto* makerLayout = new QGridLayout;
    makerLayout->addWidget(maker, 0, 0, 1, 2);
    makerLayout->addWidget(new QLabel(QStringLiteral("Tel : ") + MakerInfo::telephone(), white), 1, 0, 1, 2);
    makerLayout->addWidget(new QLabel(QStringLiteral("Gsm : ") + MakerInfo::mobile(), white), 2, 0, 1, 2);
    makerLayout->addWidget(new QLabel(QStringLiteral("Web Sitemiz :"), white), 3, 0);
    makerLayout->addWidget(lblWeb, 3, 1);
    makerLayout->addWidget(new QLabel(QStringLiteral("E-Mail  :"), white), 4, 0);
    makerLayout->addWidget(lblMail, 4, 1);
    makerLayout->setColumnStretch(1, 1);

    auto* whiteLayout = new QVBoxLayout(white);
    whiteLayout->addWidget(group);
    whiteLayout->addLayout(makerLayout);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    btnTamam = new QPushButton(QStringLiteral("&Tamam"), this);
    btnTamam->setObjectName(QStringLiteral("btnTamam"));
    btnIptal = new QPushButton(QStringLiteral("İ&ptal"), this);
    btnIptal->setObjectName(QStringLiteral("btnIptal"));
    for (QPushButton* b : { btnTamam, btnIptal }) {
        b->setCursor(Qt::PointingHandCursor);
        // Enter is handled by the key table, never by a default button.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnTamam);
    buttons->addWidget(btnIptal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(white);
    layout->addWidget(line);
    auto* buttonRow = new QWidget(this);
    buttonRow->setLayout(buttons);
    layout->addWidget(buttonRow);

    setTabOrder(cbFirma, edKullanici);
    setTabOrder(edKullanici, edSifre);
    setTabOrder(edSifre, chkAnimsa);
    setTabOrder(chkAnimsa, btnIptal);
    setTabOrder(btnIptal, btnTamam);

    connect(btnTamam, &QPushButton::clicked, this, &TFrm_Giris::btnTamamClick);
    connect(btnIptal, &QPushButton::clicked, this, &TFrm_Giris::btnIptalClick);
    connect(lblWeb, &ClickableLabel::clicked, this, &TFrm_Giris::lblWebClick);
    connect(lblMail, &ClickableLabel::clicked, this, &TFrm_Giris::lblMailClick);
    for (QWidget* w : { static_cast<QWidget*>(cbFirma), static_cast<QWidget*>(edKullanici),
             static_cast<QWidget*>(edSifre), static_cast<QWidget*>(btnTamam) })
        w->installEventFilter(this);
    if (cbFirma->lineEdit())
        cbFirma->lineEdit()->installEventFilter(this);

    setFixedSize(sizeHint().expandedTo(QSize(430, 0)));
    cbFirma->setFocus();
}

void TFrm_Giris::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrm_Giris::FormShow()
{
    cbFirma->clear();
    warnAboutReadablePassword();
    const bool ok = ErrorDisplay::run(this, [this] {
        m_settings = DbAyar::read(AppPaths::dbSettingsFile());
        VeriKlasoru::setCurrent(m_settings.veriYolu);

        Connection* directory = this->directory().IBDatabase;
        directory->close();
        directory->setCredentials(m_settings.kullanici, m_settings.sifre);
        directory->open(VeriKlasoru::directoryDatabase(VeriKlasoru::current()));
        try {
            SchemaUpgrade::upgrade(*directory, SchemaUpgrade::Kind::Directory);
        } catch (const DbError&) {
            directory->close();
            throw;
        }

        DataSet* firmalar = this->directory().Tbl_Firmalar;
        firmalar->open();
        for (firmalar->first(); !firmalar->eof(); firmalar->next())
            cbFirma->addItem(firmalar->field(QStringLiteral("Firma_Kodu")).asString());
    });
    if (!ok)
        return;

    IniFile ini(AppPaths::loginSettingsFile());
    ini.load();
    const QString animsa = ini.value(kSection, QStringLiteral("ANIMSA"));
    if (animsa == u"True")
        chkAnimsa->setChecked(true);
    else if (animsa == u"False")
        chkAnimsa->setChecked(false);
    cbFirma->setCurrentText(ini.value(kSection, QStringLiteral("FIRMA")));
    edKullanici->setText(ini.value(kSection, QStringLiteral("KULLANICI")));
    SecretBox box;
    edSifre->setText(RememberedLogin::decode(ini.value(kSection, QStringLiteral("SIFRE")), box));
    if (chkAnimsa->isChecked())
        btnTamam->setFocus();
}

void TFrm_Giris::warnAboutReadablePassword()
{
    const QString file = AppPaths::dbSettingsFile();
    if (m_passwordWarned || !DbAyar::passwordReadableByOthers(file))
        return;
    m_passwordWarned = true;
    MessageService::show(this,
        QStringLiteral("Ayar dosyası veri tabanı şifresini içeriyor ve bu bilgisayardaki başka "
                       "kullanıcılar da okuyabiliyor:\n%1\n\nDosyayı yalnızca sizin okuyabileceğiniz "
                       "hale getirin (chmod 600).")
            .arg(QDir::toNativeSeparators(file)),
        QStringLiteral("Uyarı"), MessageService::Icon::Warning);
}

bool TFrm_Giris::passwordMatches(const QString& stored, const QString& typed)
{
    if (PasswordHash::isHash(stored))
        return PasswordHash::verify(stored, typed);
    if (stored != typed)
        return false;
    // A password an older directory kept as typed is accepted once and replaced by its hash.
    Statement rehash(directory().IBDatabase, directory().IBTransaction);
    rehash.setSql(QStringLiteral("UPDATE KULLANICI SET SIFRE = :SIFRE WHERE ID = :ID"));
    rehash.setParam(QStringLiteral("SIFRE"), PasswordHash::hash(typed));
    rehash.setParam(QStringLiteral("ID"), directory().Tbl_Kullanicilar->value(QStringLiteral("ID")));
    rehash.execute();
    directory().IBTransaction->commitRetaining();
    return true;
}

void TFrm_Giris::btnTamamClick()
{
    ErrorDisplay::run(this, [this] { okSteps(); });
}

void TFrm_Giris::okSteps()
{
    DataSet* kullanicilar = directory().Tbl_Kullanicilar;
    DataSet* firmalar = directory().Tbl_Firmalar;
    kullanicilar->close();
    kullanicilar->open();
    firmalar->close();
    firmalar->open();

    if (!firmalar->locate(QStringLiteral("Firma_Kodu"), cbFirma->currentText()))
        return;
    if (edKullanici->text().isEmpty() || edSifre->text().isEmpty())
        return;
    if (!kullanicilar->locate(QStringLiteral("KULLANICI_ADI"), edKullanici->text())) {
        MessageService::show(
            this, QStringLiteral("Yanlış Kullanıcı Adı"), QStringLiteral("Uyarı"), MessageService::Icon::Error);
        edKullanici->setFocus();
        return;
    }
    if (!passwordMatches(kullanicilar->field(QStringLiteral("SIFRE")).asString(), edSifre->text())) {
        MessageService::show(
            this, QStringLiteral("Yanlış Şifre"), QStringLiteral("Uyarı"), MessageService::Icon::Error);
        edSifre->setFocus();
        return;
    }

    m_company.open(firmalar->field(QStringLiteral("ID")).asInteger(),
        firmalar->field(QStringLiteral("FIRMA_KODU")).asString(),
        VeriKlasoru::companyDatabase(VeriKlasoru::current(), firmalar->field(QStringLiteral("Data_Yol")).asString()),
        m_settings.kullanici, m_settings.sifre);

    m_mainWindow = TFRMANAFORM::showMainWindow(m_company);

    SecretBox box;
    QString error;
    if (!RememberedLogin::write(AppPaths::loginSettingsFile(), chkAnimsa->isChecked(), cbFirma->currentText(),
            edKullanici->text(), edSifre->text(), box, &error))
        qWarning("Acilis.ini could not be written: %s", qUtf8Printable(error));
    accept();
}

void TFrm_Giris::btnIptalClick()
{
    reject();
}

void TFrm_Giris::lblWebClick()
{
    QDesktopServices::openUrl(QUrl(MakerInfo::webUrl()));
}

void TFrm_Giris::lblMailClick()
{
    QUrl url(QStringLiteral("mailto:") + MakerInfo::email());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), MakerInfo::mailSubject());
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

void TFrm_Giris::keyPressEvent(QKeyEvent* event)
{
    // Escape does nothing on the login.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrm_Giris::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == cbFirma || watched == cbFirma->lineEdit()) {
        if (enter) {
            edKullanici->setFocus();
            return true;
        }
    } else if (watched == edKullanici) {
        if (enter || key == Qt::Key_Down) {
            edSifre->setFocus();
            return true;
        }
        if (key == Qt::Key_Up) {
            cbFirma->setFocus();
            return true;
        }
    } else if (watched == edSifre) {
        if (key == Qt::Key_Up) {
            edKullanici->setFocus();
            return true;
        }
        if (enter) {
            btnTamamClick();
            return true;
        }
    } else if (watched == btnTamam && enter) {
        btnTamamClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
