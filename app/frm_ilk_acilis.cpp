/*
 * Builds the first-start window: a bold sentence from the check, three route radio buttons, and a
 * stacked pair of pages. One page is shared by the new-folder and restore routes; the other is for
 * an existing folder. Clicking a route switches the page and hides the rows of the shared form
 * that this route does not use. Tamam runs runRoute through ErrorDisplay, which asks FirstStart to
 * create, adopt or restore a folder. Only a run that ErrorDisplay reports as successful accepts
 * the window. The restorer sits in one function-level static set by setRestorer, so it has to be
 * set before a window is built for the restore route to be enabled.
 */
#include "app/frm_ilk_acilis.h"

#include "backup/backup_file.h"
#include "db/connection.h"
#include "platform/app_error.h"
#include "platform/program_name.h"
#include "ui/as_typed_field.h"
#include "ui/error_display.h"
#include "ui/message_service.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// One restorer for the whole program, shared by every window. It starts default-constructed, and
// while it tests false the restore route is built disabled.
FirstStart::Restorer& restorer()
{
    static FirstStart::Restorer r;
    return r;
}

// A line edit with a "Seç..." button after it, as one row of a form.
QWidget* withBrowseButton(QLineEdit* edit, QPushButton* button, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    return row;
}

// The nearest folder that is there, for a dialog to start in.
QString existingAncestor(const QString& path)
{
    // A blank path starts from the home folder. Otherwise the cleaned path loses its last part
    // until an existing folder or the root is left. For example, /srv/a/b with only /srv present
    // yields /srv, and a path with no existing part yields the root.
    QString p = path.trimmed().isEmpty() ? QDir::homePath() : QDir::cleanPath(path);
    while (!p.isEmpty() && !QFileInfo(p).isDir() && p != QDir::rootPath())
        p = QFileInfo(p).path();
    return p;
}

} // namespace

TFrm_Ilk_Acilis::TFrm_Ilk_Acilis(const FirstStart::Check& check, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Ilk_Acilis"));
    setWindowTitle(ProgramName::windowTitle(QStringLiteral("Veri Klasörü")));
    buildLayout(check);
}

TFrm_Ilk_Acilis::~TFrm_Ilk_Acilis() = default;

void TFrm_Ilk_Acilis::setRestorer(FirstStart::Restorer r)
{
    restorer() = std::move(r);
}

void TFrm_Ilk_Acilis::buildLayout(const FirstStart::Check& check)
{
    auto* icon = new QLabel(this);
    // Any reason other than no folder chosen means a folder is named but cannot be opened. It gets
    // the warning icon, its path goes into the existing-folder field, and the existing-folder
    // route is preselected.
    const bool lost = check.reason != FirstStart::Reason::NoFolderChosen;
    icon->setPixmap(
        style()->standardIcon(lost ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    m_sentence = new QLabel(check.sentence, this);
    m_sentence->setObjectName(QStringLiteral("lblDurum"));
    m_sentence->setWordWrap(true);
    m_sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_sentence->font();
    bold.setBold(true);
    m_sentence->setFont(bold);
    auto* question = new QLabel(QStringLiteral("Ne yapmak istersiniz?"), this);
    auto* top = new QGridLayout;
    top->addWidget(icon, 0, 0, 2, 1);
    top->addWidget(m_sentence, 0, 1);
    top->addWidget(question, 1, 1);
    top->setColumnStretch(1, 1);

    m_routes = new QButtonGroup(this);
    auto* routeLayout = new QVBoxLayout;
    const QList<QPair<Route, QString>> routes {
        { Route::NewFolder, QStringLiteral("&Yeni veri klasörü oluştur") },
        { Route::ExistingFolder, QStringLiteral("&Var olan veri klasörünü seç") },
        { Route::Restore, QStringLiteral("Yedekten &geri yükle") },
    };
    const QStringList names { QStringLiteral("rbYeni"), QStringLiteral("rbVarOlan"), QStringLiteral("rbYedek") };
    for (const auto& [route, text] : routes) {
        auto* b = new QRadioButton(text, this);
        // Names are indexed, and button ids are set, by the route's value. The names list must
        // therefore follow the enum order NewFolder, ExistingFolder, Restore, and route() casts
        // the checked id back to a Route.
        b->setObjectName(names[int(route)]);
        m_routes->addButton(b, int(route));
        routeLayout->addWidget(b);
    }
    // This is tested only while building. A restorer set after the window exists does not enable
    // the route in that window.
    if (!restorer()) {
        QAbstractButton* restore = m_routes->button(int(Route::Restore));
        restore->setEnabled(false);
        restore->setToolTip(QStringLiteral("Bu kurulumda yedekten geri yükleme yok."));
    }

    // A new folder, made empty or restored from a backup: the same fields, the backup file
    // only for the one and the sample data only for the other.
    auto* newPage = new QWidget(this);
    m_newForm = new QFormLayout(newPage);
    m_backupFileEdit = new QLineEdit(newPage);
    m_backupFileEdit->setObjectName(QStringLiteral("edYedekDosyasi"));
    auto* backupBrowse = new QPushButton(QStringLiteral("Seç..."), newPage);
    backupBrowse->setObjectName(QStringLiteral("btnYedekSec"));
    // Prefilled with FirstStart's default folder. The restore route also reads this field as the
    // folder to restore into.
    m_newFolderEdit = new QLineEdit(FirstStart::defaultDataFolder(), newPage);
    m_newFolderEdit->setObjectName(QStringLiteral("edYeniKlasor"));
    auto* newBrowse = new QPushButton(QStringLiteral("Seç..."), newPage);
    newBrowse->setObjectName(QStringLiteral("btnYeniKlasorSec"));
    m_sampleDataBox = new QCheckBox(QStringLiteral("Örnek verilerle"), newPage);
    m_sampleDataBox->setObjectName(QStringLiteral("chkOrnekVeri"));
    m_sampleDataBox->setToolTip(QStringLiteral("Birkaç örnek müşteri, ürün ve müşteri ürün listesi eklenir."));
    // The first user starts as the default user of InitOptions.
    m_userEdit = new QLineEdit(InitOptions().user, newPage);
    m_userEdit->setObjectName(QStringLiteral("edKullanici"));
    m_passwordEdit = new QLineEdit(newPage);
    m_passwordEdit->setObjectName(QStringLiteral("edSifre"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_repeatEdit = new QLineEdit(newPage);
    m_repeatEdit->setObjectName(QStringLiteral("edSifreTekrar"));
    m_repeatEdit->setEchoMode(QLineEdit::Password);
    m_passwordNote = new QLabel(QStringLiteral("Şifreyi boş bırakırsanız program bir şifre üretir ve onu "
                                               "yalnızca bir kez gösterir."),
        newPage);
    m_passwordNote->setWordWrap(true);
    // Each browse row's field is its wrapper widget, not the line edit. showRouteFields therefore
    // hides the backup row through m_backupFileEdit->parentWidget().
    m_newForm->addRow(QStringLiteral("Yedek dosyası:"), withBrowseButton(m_backupFileEdit, backupBrowse, newPage));
    m_newForm->addRow(QStringLiteral("Yeni veri klasörü:"), withBrowseButton(m_newFolderEdit, newBrowse, newPage));
    m_newForm->addRow(QString(), m_sampleDataBox);
    m_newForm->addRow(QStringLiteral("İlk kullanıcı:"), m_userEdit);
    m_newForm->addRow(QStringLiteral("Şifre:"), m_passwordEdit);
    m_newForm->addRow(QStringLiteral("Şifre (tekrar):"), m_repeatEdit);
    m_newForm->addRow(QString(), m_passwordNote);
    m_restoreNote = new QLabel(QStringLiteral("Kullanıcılar ve şifreleri yedekten gelir: her kullanıcı kendi "
                                              "şifresiyle girer."),
        newPage);
    m_restoreNote->setWordWrap(true);
    m_newForm->addRow(QString(), m_restoreNote);

    auto* existingPage = new QWidget(this);
    auto* existingForm = new QFormLayout(existingPage);
    m_existingFolderEdit = new QLineEdit(existingPage);
    m_existingFolderEdit->setObjectName(QStringLiteral("edVarOlanKlasor"));
    if (lost)
        m_existingFolderEdit->setText(check.folder);
    auto* existingBrowse = new QPushButton(QStringLiteral("Seç..."), existingPage);
    existingBrowse->setObjectName(QStringLiteral("btnVarOlanSec"));
    auto* existingNote = new QLabel(QStringLiteral("Bu bilgisayarda içinde FIRMA.FDB olan bir klasör, ya da bir "
                                                   "sunucudaki klasör \"sunucu:/yol\" biçiminde."),
        existingPage);
    existingNote->setWordWrap(true);
    existingForm->addRow(
        QStringLiteral("Veri klasörü:"), withBrowseButton(m_existingFolderEdit, existingBrowse, existingPage));
    existingForm->addRow(QString(), existingNote);

    // Paths and server addresses are written as typed: Caps Lock, held on for data, is off in these.
    for (QLineEdit* path : { m_backupFileEdit, m_newFolderEdit, m_existingFolderEdit })
        AsTypedField::install(path);

    // Page 0 is the new/restore form and page 1 is the existing-folder form; showRouteFields
    // switches pages by these indexes.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(newPage);
    m_pages->addWidget(existingPage);

    m_okButton = new QPushButton(QStringLiteral("&Tamam"), this);
    m_okButton->setObjectName(QStringLiteral("btnTamam"));
    m_cancelButton = new QPushButton(QStringLiteral("İ&ptal"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnIptal"));
    // Enter runs the chosen route from any field; on a focused button it presses that one.
    m_okButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(routeLayout);
    layout->addWidget(m_pages);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_routes, &QButtonGroup::idClicked, this, [this] { showRouteFields(); });
    connect(m_okButton, &QPushButton::clicked, this, &TFrm_Ilk_Acilis::proceed);
    connect(m_cancelButton, &QPushButton::clicked, this, &TFrm_Ilk_Acilis::cancel);
    connect(newBrowse, &QPushButton::clicked, this, &TFrm_Ilk_Acilis::browseNewFolder);
    connect(existingBrowse, &QPushButton::clicked, this, &TFrm_Ilk_Acilis::browseExistingFolder);
    connect(backupBrowse, &QPushButton::clicked, this, &TFrm_Ilk_Acilis::browseBackupFile);

    // A folder that went missing is most likely elsewhere now (or its server is back);
    // with none yet, a new one is the usual start.
    choose(lost ? Route::ExistingFolder : Route::NewFolder);
    setMinimumWidth(520);
    // route() is set here: the preselected route is NewFolder or ExistingFolder, and neither of
    // these is ever disabled, so choose() always checked one.
    routeButton(route())->setFocus();
}

QRadioButton* TFrm_Ilk_Acilis::routeButton(Route route) const
{
    return static_cast<QRadioButton*>(m_routes->button(int(route)));
}

void TFrm_Ilk_Acilis::choose(Route route)
{
    // Only Restore can be disabled, when there is no restorer. Choosing it then changes nothing:
    // the check mark and the fields stay as they were.
    if (!routeButton(route)->isEnabled())
        return;
    routeButton(route)->setChecked(true);
    showRouteFields();
}

TFrm_Ilk_Acilis::Route TFrm_Ilk_Acilis::route() const
{
    // With nothing checked, checkedId is -1, which is no Route. buildLayout always checks a route
    // before this is used.
    return Route(m_routes->checkedId());
}

void TFrm_Ilk_Acilis::showRouteFields()
{
    const Route r = route();
    // Both NewFolder and Restore use page 0; they differ only in which of its rows are visible.
    m_pages->setCurrentIndex(r == Route::ExistingFolder ? 1 : 0);
    m_newForm->setRowVisible(m_backupFileEdit->parentWidget(), r == Route::Restore);
    m_newForm->setRowVisible(m_sampleDataBox, r == Route::NewFolder);
    // A restored folder keeps the backup's users; a new user is asked for only for a new folder.
    for (QWidget* w : { static_cast<QWidget*>(m_userEdit), static_cast<QWidget*>(m_passwordEdit),
             static_cast<QWidget*>(m_repeatEdit), static_cast<QWidget*>(m_passwordNote) })
        m_newForm->setRowVisible(w, r == Route::NewFolder);
    m_newForm->setRowVisible(m_restoreNote, r == Route::Restore);
}

InitOptions TFrm_Ilk_Acilis::newFolderOptions() const
{
    // The password pair is compared first, so a mismatch is reported even when the folder or user
    // is missing too. An empty, matching pair passes; proceed then shows a generated password when
    // the result says one was made.
    if (m_passwordEdit->text() != m_repeatEdit->text())
        throw AppError(QStringLiteral("Şifre ile tekrarı aynı değil."));
    InitOptions o;
    o.folder = m_newFolderEdit->text();
    // The user name is trimmed and the folder and password are not. A folder of spaces only is
    // still rejected below, but other folder text goes on exactly as typed.
    o.user = m_userEdit->text().trimmed();
    o.password = m_passwordEdit->text();
    o.demo = m_sampleDataBox->isChecked();
    if (o.folder.trimmed().isEmpty())
        throw AppError(QStringLiteral("Yeni veri klasörünü yazın ya da seçin."));
    if (o.user.isEmpty())
        throw AppError(QStringLiteral("İlk kullanıcının adını yazın."));
    return o;
}

void TFrm_Ilk_Acilis::runRoute(InitResult& result)
{
    switch (route()) {
    case Route::NewFolder:
        // Only this route fills result. The other two leave it as constructed, and proceed reads
        // it only to show a generated password.
        result = FirstStart::createDataFolder(newFolderOptions());
        break;
    case Route::ExistingFolder:
        // The text goes as typed, a local folder or server:/path. A throw from useDataFolder is
        // shown by ErrorDisplay and the window stays open.
        FirstStart::useDataFolder(m_existingFolderEdit->text());
        break;
    case Route::Restore:
        // Restore does not go through newFolderOptions, so the target folder is checked here. The
        // backup file path is passed on without a check of its own.
        if (m_newFolderEdit->text().trimmed().isEmpty())
            throw AppError(QStringLiteral("Yeni veri klasörünü yazın ya da seçin."));
        FirstStart::restoreDataFolder(restorer(), m_newFolderEdit->text(), m_backupFileEdit->text());
        break;
    }
}

void TFrm_Ilk_Acilis::proceed()
{
    InitResult result;
    // Any exception from runRoute, including AppError from the field checks, is shown by
    // ErrorDisplay. When it reports failure the window stays open with the fields as typed, so
    // they can be corrected and Tamam pressed again.
    if (!ErrorDisplay::run(this, [&] { runRoute(result); }))
        return;
    // The user name is trimmed here the same way newFolderOptions stored it, so the message names
    // the user that was actually created.
    if (result.passwordGenerated)
        MessageService::show(this,
            QStringLiteral("Veri klasörü hazırlandı.\n\nKullanıcı: %1\nŞifre: %2\n\nBu şifre yalnızca şimdi "
                           "gösterilir: not alın. Giriş penceresi onu bu bilgisayarda anımsar.")
                .arg(m_userEdit->text().trimmed(), result.password),
            QStringLiteral("İlk kullanıcının şifresi"), MessageService::Icon::Information);
    // Accepted is what main waits for before it goes on to the login.
    accept();
}

void TFrm_Ilk_Acilis::cancel()
{
    // Any result other than Accepted makes main return 0 before the login.
    reject();
}

void TFrm_Ilk_Acilis::browseNewFolder()
{
    MessageService::FileRequest request;
    request.folder = true;
    request.caption = QStringLiteral("Yeni veri klasörü");
    // The new folder need not exist yet, so the dialog opens in its nearest existing ancestor.
    request.directory = existingAncestor(m_newFolderEdit->text());
    const QString folder = MessageService::fileName(this, request);
    if (!folder.isEmpty())
        m_newFolderEdit->setText(QDir::toNativeSeparators(folder));
}

void TFrm_Ilk_Acilis::browseExistingFolder()
{
    MessageService::FileRequest request;
    request.folder = true;
    request.caption = QStringLiteral("Veri klasörü");
    const QString current = m_existingFolderEdit->text();
    // A server:/path name is no local path, so the dialog then starts from the home folder
    // instead.
    request.directory = existingAncestor(Connection::isRemoteName(current) ? QString() : current);
    const QString folder = MessageService::fileName(this, request);
    if (!folder.isEmpty())
        m_existingFolderEdit->setText(QDir::toNativeSeparators(folder));
}

void TFrm_Ilk_Acilis::browseBackupFile()
{
    MessageService::FileRequest request;
    request.caption = QStringLiteral("Yedek dosyası");
    const QString backup = m_backupFileEdit->text().trimmed();
    // The dialog starts in the folder of the typed file, or in the home folder when the field is
    // blank. The filter comes from BackupFile.
    request.directory = existingAncestor(backup.isEmpty() ? QString() : QFileInfo(backup).path());
    request.filter = BackupFile::dialogFilter();
    const QString file = MessageService::fileName(this, request);
    if (!file.isEmpty())
        m_backupFileEdit->setText(QDir::toNativeSeparators(file));
}
