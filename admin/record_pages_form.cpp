/*
 * Builds a two-page dialog over one data set and transaction: a list grid on page 0 and a vertical
 * detail grid on page 1, both reading the same DataSet. Subclasses call enterMode to switch to the
 * detail page for adding or changing, and leaveMode returns to the list; m_mode and m_edited
 * record which state holds and whether anything was typed. cancel, requestCancel, reject and
 * closeForm route every way out through a question when typed work exists, committing or rolling
 * back the retained transaction and reopening the data set. An application-wide event filter maps
 * F2, F3 and F7 to the save, cancel and new buttons.
 */
#include "admin/record_pages_form.h"

#include "db/dataset.h"
#include "db/transaction.h"
#include "ui/data_grid.h"
#include "ui/error_display.h"
#include "ui/form_commands.h"
#include "ui/message_service.h"
#include "ui/vertical_grid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

RecordPagesForm::RecordPagesForm(
    DataSet* dataSet, Transaction* transaction, const QString& listTitle, const QString& detailTitle, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_dataSet(dataSet)
    , m_transaction(transaction)
{
    // The list page must be added first and the detail page second, because enterMode and
    // leaveMode switch pages by index 1 and 0.
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("cxPageControl1"));

    auto* listPage = new QWidget(m_pages);
    m_list = new DataGrid(dataSet, listPage);
    m_list->setRowSelect(true);
    m_list->setHeaderSortingEnabled(false);
    m_listButtonLayout = new QHBoxLayout;
    m_closeButton = new QPushButton(QStringLiteral("Kapat"), listPage);
    m_closeButton->setObjectName(QStringLiteral("btnKapat"));
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addWidget(m_list, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addLayout(m_listButtonLayout);
    listButtons->addStretch(1);
    listButtons->addWidget(m_closeButton);
    listLayout->addLayout(listButtons);
    m_pages->addTab(listPage, listTitle);

    auto* detailPage = new QWidget(m_pages);
    m_detail = new VerticalGrid(dataSet, detailPage);
    m_note = new QLabel(detailPage);
    m_note->hide();
    m_saveButton = new QPushButton(QStringLiteral("Kaydet"), detailPage);
    m_saveButton->setObjectName(QStringLiteral("btnKaydet"));
    m_cancelButton = new QPushButton(QStringLiteral("İptal"), detailPage);
    m_cancelButton->setObjectName(QStringLiteral("btnIptal"));
    m_detailLayout = new QVBoxLayout(detailPage);
    m_detailLayout->addWidget(m_detail, 1);
    m_detailLayout->addWidget(m_note);
    auto* detailButtons = new QHBoxLayout;
    detailButtons->addStretch(1);
    detailButtons->addWidget(m_saveButton);
    detailButtons->addWidget(m_cancelButton);
    m_detailLayout->addLayout(detailButtons);
    m_pages->addTab(detailPage, detailTitle);

    FormCommands::showKey(m_saveButton, Qt::Key_F2);
    FormCommands::showKey(m_cancelButton, Qt::Key_F3);
    FormCommands::showKey(m_closeButton, Qt::Key_Escape);
    // With auto-default off, Enter in the dialog does not fall on whichever of these buttons last
    // had the focus.
    for (QPushButton* b : { m_closeButton, m_saveButton, m_cancelButton }) {
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        FormCommands::pressOnEnter(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);

    connect(m_cancelButton, &QPushButton::clicked, this, &RecordPagesForm::requestCancel);
    // Typing counts as an edit only inside a mode; in Mode::None the detail grid is disabled and
    // m_edited stays false.
    connect(m_detail, &VerticalGrid::valueEdited, this, [this] { m_edited = m_mode != Mode::None; });
    connect(m_closeButton, &QPushButton::clicked, this, &RecordPagesForm::closeForm);
    connect(m_detail, &VerticalGrid::dataError, this, [this](const QString& m) { ErrorDisplay::show(this, m); });
    connect(m_list, &DataGrid::dataError, this, [this](const QString& m) { ErrorDisplay::show(this, m); });
    connect(m_detail, &VerticalGrid::invalidInput, this,
        [this](const QString&, const QString& text, const QString& message) {
            // An empty message from the grid falls back to quoting the rejected text, e.g. typing
            // abc shows "abc" geçerli bir değer değil.
            const QString shown
                = message.isEmpty() ? QStringLiteral("\"%1\" geçerli bir değer değil.").arg(text) : message;
            MessageService::show(this, shown, QStringLiteral("Uyarı"), MessageService::Icon::Warning);
        });

    // Starts in Mode::None on the list page, with the detail grid, Kaydet and İptal disabled and
    // Kapat enabled.
    leaveMode();
    resize(560, 420);
    setFixedSize(size());
    m_list->setFocus();
    // Filtering on qApp rather than on this form lets the command keys be seen before whichever
    // child control has the focus.
    qApp->installEventFilter(this);
}

namespace {

// Drawn rather than shipped: a small building for a company, a head and shoulders for a user.
QIcon rowPicture(RecordPagesForm::RowPicture picture)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 1));
    p.setBrush(QColor(0x2e, 0x75, 0xb6));
    if (picture == RecordPagesForm::RowPicture::Company) {
        p.drawRect(QRectF(3.5, 2.5, 9, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Six white 2 by 2 windows in three rows of two, at x 5 and 9 and y 4, 7 and 10, inside
        // the 9 by 12 block.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRect(QRectF(5 + col * 4, 4 + row * 3, 2, 2));
    } else {
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        // Qt angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of the
        // ellipse as shoulders under the 6 by 6 head.
        p.drawChord(QRectF(2.5, 8.5, 11, 12), 0, 180 * 16);
    }
    return QIcon(pm);
}

} // namespace

void RecordPagesForm::setListColumns(RowPicture picture, const QList<DataGrid::Column>& columns)
{
    // The leading column is 22 pixels wide and holds only the picture: it takes no focus, no
    // filter and no edit.
    const int width = 22;
    DataGrid::Column leading({}, {}, width);
    leading.icon = rowPicture(picture);
    leading.focusable = false;
    leading.filterable = false;
    leading.readOnly = true;
    // Narrower than a header section may be by default.
    QHeaderView* header = m_list->view()->horizontalHeader();
    header->setMinimumSectionSize(width);
    m_list->setColumns(QList<DataGrid::Column> { leading } + columns);
    // Set after setColumns, when section 0 is the leading column, so the user cannot resize it.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
}

void RecordPagesForm::addListButton(QPushButton* button)
{
    // Added buttons get the same Enter and cursor handling as Kapat, Kaydet and İptal.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    FormCommands::pressOnEnter(button);
    m_listButtonLayout->addWidget(button);
}

void RecordPagesForm::setNewButton(QPushButton* button)
{
    m_newButton = button;
    // Only labels the button with F7; eventFilter clicks this button for F7, and only in
    // Mode::None.
    FormCommands::showKey(button, Qt::Key_F7);
}

void RecordPagesForm::setDetailNote(const QString& text)
{
    m_note->setText(text);
    // An empty text hides the label, so no blank row sits under the detail grid.
    m_note->setVisible(!text.isEmpty());
}

void RecordPagesForm::showInfo(const QString& text)
{
    MessageService::show(this, text, QStringLiteral("Bilgi"), MessageService::Icon::Information);
}

void RecordPagesForm::focusDetailRow(const QString& field)
{
    if (QWidget* editor = m_detail->editor(field))
        editor->setFocus();
}

void RecordPagesForm::enterMode(Mode mode, const QString& firstField)
{
    m_mode = mode;
    m_edited = false;
    m_pages->setCurrentIndex(1);
    m_detail->setEnabled(true);
    m_saveButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    focusDetailRow(firstField);
    // Kapat stays disabled until leaveMode, so a mode is left through Kaydet, İptal or reject.
    m_closeButton->setEnabled(false);
}

void RecordPagesForm::leaveMode()
{
    m_mode = Mode::None;
    m_edited = false;
    m_detail->setEnabled(false);
    m_saveButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    m_closeButton->setEnabled(true);
    m_pages->setCurrentIndex(0);
}

void RecordPagesForm::reopen()
{
    m_dataSet->close();
    m_dataSet->open();
}

void RecordPagesForm::cancel()
{
    // If dropping the updates, rolling back or reopening throws, leaveMode is not reached and the
    // form stays in its mode on the detail page.
    ErrorDisplay::run(this, [this] {
        m_dataSet->cancelUpdates();
        m_transaction->rollbackRetaining();
        reopen();
        leaveMode();
    });
}

bool RecordPagesForm::hasUnsavedWork() const
{
    // Outside a mode nothing counts as pending, whatever the data set says.
    if (m_mode == Mode::None)
        return false;
    if (m_edited || (m_dataSet->isActive() && m_dataSet->isModified()))
        return true;
    // Text typed into a line editor of the detail grid that has not yet reached the data set still
    // counts, through QLineEdit::isModified.
    auto* line = qobject_cast<QLineEdit*>(focusWidget());
    return line && m_detail->isAncestorOf(line) && line->isModified();
}

bool RecordPagesForm::requestCancel()
{
    if (m_mode == Mode::None)
        return false;
    // Nothing is asked when nothing was typed; a refused question leaves the mode and the typed
    // values untouched.
    if (hasUnsavedWork() && !FormCommands::confirmDiscard(this))
        return false;
    cancel();
    // True only when cancel actually got back to Mode::None; a failed rollback or reopen yields
    // false.
    return m_mode == Mode::None;
}

void RecordPagesForm::reject()
{
    // Outside a mode this goes straight to closeForm; inside one, a refused or failed cancel keeps
    // the form open.
    if (m_mode != Mode::None && !requestCancel())
        return;
    closeForm();
}

void RecordPagesForm::closeForm()
{
    // canClose lets a subclass refuse before any question is asked.
    if (!canClose())
        return;
    const bool ok = ErrorDisplay::run(this, [this] {
        // Only a record still in Edit or Insert triggers the question; yes writes it and commits,
        // no drops it and rolls back, and either way the data set is reopened.
        if (m_dataSet->state() == DataSet::State::Edit || m_dataSet->state() == DataSet::State::Insert) {
            if (MessageService::confirm(this, QStringLiteral("Yaptığınız değişiklikleri kaydetmek istiyor musunuz?"),
                    QStringLiteral("Onay"), MessageService::Icon::Information)) {
                m_dataSet->applyUpdates();
                m_transaction->commitRetaining();
            } else {
                m_dataSet->cancelUpdates();
                m_transaction->rollbackRetaining();
            }
            reopen();
        }
    });
    // accept runs only when nothing in the block threw, so a failed save leaves the form open with
    // the error shown.
    if (ok)
        accept();
}

bool RecordPagesForm::eventFilter(QObject* watched, QEvent* event)
{
    // Hidden or disabled buttons are skipped, so F2 and F3 do nothing outside a mode, where Kaydet
    // and İptal are disabled.
    const auto pressIfOpen = [](QPushButton* button) {
        if (button && button->isVisible() && button->isEnabled())
            button->click();
    };
    // F7 gets a null button inside a mode, so a new record cannot be started over a pending one; a
    // handled key returns true and goes no further.
    if (FormCommands::runKeyCommand(this, watched, event,
            { { Qt::Key_F2, [&] { pressIfOpen(m_saveButton); } }, { Qt::Key_F3, [&] { pressIfOpen(m_cancelButton); } },
                { Qt::Key_F7, [&] { pressIfOpen(m_mode == Mode::None ? m_newButton : nullptr); } } }))
        return true;
    return QDialog::eventFilter(watched, event);
}

void RecordPagesForm::closeEvent(QCloseEvent* event)
{
    // The data set is closed however the dialog closes.
    m_dataSet->close();
    QDialog::closeEvent(event);
}
