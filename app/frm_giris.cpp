/*
 * Runs the login dialog. Each time it is shown, it reads the database settings, opens and upgrades
 * the directory database, fills the company box from the directory's companies table and restores
 * the remembered login. "Tamam", or Enter in the password field or on "Tamam", runs logInSteps
 * inside ErrorDisplay::run. That step reloads users and companies, finds the typed company and
 * user, checks the password, opens the company's database, shows the main window, stores the
 * remembered login and accepts the dialog. The key filter moves focus between the fields with
 * Enter and the arrow keys. The company must already own its directory module, which the
 * constructor asserts and directory() dereferences unchecked.
 */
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
#include "platform/program_name.h"
#include "platform/remembered_login.h"
#include "platform/secret_box.h"
#include "platform/version.h"
#include "printing/frm_datamodule_rapor.h"
#include "ui/error_display.h"
#include "ui/form_commands.h"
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
// kAliasFirma and kAlias are the two names handed to Alias_Sil on construction.
const QString kAliasFirma = QStringLiteral("Korvan_Velunta_Firma_603");
const QString kAlias = QStringLiteral("Korvan_Velunta_603");
// The section of the login settings file that holds the ANIMSA, FIRMA, KULLANICI and SIFRE keys.
const QString kSection = QStringLiteral("ACILIS");
} // namespace

// With CustomizeWindowHint and only WindowTitleHint, the dialog gets a title bar without close or
// system-menu buttons, so "İptal" is the way out.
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

// Dereferences the company's directory pointer without a check; only the constructor's assert
// guards it.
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
    setWindowTitle(ProgramName::name() + QStringLiteral(" - Fatura ve İrsaliye Yazdırma " KORVAN_VERSION));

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

    m_companyBox = new QComboBox(group);
    m_companyBox->setObjectName(QStringLiteral("cbFirma"));
    // The box is editable with NoInsert, so a typed company code is never added as an item;
    // logInSteps looks up whatever text is current.
    m_companyBox->setEditable(true);
    m_companyBox->setInsertPolicy(QComboBox::NoInsert);
    m_userEdit = new QLineEdit(group);
    m_userEdit->setObjectName(QStringLiteral("edKullanici"));
    m_passwordEdit = new QLineEdit(group);
    m_passwordEdit->setObjectName(QStringLiteral("edSifre"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_rememberBox = new QCheckBox(QStringLiteral("Kullanıcı Bilgilerini Anımsa "), group);
    m_rememberBox->setObjectName(QStringLiteral("chkAnimsa"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Firma Kodu :"), group), 0, 0);
    fields->addWidget(m_companyBox, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Kullanıcı Adı:"), group), 1, 0);
    fields->addWidget(m_userEdit, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Şifre           :"), group), 2, 0);
    fields->addWidget(m_passwordEdit, 2, 1);
    fields->addWidget(m_rememberBox, 3, 1);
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
    m_webLink = new ClickableLabel(MakerInfo::web(), white);
    m_webLink->setObjectName(QStringLiteral("lblWeb"));
    linkStyle(m_webLink);
    m_mailLink = new ClickableLabel(MakerInfo::email(), white);
    m_mailLink->setObjectName(QStringLiteral("lblMail"));
    linkStyle(m_mailLink);

    auto* makerLayout = new QGridLayout;
    makerLayout->addWidget(maker, 0, 0, 1, 2);
    makerLayout->addWidget(new QLabel(QStringLiteral("Tel : ") + MakerInfo::telephone(), white), 1, 0, 1, 2);
    makerLayout->addWidget(new QLabel(QStringLiteral("Gsm : ") + MakerInfo::mobile(), white), 2, 0, 1, 2);
    makerLayout->addWidget(new QLabel(QStringLiteral("Web Sitemiz :"), white), 3, 0);
    makerLayout->addWidget(m_webLink, 3, 1);
    makerLayout->addWidget(new QLabel(QStringLiteral("E-posta :"), white), 4, 0);
    makerLayout->addWidget(m_mailLink, 4, 1);
    makerLayout->setColumnStretch(1, 1);

    auto* whiteLayout = new QVBoxLayout(white);
    whiteLayout->addWidget(group);
    whiteLayout->addLayout(makerLayout);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    m_okButton = new QPushButton(QStringLiteral("&Tamam"), this);
    m_okButton->setObjectName(QStringLiteral("btnTamam"));
    m_cancelButton = new QPushButton(QStringLiteral("İ&ptal"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnIptal"));
    for (QPushButton* b : { m_okButton, m_cancelButton }) {
        b->setCursor(Qt::PointingHandCursor);
        // Enter is handled by the key table, never by a default button.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // A focused "İptal" answers Enter as "Tamam" does (the key table).
    FormCommands::pressOnEnter(m_cancelButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(white);
    layout->addWidget(line);
    auto* buttonRow = new QWidget(this);
    buttonRow->setLayout(buttons);
    layout->addWidget(buttonRow);

    setTabOrder(m_companyBox, m_userEdit);
    setTabOrder(m_userEdit, m_passwordEdit);
    setTabOrder(m_passwordEdit, m_rememberBox);
    setTabOrder(m_rememberBox, m_cancelButton);
    setTabOrder(m_cancelButton, m_okButton);

    connect(m_okButton, &QPushButton::clicked, this, &TFrm_Giris::logIn);
    connect(m_cancelButton, &QPushButton::clicked, this, &TFrm_Giris::cancel);
    connect(m_webLink, &ClickableLabel::clicked, this, &TFrm_Giris::openWebSite);
    connect(m_mailLink, &ClickableLabel::clicked, this, &TFrm_Giris::writeMail);
    // These four widgets get their key handling from eventFilter.
    for (QWidget* w : { static_cast<QWidget*>(m_companyBox), static_cast<QWidget*>(m_userEdit),
             static_cast<QWidget*>(m_passwordEdit), static_cast<QWidget*>(m_okButton) })
        w->installEventFilter(this);
    // An editable combo box passes its key presses to its inner line edit, so that edit needs the
    // filter too.
    if (m_companyBox->lineEdit())
        m_companyBox->lineEdit()->installEventFilter(this);

    // The height comes from the size hint and the width is at least 430, so the user cannot resize
    // the dialog.
    setFixedSize(sizeHint().expandedTo(QSize(430, 0)));
    // The first focus goes to the company box; fillFromSettings may move it to "Tamam" later.
    m_companyBox->setFocus();
}

void TFrm_Giris::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The settings and the company list are read again on every show, not once in the constructor.
    fillFromSettings();
}

void TFrm_Giris::fillFromSettings()
{
    // Clears the box first so that repeated shows do not list company codes twice.
    m_companyBox->clear();
    warnAboutReadablePassword();
    // If the lambda fails, ok is false and the remembered login is not applied.
    const bool ok = ErrorDisplay::run(this, [this] {
        m_settings = DbAyar::read(AppPaths::dbSettingsFile());
        // Sets the current data folder, which both directoryDatabase here and companyDatabase in
        // logInSteps resolve against.
        VeriKlasoru::setCurrent(m_settings.veriYolu);

        Connection* directory = this->directory().IBDatabase;
        // The connection is closed before new credentials are set and the directory database is
        // reopened.
        directory->close();
        directory->setCredentials(m_settings.kullanici, m_settings.sifre);
        directory->open(VeriKlasoru::directoryDatabase(VeriKlasoru::current()));
        // If the upgrade fails, the directory connection is closed before the error is rethrown to
        // ErrorDisplay::run, so it is not left open on a partly upgraded schema.
        try {
            SchemaUpgrade::upgrade(*directory, SchemaUpgrade::Kind::Directory);
        } catch (const DbError&) {
            directory->close();
            throw;
        }

        DataSet* companies = this->directory().Tbl_Firmalar;
        companies->open();
        for (companies->first(); !companies->eof(); companies->next())
            m_companyBox->addItem(companies->field(QStringLiteral("Firma_Kodu")).asString());
    });
    if (!ok)
        return;

    IniFile ini(AppPaths::loginSettingsFile());
    ini.load();
    // Only the exact strings "True" and "False" change the checkbox; a missing or other value
    // leaves its current state.
    const QString remember = ini.value(kSection, QStringLiteral("ANIMSA"));
    if (remember == u"True")
        m_rememberBox->setChecked(true);
    else if (remember == u"False")
        m_rememberBox->setChecked(false);
    // setCurrentText on an editable box shows the stored code even if no listed company matches
    // it.
    m_companyBox->setCurrentText(ini.value(kSection, QStringLiteral("FIRMA")));
    m_userEdit->setText(ini.value(kSection, QStringLiteral("KULLANICI")));
    SecretBox box;
    // The stored SIFRE value is decoded with a fresh SecretBox before it fills the password field.
    m_passwordEdit->setText(RememberedLogin::decode(ini.value(kSection, QStringLiteral("SIFRE")), box));
    // With a remembered login, focus goes to "Tamam", so a single Enter logs in through
    // eventFilter.
    if (m_rememberBox->isChecked())
        m_okButton->setFocus();
}

void TFrm_Giris::warnAboutReadablePassword()
{
    const QString file = AppPaths::dbSettingsFile();
    // The warning appears at most once per dialog because of m_passwordWarned, and only when the
    // settings file is readable by others.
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

// Accepts two stored forms. A hash is checked with PasswordHash::verify. A plain value must equal
// the typed text, and on a match it is replaced by its hash. The UPDATE takes the ID from
// Tbl_Kullanicilar's current row, so the users table must already be positioned on this user, as
// logInSteps does before calling. For example, a stored "1234" and a typed "1234" return true and
// store the hash, so the next login takes the verify branch.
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
    // commitRetaining saves the new hash and keeps the transaction open for the directory's data
    // sets.
    directory().IBTransaction->commitRetaining();
    return true;
}

void TFrm_Giris::logIn()
{
    // Errors thrown by any login step are handled by ErrorDisplay::run rather than leaving this
    // slot.
    ErrorDisplay::run(this, [this] { logInSteps(); });
}

void TFrm_Giris::logInSteps()
{
    DataSet* users = directory().Tbl_Kullanicilar;
    DataSet* companies = directory().Tbl_Firmalar;
    // Both tables are closed and reopened so that users and companies added since the dialog was
    // shown are found.
    users->close();
    users->open();
    companies->close();
    companies->open();

    // An unknown company code, an empty user name or an empty password ends the attempt without
    // any message.
    if (!companies->locate(QStringLiteral("Firma_Kodu"), m_companyBox->currentText()))
        return;
    if (m_userEdit->text().isEmpty() || m_passwordEdit->text().isEmpty())
        return;
    if (!users->locate(QStringLiteral("KULLANICI_ADI"), m_userEdit->text())) {
        MessageService::show(
            this, QStringLiteral("Yanlış Kullanıcı Adı"), QStringLiteral("Uyarı"), MessageService::Icon::Error);
        m_userEdit->setFocus();
        return;
    }
    if (!passwordMatches(users->field(QStringLiteral("SIFRE")).asString(), m_passwordEdit->text())) {
        MessageService::show(
            this, QStringLiteral("Yanlış Şifre"), QStringLiteral("Uyarı"), MessageService::Icon::Error);
        m_passwordEdit->setFocus();
        return;
    }

    // The company database path joins the current data folder with the company's Data_Yol. It
    // opens with the same credentials that were read for the directory.
    m_company.open(companies->field(QStringLiteral("ID")).asInteger(),
        companies->field(QStringLiteral("FIRMA_KODU")).asString(),
        VeriKlasoru::companyDatabase(VeriKlasoru::current(), companies->field(QStringLiteral("Data_Yol")).asString()),
        m_settings.kullanici, m_settings.sifre);

    // The main window is shown before the login is remembered; a failed write below only logs a
    // warning and does not stop the login.
    m_mainWindow = TFRMANAFORM::showMainWindow(m_company);

    SecretBox box;
    QString error;
    if (!RememberedLogin::write(AppPaths::loginSettingsFile(), m_rememberBox->isChecked(), m_companyBox->currentText(),
            m_userEdit->text(), m_passwordEdit->text(), box, &error))
        qWarning("Acilis.ini could not be written: %s", qUtf8Printable(error));
    // Accepting closes the dialog with the main window already open.
    accept();
}

void TFrm_Giris::cancel()
{
    reject();
}

void TFrm_Giris::openWebSite()
{
    QDesktopServices::openUrl(QUrl(MakerInfo::webUrl()));
}

void TFrm_Giris::writeMail()
{
    QUrl url(QStringLiteral("mailto:") + MakerInfo::email());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), MakerInfo::mailSubject());
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

// Escape is swallowed, so the keyboard cannot dismiss the login; only "İptal" rejects it.
void TFrm_Giris::keyPressEvent(QKeyEvent* event)
{
    // Escape does nothing on the login.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Enter moves forward from the company box to the user field and from the user field to the
// password field. Enter in the password field or on "Tamam" logs in. Up and Down step between the
// fields. Keys that are not handled fall through to QDialog.
bool TFrm_Giris::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Both the combo box and its line edit are checked, since the key press reaches whichever of
    // the two holds focus.
    if (watched == m_companyBox || watched == m_companyBox->lineEdit()) {
        if (enter) {
            m_userEdit->setFocus();
            return true;
        }
    } else if (watched == m_userEdit) {
        if (enter || key == Qt::Key_Down) {
            m_passwordEdit->setFocus();
            return true;
        }
        if (key == Qt::Key_Up) {
            m_companyBox->setFocus();
            return true;
        }
    } else if (watched == m_passwordEdit) {
        if (key == Qt::Key_Up) {
            m_userEdit->setFocus();
            return true;
        }
        if (enter) {
            logIn();
            return true;
        }
    } else if (watched == m_okButton && enter) {
        logIn();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
