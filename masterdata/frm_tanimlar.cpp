/*
 * Edits the company's single settings row in a vertical grid bound to Tbl_Tanimlar, with Kaydet on
 * F2 and İptal on F3 and Escape. buildLayout describes the rows and wires the grid's signals. The
 * data set is opened only when the form is first shown, in FormShow, and showRow then tidies the
 * editors each time the grid reloads the row. save makes the grid commit its editor, checks the
 * three e-document prefixes, then applies and commits retaining; cancel drops pending updates and
 * rolls back retaining. Either one closes the form only when its database step succeeded.
 */
#include "masterdata/frm_tanimlar.h"

#include "data/company.h"
#include "data/edocument_kind.h"
#include "data/frm_datamodule.h"
#include "db/dataset.h"
#include "db/transaction.h"
#include "platform/format_settings.h"
#include "platform/program_name.h"
#include "ui/cell_values.h"
#include "ui/error_display.h"
#include "ui/form_commands.h"
#include "ui/modal_runner.h"
#include "ui/vertical_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace {

using Row = VerticalGrid::Row;
using Kind = VerticalGrid::Row::Kind;

// The VAT field is named in three places: the row list, the left alignment and showRow's
// reformatting.
const QString kKdv = QStringLiteral("VARSAYILAN_KDV");

// numbersUpTo(4) gives the five items 0, 1, 2, 3 and 4; a negative last gives an empty list.
QStringList numbersUpTo(int last)
{
    QStringList items;
    for (int i = 0; i <= last; ++i)
        items << QString::number(i);
    return items;
}

Row hidden(const QString& field, const QString& caption)
{
    Row r(Kind::Text, field, caption);
    r.visible = false;
    return r;
}

// A document counter: the next number is taken from it, so it starts at 1; its column's
// INTEGER range is the upper bound.
Row counter(const QString& field, const QString& caption)
{
    Row r(Kind::Text, field, caption);
    r.minimum = Decimal::fromInt(1);
    return r;
}

// A drop-down offers 0 to last decimal places, so dropDown(..., 6) lists seven items.
Row dropDown(const QString& field, const QString& caption, int last)
{
    Row r(Kind::DropDown, field, caption);
    r.items = numbersUpTo(last);
    return r;
}

} // namespace

TFrm_Tanimlar::TFrm_Tanimlar(Company& company, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_company(company)
{
    setObjectName(QStringLiteral("Frm_Tanimlar"));
    setWindowTitle(ProgramName::windowTitle(QStringLiteral("Genel Ayarlar")));
    buildLayout();
    // The filter is installed on the application rather than on the grid, so F2 and F3 reach the
    // form from any editor. The destructor removes it again, because the filter refers to this
    // form.
    qApp->installEventFilter(this);
}

TFrm_Tanimlar::~TFrm_Tanimlar()
{
    qApp->removeEventFilter(this);
}

void TFrm_Tanimlar::open(Company& company, QWidget* parent)
{
    // The unique_ptr frees the form when open returns, and also when an exception leaves
    // ModalRunner::exec.
    std::unique_ptr<TFrm_Tanimlar> form(new TFrm_Tanimlar(company, parent));
    if (parent)
        form->move(parent->window()->geometry().center() - form->rect().center());
    ModalRunner::exec(form.get());
}

void TFrm_Tanimlar::buildLayout()
{
    DataSet* tanimlar = m_company.data().Tbl_Tanimlar;
    m_grid = new VerticalGrid(this);
    m_grid->setObjectName(QStringLiteral("grdTanimlar"));
    m_grid->setCaptionWidth(170);
    m_grid->setRows({ Row(Kind::Category, {}, QStringLiteral("Evrak Ayarları")),
        Row(Kind::Text, QStringLiteral("SERI"), QStringLiteral("Fatura Seri")),
        counter(QStringLiteral("FATURA_NO"), QStringLiteral("Fatura No")),
        Row(Kind::Text, QStringLiteral("IRSALIYE_SERI"), QStringLiteral("İrsaliye Seri")),
        counter(QStringLiteral("IRSALIYE_NO"), QStringLiteral("İrsaliye No")),
        // Kept on the form but never shown: footnotes and notes are not edited here.
        hidden(QStringLiteral("DIP_NOT_1"), QStringLiteral("Dip Not")),
        hidden(QStringLiteral("DIP_NOT_2"), QStringLiteral("Dip Not")),
        hidden(QStringLiteral("GENEL_NOT"), QStringLiteral("Genel Notlar")),
        Row(Kind::Category, {}, QStringLiteral("Diğer Ayarlar")),
        dropDown(QStringLiteral("MIKTAR_ONDALIK"), QStringLiteral("Miktar Ondalık Hane"), 4),
        dropDown(QStringLiteral("PARA_ONDALIK"), QStringLiteral("Fiyat Ondalık Hane"), 6),
        Row(Kind::Text, kKdv, QStringLiteral("Varsayılan Kdv %")),
        // Each e-document series' three characters, and the exemption code a 0 % line gets.
        Row(Kind::Category, {}, QStringLiteral("e-Belge Ayarları")),
        Row(Kind::Text, QStringLiteral("EBELGE_ONEK"), QStringLiteral("e-Fatura Öneki")),
        Row(Kind::Text, QStringLiteral("EARSIV_ONEK"), QStringLiteral("e-Arşiv Fatura Öneki")),
        Row(Kind::Text, QStringLiteral("EIRSALIYE_ONEK"), QStringLiteral("e-İrsaliye Öneki")),
        Row(Kind::Text, QStringLiteral("EBELGE_ISTISNA_KODU"), QStringLiteral("KDV İstisna Kodu (%0)")),
        // The transport each new waybill starts with, changeable on the waybill.
        Row(Kind::Category, {}, QStringLiteral("İrsaliye Taşıma Bilgileri")),
        Row(Kind::Text, QStringLiteral("PLAKA"), QStringLiteral("Plaka")),
        Row(Kind::Text, QStringLiteral("SOFOR_ADI"), QStringLiteral("Şoför Adı")),
        Row(Kind::Text, QStringLiteral("SOFOR_SOYADI"), QStringLiteral("Şoför Soyadı")),
        Row(Kind::Text, QStringLiteral("SOFOR_TCKN"), QStringLiteral("Şoför TCKN")),
        Row(Kind::Text, QStringLiteral("TASIYICI_UNVANI"), QStringLiteral("Taşıyıcı Ünvanı")),
        Row(Kind::Text, QStringLiteral("TASIYICI_VERGI_NO"), QStringLiteral("Taşıyıcı Vergi No")),
        Row(Kind::Text, QStringLiteral("TASIYICI_IL"), QStringLiteral("Taşıyıcı İl")),
        Row(Kind::Text, QStringLiteral("TASIYICI_ILCE"), QStringLiteral("Taşıyıcı İlçe")) });
    m_grid->setDataSet(tanimlar);
    // The counters and the VAT rate are numbers but are aligned left like the text rows. When
    // editor() gives no line edit, that row is left as it is.
    for (const QString& field : { QStringLiteral("FATURA_NO"), QStringLiteral("IRSALIYE_NO"), kKdv })
        if (auto* line = qobject_cast<QLineEdit*>(m_grid->editor(field)))
            line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const QString& field : { QStringLiteral("MIKTAR_ONDALIK"), QStringLiteral("PARA_ONDALIK") })
        if (auto* combo = qobject_cast<QComboBox*>(m_grid->editor(field)); combo && combo->lineEdit())
            combo->lineEdit()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Connected after the grid's own connections, so these run once the grid has loaded.
    connect(tanimlar, &DataSet::currentChanged, this, &TFrm_Tanimlar::showRow);
    connect(tanimlar, &DataSet::reset, this, &TFrm_Tanimlar::showRow);
    connect(tanimlar, &DataSet::rowChanged, this, &TFrm_Tanimlar::showRow);
    // Run once now in case the data set is already open; while it is closed, showRow returns at
    // once.
    showRow();

    m_saveButton = new QPushButton(QStringLiteral("Kaydet"), this);
    m_saveButton->setObjectName(QStringLiteral("btnKaydet"));
    m_cancelButton = new QPushButton(QStringLiteral("İptal"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnIptal"));
    m_saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    FormCommands::showKey(m_saveButton, Qt::Key_F2);
    FormCommands::showKey(m_cancelButton, Qt::Key_F3);
    for (QPushButton* b : { m_saveButton, m_cancelButton }) {
        b->setCursor(Qt::PointingHandCursor);
        // Enter moves through the rows, never to a default button; a focused button takes it.
        b->setAutoDefault(false);
        b->setDefault(false);
        FormCommands::pressOnEnter(b);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_saveButton, &QPushButton::clicked, this, &TFrm_Tanimlar::save);
    connect(m_cancelButton, &QPushButton::clicked, this, &TFrm_Tanimlar::requestCancel);
    // m_edited is never cleared in this form: after any edit, İptal asks for confirmation until
    // the form closes.
    connect(m_grid, &VerticalGrid::valueEdited, this, [this] { m_edited = true; });
    connect(m_grid, &VerticalGrid::invalidInput, this, &TFrm_Tanimlar::showInvalidInput);
    connect(
        m_grid, &VerticalGrid::dataError, this, [this](const QString& message) { ErrorDisplay::show(this, message); });

    // The size is at least 440x310, larger if the rows and buttons need more, and fixed, so the
    // user cannot resize the form.
    setFixedSize(QSize(440, 310).expandedTo(sizeHint()));
}

void TFrm_Tanimlar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a program-made show opens the data set. A spontaneous show from the window system, such
    // as restoring a minimised window, does not run FormShow again.
    if (!event->spontaneous())
        FormShow();
}

void TFrm_Tanimlar::FormShow()
{
    // Opened first: the rows' editors take the focus only once there is a row to edit.
    ErrorDisplay::run(this, [this] { m_company.data().Tbl_Tanimlar->open(); });
    if (QWidget* seri = m_grid->editor(QStringLiteral("SERI"))) {
        seri->setFocus(Qt::OtherFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(seri))
            line->selectAll();
    }
}

void TFrm_Tanimlar::reject()
{
    // Escape and the window's close button go through requestCancel, so unsaved edits are asked
    // about and the form may stay open.
    requestCancel();
}

bool TFrm_Tanimlar::eventFilter(QObject* watched, QEvent* event)
{
    // When runKeyCommand reports the key as handled, returning true stops the event before the
    // focused editor sees it.
    if (FormCommands::runKeyCommand(
            this, watched, event, { { Qt::Key_F2, [this] { save(); } }, { Qt::Key_F3, [this] { requestCancel(); } } }))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TFrm_Tanimlar::hasUnsavedWork() const
{
    DataSet* tanimlar = m_company.data().Tbl_Tanimlar;
    // There are three kinds of unsaved work: an edit signalled by the grid, pending updates in the
    // data set, and typing in a grid line edit that has not been written back yet.
    if (m_edited || (tanimlar->isActive() && tanimlar->isModified()))
        return true;
    auto* line = qobject_cast<QLineEdit*>(focusWidget());
    // Only a focused line edit inside the grid counts; a modified line edit elsewhere on the form
    // does not.
    return line && m_grid->isAncestorOf(line) && line->isModified();
}

bool TFrm_Tanimlar::requestCancel()
{
    // With nothing unsaved, cancel runs without asking. A refused confirmation returns false and
    // keeps the form open.
    if (hasUnsavedWork() && !FormCommands::confirmDiscard(this))
        return false;
    cancel();
    return true;
}

void TFrm_Tanimlar::save()
{
    // A refused value has been reported already; the form stays open for a correction.
    if (!m_grid->commit())
        return;
    DataSet* tanimlar = m_company.data().Tbl_Tanimlar;
    // The three prefixes are passed together. Any non-empty text that prefixProblem returns is
    // shown and stops the save before anything is written.
    const QString prefixes = EDocumentKind::prefixProblem(tanimlar->value(QStringLiteral("EBELGE_ONEK")).toString(),
        tanimlar->value(QStringLiteral("EARSIV_ONEK")).toString(),
        tanimlar->value(QStringLiteral("EIRSALIYE_ONEK")).toString());
    if (!prefixes.isEmpty()) {
        ErrorDisplay::show(this, prefixes);
        return;
    }
    // applyUpdates and then commitRetaining, so the transaction stays open after the commit, and
    // fullRefresh reloads the row as stored. When a step throws, saved is false and the form stays
    // open.
    const bool saved = ErrorDisplay::run(this, [tanimlar] {
        tanimlar->applyUpdates();
        tanimlar->transaction()->commitRetaining();
        if (tanimlar->isActive())
            tanimlar->fullRefresh();
    });
    if (saved)
        done(QDialog::Accepted);
}

void TFrm_Tanimlar::cancel()
{
    DataSet* tanimlar = m_company.data().Tbl_Tanimlar;
    // This mirrors save: pending updates are dropped, the transaction is rolled back but kept
    // open, and the row is reloaded. The form closes as Rejected only when all of these succeeded.
    const bool undone = ErrorDisplay::run(this, [tanimlar] {
        tanimlar->cancelUpdates();
        tanimlar->transaction()->rollbackRetaining();
        if (tanimlar->isActive())
            tanimlar->fullRefresh();
    });
    if (undone)
        done(QDialog::Rejected);
}

void TFrm_Tanimlar::showInvalidInput(const QString& field, const QString& text, const QString& message)
{
    // A non-empty message from the grid already carries its own wording and is shown as it is.
    if (!message.isEmpty()) {
        ErrorDisplay::show(this, message);
        return;
    }
    DataSet* tanimlar = m_company.data().Tbl_Tanimlar;
    // The caption comes from the grid row when the field has one, else the field name is used. A
    // field the data set does not know is described as text.
    const int row = m_grid->rowIndex(field);
    const QString caption = row >= 0 ? m_grid->row(row).caption : field;
    const int f = tanimlar->fieldIndex(field);
    const ColumnInfo::Kind kind = f >= 0 ? tanimlar->column(f).kind : ColumnInfo::Kind::Text;
    ErrorDisplay::show(this, CellValues::invalidInputMessage(caption, text, kind));
}

void TFrm_Tanimlar::showRow()
{
    DataSet* tanimlar = m_company.data().Tbl_Tanimlar;
    // There is nothing to show until the data set is open and on a row; the signals connected in
    // buildLayout call this again after FormShow opens it.
    if (!tanimlar->isActive() || tanimlar->recNo() < 0)
        return;
    // An editor being typed in keeps what it holds.
    const auto typing = [](QWidget* editor, QLineEdit* line) {
        // An editor counts as being typed in only while it has its window's focus and holds
        // unsaved keystrokes; a focused but untouched editor is still refreshed.
        return line && editor->window()->focusWidget() == editor && line->isModified();
    };

    // The drop-downs' lists stand on the item shown, so the arrow keys step on from there.
    for (const QString& field : { QStringLiteral("MIKTAR_ONDALIK"), QStringLiteral("PARA_ONDALIK") }) {
        auto* combo = qobject_cast<QComboBox*>(m_grid->editor(field));
        if (!combo || typing(combo, combo->lineEdit()))
            continue;
        // findText matches the text the grid wrote, so text "2" selects index 2. A value not in
        // the list gives -1 and the index is left alone.
        const int item = combo->findText(combo->currentText());
        if (item >= 0 && item != combo->currentIndex())
            combo->setCurrentIndex(item);
    }

    auto* kdv = qobject_cast<QLineEdit*>(m_grid->editor(kKdv));
    if (!kdv || typing(kdv, kdv))
        return;
    // toDecimal gives nothing for a value it cannot read as a number, and then the editor keeps
    // what the grid put in it.
    const auto value = CellValues::toDecimal(tanimlar->value(kKdv));
    // Only a whole rate: rounding a fraction away would write the rounded rate back.
    if (!value || value->normalized().scale() != 0)
        return;
    // The ",0" format asks for no decimals. For example, a stored 18.00 normalises to 18 with
    // scale 0 and is reformatted, while 0.5 keeps scale 1 and is returned from earlier.
    kdv->setText(FormatSettings::global().formatDecimal(value->normalized().toString(), QStringLiteral(",0")));
    // The flag is cleared so the reformatted text counts as typing neither for hasUnsavedWork nor
    // for the next showRow.
    kdv->setModified(false);
}
