/*
 * Edits the logged-in company's printed details and logo in a dialog. buildLayout makes one line
 * edit for each CompanyDetails field except the notes and lays them out in two columns. It also
 * adds a notes editor, a logo box and the Save and Cancel buttons. load reads the details, and
 * showDetails fills the widgets and takes a snapshot in m_shown. hasUnsavedWork compares details()
 * against that snapshot. Saving writes through CompanyDetails and closes only on success. Escape,
 * F3 and the cancel button all go through requestCancel.
 */
#include "admin/frm_sirket_bilgileri.h"

#include "platform/program_name.h"
#include "platform/tax_number.h"
#include "ui/as_typed_field.h"
#include "ui/error_display.h"
#include "ui/form_commands.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kTaxNumber = QStringLiteral("VERGI_NO");
const QString kNotes = QStringLiteral("NOTLAR");

// The fields are compared one by one through member pointers, and then the logo bytes are
// compared.
bool sameDetails(const CompanyDetails& a, const CompanyDetails& b)
{
    for (const CompanyDetails::Field& f : CompanyDetails::fields())
        if (a.*f.member != b.*f.member)
            return false;
    return a.logo == b.logo;
}

} // namespace

TFrm_Sirket_Bilgileri::TFrm_Sirket_Bilgileri(Connection& directory, int companyId, Connection& company, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_directory(directory)
    , m_companyId(companyId)
    , m_company(company)
{
    setObjectName(QStringLiteral("Frm_Sirket_Bilgileri"));
    setWindowTitle(ProgramName::windowTitle(QStringLiteral("Şirket Bilgileri")));
    buildLayout();
}

TFrm_Sirket_Bilgileri::~TFrm_Sirket_Bilgileri()
{
    // The dialog hides while it is destroyed, and the field losing the focus then would check
    // the number against members that are gone.
    if (QLineEdit* taxNumber = m_fields.value(kTaxNumber))
        disconnect(taxNumber, nullptr, this, nullptr);
}

void TFrm_Sirket_Bilgileri::open(Connection& directory, int companyId, Connection& company, QWidget* parent)
{
    // The dialog is on the heap so the early return after a failed load simply frees it. The
    // details are read before any window is shown.
    auto form = std::make_unique<TFrm_Sirket_Bilgileri>(directory, companyId, company, parent);
    if (!form->load())
        return;
    // The dialog is centred on the parent's top-level window; with no parent it keeps its default
    // position.
    if (parent)
        form->move(parent->window()->geometry().center() - form->rect().center());
    ModalRunner::exec(form.get());
}

void TFrm_Sirket_Bilgileri::buildLayout()
{
    // Two columns of fields: the company and its address on the left, tax and bank on the right.
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    for (const CompanyDetails::Field& f : CompanyDetails::fields()) {
        const QString column = f.columnName();
        if (column == kNotes)
            continue;
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("ed_") + column);
        // Each edit refuses text longer than its field's maximum length.
        edit->setMaxLength(f.maxLength);
        // The dialog filters each line edit's keys so that Enter moves on (see eventFilter).
        edit->installEventFilter(this);
        m_fields.insert(column, edit);
        // Addresses are written as typed: Caps Lock, held on for data, is off in these.
        if (column == u"WEB_ADRESI" || column == u"EMAIL_ADRESI")
            AsTypedField::install(edit);
        // Columns starting with VERGI or OZEL, plus the web and e-mail addresses, go on the right;
        // all others go on the left. The tax number therefore lands on the right, which is why its
        // warning row is added there.
        const bool onRight = column.startsWith(QLatin1String("VERGI")) || column.startsWith(QLatin1String("OZEL"))
            || column == u"WEB_ADRESI" || column == u"EMAIL_ADRESI";
        (onRight ? right : left)->addRow(f.captionText(), edit);
        if (column == kTaxNumber) {
            // Beside the field, not in a box: a box would take the keystrokes meant for the next field.
            m_taxNumberWarning = new QLabel(this);
            m_taxNumberWarning->setObjectName(QStringLiteral("lblVergiNoUyari"));
            m_taxNumberWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
            m_taxNumberWarning->setWordWrap(true);
            m_taxNumberWarning->hide();
            right->addRow(QString(), m_taxNumberWarning);
        }
    }
    // The title field is looked up by name and given a wider minimum.
    m_fields.value(QStringLiteral("UNVANI"))->setMinimumWidth(280);
    QLineEdit* taxNumber = m_fields.value(kTaxNumber);
    connect(taxNumber, &QLineEdit::editingFinished, this, &TFrm_Sirket_Bilgileri::checkTaxNumber);
    // A corrected number takes its warning away at once.
    connect(taxNumber, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A warning appears only when editing finishes. It is cleared while typing, but only when
        // a warning is showing and the new text passes the check. A user fixing a bad digit sees
        // the warning vanish on that keystroke.
        if (!m_taxNumberWarning->text().isEmpty() && TaxNumber::warning(text.trimmed()).isEmpty())
            checkTaxNumber();
    });

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("ed_NOTLAR"));
    // Tab leaves the notes instead of typing a tab character, matching the line edits.
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(70);

    auto* logoGroup = new QGroupBox(QStringLiteral("Logo"), this);
    m_logoBox = new QLabel(logoGroup);
    m_logoBox->setObjectName(QStringLiteral("imgLogo"));
    m_logoBox->setAlignment(Qt::AlignCenter);
    m_logoBox->setFrameShape(QFrame::StyledPanel);
    // The box is half the largest logo size plus an 8-pixel margin. showLogo takes that margin
    // back off when it scales the image.
    m_logoBox->setFixedSize(CompanyLogo::kMaxSize / 2 + QSize(8, 8));
    m_chooseLogoButton = new QPushButton(QStringLiteral("Logo Seç..."), logoGroup);
    m_chooseLogoButton->setObjectName(QStringLiteral("btnLogoSec"));
    m_removeLogoButton = new QPushButton(QStringLiteral("Logo Kaldır"), logoGroup);
    m_removeLogoButton->setObjectName(QStringLiteral("btnLogoKaldir"));
    connect(m_chooseLogoButton, &QPushButton::clicked, this, &TFrm_Sirket_Bilgileri::chooseLogo);
    connect(m_removeLogoButton, &QPushButton::clicked, this, &TFrm_Sirket_Bilgileri::removeLogo);
    auto* logoButtons = new QVBoxLayout;
    logoButtons->addWidget(m_chooseLogoButton);
    logoButtons->addWidget(m_removeLogoButton);
    logoButtons->addStretch(1);
    auto* logoLayout = new QHBoxLayout(logoGroup);
    logoLayout->addWidget(m_logoBox);
    logoLayout->addLayout(logoButtons);
    logoLayout->addStretch(1);
    right->addRow(logoGroup);

    m_saveButton = new QPushButton(QStringLiteral("Kaydet"), this);
    m_saveButton->setObjectName(QStringLiteral("btnKaydet"));
    m_saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_cancelButton = new QPushButton(QStringLiteral("Vazgeç"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnVazgec"));
    m_cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    FormCommands::showKey(m_saveButton, Qt::Key_F2);
    FormCommands::showKey(m_cancelButton, Qt::Key_F3);
    // No button is the default one: Enter in a field moves on and never opens the logo's file
    // dialog; a button that has the focus answers Enter itself.
    for (QPushButton* b : { m_chooseLogoButton, m_removeLogoButton, m_saveButton, m_cancelButton }) {
        b->setAutoDefault(false);
        b->setDefault(false);
        FormCommands::pressOnEnter(b);
    }
    connect(m_saveButton, &QPushButton::clicked, this, &TFrm_Sirket_Bilgileri::save);
    connect(m_cancelButton, &QPushButton::clicked, this, &TFrm_Sirket_Bilgileri::requestCancel);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right, 1);
    auto* notesRow = new QFormLayout;
    notesRow->addRow(QStringLiteral("Notlar"), m_notes);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(notesRow);
    layout->addLayout(buttons);
    showLogo();
}

bool TFrm_Sirket_Bilgileri::load()
{
    // load returns ErrorDisplay::run's result, so a failed read is shown and reported as false to
    // open.
    return ErrorDisplay::run(this, [this] { showDetails(CompanyDetails::read(m_directory, m_companyId, m_company)); });
}

void TFrm_Sirket_Bilgileri::showDetails(const CompanyDetails& details)
{
    for (const CompanyDetails::Field& f : CompanyDetails::fields())
        if (QLineEdit* edit = m_fields.value(f.columnName()))
            edit->setText(details.*f.member);
    m_notes->setPlainText(details.notlar);
    m_logo = details.logo;
    showLogo();
    // The loaded number is checked at once, so a stored number that fails shows its warning.
    checkTaxNumber();
    // The snapshot is taken from the widgets after filling, not from the read values. A stored
    // value with trailing spaces is trimmed in both, so it does not count as a change.
    m_shown = this->details();
}

CompanyDetails TFrm_Sirket_Bilgileri::details() const
{
    CompanyDetails d;
    for (const CompanyDetails::Field& f : CompanyDetails::fields())
        if (QLineEdit* edit = m_fields.value(f.columnName()))
            d.*f.member = edit->text().trimmed();
    d.notlar = m_notes->toPlainText();
    d.logo = m_logo;
    return d;
}

void TFrm_Sirket_Bilgileri::showLogo()
{
    // Empty or undecodable bytes give a null image and the text "Logo yok". The remove button
    // follows the byte count, so undecodable bytes can still be removed.
    const QImage image = QImage::fromData(m_logo);
    if (image.isNull()) {
        m_logoBox->setPixmap(QPixmap());
        m_logoBox->setText(QStringLiteral("Logo yok"));
    } else {
        m_logoBox->setPixmap(QPixmap::fromImage(
            image.scaled(m_logoBox->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    m_removeLogoButton->setEnabled(!m_logo.isEmpty());
}

void TFrm_Sirket_Bilgileri::chooseLogo()
{
    MessageService::FileRequest request;
    request.caption = QStringLiteral("Logo Seç");
    request.filter = QStringLiteral("Resimler (*.png *.jpg *.jpeg)");
    const QString path = MessageService::fileName(this, request);
    if (path.isEmpty())
        return;
    // If reading the file throws, the error is shown and m_logo keeps its previous bytes. showLogo
    // then redraws what is kept.
    ErrorDisplay::run(this, [&] { m_logo = CompanyLogo::fromFile(path); });
    showLogo();
}

void TFrm_Sirket_Bilgileri::removeLogo()
{
    m_logo.clear();
    showLogo();
}

void TFrm_Sirket_Bilgileri::checkTaxNumber()
{
    // Kept as typed all the same (the check may not know every number).
    const QString warning = TaxNumber::warning(m_fields.value(kTaxNumber)->text().trimmed());
    m_taxNumberWarning->setText(warning);
    m_taxNumberWarning->setVisible(!warning.isEmpty());
}

void TFrm_Sirket_Bilgileri::save()
{
    // The check only refreshes the warning; a failing number is still saved as typed.
    checkTaxNumber();
    const CompanyDetails d = details();
    // The dialog closes only when the save succeeded. On an error the message is shown and the
    // edits stay on screen.
    if (ErrorDisplay::run(this, [&] { d.save(m_directory, m_companyId, m_company); }))
        accept();
}

void TFrm_Sirket_Bilgileri::cancel()
{
    done(QDialog::Rejected);
}

bool TFrm_Sirket_Bilgileri::hasUnsavedWork() const
{
    return !sameDetails(details(), m_shown);
}

bool TFrm_Sirket_Bilgileri::requestCancel()
{
    // Nothing changed means no question is asked. When the user declines to discard, false is
    // returned and the dialog stays open.
    if (hasUnsavedWork() && !FormCommands::confirmDiscard(this))
        return false;
    cancel();
    return true;
}

void TFrm_Sirket_Bilgileri::reject()
{
    // Escape and closing the window come here and go through requestCancel. cancel uses done()
    // directly, so requestCancel does not lead back into reject.
    requestCancel();
}

void TFrm_Sirket_Bilgileri::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        save();
        return;
    case Qt::Key_F3:
        requestCancel();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TFrm_Sirket_Bilgileri::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // OR-ing in the keypad flag accepts both the main and the keypad Enter. Any other modifier
        // fails the test, so, for example, Shift+Enter passes to the widget.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() | Qt::KeypadModifier) == Qt::KeypadModifier) {
            // The key is consumed, so it never reaches a default button or the dialog.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
