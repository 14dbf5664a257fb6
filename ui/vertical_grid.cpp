/*
 * Shows one record of a DataSet as a vertical list of caption and editor pairs, one pair per Row
 * definition, inside a scroll area. The rows are built once as widgets in a two-column grid
 * layout. loadAll and loadRow copy the current record's values into the editors and record the
 * text each editor was given. commitRow reads an editor back, converts it with CellValues, and
 * writes it to the data set only when the text differs from what was loaded. The grid filters its
 * editors' key and focus events: Enter and focus loss commit a row, arrows in a list move between
 * rows, and digits beyond the column's decimals are refused.
 */
#include "ui/vertical_grid.h"

#include "db/dataset.h"
#include "db/db_error.h"
#include "platform/format_settings.h"
#include "ui/cell_values.h"
#include "ui/message_service.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Kind = VerticalGrid::Row::Kind;

// The field's display format, trimmed, or HH:mm when there is no data set or the format is blank.
QString timePatternOf(const DataSet* ds, const QString& field)
{
    const QString pattern = ds ? ds->displayFormat(field).trimmed() : QString();
    return pattern.isEmpty() ? QStringLiteral("HH:mm") : pattern;
}

// A mask with nothing typed into it still has its separators ("..").
QString maskedText(const QLineEdit* line)
{
    // A single letter or digit anywhere returns the whole text, separators included.
    const QString text = line->text();
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return text;
    return QString();
}

} // namespace

VerticalGrid::VerticalGrid(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(scroll);

    // The body sits above a stretch in the scrolled widget, so a short list stays at the top and
    // its rows are not spread over the height.
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body = new QWidget(inner);
    m_layout = new QGridLayout(m_body);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setHorizontalSpacing(6);
    m_layout->setVerticalSpacing(1);
    // Only the editor column grows with the width; the captions keep their fixed width.
    m_layout->setColumnStretch(1, 1);
    column->addWidget(m_body);
    column->addStretch(1);
    scroll->setWidget(inner);
}

VerticalGrid::VerticalGrid(DataSet* dataSet, QWidget* parent)
    : VerticalGrid(parent)
{
    setDataSet(dataSet);
}

VerticalGrid::~VerticalGrid()
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    // Closing the window is no edit: editors losing the focus now write nothing.
    for (const RowState& s : std::as_const(m_rows))
        if (s.editor)
            s.editor->removeEventFilter(this);
    m_rows.clear();
}

void VerticalGrid::setDataSet(DataSet* dataSet)
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        // A new current row or a reset reloads every row, dropping anything typed.
        m_connections << connect(dataSet, &DataSet::currentChanged, this, [this] { loadAll(false); })
                      << connect(dataSet, &DataSet::reset, this, [this] { loadAll(false); })
                      << connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
                             // A change to another row is ignored; a change to the current row
                             // reloads every row except those the user is typing in.
                             if (m_dataSet && row == m_dataSet->recNo())
                                 loadAll(true);
                         });
    }
    loadAll(false);
}

// --- rows

int VerticalGrid::addRow(const Row& row)
{
    // The new row gets its widgets on the next grid line and is loaded from the current record at
    // once.
    m_rows.append(RowState { row, nullptr, nullptr, {} });
    build(int(m_rows.size()) - 1);
    loadRow(int(m_rows.size()) - 1);
    return int(m_rows.size()) - 1;
}

void VerticalGrid::setRows(const QList<Row>& rows)
{
    // The old widgets are deleted before the new rows are built, so grid lines and indexes start
    // again at zero.
    clearRows();
    for (const Row& r : rows)
        addRow(r);
}

const VerticalGrid::Row& VerticalGrid::row(int index) const
{
    return m_rows[index].def;
}

// Category rows are skipped and fields match regardless of case; with duplicate fields the first
// row wins.
int VerticalGrid::rowIndex(const QString& field) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].def.kind != Kind::Category && m_rows[i].def.field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QWidget* VerticalGrid::editor(const QString& field) const
{
    const int i = rowIndex(field);
    return i < 0 ? nullptr : m_rows[i].editor;
}

QLabel* VerticalGrid::captionLabel(int row) const
{
    // An index out of range gives nullptr.
    return row >= 0 && row < m_rows.size() ? m_rows[row].caption : nullptr;
}

void VerticalGrid::setRowVisible(const QString& field, bool visible)
{
    const int i = rowIndex(field);
    if (i < 0)
        return;
    // The definition is updated as well, so focusNextRow skips a hidden row.
    m_rows[i].def.visible = visible;
    m_rows[i].caption->setVisible(visible);
    if (m_rows[i].editor)
        m_rows[i].editor->setVisible(visible);
}

void VerticalGrid::setCaptionWidth(int width)
{
    m_captionWidth = width;
    // Category captions span both columns and keep their natural width.
    for (const RowState& s : std::as_const(m_rows))
        if (s.def.kind != Kind::Category)
            s.caption->setFixedWidth(width);
}

void VerticalGrid::clearRows()
{
    // The filter comes off before the delete, so the editor's last events no longer reach
    // eventFilter.
    for (const RowState& s : std::as_const(m_rows)) {
        if (s.editor) {
            s.editor->removeEventFilter(this);
            delete s.editor;
        }
        delete s.caption;
    }
    m_rows.clear();
}

void VerticalGrid::build(int index)
{
    RowState& s = m_rows[index];
    const Row& r = s.def;
    s.caption = new QLabel(r.caption, m_body);
    // A category is a bold, filled heading across both columns with no editor; loadRow and
    // commitRow skip it because its editor stays null.
    if (r.kind == Kind::Category) {
        QFont bold = s.caption->font();
        bold.setBold(true);
        s.caption->setFont(bold);
        s.caption->setAutoFillBackground(true);
        s.caption->setBackgroundRole(QPalette::Button);
        s.caption->setMargin(2);
        m_layout->addWidget(s.caption, index, 0, 1, 2);
        s.caption->setVisible(r.visible);
        return;
    }
    s.caption->setFixedWidth(m_captionWidth);
    m_layout->addWidget(s.caption, index, 0);

    QWidget* editor = nullptr;
    switch (r.kind) {
    case Kind::DropDown: {
        auto* combo = new QComboBox(m_body);
        // Any text may be typed, and typed text is never added to the list.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(r.items);
        // A read-only list is disabled, because a combo box has no read-only mode of its own.
        combo->setEnabled(!r.readOnly);
        // Picking an entry writes at once; typed text is written by Enter or focus loss through
        // the event filter.
        connect(combo, &QComboBox::activated, this, [this, combo] { commitRow(rowOfEditor(combo)); });
        editor = combo;
        break;
    }
    case Kind::ValueList: {
        auto* combo = new QComboBox(m_body);
        // Each entry shows the pair's second part and carries the first as item data; loadRow
        // matches on that data and commitRow writes it.
        for (const auto& v : r.values)
            combo->addItem(v.second, v.first);
        combo->setEnabled(!r.readOnly);
        connect(combo, &QComboBox::activated, this, [this, combo] { commitRow(rowOfEditor(combo)); });
        editor = combo;
        break;
    }
    case Kind::Memo: {
        auto* memo = new QPlainTextEdit(m_body);
        // Tab leaves the memo and inserts no tab character.
        memo->setTabChangesFocus(true);
        memo->setReadOnly(r.readOnly);
        // About four lines tall plus a small margin.
        memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 8);
        editor = memo;
        break;
    }
    // Every other kind, Date, Time, Masked and Password among them, is a line edit, and
    // editingFinished commits it.
    default: {
        auto* line = new QLineEdit(m_body);
        if (r.kind == Kind::Masked)
            line->setInputMask(r.inputMask);
        if (r.kind == Kind::Password)
            line->setEchoMode(QLineEdit::Password);
        line->setReadOnly(r.readOnly);
        connect(line, &QLineEdit::editingFinished, this, [this, line] { commitRow(rowOfEditor(line)); });
        editor = line;
        break;
    }
    }
    // Editors are named ed_ plus the field in capitals; for example, field name gives ed_NAME.
    editor->setObjectName(QStringLiteral("ed_") + r.field.toUpper());
    if (!r.focusable)
        editor->setFocusPolicy(Qt::NoFocus);
    editor->installEventFilter(this);
    m_layout->addWidget(editor, index, 1);
    s.editor = editor;
    // The buddy lets the caption's mnemonic move the focus to the editor.
    s.caption->setBuddy(editor);
    s.caption->setVisible(r.visible);
    editor->setVisible(r.visible);
}

// A linear search; -1 for any object that is not a current row editor.
int VerticalGrid::rowOfEditor(const QObject* object) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].editor == object)
            return i;
    return -1;
}

// --- showing the current row

void VerticalGrid::reload()
{
    loadAll(false);
}

// keepTyping is true only for a change to the current row, so a field being edited survives
// another field's update.
void VerticalGrid::loadAll(bool keepTyping)
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (!keepTyping || !isTyping(i))
            loadRow(i);
}

bool VerticalGrid::isTyping(int index) const
{
    // The editor with the focus and unwritten text keeps it when another field changes.
    QWidget* editor = m_rows[index].editor;
    // A password's editor holds nothing but what was typed and not yet written.
    if (m_rows[index].def.storedValue && editor)
        return !static_cast<QLineEdit*>(editor)->text().isEmpty();
    // Other rows count as typing only while their editor holds the window's focus and has been
    // modified since the last load.
    if (!editor || window()->focusWidget() != editor)
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->isModified();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->lineEdit() && combo->lineEdit()->isModified();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        return memo->document()->isModified();
    return false;
}

QString VerticalGrid::editorText(int index) const
{
    const RowState& s = m_rows[index];
    if (auto* line = qobject_cast<QLineEdit*>(s.editor))
        return line->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(s.editor))
        return memo->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(s.editor))
        return s.def.kind == Kind::ValueList ? QString::number(combo->currentIndex()) : combo->currentText();
    return QString();
}

void VerticalGrid::loadRow(int index)
{
    RowState& s = m_rows[index];
    if (!s.editor)
        return;
    // m_loading stays set until the function returns, so signals raised by setting the text commit
    // nothing.
    QScopedValueRollback<bool> guard(m_loading, true);
    // Loading the row that refused a decimal clears the refusal, so digits are taken again.
    if (m_decimalsRefused == index)
        m_decimalsRefused = -1;
    DataSet* ds = m_dataSet;
    const bool active = ds && ds->isActive();
    const int f = active ? ds->fieldIndex(s.def.field) : -1;
    // With no current row (recNo below zero), the editor loads an empty value.
    const QVariant v = f >= 0 && ds->recNo() >= 0 ? ds->value(f) : QVariant();
    const ColumnInfo::Kind kind = f >= 0 ? ds->column(f).kind : ColumnInfo::Kind::Text;
    const FormatSettings& fs = FormatSettings::global();
    // A field the data set lacks disables the editor. Read-only line and memo editors stay enabled
    // and use their own read-only mode, while read-only lists stay disabled.
    s.editor->setEnabled(
        f >= 0 && (!s.def.readOnly || qobject_cast<QLineEdit*>(s.editor) || qobject_cast<QPlainTextEdit*>(s.editor)));

    QString text;
    switch (s.def.kind) {
    // Dates go through the global format settings; a timestamp shows only its date, and any other
    // value shows as plain text.
    case Kind::Date:
        if (v.typeId() == QMetaType::QDateTime)
            text = fs.dateToText(v.toDateTime().date());
        else if (v.typeId() == QMetaType::QDate)
            text = fs.dateToText(v.toDate());
        else
            text = v.toString();
        break;
    case Kind::Time:
        // Times use the field's display pattern; for example, HH:mm shows 08:30:15 as 08:30.
        if (v.typeId() == QMetaType::QDateTime)
            text = fs.timeToText(v.toDateTime().time(), timePatternOf(ds, s.def.field)).trimmed();
        else if (v.typeId() == QMetaType::QTime)
            text = fs.timeToText(v.toTime(), timePatternOf(ds, s.def.field)).trimmed();
        else
            text = v.toString();
        break;
    default:
        text = CellValues::editText(v, kind);
        break;
    }

    // Text rows take no more characters than the column holds (a mask has its own length).
    const int characters = f >= 0 ? ds->column(f).characters : 0;
    QLineEdit* typed = qobject_cast<QLineEdit*>(s.editor);
    if (auto* combo = qobject_cast<QComboBox*>(s.editor))
        typed = combo->lineEdit();
    // Example: a 20-character text column limits a line edit or an editable combo to 20
    // characters; masks, dates and times are left as they are.
    if (typed && characters > 0 && s.def.kind != Kind::Masked && s.def.kind != Kind::Date && s.def.kind != Kind::Time)
        typed->setMaxLength(characters);

    if (auto* line = qobject_cast<QLineEdit*>(s.editor)) {
        // A kept hash is not shown, not even its length.
        if (s.def.storedValue)
            line->setPlaceholderText(text.isEmpty() ? QString() : QStringLiteral("••••••"));
        // A stored-value row always shows an empty field, so anything in it was typed after the
        // load.
        line->setText(s.def.storedValue ? QString() : text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(s.editor)) {
        memo->setPlainText(text);
        memo->document()->setModified(false);
    } else if (auto* combo = qobject_cast<QComboBox*>(s.editor)) {
        if (s.def.kind == Kind::ValueList) {
            const QString key = CellValues::keyText(v);
            int found = -1;
            // An empty key, or a key that none of the items carries, leaves the list with no
            // selection (index -1).
            for (int i = 0; i < combo->count() && !key.isEmpty(); ++i)
                if (combo->itemData(i).toString() == key) {
                    found = i;
                    break;
                }
            combo->setCurrentIndex(found);
        } else {
            // The list position follows the value shown, so Up and Down step from it.
            const int listed = combo->findText(text);
            if (listed >= 0)
                combo->setCurrentIndex(listed);
            // The edit text is set after the index, because setting the index replaces the edit
            // text with the item's label.
            combo->setEditText(text);
            if (combo->lineEdit())
                combo->lineEdit()->setModified(false);
        }
    }
    // given is the editor's text right after loading; commitRow writes nothing while the editor
    // still shows it.
    s.given = editorText(index);
}

// --- writing back

bool VerticalGrid::commit()
{
    bool ok = true;
    // commitRow comes first in the &&, so every row is committed even after a failure; the result
    // is false if any row failed.
    for (int i = 0; i < m_rows.size(); ++i)
        ok = commitRow(i) && ok;
    return ok;
}

bool VerticalGrid::commitRow(int index)
{
    // During a load, or for an index outside the rows, nothing is written and success is returned.
    if (m_loading || index < 0 || index >= m_rows.size())
        return true;
    const RowState& s = m_rows[index];
    DataSet* ds = m_dataSet;
    if (!s.editor || s.def.readOnly || !ds || !ds->isActive())
        return true;
    const int f = ds->fieldIndex(s.def.field);
    if (f < 0)
        return true;
    // What the row was loaded with shows the stored value: read back it could change it (a
    // time without its seconds, a timestamp shown as its date).
    if (editorText(index) == s.given)
        return true;
    const ColumnInfo::Kind kind = ds->column(f).kind;
    const FormatSettings& fs = FormatSettings::global();
    CellValues::Limits limits = CellValues::limitsOf(ds->column(f));
    // The row's minimum replaces the column's only when the column has none or the row's is
    // higher; for example, a column minimum of 0 and a row minimum of 1 give 1.
    if (s.def.minimum && (!limits.minimum || *s.def.minimum > *limits.minimum))
        limits.minimum = s.def.minimum;
    QString text;
    QString message;
    std::optional<QVariant> value;
    // read keeps the converter's message for invalidInput; an empty optional means the text was
    // refused.
    const auto read = [&](const QString& typed) {
        const CellValues::Reading reading = CellValues::read(typed, kind, limits, s.def.caption);
        message = reading.message;
        return reading.value;
    };
    switch (s.def.kind) {
    case Kind::Category:
        return true;
    case Kind::ValueList: {
        auto* combo = static_cast<QComboBox*>(s.editor);
        // With no selection, nothing is written.
        if (combo->currentIndex() < 0)
            return true;
        text = combo->currentData().toString();
        // The stored values are written plainly ("1", "0.5", "I").
        if (CellValues::isNumberKind(kind)) {
            const auto d = Decimal::fromString(text);
            // An integer column stores the key rescaled to no decimals as a whole number; a key
            // that is not a number leaves value empty, and the input is refused.
            if (d)
                value = kind == ColumnInfo::Kind::Integer ? QVariant(qlonglong(d->rescaled(0).mantissa()))
                                                          : QVariant::fromValue(*d);
        } else {
            value = text.isEmpty() ? QVariant() : QVariant(text);
        }
        break;
    }
    case Kind::DropDown:
        text = static_cast<QComboBox*>(s.editor)->currentText();
        value = read(text);
        break;
    case Kind::Memo:
        text = static_cast<QPlainTextEdit*>(s.editor)->toPlainText();
        value = read(text);
        break;
    case Kind::Date:
    case Kind::Time: {
        text = static_cast<QLineEdit*>(s.editor)->text();
        const bool date = s.def.kind == Kind::Date;
        // The text is parsed as a date or a time whatever the column; a date or time column gets
        // the parsed value, and a text column gets it formatted back to text.
        value = CellValues::parse(text, date ? ColumnInfo::Kind::Date : ColumnInfo::Kind::Time);
        // A text column keeps the date or time the way it is shown.
        if (value && !CellValues::isNull(*value) && !CellValues::isDateTimeKind(kind))
            value = date ? fs.dateToText(value->toDate())
                         : fs.timeToText(value->toTime(), timePatternOf(ds, s.def.field)).trimmed();
        break;
    }
    case Kind::Masked:
        // An untouched mask reads as empty, not as its separators.
        text = maskedText(static_cast<QLineEdit*>(s.editor));
        value = read(text);
        break;
    case Kind::Password:
        text = static_cast<QLineEdit*>(s.editor)->text();
        // Without a storedValue function, the password is parsed as typed for the column's kind.
        if (!s.def.storedValue) {
            value = CellValues::parse(text, kind);
        } else if (text.isEmpty()) {
            return true; // nothing typed: the row keeps what it holds
        } else {
            // storedValue turns the typed text into what is kept; an invalid result leaves value
            // empty, and the input is refused.
            const QVariant stored = s.def.storedValue(text);
            text.clear(); // a password is never repeated in a message
            if (stored.isValid())
                value = stored;
        }
        break;
    default:
        text = static_cast<QLineEdit*>(s.editor)->text();
        value = read(text);
        break;
    }

    // A refused input restores the loaded value before the signal, so the editor never keeps text
    // that was not written.
    if (!value) {
        loadRow(index);
        Q_EMIT invalidInput(s.def.field, text, message);
        return false;
    }
    // A value equal to the stored one writes nothing and emits nothing.
    if (ds->recNo() >= 0 && CellValues::sameValue(ds->value(f), *value))
        return true;
    // With no current row, an empty value is not written.
    if (ds->recNo() < 0 && CellValues::isNull(*value))
        return true;
    try {
        ds->setValue(f, *value);
    } catch (const DbError& e) {
        // A refused write is reported, and the editor goes back to the stored value.
        reportError(e.message());
        loadRow(index);
        return false;
    }
    const QString field = s.def.field; // the handlers may reload the rows
    if (s.def.storedValue)
        loadRow(index); // the typed password goes; a later commit has nothing to write again
    Q_EMIT valueEdited(field, *value);
    return true;
}

void VerticalGrid::reportError(const QString& message)
{
    // dataError is emitted only when something is connected to it; otherwise the message goes to
    // the Qt warning log.
    if (isSignalConnected(QMetaMethod::fromSignal(&VerticalGrid::dataError)))
        Q_EMIT dataError(message);
    else
        qWarning("%s", qPrintable(message));
}

// --- keys and focus

bool VerticalGrid::focusNextRow(int from, int step)
{
    // step is +1 or -1; the walk stops at either end without wrapping and returns false when no
    // row qualifies.
    for (int i = from + step; i >= 0 && i < m_rows.size(); i += step) {
        const RowState& s = m_rows[i];
        if (s.editor && s.def.visible && s.def.focusable && s.editor->isEnabled()) {
            s.editor->setFocus(Qt::TabFocusReason);
            // A line edit's text is selected, so typing replaces it.
            if (auto* line = qobject_cast<QLineEdit*>(s.editor))
                line->selectAll();
            return true;
        }
    }
    return false;
}

bool VerticalGrid::eventFilter(QObject* watched, QEvent* event)
{
    const int index = rowOfEditor(watched);
    // Events of widgets that are not row editors pass through unchanged.
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    const RowState& s = m_rows[index];
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        DataSet* ds = m_dataSet;
        const int f = ds && ds->isActive() ? ds->fieldIndex(s.def.field) : -1;
        // Keys with Ctrl or Alt are left to the editor by the decimal check and the list arrows.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // A digit beyond the decimals the column keeps is not taken, and the user is told; the
        // digits after a refused decimal comma are not taken either ("2,5" is never 25).
        if (auto* line = qobject_cast<QLineEdit*>(s.editor); line && f >= 0 && plain) {
            const bool digit = key->text().size() == 1 && key->text().at(0).isDigit();
            // After a refusal, every digit key is swallowed, whatever the decimals.
            if (m_decimalsRefused == index && digit)
                return true;
            if (!key->text().isEmpty())
                m_decimalsRefused = -1;
            const int decimals = CellValues::limitsOf(ds->column(f)).decimals;
            // Example: with 2 decimals and 1,25 in the field, another digit is refused and the
            // warning shows; later digits stay refused until a key with other text is pressed or
            // the row reloads.
            if (CellValues::exceedsDecimals(line, key->text(), decimals)) {
                m_decimalsRefused = index;
                // m_warning is set while the box is open, so the editor's focus loss to the box
                // commits nothing.
                QScopedValueRollback<bool> warning(m_warning, true);
                MessageService::show(window(), CellValues::decimalsMessage(s.def.caption, decimals, QString()),
                    QStringLiteral("Uyarı"), MessageService::Icon::Warning);
                return true;
            }
        }
        // Arrows in a list move to the row above or below: stepping through the list would
        // change the value unseen. F4 and Alt+Down open it.
        if (auto* combo = qobject_cast<QComboBox*>(s.editor); combo && plain && !combo->view()->isVisible()) {
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_PageUp:
                focusNextRow(index, -1);
                return true;
            case Qt::Key_Down:
            case Qt::Key_PageDown:
                focusNextRow(index, 1);
                return true;
            default:
                break;
            }
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // In a memo Enter starts a new line.
        if (enter && s.def.kind != Kind::Memo) {
            // With the list popup open, Enter goes to the popup to pick the entry.
            if (auto* combo = qobject_cast<QComboBox*>(s.editor); combo && combo->view()->isVisible())
                return false;
            // Enter moves to the next focusable row only when the commit succeeded, and the key is
            // consumed either way.
            if (commitRow(index))
                focusNextRow(index);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Focus moving into the combo box's own popup is not treated as leaving the row.
        if (auto* combo = qobject_cast<QComboBox*>(s.editor); combo && combo->view()->isVisible())
            return false;
        if (m_warning)
            return false;
        // The result is not used here: commitRow has already restored and signalled a refused
        // value.
        commitRow(index);
    }
    return QWidget::eventFilter(watched, event);
}
