#include "data_grid.h"

#include "cell_values.h"
#include "data_grid_p.h"
#include "dataset.h"
#include "dataset_model.h"
#include "db_error.h"
#include "format_settings.h"
#include "number_format.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

Qt::Alignment withVerticalCentre(Qt::Alignment a)
{
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignVCenter;
    return a;
}

} // namespace

// ======================================================================== DataGridModel

DataGridModel::DataGridModel(DataGrid* grid)
    : QAbstractTableModel(grid)
    , m_grid(grid)
{
}

DataSet* DataGridModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DataGridModel::setSource(DataSetModel* source)
{
    beginResetModel();
    for (const auto& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    m_source = source;
    m_resolvedFieldCount = -1;
    for (Lookup& l : m_lookups)
        l.valid = false;
    if (source) {
        m_sourceConnections
            << connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                       [this] {
                           ++m_changing;
                           m_grid->dropEditor();
                           beginResetModel();
                       })
            << connect(source, &QAbstractItemModel::modelReset, this,
                       [this] {
                           m_resolvedFieldCount = -1;
                           endResetModel();
                           --m_changing;
                       })
            << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                       [this](const QModelIndex&, int first, int last) {
                           ++m_changing;
                           beginInsertRows({}, first, last);
                       })
            << connect(source, &QAbstractItemModel::rowsInserted, this,
                       [this] {
                           endInsertRows();
                           --m_changing;
                       })
            << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                       [this](const QModelIndex&, int first, int last) {
                           // The view moves its current index off the leaving row and would
                           // write the open editor into it on the way: the editor goes first.
                           ++m_changing;
                           m_grid->dropEditor();
                           beginRemoveRows({}, first, last);
                       })
            << connect(source, &QAbstractItemModel::rowsRemoved, this,
                       [this] {
                           endRemoveRows();
                           --m_changing;
                       })
            // A rearranged source is simplest to show again from scratch.
            << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                       [this] {
                           ++m_changing;
                           m_grid->dropEditor();
                           beginResetModel();
                       })
            << connect(source, &QAbstractItemModel::layoutChanged, this,
                       [this] {
                           endResetModel();
                           --m_changing;
                       })
            << connect(source, &QAbstractItemModel::dataChanged, this,
                       [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                           if (columnCount() == 0 || !topLeft.isValid() || !bottomRight.isValid())
                               return;
                           Q_EMIT dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), columnCount() - 1));
                       })
            << connect(source, &QObject::destroyed, this, [this] {
                   beginResetModel();
                   endResetModel();
               });
    }
    endResetModel();
}

int DataGridModel::addColumn(const DataGrid::Column& column)
{
    const int at = int(m_columns.size());
    beginInsertColumns({}, at, at);
    m_columns.append(column);
    m_lookups.resize(m_columns.size());
    m_resolvedFieldCount = -1;
    endInsertColumns();
    reconnectColumns();
    return at;
}

void DataGridModel::setColumns(const QList<DataGrid::Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_lookups.assign(m_columns.size(), Lookup());
    m_resolvedFieldCount = -1;
    endResetModel();
    reconnectColumns();
}

int DataGridModel::columnOf(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataGridModel::reconnectColumns()
{
    for (const auto& c : std::as_const(m_columnConnections))
        disconnect(c);
    m_columnConnections.clear();
    QSet<QObject*> seen;
    for (const DataGrid::Column& c : std::as_const(m_columns)) {
        if (c.numberFormat && !seen.contains(c.numberFormat)) {
            seen.insert(c.numberFormat);
            NumberFormatItem* item = c.numberFormat;
            m_columnConnections << connect(item, &NumberFormatItem::changed, this, [this, item] {
                for (int i = 0; i < m_columns.size(); ++i)
                    if (m_columns[i].numberFormat == item)
                        columnChanged(i);
            });
        }
        if (c.lookupList && !seen.contains(c.lookupList)) {
            seen.insert(c.lookupList);
            DataSet* list = c.lookupList;
            auto changed = [this, list] { lookupListChanged(list); };
            m_columnConnections << connect(list, &DataSet::reset, this, changed)
                                << connect(list, &DataSet::rowInserted, this, changed)
                                << connect(list, &DataSet::rowRemoved, this, changed)
                                << connect(list, &DataSet::rowChanged, this, changed);
        }
    }
}

void DataGridModel::columnChanged(int column)
{
    if (!m_changing && rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
    m_grid->invalidateFooter();
}

void DataGridModel::lookupListChanged(DataSet* list)
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].lookupList != list)
            continue;
        m_lookups[size_t(i)].valid = false;
        columnChanged(i);
    }
}

void DataGridModel::resolveFields() const
{
    DataSet* ds = dataSet();
    const int count = ds ? ds->fieldCount() : 0;
    if (m_resolvedFieldCount == count && m_fields.size() == size_t(m_columns.size()))
        return;
    m_fields.assign(size_t(m_columns.size()), -1);
    if (ds)
        for (int i = 0; i < m_columns.size(); ++i)
            m_fields[size_t(i)] = ds->fieldIndex(m_columns[i].field);
    m_resolvedFieldCount = count;
}

int DataGridModel::fieldOf(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return -1;
    resolveFields();
    return m_fields[size_t(column)];
}

ColumnInfo::Kind DataGridModel::kindOf(int column) const
{
    const int f = fieldOf(column);
    return f < 0 ? ColumnInfo::Kind::Text : dataSet()->column(f).kind;
}

QString DataGridModel::numberPattern(int column) const
{
    const DataGrid::Column& c = m_columns[column];
    return c.numberFormat ? c.numberFormat->displayFormat() : c.displayFormat;
}

QString DataGridModel::editPattern(int column) const
{
    const DataGrid::Column& c = m_columns[column];
    return c.numberFormat ? c.numberFormat->editFormat() : c.displayFormat;
}

void DataGridModel::rebuildLookup(int column) const
{
    Lookup& l = m_lookups[size_t(column)];
    l = Lookup();
    l.valid = true;
    const DataGrid::Column& c = m_columns[column];
    DataSet* list = c.lookupList;
    if (!list || !list->isActive())
        return;
    const int key = list->fieldIndex(c.lookupKeyField.isEmpty() ? QStringLiteral("ID") : c.lookupKeyField);
    const int name = list->fieldIndex(c.lookupListField);
    if (key < 0 || name < 0)
        return;
    const int n = list->recordCount();
    l.items.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QVariant k = list->value(r, key);
        const QString text = list->displayText(r, name);
        l.items.append({k, text});
        l.names.insert(CellValues::keyText(k), text);
    }
}

QString DataGridModel::lookupName(int column, const QVariant& key) const
{
    if (CellValues::isNull(key))
        return QString();
    if (!m_lookups[size_t(column)].valid)
        rebuildLookup(column);
    return m_lookups[size_t(column)].names.value(CellValues::keyText(key));
}

QList<QPair<QVariant, QString>> DataGridModel::lookupItems(int column) const
{
    if (!m_lookups[size_t(column)].valid)
        rebuildLookup(column);
    return m_lookups[size_t(column)].items;
}

QString DataGridModel::displayText(int row, int column) const
{
    const int f = fieldOf(column);
    DataSet* ds = dataSet();
    if (f < 0 || !ds)
        return QString();
    const QVariant v = ds->value(row, f);
    const DataGrid::Column& c = m_columns[column];
    if (c.lookupList)
        return lookupName(column, v);
    if (CellValues::isNull(v))
        return QString();
    if (c.masked)
        return QStringLiteral("••••••");
    const FormatSettings& fs = FormatSettings::global();
    if (CellValues::isNumberKind(ds->column(f).kind)) {
        const QString pattern = numberPattern(column);
        if (!pattern.isEmpty())
            return fs.formatDecimal(CellValues::plainNumber(v), pattern);
    } else if (!c.displayFormat.isEmpty()) {
        switch (v.typeId()) {
        case QMetaType::QDate: return fs.formatDateTime(v.toDate(), QTime(), c.displayFormat);
        case QMetaType::QTime: return fs.timeToText(v.toTime(), c.displayFormat);
        case QMetaType::QDateTime: return fs.formatDateTime(v.toDateTime().date(), v.toDateTime().time(), c.displayFormat);
        default: break;
        }
    }
    return ds->displayText(row, f);
}

QString DataGridModel::editText(int row, int column) const
{
    const int f = fieldOf(column);
    DataSet* ds = dataSet();
    if (f < 0 || !ds)
        return QString();
    const QVariant v = ds->value(row, f);
    const ColumnInfo::Kind kind = ds->column(f).kind;
    if (CellValues::isNumberKind(kind))
        return CellValues::editText(v, kind, editPattern(column));
    QString timePattern = m_columns[column].displayFormat;
    if (timePattern.isEmpty())
        timePattern = ds->displayFormat(ds->fieldName(f));
    return CellValues::editText(v, kind, {}, kind == ColumnInfo::Kind::Date ? QString() : timePattern);
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_source)
        return 0;
    return m_source->rowCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return displayText(index.row(), index.column());
    case Qt::DecorationRole: {
        const QIcon& icon = m_columns[index.column()].icon;
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::EditRole: {
        const int f = fieldOf(index.column());
        return f < 0 ? QVariant() : dataSet()->value(index.row(), f);
    }
    case Qt::TextAlignmentRole: {
        const DataGrid::Column& c = m_columns[index.column()];
        if (c.alignment)
            return int(withVerticalCentre(c.alignment));
        const bool number = !c.lookupList && CellValues::isNumberKind(kindOf(index.column()));
        return int(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default: return {};
    }
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Rows are moving under the index: whatever it points at is not the row it was.
    if (m_changing)
        return false;
    DataSet* ds = dataSet();
    const int f = fieldOf(index.column());
    if (!ds || f < 0)
        return false;
    // Writing the same value would still start an edit of the row and an update on leaving it.
    if (CellValues::sameValue(ds->value(index.row(), f), value))
        return true;
    try {
        if (ds->recNo() != index.row())
            ds->setRecNo(index.row());
        if (ds->recNo() != index.row())
            return false;
        ds->setValue(f, value);
    } catch (const DbError& e) {
        m_grid->reportError(e.message());
        return false;
    }
    return true;
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_columns.size())
        return {};
    const DataGrid::Column& c = m_columns[section];
    return c.caption.isEmpty() ? c.field : c.caption;
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const DataGrid::Column& c = m_columns[index.column()];
    DataSet* ds = dataSet();
    if (!m_grid->isRowSelect() && !c.readOnly && ds && fieldOf(index.column()) >= 0
        && kindOf(index.column()) != ColumnInfo::Kind::Blob
        && (!ds->updateSql().isEmpty() || !ds->insertSql().isEmpty()))
        f |= Qt::ItemIsEditable;
    return f;
}

// ======================================================================== DataGridDelegate

DataGridDelegate::DataGridDelegate(DataGrid* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
    grid->m_view->viewport()->installEventFilter(this);
}

CellValues::Limits DataGridDelegate::limitsOf(int column) const
{
    DataGridModel* model = m_grid->m_gridModel;
    const int f = model->fieldOf(column);
    if (f < 0 || model->isLookup(column))
        return {};
    return CellValues::limitsOf(model->dataSet()->column(f), m_grid->columnDecimals(column));
}

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    DataGridModel* model = m_grid->m_gridModel;
    QWidget* editor = nullptr;
    if (model->isLookup(index.column())) {
        auto* combo = new LookupComboBox(parent);
        combo->setFrame(false);
        const auto items = model->lookupItems(index.column());
        for (const auto& item : items)
            combo->addItem(item.second, item.first);
        // A pick from the list is a finished choice.
        connect(combo, &QComboBox::activated, this, [this, combo] { commit(combo); });
        editor = combo;
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        line->setAlignment(Qt::Alignment(model->data(index, Qt::TextAlignmentRole).toInt()));
        if (const int characters = limitsOf(index.column()).characters; characters > 0)
            line->setMaxLength(characters);
        editor = line;
    }
    editor->setAutoFillBackground(true);
    m_editor = editor;
    m_index = index;
    return editor;
}

void DataGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    DataGridModel* model = m_grid->m_gridModel;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString key = CellValues::keyText(model->data(index, Qt::EditRole));
        int found = -1;
        for (int i = 0; i < combo->count() && !key.isEmpty(); ++i)
            if (CellValues::keyText(combo->itemData(i)) == key) {
                found = i;
                break;
            }
        combo->setCurrentIndex(found);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        m_given = model->editText(index.row(), index.column());
        line->setText(m_given);
        // Typing replaces what the cell shows; a click places the cursor afterwards.
        line->selectAll();
    }
}

void DataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    if (editor == m_editor && index == QModelIndex(m_index))
        commit(editor);
}

void DataGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (editor == m_editor) {
        m_editor = nullptr;
        m_index = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool DataGridDelegate::commit(QWidget* editor) const
{
    if (!editor || editor != m_editor || !m_index.isValid())
        return true;
    const QModelIndex index = m_index;
    DataGridModel* model = m_grid->m_gridModel;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Nothing chosen keeps what is stored (a key the list does not have, or none).
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData());
        return true;
    }
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return true;
    const QString text = line->text();
    // The text as given shows the stored value, perhaps rounded to the column's decimals:
    // read back, it would change a value the user never touched.
    if (text == m_given)
        return true;
    const CellValues::Reading reading = CellValues::read(text, model->kindOf(index.column()), limitsOf(index.column()),
                                                         m_grid->columnCaption(index.column()));
    if (!reading.value) {
        // The stored value shows again before anyone reacts, so a message box taking the
        // focus does not report the same text twice.
        setEditorData(line, index);
        m_grid->reportInvalidInput(model->column(index.column()).field, text, reading.message);
        return false;
    }
    model->setData(index, *reading.value);
    if (m_editor == line && m_index.isValid())
        setEditorData(line, m_index);
    return true;
}

bool DataGridDelegate::isChanged(QWidget* editor) const
{
    if (!editor || editor != m_editor || !m_index.isValid())
        return false;
    DataGridModel* model = m_grid->m_gridModel;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentIndex() >= 0
            && !CellValues::sameValue(combo->currentData(), model->data(m_index, Qt::EditRole));
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text() != m_given;
    return false;
}

void DataGridDelegate::placeCursor(const QPoint& pressed, const QPoint& released) const
{
    auto* line = qobject_cast<QLineEdit*>(m_editor.data());
    if (!line || !line->geometry().contains(pressed))
        return;
    const int from = line->cursorPositionAt(line->mapFromParent(pressed));
    const int to = line->cursorPositionAt(line->mapFromParent(released));
    if (from == to)
        line->setCursorPosition(from);
    else
        line->setSelection(from, to - from);
}

bool DataGridDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->m_view->viewport()) {
        // The press opens the editor under the mouse; once the view is done with it the
        // release finds the new editor and sets the cursor as a click into it would.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_editorBeforePress = m_editor.data();
            m_pressed = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            if (m_editor && m_editor != m_editorBeforePress)
                placeCursor(m_pressed, mouse->position().toPoint());
            m_editorBeforePress = nullptr;
        }
        return false;
    }
    auto* editor = qobject_cast<QWidget*>(watched);
    if (!editor || editor != m_editor)
        return QStyledItemDelegate::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Escape belongs to the editor only while it has something to undo.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Cancel) && isChanged(editor)) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (auto* line = qobject_cast<QLineEdit*>(editor);
            line && CellValues::exceedsDecimals(line, key->text(), limitsOf(m_index.column()).decimals))
            return true;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            m_grid->editorMove(editor, DataGrid::Move::Next);
            return true;
        case Qt::Key_Backtab:
            m_grid->editorMove(editor, DataGrid::Move::Previous);
            return true;
        case Qt::Key_Escape:
            if (!isChanged(editor))
                return false;
            setEditorData(editor, m_index);
            return true;
        default: return false;
        }
    }
    case QEvent::FocusOut: {
        // The drop-down's own list takes the focus while the choice goes on.
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view()->isVisible())
            return false;
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == editor || editor->isAncestorOf(focus)))
            return false;
        commit(editor);
        return false;
    }
    default: return false;
    }
}

// ======================================================================== DataGridHeader

DataGridHeader::DataGridHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void DataGridHeader::setExtraHeight(int height)
{
    if (height == m_extra)
        return;
    m_extra = height;
    updateGeometry();
}

QSize DataGridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.rheight() += m_extra;
    return s;
}

void DataGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -m_extra), logicalIndex);
}

void DataGridHeader::resizeEvent(QResizeEvent* event)
{
    QHeaderView::resizeEvent(event);
    Q_EMIT geometryChanged();
}

// ======================================================================== ColumnStrip

ColumnStrip::ColumnStrip(QHeaderView* header, QWidget* parent)
    : QWidget(parent)
    , m_header(header)
    , m_area(new QWidget(this))
{
    connect(header, &QHeaderView::sectionResized, this, &ColumnStrip::relayout);
    connect(header, &QHeaderView::sectionMoved, this, &ColumnStrip::relayout);
    connect(header, &QHeaderView::sectionCountChanged, this, &ColumnStrip::relayout);
    connect(header, &QHeaderView::geometriesChanged, this, &ColumnStrip::relayout);
}

void ColumnStrip::setCell(int column, QWidget* widget)
{
    if (QWidget* old = m_cells.take(column))
        old->deleteLater();
    if (!widget)
        return;
    widget->setParent(m_area);
    m_cells.insert(column, widget);
    relayout();
}

void ColumnStrip::clearCells()
{
    for (QWidget* w : std::as_const(m_cells))
        delete w;
    m_cells.clear();
}

void ColumnStrip::setArea(int x, int width)
{
    m_area->setGeometry(x, 0, std::max(0, width), height());
    relayout();
}

void ColumnStrip::relayout()
{
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const int column = it.key();
        QWidget* w = it.value();
        if (column >= m_header->count() || m_header->isSectionHidden(column)) {
            w->hide();
            continue;
        }
        w->setGeometry(m_header->sectionViewportPosition(column), 0, m_header->sectionSize(column), m_area->height());
        w->show();
    }
}

void ColumnStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_area->resize(m_area->width(), height());
    relayout();
}

// ======================================================================== LookupComboBox

LookupComboBox::LookupComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(16);
}

void LookupComboBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (!m_typed.isValid() || m_typed.elapsed() > QApplication::keyboardInputInterval())
            m_search.clear();
        m_typed.restart();
        m_search += text;
        const QString wanted = DataSet::foldCase(m_search);
        for (int i = 0; i < count(); ++i)
            if (DataSet::foldCase(itemText(i)).startsWith(wanted)) {
                setCurrentIndex(i);
                break;
            }
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// ======================================================================== DataGridView

DataGridView::DataGridView(DataGrid* grid)
    : QTableView(grid)
    , m_grid(grid)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setWordWrap(false);
    verticalHeader()->hide();
}

void DataGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    {
        QScopedValueRollback<bool> guard(m_changingCurrent, true);
        QTableView::currentChanged(current, previous);
    }
    m_grid->viewCurrentChanged(current, previous);
}

void DataGridView::keyPressEvent(QKeyEvent* event)
{
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    switch (event->key()) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        // Adding and deleting rows is the form's business, never the grid's.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_grid->isRowSelect()) {
            if (currentIndex().isValid())
                Q_EMIT m_grid->rowActivated();
        } else {
            m_grid->moveCurrentCell(DataGrid::Move::Next);
        }
        event->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!m_grid->isRowSelect() && plain) {
            m_grid->moveCurrentCell(event->key() == Qt::Key_Tab ? DataGrid::Move::Next : DataGrid::Move::Previous);
            event->accept();
            return;
        }
        break;
    default: break;
    }
    // Typed letters never jump to another row: they either go to an editor or nowhere.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && plain) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGridView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (!m_changingCurrent)
        m_grid->ensureEditor();
}

bool DataGridView::openEditorAt(const QModelIndex& index)
{
    if (!index.isValid() || !(model()->flags(index) & Qt::ItemIsEditable))
        return false;
    DataGridDelegate* delegate = m_grid->m_delegate;
    if (delegate->editor()) {
        if (delegate->editorIndex() == index)
            return true;
        dropEditor();
    }
    const bool opened = edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    return opened;
}

void DataGridView::dropEditor()
{
    QWidget* editor = m_grid->m_delegate->editor();
    if (!editor)
        return;
    QScopedValueRollback<bool> guard(m_changingCurrent, true);
    editor->removeEventFilter(m_grid->m_delegate);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// ======================================================================== DataGrid

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent)
{
    init();
}

DataGrid::DataGrid(DataSet* dataSet, QWidget* parent)
    : QWidget(parent)
{
    init();
    setDataSet(dataSet);
}

DataGrid::~DataGrid()
{
    for (const auto& c : std::as_const(m_dataSetConnections))
        disconnect(c);
    // Tearing the window down is no edit: the open editor writes nothing more.
    if (QWidget* editor = m_delegate->editor())
        editor->removeEventFilter(m_delegate);
    disconnect(qApp, nullptr, this, nullptr);
}

QString DataGrid::defaultFilterPrompt()
{
    return QStringLiteral("Filtreleme ve arama için burayı tıklayın");
}

QString DataGrid::groupBoxText()
{
    return QStringLiteral("Gruplamak istediğiniz kolon başlığını buraya sürükleyin");
}

void DataGrid::init()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_groupBox = new QLabel(groupBoxText(), this);
    m_groupBox->setObjectName(QStringLiteral("groupBox"));
    m_groupBox->setMargin(6);
    m_groupBox->setFrameShape(QFrame::StyledPanel);
    m_groupBox->setForegroundRole(QPalette::PlaceholderText);
    m_groupBox->hide();
    layout->addWidget(m_groupBox);

    m_gridModel = new DataGridModel(this);
    m_view = new DataGridView(this);
    m_header = new DataGridHeader(m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_gridModel);
    m_delegate = new DataGridDelegate(this);
    m_view->setItemDelegate(m_delegate);
    layout->addWidget(m_view, 1);

    m_filterStrip = new ColumnStrip(m_header, m_header);
    m_filterStrip->setObjectName(QStringLiteral("filterRow"));
    m_filterStrip->hide();
    m_filterPromptLabel = new QLabel(m_filterStrip);
    m_filterPromptLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_filterPromptLabel->setAutoFillBackground(true);
    m_filterPromptLabel->setBackgroundRole(QPalette::Base);
    m_filterPromptLabel->setForegroundRole(QPalette::PlaceholderText);
    m_filterPromptLabel->setIndent(4);
    m_filterPromptLabel->hide();

    m_footerStrip = new ColumnStrip(m_header, this);
    m_footerStrip->setObjectName(QStringLiteral("footer"));
    m_footerStrip->setAutoFillBackground(true);
    m_footerStrip->setBackgroundRole(QPalette::Button);
    m_footerStrip->setFixedHeight(QLabel(QStringLiteral("0")).sizeHint().height() + 6);
    m_footerStrip->hide();
    layout->addWidget(m_footerStrip);

    m_footerTimer = new QTimer(this);
    m_footerTimer->setSingleShot(true);
    m_footerTimer->setInterval(0);
    connect(m_footerTimer, &QTimer::timeout, this, &DataGrid::refreshFooterLabels);

    auto placeStrips = [this] {
        const int extra = m_header->extraHeight();
        m_filterStrip->setGeometry(0, m_header->height() - extra, m_header->width(), extra);
        m_filterStrip->setArea(0, m_header->width());
        m_filterPromptLabel->setGeometry(0, 0, m_header->width(), extra);
        m_filterPromptLabel->raise();
        const QPoint at = m_header->mapTo(this, QPoint(0, 0));
        m_footerStrip->setArea(at.x() - m_footerStrip->x(), m_header->width());
    };
    connect(m_header, &DataGridHeader::geometryChanged, this, placeStrips);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_filterStrip->relayout();
        m_footerStrip->relayout();
    });
    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (m_rowSelect && index.isValid())
            Q_EMIT rowActivated();
    });

    connect(m_gridModel, &QAbstractItemModel::modelReset, this, &DataGrid::invalidateFooter);
    connect(m_gridModel, &QAbstractItemModel::rowsInserted, this, &DataGrid::invalidateFooter);
    connect(m_gridModel, &QAbstractItemModel::rowsRemoved, this, &DataGrid::invalidateFooter);
    connect(m_gridModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                invalidateFooter();
                // An editor the user has not touched shows what the row now holds.
                QWidget* editor = m_delegate->editor();
                const QModelIndex at = m_delegate->editorIndex();
                if (!editor || !at.isValid() || at.row() < topLeft.row() || at.row() > bottomRight.row()
                    || at.column() < topLeft.column() || at.column() > bottomRight.column())
                    return;
                if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified())
                    m_delegate->setEditorData(line, at);
                else if (auto* combo = qobject_cast<QComboBox*>(editor); combo && !combo->view()->isVisible())
                    m_delegate->setEditorData(combo, at);
            });
    connect(qApp, &QApplication::focusChanged, this, &DataGrid::updateFilterPrompt);
}

// --- data set and model

void DataGrid::setDataSet(DataSet* dataSet)
{
    if (dataSet && m_model && m_model->dataSet() == dataSet)
        return;
    DataSetModel* old = m_ownModel;
    m_ownModel = dataSet ? new DataSetModel(dataSet, this) : nullptr;
    setModel(m_ownModel);
    delete old;
}

void DataGrid::setModel(DataSetModel* model)
{
    if (model == m_model)
        return;
    m_view->dropEditor();
    if (m_ownModel && model != m_ownModel) {
        m_ownModel->deleteLater();
        m_ownModel = nullptr;
    }
    m_model = model;
    m_dataSet = model ? model->dataSet() : nullptr;
    m_gridModel->setSource(model);
    connectDataSet();
    applyColumnLayout();
    invalidateFooter();
    syncViewToDataSet();
}

DataSet* DataGrid::dataSet() const
{
    return m_dataSet;
}

DataSetModel* DataGrid::model() const
{
    return m_model;
}

void DataGrid::connectDataSet()
{
    for (const auto& c : std::as_const(m_dataSetConnections))
        disconnect(c);
    m_dataSetConnections.clear();
    DataSet* ds = m_dataSet;
    if (!ds)
        return;
    // Connected after the data set's model, so these run once the rows are in place.
    m_dataSetConnections << connect(ds, &DataSet::currentChanged, this, &DataGrid::syncViewToDataSet)
                         << connect(ds, &DataSet::reset, this, [this] {
                                // Re-read rows come in the database's order again.
                                if (!m_sortingByHeader && !m_applyingFilter) {
                                    m_sortSection = -1;
                                    m_header->setSortIndicatorShown(false);
                                }
                                syncViewToDataSet();
                            });
}

// --- columns

int DataGrid::addColumn(const Column& column)
{
    const int at = m_gridModel->addColumn(column);
    applyColumnLayout();
    return at;
}

void DataGrid::setColumns(const QList<Column>& columns)
{
    m_view->dropEditor();
    m_gridModel->setColumns(columns);
    m_lastColumn = -1;
    applyColumnLayout();
    syncViewToDataSet();
}

const DataGrid::Column& DataGrid::column(int index) const
{
    return m_gridModel->column(index);
}

int DataGrid::columnCount() const
{
    return m_gridModel->gridColumnCount();
}

int DataGrid::columnIndex(const QString& field) const
{
    return m_gridModel->columnOf(field);
}

void DataGrid::applyColumnLayout()
{
    for (int i = 0; i < columnCount(); ++i) {
        const Column& c = column(i);
        m_view->setColumnHidden(i, !c.visible);
        if (c.width > 0)
            m_view->setColumnWidth(i, c.width);
    }
    if (m_filterVisible)
        rebuildFilterEditors();
    if (m_footerVisible)
        rebuildFooterCells();
    m_filterStrip->relayout();
    m_footerStrip->relayout();
    invalidateFooter();
}

void DataGrid::sortByColumn(const QString& field, Qt::SortOrder order)
{
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    {
        QScopedValueRollback<bool> guard(m_sortingByHeader, true);
        try {
            ds->sortBy(field, order);
        } catch (const DbError& e) {
            reportError(e.message());
            return;
        }
    }
    m_sortSection = columnIndex(field);
    m_sortOrder = order;
    if (m_sortSection >= 0) {
        m_header->setSortIndicatorShown(true);
        m_header->setSortIndicator(m_sortSection, order);
    }
}

void DataGrid::setHeaderSortingEnabled(bool enabled)
{
    m_headerSorting = enabled;
}

void DataGrid::onHeaderClicked(int section)
{
    // A lookup column holds keys: their order means nothing to the user.
    if (!m_headerSorting || section < 0 || section >= columnCount() || column(section).lookupList
        || !column(section).sortable)
        return;
    const Qt::SortOrder order = m_sortSection == section && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                            : Qt::AscendingOrder;
    sortByColumn(column(section).field, order);
}

// --- modes and the current cell

void DataGrid::setRowSelect(bool rowSelect)
{
    if (rowSelect == m_rowSelect)
        return;
    m_view->dropEditor();
    m_rowSelect = rowSelect;
    m_view->setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    m_view->setTabKeyNavigation(!rowSelect);
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid())
        m_view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect
                                                               | (rowSelect ? QItemSelectionModel::Rows
                                                                            : QItemSelectionModel::NoUpdate));
    ensureEditor();
}

QString DataGrid::currentField() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? column(current.column()).field : QString();
}

bool DataGrid::setCurrentField(const QString& field)
{
    const int col = columnIndex(field);
    if (col < 0 || !isFocusableColumn(col))
        return false;
    int row = m_view->currentIndex().row();
    if (row < 0 && dataSet() && dataSet()->isActive())
        row = dataSet()->recNo();
    if (row < 0 || row >= m_gridModel->rowCount())
        return false;
    m_view->setCurrentIndex(m_gridModel->index(row, col));
    return m_view->currentIndex().column() == col;
}

QWidget* DataGrid::currentEditor() const
{
    return m_delegate->editor();
}

QString DataGrid::cellText(int row, const QString& field) const
{
    const int col = columnIndex(field);
    if (col < 0 || row < 0 || row >= m_gridModel->rowCount())
        return QString();
    return m_gridModel->displayText(row, col);
}

QList<int> DataGrid::visibleColumnsInOrder() const
{
    QList<int> order;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (logical >= 0 && logical < columnCount() && column(logical).visible && !m_header->isSectionHidden(logical))
            order << logical;
    }
    return order;
}

int DataGrid::rowCount() const
{
    return m_gridModel->rowCount();
}

QVariant DataGrid::cellValue(int row, int column) const
{
    if (column < 0 || column >= columnCount() || row < 0 || row >= m_gridModel->rowCount())
        return {};
    const Column& c = this->column(column);
    if (c.lookupList || c.masked)
        return m_gridModel->displayText(row, column);
    const int f = m_gridModel->fieldOf(column);
    DataSet* ds = m_gridModel->dataSet();
    if (f < 0 || !ds)
        return {};
    const QVariant v = ds->value(row, f);
    return CellValues::isNull(v) ? QVariant() : v;
}

QString DataGrid::cellDisplayText(int row, int column) const
{
    if (column < 0 || column >= columnCount() || row < 0 || row >= m_gridModel->rowCount())
        return {};
    return m_gridModel->displayText(row, column);
}

QString DataGrid::columnCaption(int column) const
{
    const Column& c = this->column(column);
    return c.caption.isEmpty() ? c.field : c.caption;
}

int DataGrid::columnDecimals(int column) const
{
    // The first section of the pattern decides: digits after its decimal point.
    const QString pattern = m_gridModel->numberPattern(column).section(QLatin1Char(';'), 0, 0);
    if (pattern.isEmpty())
        return -1;
    const int point = pattern.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    int decimals = 0;
    for (int i = point + 1; i < pattern.size() && (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#')); ++i)
        ++decimals;
    return decimals;
}

bool DataGrid::isFocusableColumn(int column) const
{
    if (column < 0 || column >= columnCount())
        return false;
    const Column& c = this->column(column);
    return c.visible && c.focusable && !m_header->isSectionHidden(column);
}

QList<int> DataGrid::focusableColumnsInOrder() const
{
    QList<int> order;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (isFocusableColumn(logical))
            order << logical;
    }
    return order;
}

int DataGrid::firstFocusableColumn() const
{
    const QList<int> order = focusableColumnsInOrder();
    return order.isEmpty() ? -1 : order.first();
}

bool DataGrid::moveCurrentCell(Move move)
{
    const QList<int> order = focusableColumnsInOrder();
    const int rows = m_gridModel->rowCount();
    if (order.isEmpty() || rows == 0)
        return false;
    const QModelIndex current = m_view->currentIndex();
    int row = current.isValid() ? current.row() : std::max(0, dataSet() ? dataSet()->recNo() : 0);
    const qsizetype at = current.isValid() ? order.indexOf(current.column()) : -1;
    int col = -1;
    if (move == Move::Next) {
        if (at + 1 < order.size()) {
            col = order[at + 1];
        } else if (row + 1 < rows) {
            ++row;
            col = order.first();
        } else {
            return false; // no new row at the end: adding rows is the form's decision
        }
    } else {
        if (at > 0) {
            col = order[at - 1];
        } else if (at < 0) {
            col = order.last();
        } else if (row > 0) {
            --row;
            col = order.last();
        } else {
            return false;
        }
    }
    const QModelIndex target = m_gridModel->index(row, col);
    m_view->setCurrentIndex(target);
    return m_view->currentIndex() == target;
}

void DataGrid::editorMove(QWidget* editor, Move move)
{
    if (!m_delegate->commit(editor))
        return;
    moveCurrentCell(move);
}

void DataGrid::viewCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (!current.isValid() || m_gridModel->isChangingStructure())
        return;
    if (!m_rowSelect && !isFocusableColumn(current.column())) {
        // A click on a column that takes no focus lands on the nearest one that does.
        const QList<int> order = focusableColumnsInOrder();
        if (!order.isEmpty()) {
            const int visual = m_header->visualIndex(current.column());
            int target = order.last();
            for (int col : order)
                if (m_header->visualIndex(col) > visual) {
                    target = col;
                    break;
                }
            m_view->setCurrentIndex(m_gridModel->index(current.row(), target));
            return;
        }
    }
    m_lastColumn = current.column();
    DataSet* ds = dataSet();
    if (!m_syncing && ds && ds->isActive() && current.row() != ds->recNo()) {
        QString failure;
        {
            QScopedValueRollback<bool> guard(m_syncing, true);
            try {
                ds->setRecNo(current.row());
            } catch (const DbError& e) {
                failure = e.message();
            }
        }
        if (!failure.isEmpty()) {
            // The row that could not be written stays current, in the grid as in the data set,
            // with the cursor back in the cell it left.
            reportError(failure);
            if (previous.isValid() && previous.row() == ds->recNo() && isFocusableColumn(previous.column()))
                m_view->setCurrentIndex(previous);
            else
                syncViewToDataSet();
            return;
        }
    }
    ensureEditor();
}

void DataGrid::syncViewToDataSet()
{
    if (m_syncing || m_gridModel->isChangingStructure())
        return;
    {
        QScopedValueRollback<bool> guard(m_syncing, true);
        DataSet* ds = dataSet();
        const int row = ds && ds->isActive() ? ds->recNo() : -1;
        if (row < 0 || row >= m_gridModel->rowCount() || columnCount() == 0)
            return;
        const QModelIndex current = m_view->currentIndex();
        if (!current.isValid() || current.row() != row) {
            int col = current.isValid() ? current.column() : m_lastColumn;
            if (!m_rowSelect && !isFocusableColumn(col))
                col = firstFocusableColumn();
            if (col < 0 || col >= columnCount())
                col = 0;
            // An editor left open belongs to a row the data set has already left.
            m_view->dropEditor();
            m_view->setCurrentIndex(m_gridModel->index(row, col));
        }
    }
    ensureEditor();
}

void DataGrid::ensureEditor()
{
    if (m_rowSelect || m_gridModel->isChangingStructure())
        return;
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    if (m_delegate->editor() && m_delegate->editorIndex() == current)
        return;
    // Only while the keyboard is in the table (or nowhere yet): an editor opening takes the
    // focus, and the filter row or another control of the form must keep it.
    const QWidget* focus = window()->focusWidget();
    const bool inTable = !focus || focus == m_view || focus == m_view->viewport()
        || m_view->viewport()->isAncestorOf(focus);
    if (!inTable)
        return;
    m_view->openEditorAt(current);
}

void DataGrid::dropEditor()
{
    m_view->dropEditor();
}

// --- errors

void DataGrid::reportError(const QString& message)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&DataGrid::dataError)))
        Q_EMIT dataError(message);
    else
        qWarning("%s", qPrintable(message));
}

void DataGrid::reportInvalidInput(const QString& field, const QString& text, const QString& message)
{
    Q_EMIT invalidInput(field, text, message);
}

// --- filter row

void DataGrid::setFilterRowVisible(bool visible, const QString& prompt)
{
    m_filterPrompt = prompt.isEmpty() ? defaultFilterPrompt() : prompt;
    m_filterPromptLabel->setText(m_filterPrompt);
    const bool wasVisible = m_filterVisible;
    m_filterVisible = visible;
    if (visible) {
        rebuildFilterEditors();
        m_header->setExtraHeight(QLineEdit().sizeHint().height());
    } else {
        if (wasVisible && dataSet() && dataSet()->isFiltered())
            clearFilter();
        m_filterStrip->clearCells();
        m_filterEditors.clear();
        m_header->setExtraHeight(0);
    }
    m_filterStrip->setVisible(visible);
    m_view->doItemsLayout();
    updateFilterPrompt();
}

void DataGrid::rebuildFilterEditors()
{
    QHash<QString, QString> typed;
    for (int i = 0; i < m_filterEditors.size(); ++i)
        if (m_filterEditors[i])
            typed.insert(m_filterEditors[i]->objectName(), m_filterEditors[i]->text());
    m_filterStrip->clearCells();
    m_filterEditors.clear();
    for (int i = 0; i < columnCount(); ++i) {
        const Column& c = column(i);
        // A lookup column holds keys, which no one types.
        if (!c.filterable || c.lookupList) {
            m_filterEditors << nullptr;
            continue;
        }
        auto* editor = new QLineEdit;
        editor->setObjectName(QStringLiteral("filter_") + c.field.toUpper());
        editor->setText(typed.value(editor->objectName()));
        editor->installEventFilter(this);
        connect(editor, &QLineEdit::textChanged, this, [this] {
            applyFilter();
            updateFilterPrompt();
        });
        m_filterStrip->setCell(i, editor);
        m_filterEditors << editor;
    }
}

void DataGrid::applyFilter()
{
    DataSet* ds = dataSet();
    if (!ds || m_applyingFilter)
        return;
    QList<DataSet::FilterCondition> conditions;
    for (int i = 0; i < m_filterEditors.size(); ++i) {
        const QLineEdit* editor = m_filterEditors[i];
        if (!editor || editor->text().isEmpty() || m_header->isSectionHidden(i))
            continue;
        const QString text = editor->text();
        const bool like = text.contains(u'%') || text.contains(u'_');
        conditions << DataSet::FilterCondition{column(i).field, text,
                                               like ? DataSet::FilterMode::Like : DataSet::FilterMode::BeginsWith};
    }
    QScopedValueRollback<bool> guard(m_applyingFilter, true);
    try {
        ds->setFilter(conditions);
    } catch (const DbError& e) {
        reportError(e.message());
    }
}

void DataGrid::clearFilter()
{
    {
        QScopedValueRollback<bool> guard(m_applyingFilter, true);
        for (QLineEdit* editor : std::as_const(m_filterEditors))
            if (editor)
                editor->clear();
        if (DataSet* ds = dataSet()) {
            try {
                ds->clearFilter();
            } catch (const DbError& e) {
                reportError(e.message());
            }
        }
    }
    updateFilterPrompt();
}

QLineEdit* DataGrid::filterEditor(const QString& field) const
{
    const int col = columnIndex(field);
    return col >= 0 && col < m_filterEditors.size() ? m_filterEditors[col] : nullptr;
}

void DataGrid::focusFilterCell(const QString& field)
{
    if (QLineEdit* editor = filterEditor(field)) {
        editor->setFocus(Qt::OtherFocusReason);
        updateFilterPrompt();
    }
}

bool DataGrid::isFilterPromptShown() const
{
    return m_filterVisible && !m_filterPromptLabel->isHidden();
}

void DataGrid::updateFilterPrompt()
{
    if (!m_filterPromptLabel)
        return;
    bool typed = false;
    bool focused = false;
    const QWidget* focus = window()->focusWidget();
    for (const QLineEdit* editor : std::as_const(m_filterEditors)) {
        if (!editor)
            continue;
        typed = typed || !editor->text().isEmpty();
        focused = focused || editor == focus;
    }
    m_filterPromptLabel->setVisible(m_filterVisible && !typed && !focused);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_filterEditors.contains(qobject_cast<QLineEdit*>(watched))) {
        // From the filter row straight down into the rows it left.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_view->setFocus(Qt::OtherFocusReason);
            ensureEditor();
            return true;
        }
    }
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        && m_filterEditors.contains(qobject_cast<QLineEdit*>(watched)))
        updateFilterPrompt();
    return QWidget::eventFilter(watched, event);
}

// --- footer

void DataGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    if (visible) {
        rebuildFooterCells();
    } else {
        m_footerStrip->clearCells();
        m_footerLabels.clear();
    }
    m_footerStrip->setVisible(visible);
    invalidateFooter();
}

void DataGrid::rebuildFooterCells()
{
    m_footerStrip->clearCells();
    m_footerLabels.clear();
    for (int i = 0; i < columnCount(); ++i) {
        const Column& c = column(i);
        if (c.footer == Column::Summary::None) {
            m_footerLabels << nullptr;
            continue;
        }
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("footer_") + c.field.toUpper());
        label->setIndent(3);
        const bool number = c.footer == Column::Summary::Sum && !c.lookupList;
        label->setAlignment(c.alignment ? withVerticalCentre(c.alignment)
                                        : Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
        m_footerStrip->setCell(i, label);
        m_footerLabels << label;
    }
    refreshFooterLabels();
}

void DataGrid::invalidateFooter()
{
    m_footerDirty = true;
    if (m_footerVisible && m_footerTimer)
        m_footerTimer->start();
}

void DataGrid::recomputeFooter() const
{
    const FormatSettings& fs = FormatSettings::global();
    DataSet* ds = dataSet();
    const bool active = ds && ds->isActive();
    m_footerTexts = QStringList(columnCount(), QString());
    for (int i = 0; i < columnCount(); ++i) {
        const Column& c = column(i);
        if (c.footer == Column::Summary::Count) {
            const QString n = QString::number(active ? ds->recordCount() : 0);
            m_footerTexts[i] = c.footerFormat.isEmpty() ? n : fs.formatDecimal(n, c.footerFormat);
        } else if (c.footer == Column::Summary::Sum) {
            const int f = m_gridModel->fieldOf(i);
            Decimal sum;
            try {
                for (int r = 0; active && f >= 0 && r < ds->recordCount(); ++r)
                    if (const auto d = CellValues::toDecimal(ds->value(r, f)))
                        sum += *d;
            } catch (const std::overflow_error&) {
                continue; // a total too large to hold shows nothing rather than a wrong number
            }
            const QString pattern = c.footerFormat.isEmpty() ? m_gridModel->numberPattern(i) : c.footerFormat;
            m_footerTexts[i] = pattern.isEmpty() ? CellValues::editText(QVariant::fromValue(sum), ColumnInfo::Kind::Decimal)
                                                 : fs.formatDecimal(sum.toString(), pattern);
        }
    }
    m_footerDirty = false;
}

void DataGrid::refreshFooterLabels()
{
    if (m_footerDirty)
        recomputeFooter();
    for (int i = 0; i < m_footerLabels.size(); ++i)
        if (QLabel* label = m_footerLabels[i])
            label->setText(m_footerTexts.value(i));
}

QString DataGrid::footerText(const QString& field) const
{
    if (m_footerDirty)
        recomputeFooter();
    return m_footerTexts.value(columnIndex(field));
}

// --- grouping strip

void DataGrid::setGroupBoxVisible(bool visible)
{
    m_groupBoxVisible = visible;
    m_groupBox->setVisible(visible);
}
