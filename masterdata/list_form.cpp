/*
 * Base dialog for the master-data lists: a DataGrid over the data set of the model given in Setup,
 * a bottom bar of buttons with a warning label, and save or cancel that settle the data set's
 * transaction. The constructor builds the grid and layout and opens the data set; subclasses then
 * fill the bar, usually through makeCommandButtons. Every normal way out goes through save or
 * cancel into finish, which closes the data set, sets m_finished and refreshes the document form's
 * list when opened from one. When neither ran, the destructor tidies up. Opened from a document
 * form with picking enabled, Enter on an untouched first cell or a double-click saves the list and
 * locates the current row in that form's list.
 */
#include "masterdata/list_form.h"

#include "db/dataset.h"
#include "db/dataset_model.h"
#include "db/transaction.h"
#include "platform/program_name.h"
#include "ui/error_display.h"
#include "ui/form_commands.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

ListForm::ListForm(Company& company, const Setup& setup, QWidget* parent, OpenedFrom openedFrom)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_company(company)
    , m_dataSet(setup.model->dataSet())
    , m_firstEditableField(setup.firstEditableField)
    , m_openedFrom(openedFrom)
    , m_documentList(setup.documentList)
    , m_picksForDocumentForm(setup.picksForDocumentForm)
{
    setObjectName(setup.objectName);
    setWindowTitle(ProgramName::windowTitle(setup.title));

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_grid->setModel(setup.model);
    m_grid->setColumns(setup.columns);
    m_grid->setFilterRowVisible(true, QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
    // The list fills the window: its last column takes what the others leave.
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);
    // refuseInput counts each refusal, and writeEditor compares that count to learn whether a
    // commit was refused.
    connect(m_grid, &DataGrid::invalidInput, this, &ListForm::refuseInput);
    connect(m_grid, &DataGrid::dataError, this, [this](const QString& message) { ErrorDisplay::show(this, message); });
    // m_unsavedWork is never cleared in this file; once set, hasUnsavedWork reports it until the
    // form closes.
    connect(m_grid, &DataGrid::valueEdited, this, [this] { m_unsavedWork = true; });

    m_bottomBar = new QHBoxLayout;
    m_bottomBar->setContentsMargins(6, 6, 6, 6);
    m_bottomBar->setSpacing(6);
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("lblUyari"));
    m_warning->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_warning->setWordWrap(true);
    // The warning label stays hidden until setWarning gives it text.
    m_warning->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addLayout(m_bottomBar);

    // With fixedSize the user cannot resize the form; otherwise size is only the starting size.
    if (setup.fixedSize)
        setFixedSize(setup.size);
    else
        resize(setup.size);
    // Left unplaced, a dialog is centred on its parent's window when shown, frames counted.

    ErrorDisplay::run(this, [this] {
        // Opening and sorting are one step: if open throws, the sort is skipped and the failure is
        // reported.
        m_dataSet->open();
        m_grid->sortByColumn(QStringLiteral("ID"));
    });
    // The filter is installed application-wide so key commands reach the form from any child;
    // eventFilter itself limits its work to this window.
    qApp->installEventFilter(this);
}

ListForm::~ListForm()
{
    qApp->removeEventFilter(this);
    // Torn down without "Kaydet" or "İptal" (its owner went first): the shared data set is
    // still left closed and unfiltered; what was posted stays with the transaction.
    if (!m_finished) {
        m_dataSet->cancelUpdates();
        m_dataSet->close();
        m_dataSet->clearFilter();
    }
}

void ListForm::makeCommandButtons(
    const QString& addCaption, const QString& deleteCaption, const QStringList& objectNames, QPushButton* extra)
{
    // objectNames.value(i) gives an empty name when the list is short, so all four buttons are
    // still built.
    m_addButton = makeButton(objectNames.value(0), addCaption);
    m_deleteButton = makeButton(objectNames.value(1), deleteCaption);
    m_saveButton = makeButton(objectNames.value(2), QStringLiteral("Kaydet"));
    m_cancelButton = makeButton(objectNames.value(3), QStringLiteral("İptal"));
    FormCommands::showKey(m_addButton, Qt::Key_F7);
    FormCommands::showKey(m_deleteButton, Qt::Key_F8);
    FormCommands::showKey(m_saveButton, Qt::Key_F2);
    FormCommands::showKey(m_cancelButton, Qt::Key_F3);
    QList<QPushButton*> left { m_addButton, m_deleteButton };
    // Tab runs from the grid through Ekle, Sil, Kaydet and İptal to the extra button, while on
    // screen the extra button sits on the left, after Sil.
    QList<QWidget*> chain { m_grid->view(), m_addButton, m_deleteButton, m_saveButton, m_cancelButton };
    if (extra) {
        left << extra;
        chain << extra;
    }
    setBottomBar(left, { m_saveButton, m_cancelButton });
    setTabChain(chain);
    connect(m_addButton, &QPushButton::clicked, this, &ListForm::addRow);
    connect(m_deleteButton, &QPushButton::clicked, this, &ListForm::deleteRow);
    connect(m_saveButton, &QPushButton::clicked, this, &ListForm::save);
    connect(m_cancelButton, &QPushButton::clicked, this, &ListForm::requestCancel);
}

QPushButton* ListForm::makeButton(const QString& objectName, const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    // Enter in a cell belongs to the grid, never to a default button; a button that has the
    // focus answers Enter itself.
    button->setAutoDefault(false);
    button->setDefault(false);
    FormCommands::pressOnEnter(button);
    button->setMinimumWidth(110);
    return button;
}

void ListForm::setBottomBar(const QList<QPushButton*>& left, const QList<QPushButton*>& right)
{
    for (QPushButton* b : left)
        m_bottomBar->addWidget(b);
    m_bottomBar->addWidget(m_warning, 1);
    m_bottomBar->addStretch(1);
    for (QPushButton* b : right)
        m_bottomBar->addWidget(b);
}

void ListForm::setTabChain(const QList<QWidget*>& chain)
{
    // Widgets are linked in pairs: five widgets make four setTabOrder calls, each tying a widget
    // to the next one.
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void ListForm::runModal(ListForm* form)
{
    // The QPointer becomes null if the form was deleted while it ran modally, for example together
    // with its parent; deleting null then does nothing.
    QPointer<ListForm> guard(form);
    ModalRunner::exec(form);
    delete guard.data();
}

void ListForm::reject()
{
    requestCancel();
}

bool ListForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only events meant for this window: a message box it opened has keys of its own.
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this || !isVisible() || m_finished)
        return QDialog::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FormCommands::runKeyCommand(this, watched, event,
                { { Qt::Key_F2, [this] { save(); } }, { Qt::Key_F3, [this] { requestCancel(); } },
                    { Qt::Key_F7, [this] { addRow(); } }, { Qt::Key_F8, [this] { deleteRow(); } } }))
            return true;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // The pick: Enter on the row's first cell, nothing typed in it.
            if (!picks() || (key->modifiers() | Qt::KeypadModifier) != Qt::KeypadModifier)
                break;
            auto* line = qobject_cast<QLineEdit*>(m_grid->currentEditor());
            // A false isModified means nothing has been typed since the editor opened; comparing
            // with widget also rules out a null editor.
            if (widget == line && !line->isModified() && m_grid->currentField() == m_firstEditableField) {
                pick();
                return true;
            }
            break;
        }
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && picks()) {
        QWidget* view = m_grid->view();
        // A double-click on the viewport or inside the view picks only when a row is current;
        // returning true keeps the view from handling the click.
        if ((widget == m_grid->view()->viewport() || view->isAncestorOf(widget))
            && m_grid->view()->currentIndex().isValid()) {
            pick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ListForm::picks() const
{
    return m_picksForDocumentForm && m_openedFrom == OpenedFrom::DocumentForm;
}

bool ListForm::pick()
{
    if (!picks() || !m_dataSet->isActive() || m_dataSet->isEmpty())
        return false;
    // The open cell is written first so its value is part of the saved row; a refused value stops
    // the pick.
    if (!writeEditor())
        return false;
    // The ID is read before save(), because save's finish() closes the data set.
    const QVariant id = m_dataSet->value(QStringLiteral("ID"));
    if (!save())
        return false;
    // save() has re-read the document form's list: the row is there to be found.
    if (m_documentList && m_documentList->isActive())
        ErrorDisplay::run(this, [&] { m_documentList->locate(QStringLiteral("ID"), id); });
    return true;
}

void ListForm::setWarning(const QString& text)
{
    m_warning->setText(text);
    m_warning->setVisible(!text.isEmpty());
}

bool ListForm::hasUnsavedWork() const
{
    // Work is unsaved when an edit was signalled, when the data set has pending updates, or when
    // the current line editor holds typing that has not been written yet.
    if (m_unsavedWork || (m_dataSet->isActive() && m_dataSet->isModified()))
        return true;
    auto* line = qobject_cast<QLineEdit*>(m_grid->currentEditor());
    return line && line->isModified();
}

bool ListForm::requestCancel()
{
    // After finish, a late F3 or reject does nothing.
    if (m_finished)
        return false;
    if (hasUnsavedWork() && !FormCommands::confirmDiscard(this))
        return false;
    return cancel();
}

void ListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Each program-made show starts with no filter and puts the focus in the list.
    m_grid->clearFilter();
    m_grid->view()->setFocus(Qt::OtherFocusReason);
}

bool ListForm::writeEditor()
{
    QWidget* editor = m_grid->currentEditor();
    if (!editor)
        return true;
    const int refusedBefore = m_refusedInputs;
    // The view hands the editor to its delegate, which writes it the way Enter would.
    Q_EMIT m_grid->view()->itemDelegate()->commitData(editor);
    // The delegate does not say whether it refused a value; refuseInput counts refusals, so an
    // unchanged count means the value was taken.
    return m_refusedInputs == refusedBefore;
}

void ListForm::refuseInput(const QString& field, const QString& text, const QString& message)
{
    // Words given are the column's own (a limit, a code not on its list); without any, the
    // text was no number.
    ++m_refusedInputs;
    if (!message.isEmpty()) {
        MessageService::show(this, message, QStringLiteral("Uyarı"), MessageService::Icon::Warning);
        return;
    }
    const int column = m_grid->columnIndex(field);
    const QString caption = column >= 0 ? m_grid->column(column).caption : field;
    MessageService::show(this, QStringLiteral("\"%1\" %2 için geçerli bir sayı değil.").arg(text, caption),
        QStringLiteral("Uyarı"), MessageService::Icon::Warning);
}

bool ListForm::addRow()
{
    if (!writeEditor())
        return false;
    const bool written = ErrorDisplay::run(this, [this] {
        // last() before append places the new row after the existing ones. post writes it into the
        // data set at once, where it stays pending until Kaydet.
        m_dataSet->last();
        m_dataSet->append();
        m_dataSet->post();
    });
    // The flag is set even when writing failed, so İptal still asks before discarding.
    m_unsavedWork = true;
    // Even a row that could not be written is the one to type into.
    focusFirstEditableCell();
    return written;
}

void ListForm::focusFirstEditableCell()
{
    QWidget* view = m_grid->view();
    view->setFocus(Qt::OtherFocusReason);
    m_grid->setCurrentField(m_firstEditableField);
    // Only a line editor gets the focus and has its text selected; other editors are left as
    // setCurrentField made them.
    if (auto* line = qobject_cast<QLineEdit*>(m_grid->currentEditor())) {
        line->setFocus(Qt::OtherFocusReason);
        line->selectAll();
    }
}

bool ListForm::deleteRow()
{
    if (!m_dataSet->isActive() || m_dataSet->isEmpty()) {
        MessageService::warnNothingToDelete(this);
        return false;
    }
    if (!MessageService::confirm(this, QStringLiteral("Bu kaydı silmek istiyor musunuz?"), QStringLiteral("Dikkat"),
            MessageService::Icon::Warning))
        return false;
    const bool deleted = ErrorDisplay::run(this, [this] {
        // deleteDependents runs before remove, and both happen under one savepoint that is
        // released only after both succeeded.
        Savepoint savepoint(*m_dataSet->transaction());
        deleteDependents();
        m_dataSet->remove();
        savepoint.release();
    });
    // The |= keeps an earlier flag when this delete failed.
    m_unsavedWork |= deleted;
    return deleted;
}

bool ListForm::save()
{
    if (!writeEditor())
        return false;
    const bool committed = ErrorDisplay::run(this, [this] {
        // An inactive data set has nothing to write, yet the form still finishes as Accepted.
        if (!m_dataSet->isActive())
            return;
        m_dataSet->applyUpdates();
        // Committed retaining: the transaction stays open for the rest of the program.
        m_dataSet->transaction()->commitRetaining();
    });
    if (!committed)
        return false;
    finish(QDialog::Accepted);
    return true;
}

bool ListForm::cancel()
{
    const bool rolledBack = ErrorDisplay::run(this, [this] {
        if (!m_dataSet->isActive())
            return;
        m_dataSet->cancelUpdates();
        m_dataSet->transaction()->rollbackRetaining();
    });
    // A failed rollback keeps the form open, with its edits still in place.
    if (!rolledBack)
        return false;
    finish(QDialog::Rejected);
    return true;
}

void ListForm::finish(int result)
{
    // The data set is closed before anything can fail, so a form that closes never leaves
    // rows behind that the next opening would show stale.
    m_grid->clearFilter();
    m_dataSet->close();
    m_finished = true;
    // Only a form opened from a document form reads that form's list again; a failed refresh is
    // reported and done() still runs.
    if (m_openedFrom == OpenedFrom::DocumentForm && m_documentList && m_documentList->isActive())
        ErrorDisplay::run(this, [this] { m_documentList->fullRefresh(); });
    done(result);
}
