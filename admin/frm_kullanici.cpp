/*
 * Lists the users who may log in and edits them on a detail page over the data module's user
 * table. The list masks the password column and keeps it out of filtering. On the detail page the
 * password row stores a hash of what is typed, and the administrator and permission columns are
 * hidden rows. Adding posts a non-administrator row; deleting is refused while only one user
 * exists. Saving needs a name and a password, then commits and refreshes both this list and the
 * login's user list. canClose refuses to close while the table is empty.
 */
#include "admin/frm_kullanici.h"

#include "data/frm_datamodule_firma.h"
#include "db/dataset.h"
#include "db/transaction.h"
#include "platform/password_hash.h"
#include "platform/program_name.h"
#include "ui/data_grid.h"
#include "ui/error_display.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"
#include "ui/vertical_grid.h"

#include <QGuiApplication>
#include <QPushButton>

namespace {
// The column used for the list, the first detail row and the focus after a mode change or a
// refused save.
const QString kUserName = QStringLiteral("KULLANICI_ADI");
const QString kPassword = QStringLiteral("SIFRE");
} // namespace

TFrm_Kullanici::TFrm_Kullanici(TFrm_DataModule_Firma& directory, QWidget* parent)
    : RecordPagesForm(directory.Tbl_Kullanici, directory.IBTransaction, QStringLiteral("Kullanıcı Listesi"),
        QStringLiteral("Kullanıcı Tanımları"), parent)
    , m_directory(directory)
{
    setObjectName(QStringLiteral("Frm_Kullanici"));
    setWindowTitle(ProgramName::windowTitle(QStringLiteral("Kullanıcı Bilgisi")));

    list()->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    DataGrid::Column password(kPassword, QStringLiteral("Şifre"), 150);
    password.masked = true;
    password.filterable = false;
    setListColumns(RowPicture::User, { DataGrid::Column(kUserName, QStringLiteral("Kullanıcı Adı"), 250), password });

    using Row = VerticalGrid::Row;
    // The password row writes the hash of what is typed; a row left empty keeps the stored
    // hash, which no editor ever shows.
    Row passwordRow(Row::Kind::Password, kPassword, QStringLiteral("Şifre"));
    // When PasswordHash::hash gives an empty string, the row stores an invalid QVariant instead of
    // an empty hash. By the rule above, that keeps the stored hash.
    passwordRow.storedValue = [](const QString& typed) {
        const QString hash = PasswordHash::hash(typed);
        return hash.isEmpty() ? QVariant() : QVariant(hash);
    };
    QList<Row> rows { Row(Row::Kind::Text, kUserName, QStringLiteral("Kullanıcı Adı")), passwordRow };
    Row adminRow(Row::Kind::Text, QStringLiteral("YONETICI"), QStringLiteral("Yönetici"));
    adminRow.visible = false;
    rows << adminRow;
    // Four hidden text rows for the permission columns. They stay in the detail grid but cannot be
    // edited from this form.
    for (const auto& [field, caption] : { std::pair { QStringLiteral("EKLE"), QStringLiteral("Ekle") },
             std::pair { QStringLiteral("DEGISTIR"), QStringLiteral("Değiştir") },
             std::pair { QStringLiteral("SIL"), QStringLiteral("Sil") },
             std::pair { QStringLiteral("INCELE"), QStringLiteral("İncele") } }) {
        Row r(Row::Kind::Text, field, caption);
        r.visible = false;
        rows << r;
    }
    detail()->setRows(rows);

    m_addButton = new QPushButton(QStringLiteral("Kullanıcı Ekle"), this);
    m_addButton->setObjectName(QStringLiteral("btnKullaniciEkle"));
    m_changeButton = new QPushButton(QStringLiteral("Kullanıcı Değiştir"), this);
    m_changeButton->setObjectName(QStringLiteral("btnKullaniciDegistir"));
    m_deleteButton = new QPushButton(QStringLiteral("Kullanıcı Sil"), this);
    m_deleteButton->setObjectName(QStringLiteral("btnKullaniciSil"));
    addListButton(m_addButton);
    setNewButton(m_addButton);
    addListButton(m_changeButton);
    addListButton(m_deleteButton);

    connect(m_addButton, &QPushButton::clicked, this, &TFrm_Kullanici::addUser);
    connect(m_changeButton, &QPushButton::clicked, this, &TFrm_Kullanici::changeUser);
    connect(m_deleteButton, &QPushButton::clicked, this, &TFrm_Kullanici::deleteUser);
    connect(saveButton(), &QPushButton::clicked, this, &TFrm_Kullanici::save);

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
    list()->setFocus();
}

void TFrm_Kullanici::addUser()
{
    ErrorDisplay::run(this, [this] {
        enterMode(Mode::Add, kUserName);
        m_dataSet->append();
        // A new user starts as a non-administrator, stored as the text "False".
        m_dataSet->setValue(QStringLiteral("YONETICI"), QStringLiteral("False"));
        m_dataSet->post();
        focusDetailRow(kUserName);
    });
}

void TFrm_Kullanici::changeUser()
{
    if (m_dataSet->isEmpty()) {
        showInfo(QStringLiteral("Değiştirilecek kullanici kaydı bulunamadı !"));
        return;
    }
    enterMode(Mode::Change, kUserName);
}

void TFrm_Kullanici::deleteUser()
{
    // With one record or none, deleting is refused, so this form can never remove the last user.
    // canClose also guards against an empty table.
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

void TFrm_Kullanici::save()
{
    ErrorDisplay::run(this, [this] {
        if (!detail()->commit())
            return;
        // This check runs after commit, so the password field holds the hash. A changed user whose
        // password row was left empty passes because the stored hash stays. The values are not
        // trimmed, so only a truly empty value is refused.
        if (m_dataSet->field(kUserName).asString().isEmpty() || m_dataSet->field(kPassword).asString().isEmpty()) {
            showInfo(QStringLiteral("Kullanıcı Adı ve Şifre  Boş Bırakılamaz !"));
            focusDetailRow(kUserName);
            return;
        }
        m_dataSet->applyUpdates();
        m_transaction->commitRetaining();
        // The data set is reloaded after the commit so the list shows the stored rows.
        m_dataSet->fullRefresh();
        // The login's own list sees the change at once.
        DataSet* loginUsers = m_directory.Tbl_Kullanicilar;
        // The login's user list is refreshed only when it is open.
        if (loginUsers->isActive())
            loginUsers->fullRefresh();
        leaveMode();
    });
}

bool TFrm_Kullanici::canClose()
{
    // The form will not close while no user exists, since no one could log in afterwards.
    if (m_dataSet->isEmpty()) {
        MessageService::show(this, QStringLiteral("Kullanıcı ekleyiniz"), MessageService::applicationTitle(),
            MessageService::Icon::None);
        return false;
    }
    return true;
}
