/*
 * Shows the directory's companies as a list page and a detail page over the data module's company
 * table, and creates a database for each company that is added. The constructor sets the list
 * columns and detail rows and wires the buttons. Only the code and the title are editable; the
 * other rows are hidden, and the database name is read-only. showEvent reloads the database
 * settings on every show, and saveSteps relies on them. In add mode, saving first makes the
 * company's database from the data folder's template and upgrades it. Only then does it record the
 * database name and apply and commit the row.
 */
#include "admin/frm_firma_tanimlari.h"

#include "data/data_folder.h"
#include "data/frm_datamodule_firma.h"
#include "db/dataset.h"
#include "db/db_error.h"
#include "db/services.h"
#include "db/transaction.h"
#include "platform/app_paths.h"
#include "platform/program_name.h"
#include "ui/as_typed_field.h"
#include "ui/data_grid.h"
#include "ui/error_display.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"
#include "ui/vertical_grid.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>

namespace {
// The column that the list, the detail rows, the mode focus and the empty-code check all key on.
const QString kCode = QStringLiteral("FIRMA_KODU");
}

TFrm_Firma_Tanimlari::TFrm_Firma_Tanimlari(TFrm_DataModule_Firma& directory, QWidget* parent)
    : RecordPagesForm(directory.Tbl_Firma_Tanim, directory.IBTransaction, QStringLiteral("Şirket Listesi"),
        QStringLiteral("Şirket Tanımları"), parent)
{
    setObjectName(QStringLiteral("Frm_Firma_Tanimlari"));
    setWindowTitle(ProgramName::windowTitle(QStringLiteral("Şirketler")));

    list()->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // Three list columns with widths 120, 250 and 140. The third shows the database name that
    // saveSteps wrote when the company was added.
    setListColumns(RowPicture::Company,
        { DataGrid::Column(kCode, QStringLiteral("Firma Kodu"), 120),
            DataGrid::Column(QStringLiteral("UNVANI"), QStringLiteral("Firma Ünvanı"), 250),
            DataGrid::Column(QStringLiteral("DATA_YOL"), QStringLiteral("Veri Tabanı Adı"), 140) });

    using Row = VerticalGrid::Row;
    QList<Row> rows { Row(Row::Kind::Text, kCode, QStringLiteral("Firma Kodu")),
        Row(Row::Kind::Text, QStringLiteral("UNVANI"), QStringLiteral("Firma Ünvanı")) };
    // Kept by the data set and written back, but not offered here.
    const QList<QPair<QString, QString>> hidden { { QStringLiteral("ADRES_1"), QStringLiteral("Adresi") },
        { QStringLiteral("ADRES_2"), QStringLiteral("Adres Devamı") },
        { QStringLiteral("ILCE"), QStringLiteral("İlçe") }, { QStringLiteral("IL"), QStringLiteral("İl") },
        { QStringLiteral("POSTA_KODU"), QStringLiteral("Posta Kodu") },
        { QStringLiteral("TELEFON_1"), QStringLiteral("Telefon No") },
        { QStringLiteral("TELEFON_2"), QStringLiteral("Telefon No 2") },
        { QStringLiteral("FAKS"), QStringLiteral("Faks No") }, { QStringLiteral("GSM"), QStringLiteral("Gsm No") },
        { QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi") },
        { QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No") },
        { QStringLiteral("WEB_ADRESI"), QStringLiteral("Web Adresi") },
        { QStringLiteral("EMAIL_ADRESI"), QStringLiteral("E-posta Adresi") },
        { QStringLiteral("OZEL_ALAN_1"), QStringLiteral("Banka Adı") },
        { QStringLiteral("OZEL_ALAN_2"), QStringLiteral("Banka Şube") },
        { QStringLiteral("OZEL_ALAN_3"), QStringLiteral("Şube Kodu") },
        { QStringLiteral("OZEL_ALAN_4"), QStringLiteral("Hesap No") } };
    // Every listed field becomes a hidden text row, so it has a row in the grid but cannot be
    // edited here.
    for (const auto& [field, caption] : hidden) {
        Row r(Row::Kind::Text, field, caption);
        r.visible = false;
        // Only these two fields get a Qt input mask: three required digits in literal parentheses,
        // three optional digits, a dash, then four optional digits, with "_" as the blank
        // character. TELEFON_1 and FAKS stay plain text.
        if (field == u"TELEFON_2" || field == u"GSM") {
            r.kind = Row::Kind::Masked;
            r.inputMask = QStringLiteral("\\(000\\)999-9999;_");
        }
        rows << r;
    }
    Row notes(Row::Kind::Memo, QStringLiteral("NOTLAR"), QStringLiteral("Notlar"));
    notes.visible = false;
    rows << notes;
    // The database name is never typed. saveSteps fills it once, in add mode, after the database
    // exists, so the row is neither editable nor reachable by Tab.
    Row databaseRow(Row::Kind::Text, QStringLiteral("DATA_YOL"), QStringLiteral("Veri Tabanı Adı"));
    databaseRow.readOnly = true;
    databaseRow.focusable = false;
    rows << databaseRow;
    detail()->setRows(rows);
    // Kept as typed should these rows ever be offered here: no capitals by Caps Lock.
    for (const QString& field : { QStringLiteral("WEB_ADRESI"), QStringLiteral("EMAIL_ADRESI") })
        AsTypedField::install(detail()->editor(field));
    setDetailNote(QStringLiteral("Uyarı : Firma Kodunu boş bırakmayınız."));

    m_addButton = new QPushButton(QStringLiteral("Firma Ekle"), this);
    m_addButton->setObjectName(QStringLiteral("btnFirmaEkle"));
    m_changeButton = new QPushButton(QStringLiteral("Firma Değiştir"), this);
    m_changeButton->setObjectName(QStringLiteral("btnFirmaDegistir"));
    m_deleteButton = new QPushButton(QStringLiteral("Firma Sil"), this);
    m_deleteButton->setObjectName(QStringLiteral("btnFirmaSil"));
    addListButton(m_addButton);
    setNewButton(m_addButton);
    addListButton(m_changeButton);
    addListButton(m_deleteButton);
    // Companies are never deleted here.
    m_deleteButton->hide();

    connect(m_addButton, &QPushButton::clicked, this, &TFrm_Firma_Tanimlari::addCompany);
    connect(m_changeButton, &QPushButton::clicked, this, &TFrm_Firma_Tanimlari::changeCompany);
    connect(saveButton(), &QPushButton::clicked, this, &TFrm_Firma_Tanimlari::save);

    // Opening the data set runs under ErrorDisplay, so a failure is shown to the user and not
    // thrown out of the constructor.
    ErrorDisplay::run(this, [this] { m_dataSet->open(); });
}

TFrm_Firma_Tanimlari::~TFrm_Firma_Tanimlari()
{
}

void TFrm_Firma_Tanimlari::open(TFrm_DataModule_Firma& directory, QWidget* parent)
{
    // The form lives on the stack and is destroyed when the modal run returns.
    TFrm_Firma_Tanimlari form(directory, parent);
    ModalRunner::exec(&form);
}

void TFrm_Firma_Tanimlari::showEvent(QShowEvent* event)
{
    RecordPagesForm::showEvent(event);
    // The settings are read again on each show, so an edit to the settings file is seen the next
    // time the form opens. Until the first show, m_dataFolder is empty, and the local copy branch
    // of saveSteps then refuses to add.
    m_settings = DbAyar::read(AppPaths::dbSettingsFile());
    m_dataFolder = m_settings.veriYolu;
    list()->setFocus();
}

void TFrm_Firma_Tanimlari::addCompany()
{
    ErrorDisplay::run(this, [this] {
        // Add mode is entered before the append. The blank row is posted at once so the detail
        // rows edit a posted record; saveSteps applies and commits it later.
        enterMode(Mode::Add, kCode);
        m_dataSet->append();
        m_dataSet->post();
        focusDetailRow(kCode);
    });
}

void TFrm_Firma_Tanimlari::changeCompany()
{
    // Change mode needs a current record, so an empty list only shows a message.
    if (m_dataSet->isEmpty()) {
        showInfo(QStringLiteral("Değiştirilecek firma kaydı bulunamadı !"));
        return;
    }
    enterMode(Mode::Change, kCode);
}

bool TFrm_Firma_Tanimlari::saveSteps()
{
    // If the detail grid cannot commit its editors into the data set, the save stops and the form
    // stays in its mode with the typed values.
    if (!detail()->commit())
        return false;
    // The code is checked before anything is copied, so a refused save leaves no stray file.
    if (m_dataSet->field(kCode).asString().trimmed().isEmpty()) {
        showInfo(QStringLiteral("Firma kodu boş bırakılamaz. Lütfen firma kodu giriniz."));
        focusDetailRow(kCode);
        return false;
    }
    // Only a new company gets a database. A change writes the edited fields and leaves DATA_YOL as
    // it was.
    if (mode() == Mode::Add) {
        // The name comes from the data folder and the clock. A fixed clock set through setClock
        // gives a fixed name.
        const QString name = VeriKlasoru::Yeni_Data_Yol(m_dataFolder, m_clock());
        const QString emptyDatabase = VeriKlasoru::templateDatabase(m_dataFolder);
        const QString target = VeriKlasoru::companyDatabase(m_dataFolder, name);
        const QString refused = QStringLiteral("Şirketin veri tabanı oluşturulamadı: boş veri tabanı \"%1\" \"%2\" "
                                               "olarak kopyalanamadı. Veri klasörünü ve içindeki Bos_Data/DATA.FDB "
                                               "dosyasını denetleyin. Şirket kaydedilmedi.")
                                    .arg(emptyDatabase, target);
        // When the folder names a server, both paths are built from its path part and the copy is
        // requested from that server with the stored user and password.
        if (const auto server = DbServices::splitServerName(m_dataFolder)) {
            // The server's disk is not ours to copy on: the server makes the copy, and it too
            // never replaces a file that is there.
            try {
                DbServices::copyDatabaseOnServer(server->server, m_settings.kullanici, m_settings.sifre,
                    VeriKlasoru::templateDatabase(server->path), VeriKlasoru::companyDatabase(server->path, name));
            } catch (const DbError& e) {
                // The server's own error is appended to the common refusal text. Returning false
                // leaves the record unsaved and the form still in add mode.
                MessageService::show(this, refused + QStringLiteral("\n\n") + e.message(), QStringLiteral("Uyarı"),
                    MessageService::Icon::Warning);
                return false;
            }
        } else if (m_dataFolder.isEmpty() || !QFileInfo::exists(emptyDatabase) || !QFile::copy(emptyDatabase, target)) {
            // QFile::copy never replaces an existing file.
            MessageService::show(this, refused, QStringLiteral("Uyarı"), MessageService::Icon::Warning);
            return false;
        } else {
            // The copy gets the template's permission bits.
            QFile::setPermissions(target, QFile::permissions(emptyDatabase));
        }
        // A template left by an older program is brought up to date in the copy, before
        // anyone logs into it.
        try {
            // The upgrade is given the full data folder, server part included, and the settings'
            // credentials.
            Schema::upgradeDatabase(
                VeriKlasoru::companyDatabase(m_dataFolder, name), m_settings, SchemaUpgrade::Kind::Company);
        } catch (const DbError& e) {
            // A local copy that could not be upgraded is deleted. Because QFile::copy never
            // overwrites, a retry could not copy again while it is there. A server-side copy is
            // not removed from here.
            if (!DbServices::splitServerName(m_dataFolder))
                QFile::remove(target);
            MessageService::show(this, e.message() + QStringLiteral("\nŞirket kaydedilmedi."), QStringLiteral("Uyarı"),
                MessageService::Icon::Warning);
            return false;
        }
        // The name is written into the row only after its database exists and is upgraded, so a
        // stored company always names a database that was made.
        m_dataSet->setValue(QStringLiteral("DATA_YOL"), name);
    }
    // Changes are applied and then committed with commitRetaining, so the transaction the data set
    // reads through stays open. The list is reopened to show the stored row before the form leaves
    // its mode.
    m_dataSet->applyUpdates();
    m_transaction->commitRetaining();
    reopen();
    leaveMode();
    return true;
}

void TFrm_Firma_Tanimlari::save()
{
    // The boolean from saveSteps is not needed here. Refusals have already told the user, and
    // thrown errors are shown by ErrorDisplay.
    ErrorDisplay::run(this, [this] { saveSteps(); });
}
