/*
 * A modal dialog that takes a date range and hands it to a CancelledEDocumentsReport for preview,
 * Excel export or template design. All report state lives in m_report, which is built from the
 * company. Preview and export both go through load(): it checks the range, loads the rows inside
 * ErrorDisplay::run, and stops when nothing was found. Design loads too, but goes on to the
 * designer even when loading fails or finds no rows.
 */
#include "documents/frm_ebelge_iptal.h"

#include "platform/app_error.h"
#include "printing/grid_export.h"
#include "report/report_designer.h"
#include "report/report_preview.h"
#include "ui/error_display.h"
#include "ui/form_commands.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_EBelge_Iptal::TFrm_EBelge_Iptal(Company& company, QWidget* parent)
    : QDialog(parent)
    , m_report(company)
{
    setObjectName(QStringLiteral("Frm_EBelge_Iptal"));
    setWindowTitle(QStringLiteral("İptal Edilen e-Belgeler"));

    // The month so far, as the accountant closes it.
    const QDate today = QDate::currentDate();
    m_from = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    m_from->setObjectName(QStringLiteral("dtBaslangic"));
    m_to = new QDateEdit(today, this);
    m_to->setObjectName(QStringLiteral("dtBitis"));
    // Both date edits get the same calendar popup and dd.MM.yyyy display.
    for (QDateEdit* e : { m_from, m_to }) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    auto* note = new QLabel(QStringLiteral("Belgeler iptal edildikleri tarihe göre listelenir."), this);
    note->setObjectName(QStringLiteral("lblAciklama"));

    // autoDefault is off so that Enter does not fall to a dialog default button;
    // FormCommands::pressOnEnter ties Enter to the button itself.
    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        FormCommands::pressOnEnter(b);
        return b;
    };
    m_previewButton = button(QStringLiteral("btnOnizle"), QStringLiteral("Önizle / Yazdır"));
    m_excelButton = button(QStringLiteral("btnExcel"), QStringLiteral("Excel'e Aktar"));
    m_designButton = button(QStringLiteral("btnTasarla"), QStringLiteral("Tasarla"));
    m_closeButton = button(QStringLiteral("btnKapat"), QStringLiteral("Kapat"));
    // Escape is shown on Close, and Close rejects the dialog, which ends the modal run started in
    // open().
    FormCommands::showKey(m_closeButton, Qt::Key_Escape);
    connect(m_previewButton, &QPushButton::clicked, this, &TFrm_EBelge_Iptal::preview);
    // A lambda is used because exportWorkbook returns the written path, which a click has no use
    // for.
    connect(m_excelButton, &QPushButton::clicked, this, [this] { exportWorkbook(); });
    connect(m_designButton, &QPushButton::clicked, this, &TFrm_EBelge_Iptal::design);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Başlangıç :"), m_from);
    form->addRow(QStringLiteral("Bitiş :"), m_to);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : { m_previewButton, m_excelButton, m_designButton })
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);
}

TFrm_EBelge_Iptal::~TFrm_EBelge_Iptal() = default;

void TFrm_EBelge_Iptal::open(Company& company, QWidget* parent)
{
    // The form lives on the stack only for the modal run and is destroyed when ModalRunner::exec
    // returns.
    TFrm_EBelge_Iptal form(company, parent);
    ModalRunner::exec(&form);
}

bool TFrm_EBelge_Iptal::load()
{
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    // A reversed range is refused before any query; equal dates are allowed and cover a single
    // day.
    if (to < from) {
        MessageService::show(this, QStringLiteral("Bitiş tarihi başlangıç tarihinden önce olamaz."),
            QStringLiteral("Uyarı"), MessageService::Icon::Warning);
        return false;
    }
    // ErrorDisplay::run gives false when the load threw, and nothing further is attempted.
    if (!ErrorDisplay::run(this, [&] { m_report.load(from, to); }))
        return false;
    // An empty period counts as failure, so preview and export stop after the message.
    if (m_report.rows().isEmpty()) {
        MessageService::show(this, QStringLiteral("Bu tarihler arasında iptal edilen e-belge yok."),
            QStringLiteral("Bilgi"), MessageService::Icon::Information);
        return false;
    }
    return true;
}

void TFrm_EBelge_Iptal::preview()
{
    if (!load())
        return;
    // A missing template is raised as an AppError inside run so it is reported like any other
    // error and the preview is skipped; the path is shown with native separators.
    const bool ready = ErrorDisplay::run(this, [&] {
        if (!m_report.loadTemplate())
            throw AppError(
                QStringLiteral("Rapor şablonu yok: %1").arg(QDir::toNativeSeparators(m_report.templateFile())));
    });
    if (ready)
        report::ReportPreview::show(&m_report.report(), this);
}

QString TFrm_EBelge_Iptal::exportWorkbook()
{
    if (!load())
        return {};
    MessageService::FileRequest request;
    request.save = true;
    request.filter = QStringLiteral("Microsoft Excel Belgesi (*.xls)");
    request.defaultSuffix = QStringLiteral("xls");
    request.confirmOverwrite = false; // an existing file is replaced without a question, as other lists do
    const QString chosen = MessageService::fileName(this, request);
    if (chosen.isEmpty())
        return {};
    // The chosen name goes through GridExport::xlsFileName, and the result is both the file
    // written and the value returned.
    const QString path = GridExport::xlsFileName(chosen);
    QString error;
    // Cancel, a failed load or a failed write all return an empty string, so callers can test for
    // emptiness.
    if (!m_report.writeWorkbook(path, &error)) {
        ErrorDisplay::show(this, error);
        return {};
    }
    return path;
}

void TFrm_EBelge_Iptal::design()
{
    // The designer shows the period's rows when there are any; it opens without them too.
    ErrorDisplay::run(this, [&] { m_report.load(m_from->date(), m_to->date()); });
    if (!ErrorDisplay::run(this, [&] { m_report.loadTemplate(); }))
        return;
    // A change is saved where the user's templates are kept, never over the installation's.
    m_report.report().setFileName(m_report.savedTemplateFile());
    // The folder of the user's template file is created ahead of time so that saving from the
    // designer has somewhere to write; mkpath also succeeds when the folder exists.
    QDir().mkpath(QFileInfo(m_report.savedTemplateFile()).absolutePath());
    report::ReportDesigner::design(&m_report.report(), this);
}
