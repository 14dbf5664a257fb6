#include "admin/frm_sirket_bilgileri.h"

#include "platform/program_name.h"
#include "platform/tax_number.h"
#include "ui/error_display.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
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

TFrm_Sirket_Bilgileri::~TFrm_Sirket_Bilgileri() = default;

void TFrm_Sirket_Bilgileri::open(Connection& directory, int companyId, Connection& company, QWidget* parent)
{
    auto form = std::make_unique<TFrm_Sirket_Bilgileri>(directory, companyId, company, parent);
    if (!form->load())
        return;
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
        edit->setMaxLength(f.maxLength);
        m_fields.insert(column, edit);
        const bool onRight = column.startsWith(QLatin1String("VERGI")) || column.startsWith(QLatin1String("OZEL"))
            || column == u"WEB_ADRESI" || column == u"EMAIL_ADRESI";
        (onRight ? right : left)->addRow(f.captionText(), edit);
    }
    m_fields.value(QStringLiteral("UNVANI"))->setMinimumWidth(280);
    connect(m_fields.value(kTaxNumber), &QLineEdit::editingFinished, this, &TFrm_Sirket_Bilgileri::checkTaxNumber);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("ed_NOTLAR"));
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(70);

    auto* logoGroup = new QGroupBox(QStringLiteral("Logo"), this);
    m_logoBox = new QLabel(logoGroup);
    m_logoBox->setObjectName(QStringLiteral("imgLogo"));
    m_logoBox->setAlignment(Qt::AlignCenter);
    m_logoBox->setFrameShape(QFrame::StyledPanel);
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
    m_saveButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);
    connect(m_saveButton, &QPushButton::clicked, this, &TFrm_Sirket_Bilgileri::save);
    connect(m_cancelButton, &QPushButton::clicked, this, &TFrm_Sirket_Bilgileri::cancel);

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
    return ErrorDisplay::run(this, [this] { showDetails(CompanyDetails::read(m_directory, m_companyId, m_company)); });
}

void TFrm_Sirket_Bilgileri::showDetails(const CompanyDetails& details)
{
    for (const CompanyDetails::Field& f : CompanyDetails::fields())
        if (QLineEdit* edit = m_fields.value(f.columnName()))
            edit->setText(details.*f.member);
    m_notes->setPlainText(details.notlar);
    m_logo = details.logo;
    // The number the company already has was warned of when it was typed.
    m_checkedTaxNumber = details.vergiNo;
    showLogo();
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
    // Kept as typed all the same (the check may not know every number); told once per text.
    const QString number = m_fields.value(kTaxNumber)->text().trimmed();
    if (number == m_checkedTaxNumber)
        return;
    m_checkedTaxNumber = number;
    const QString warning = TaxNumber::warning(number);
    if (!warning.isEmpty())
        MessageService::show(this, warning, QStringLiteral("Uyarı"), MessageService::Icon::Warning);
}

void TFrm_Sirket_Bilgileri::save()
{
    checkTaxNumber();
    const CompanyDetails d = details();
    if (ErrorDisplay::run(this, [&] { d.save(m_directory, m_companyId, m_company); }))
        accept();
}

void TFrm_Sirket_Bilgileri::cancel()
{
    reject();
}
