/*
 * Shows a data set in an editable table with optional multi-level grouping, a filter row, header
 * filter drop-downs and a totals footer. Data flows from the DataSetModel through DataGridModel,
 * which formats values, resolves lookup names and interleaves group rows with records.
 * DataGridDelegate opens one line edit or lookup combo at a time and writes parsed values back
 * through the model into the data set. DataGrid keeps the view's current cell in step with the
 * data set's current record in both directions, with m_syncing stopping the echo. The model's
 * m_changing counter marks structural changes, during which writes are refused and syncing waits
 * for the settled signal.
 */
#include "ui/data_grid.h"

#include "data/number_format.h"
#include "db/dataset.h"
#include "db/dataset_model.h"
#include "db/db_error.h"
#include "platform/format_settings.h"
#include "ui/as_typed_field.h"
#include "ui/cell_values.h"
#include "ui/data_grid_p.h"
#include "ui/message_service.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCollator>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace {

// Vertical centring is added only when the alignment names no vertical placement, so an explicit
// top or bottom stays; for example, AlignRight becomes AlignRight | AlignVCenter.
Qt::Alignment withVerticalCentre(Qt::Alignment a)
{
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignVCenter;
    return a;
}

// The column format carries the field name as UTF-8. The grid format carries the address of the
// grid the drag began in. The grouping format marks a drag that came out of the group box.
const QString kColumnMime = QStringLiteral("application/x-korvan-grid-column");
const QString kGridMime = QStringLiteral("application/x-korvan-grid");
const QString kGroupingMime = QStringLiteral("application/x-korvan-grid-grouping");

// The field a drag carries when it comes from this grid, else empty.
QString draggedField(const QMimeData* mime, const DataGrid* grid)
{
    // The grid stamp must equal this grid's address written as a decimal number, so a column
    // dragged out of another grid in the same process is turned away.
    if (!mime || !mime->hasFormat(kColumnMime) || mime->data(kGridMime) != QByteArray::number(quintptr(grid)))
        return QString();
    return QString::fromUtf8(mime->data(kColumnMime));
}

// Starts the drag and, when it ends nowhere (released outside any drop place), says so.
bool dragEndsNowhere(QWidget* source, QMimeData* mime, const QPixmap& picture)
{
    // The drag is parented to the source widget and takes over the mime data; exec runs a nested
    // event loop until the drop or the cancel.
    auto* drag = new QDrag(source);
    drag->setMimeData(mime);
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        // With the hot spot at the picture's centre, the caption image sits under the mouse while
        // it moves.
        drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    // IgnoreAction comes back when no target took the drop, which includes a cancelled drag. The
    // group box uses that result to remove a grouping that was dragged out.
    return drag->exec(Qt::MoveAction) == Qt::IgnoreAction;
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
    // Null until a source is set, so callers that go through fieldOf or dataSet must allow for no
    // data set at all.
    return m_source ? m_source->dataSet() : nullptr;
}

// The whole model resets around a source change. The old source's signals are cut,
// m_resolvedFieldCount = -1 forces field indexes to be looked up again on next use, and every
// lookup cache is marked stale. Each structural signal of the new source is mirrored. Grouped, any
// row change becomes a full reset because group rows shift. Ungrouped, the signals map one to one,
// since view rows are then source rows.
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
        m_sourceConnections << connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] {
                // m_changing counts source changes that are still under way; while it is above
                // zero, setData refuses writes and the grid does not sync. The editor is dropped
                // before the reset so it cannot write into an index about to become invalid.
                ++m_changing;
                m_grid->dropEditor();
                beginResetModel();
            })
                            << connect(source, &QAbstractItemModel::modelReset, this,
                                   [this] {
                                       // A reset may re-read the data set with another field
                                       // layout, so column-to-field indexes are resolved again on
                                       // next use.
                                       m_resolvedFieldCount = -1;
                                       regroup();
                                       endResetModel();
                                       --m_changing;
                                       // settled is emitted only when grouped, because only then
                                       // does the grid have spans and hidden rows to lay out
                                       // again.
                                       if (isGrouped())
                                           Q_EMIT settled();
                                   })
                            // Grouped, a row coming or going can change any group: the rows are laid out anew.
                            << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                   [this](const QModelIndex&, int first, int last) {
                                       // The counter goes up before the branch so the matching
                                       // rowsInserted handler can take it down on either path.
                                       ++m_changing;
                                       if (isGrouped()) {
                                           m_grid->dropEditor();
                                           beginResetModel();
                                       } else {
                                           // Ungrouped, the source's first and last rows pass
                                           // through unchanged because each view row is the record
                                           // of the same number.
                                           beginInsertRows({}, first, last);
                                       }
                                   })
                            << connect(source, &QAbstractItemModel::rowsInserted, this,
                                   [this] {
                                       if (isGrouped()) {
                                           regroup();
                                           endResetModel();
                                       } else {
                                           endInsertRows();
                                       }
                                       --m_changing;
                                       if (isGrouped())
                                           Q_EMIT settled();
                                   })
                            << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                   [this](const QModelIndex&, int first, int last) {
                                       // The view moves its current index off the leaving row and would
                                       // write the open editor into it on the way: the editor goes first.
                                       ++m_changing;
                                       // The editor is dropped on both paths, because even an
                                       // ungrouped removal moves the current index.
                                       m_grid->dropEditor();
                                       if (isGrouped())
                                           beginResetModel();
                                       else
                                           beginRemoveRows({}, first, last);
                                   })
                            << connect(source, &QAbstractItemModel::rowsRemoved, this,
                                   [this] {
                                       if (isGrouped()) {
                                           regroup();
                                           endResetModel();
                                       } else {
                                           endRemoveRows();
                                       }
                                       --m_changing;
                                       if (isGrouped())
                                           Q_EMIT settled();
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
                                       regroup();
                                       endResetModel();
                                       --m_changing;
                                       if (isGrouped())
                                           Q_EMIT settled();
                                   })
                            << connect(source, &QAbstractItemModel::dataChanged, this,
                                   [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                                       // Changes with no columns or with invalid corners are
                                       // ignored. Ungrouped, the full width of the changed rows is
                                       // refreshed, because the grid's columns do not map onto the
                                       // source's columns.
                                       if (columnCount() == 0 || !topLeft.isValid() || !bottomRight.isValid())
                                           return;
                                       if (!isGrouped()) {
                                           Q_EMIT dataChanged(
                                               index(topLeft.row(), 0), index(bottomRight.row(), columnCount() - 1));
                                           return;
                                       }
                                       const int first = topLeft.row();
                                       // Records past the end of the last grouping have no view
                                       // row yet, so the range is clipped to m_recordRows.
                                       const int last = std::min(bottomRight.row(), int(m_recordRows.size()) - 1);
                                       for (int record = first; record <= last; ++record) {
                                           const int row = m_recordRows[size_t(record)];
                                           Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
                                       }
                                       // A record whose group value changed moves to its group once the
                                       // change that brought it is over.
                                       for (int record = first; record <= last; ++record) {
                                           // The group path is built the same way regroup builds
                                           // it, each level's key followed by the 0x1f separator,
                                           // so it compares directly with the path stored for the
                                           // record.
                                           QString path;
                                           for (int column : std::as_const(m_groupColumns))
                                               path += groupKey(record, column) + QChar(0x1f);
                                           if (path != m_recordPaths[size_t(record)]) {
                                               // One queued regroup covers the whole range, so the
                                               // scan stops at the first record that changed
                                               // groups.
                                               scheduleRegroup();
                                               break;
                                           }
                                       }
                                   })
                            << connect(source, &QObject::destroyed, this, [this] {
                                   // When the source goes away, the grid resets so the view lets
                                   // go of every row, and the grouping is rebuilt from what
                                   // remains.
                                   beginResetModel();
                                   regroup();
                                   endResetModel();
                               });
    }
    // regroup runs even for a null source, which leaves the grouping empty. settled then makes the
    // grid lay out spans and hidden rows for the new rows.
    regroup();
    endResetModel();
    if (isGrouped())
        Q_EMIT settled();
}

// Appending raises an insert notice rather than a reset, so the rows, the grouping and an open
// editor survive. Resizing m_lookups gives the new column a stale cache slot, and reconnecting
// picks up its number format or lookup list.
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

// Replacing every column resets the model. The lookup caches start over as stale, and field
// indexes are resolved again on next use.
void DataGridModel::setColumns(const QList<DataGrid::Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_lookups.assign(m_columns.size(), Lookup());
    m_resolvedFieldCount = -1;
    // Groupings name columns by position: new columns start ungrouped.
    m_groupColumns.clear();
    m_groupOrders.clear();
    regroup();
    endResetModel();
    reconnectColumns();
}

// The match ignores case and the first matching column wins; -1 when no column shows the field.
int DataGridModel::columnOf(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// One set of connections is made for each distinct number-format item or lookup list. The seen set
// keeps an object shared by several columns from being connected twice, which would repeat every
// refresh.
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
            // A change of the format item refreshes every column that uses it, since several
            // columns may share one item.
            m_columnConnections << connect(item, &NumberFormatItem::changed, this, [this, item] {
                for (int i = 0; i < m_columns.size(); ++i)
                    if (m_columns[i].numberFormat == item)
                        columnChanged(i);
            });
        }
        if (c.lookupList && !seen.contains(c.lookupList)) {
            seen.insert(c.lookupList);
            DataSet* list = c.lookupList;
            // Any reset, insert, removal or change of a row in the list makes its cached
            // key-to-name table stale.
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
    // The repaint is skipped while a structural change is under way, because row indexes are then
    // in flux. The footer is invalidated regardless, since totals follow the number format.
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

// A cache of the field index for each column, filled from a const method. It is rebuilt when the
// data set's field count differs from the last resolve or when the column count has changed. A
// field missing from the data set resolves to -1.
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

// -1 for a column out of range or a field the data set does not have; every caller treats -1 as a
// cell with no value.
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
    // A column whose field does not resolve counts as text.
    return f < 0 ? ColumnInfo::Kind::Text : dataSet()->column(f).kind;
}

QString DataGridModel::numberPattern(int column) const
{
    const DataGrid::Column& c = m_columns[column];
    // A shared number-format item outranks the column's own display format. editPattern below
    // makes the same choice for the edit format.
    return c.numberFormat ? c.numberFormat->displayFormat() : c.displayFormat;
}

QString DataGridModel::editPattern(int column) const
{
    const DataGrid::Column& c = m_columns[column];
    return c.numberFormat ? c.numberFormat->editFormat() : c.displayFormat;
}

// Rebuilds the key-to-name table from the list data set. It is marked valid first, so an inactive
// list or a missing field leaves an empty but valid table, and painting does not rebuild it on
// every cell. The key field is "ID" unless the column names another.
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
        // The items keep every record in list order, duplicates included, for the drop-down. In
        // names, a later record with the same key text replaces the earlier one's name.
        const QVariant k = list->value(r, key);
        const QString text = list->displayText(r, name);
        l.items.append({ k, text });
        l.names.insert(CellValues::keyText(k), text);
    }
}

// A null key shows as empty. A key the list does not hold also gives an empty string, because
// QHash::value returns a default for a missing key.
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

// displayText takes a view row and recordText takes a record index, so regroup can format records
// by index without going through the view.
QString DataGridModel::displayText(int row, int column) const
{
    return recordText(recordOf(row), column);
}

// The order of the cases matters. Lookup columns show the list's name, even for null. Null shows
// empty. A masked column hides every non-null value. Numbers follow a pattern. Dates and times
// follow the display format. Everything else uses the data set's own text.
QString DataGridModel::recordText(int row, int column) const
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
        // A quantity or price keeps its own decimals where it has more than the company's
        // format: rounded, a stored 2,5 would read as 3.
        if (!pattern.isEmpty() && c.numberFormat)
            return CellValues::formatNumber(v, pattern);
        // Without a format item, the column's pattern is applied through the global formatter to
        // the number in plain form.
        if (!pattern.isEmpty())
            return fs.formatDecimal(CellValues::plainNumber(v), pattern);
    } else if (!c.displayFormat.isEmpty()) {
        // For other kinds the display format applies only when the value really holds a date, a
        // time or a date and time; other variant types fall through to the data set's text.
        switch (v.typeId()) {
        case QMetaType::QDate:
            return fs.formatDateTime(v.toDate(), QTime(), c.displayFormat);
        case QMetaType::QTime:
            return fs.timeToText(v.toTime(), c.displayFormat);
        case QMetaType::QDateTime:
            return fs.formatDateTime(v.toDateTime().date(), v.toDateTime().time(), c.displayFormat);
        default:
            break;
        }
    }
    return ds->displayText(row, f);
}

// Gives the text an editor starts with, not the displayed text. Numbers use the edit pattern.
// Times use the column's display format, or the field's format from the data set when the column
// has none. Dates are given an empty time pattern.
QString DataGridModel::editText(int row, int column) const
{
    row = recordOf(row);
    const int f = fieldOf(column);
    DataSet* ds = dataSet();
    if (f < 0 || !ds)
        return QString();
    const QVariant v = ds->value(row, f);
    const ColumnInfo::Kind kind = ds->column(f).kind;
    if (CellValues::isNumberKind(kind) && m_columns[column].numberFormat && !CellValues::isNull(v))
        return CellValues::formatNumber(v, editPattern(column));
    if (CellValues::isNumberKind(kind))
        return CellValues::editText(v, kind, editPattern(column));
    QString timePattern = m_columns[column].displayFormat;
    if (timePattern.isEmpty())
        timePattern = ds->displayFormat(ds->fieldName(f));
    return CellValues::editText(v, kind, {}, kind == ColumnInfo::Kind::Date ? QString() : timePattern);
}

// Grouped, the count covers group rows and records alike. Rows inside closed groups still count;
// the view hides them.
int DataGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_source)
        return 0;
    return isGrouped() ? int(m_shown.size()) : m_source->rowCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against rowCount because views may ask for a row a reset has just
    // removed.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (isGroupRow(index.row())) {
        switch (role) {
        case Qt::DisplayRole:
            // The sign tells open from closed; nested groups stand further in.
            return QString(QString(groupLevel(index.row()) * 4, u' ')
                + (isExpanded(index.row()) ? QStringLiteral("\u25BC ") : QStringLiteral("\u25BA "))
                + groupText(index.row()));
        case Qt::FontRole: {
            QFont font = QApplication::font();
            font.setBold(true);
            return font;
        }
        case Qt::BackgroundRole:
            return QApplication::palette().button();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::DecorationRole: {
        const QIcon& icon = m_columns[index.column()].icon;
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    // EditRole gives the raw stored value of the record. The delegate uses it to pick the combo
    // entry and to tell whether a choice differs from what is stored.
    case Qt::EditRole: {
        const int f = fieldOf(index.column());
        return f < 0 ? QVariant() : dataSet()->value(recordOf(index.row()), f);
    }
    case Qt::TextAlignmentRole: {
        const DataGrid::Column& c = m_columns[index.column()];
        // An explicit alignment keeps its horizontal part and is centred vertically. Otherwise
        // numbers go right, and lookup columns go left because they show names, not numbers.
        if (c.alignment)
            return int(withVerticalCentre(c.alignment));
        const bool number = !c.lookupList && CellValues::isNumberKind(kindOf(index.column()));
        return int(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Group rows and read-only cells never get this far, because flags leaves out ItemIsEditable
    // for them.
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Rows are moving under the index: whatever it points at is not the row it was.
    if (m_changing)
        return false;
    DataSet* ds = dataSet();
    const int f = fieldOf(index.column());
    const int record = recordOf(index.row());
    if (!ds || f < 0 || record < 0)
        return false;
    // Writing the same value would still start an edit of the row and an update on leaving it.
    if (CellValues::sameValue(ds->value(record, f), value))
        return true;
    try {
        // setValue writes to the data set's current record, so the record is made current first;
        // the move may write the row that was current before. If the data set stays on another
        // record, the write is abandoned rather than landing in the wrong row.
        if (ds->recNo() != record)
            ds->setRecNo(record);
        if (ds->recNo() != record)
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
    // The vertical header gives 1-based row numbers. The view hides that header.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_columns.size())
        return {};
    const DataGrid::Column& c = m_columns[section];
    return c.caption.isEmpty() ? c.field : c.caption;
}

// A cell is editable only outside row-select mode, in a column that is not read-only, whose field
// resolves, is not a blob, and where the data set has update or insert SQL. Group rows stay
// selectable but are never editable.
Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (isGroupRow(index.row()))
        return f;
    const DataGrid::Column& c = m_columns[index.column()];
    DataSet* ds = dataSet();
    if (!m_grid->isRowSelect() && !c.readOnly && ds && fieldOf(index.column()) >= 0
        && kindOf(index.column()) != ColumnInfo::Kind::Blob
        && (!ds->updateSql().isEmpty() || !ds->insertSql().isEmpty()))
        f |= Qt::ItemIsEditable;
    return f;
}

// --- grouping

void DataGridModel::setGrouping(const QList<int>& columns, const QList<Qt::SortOrder>& orders)
{
    // The grouping change counts as a structural change, so the dropped editor and the reset
    // neither write nor sync. Expanded paths are cleared, so every group starts closed. settled is
    // emitted even when the grouping was removed, so the grid takes its spans and hidden rows
    // away.
    ++m_changing;
    m_grid->dropEditor();
    beginResetModel();
    m_groupColumns = columns;
    m_groupOrders = orders;
    m_expanded.clear();
    regroup();
    endResetModel();
    --m_changing;
    Q_EMIT settled();
}

void DataGridModel::setGroupOrder(int column, Qt::SortOrder order)
{
    // Only the stored order of a column that already groups changes here; it takes effect at the
    // next regroup.
    const qsizetype at = m_groupColumns.indexOf(column);
    if (at >= 0)
        m_groupOrders[at] = order;
}

// A record out of range or a field that does not resolve gives an empty key, so such records all
// fall into the same group.
QString DataGridModel::groupKey(int record, int column) const
{
    const int f = fieldOf(column);
    DataSet* ds = dataSet();
    if (f < 0 || !ds || record < 0 || record >= ds->recordCount())
        return QString();
    // Null and empty text look alike: one group for both.
    return CellValues::keyText(ds->value(record, f));
}

// Builds m_shown as a flat list in tree order, with each group row followed by its subgroups and
// records. Keys, values and texts are first gathered for every record and level. The record
// indexes are then stable-sorted level by level. Finally the sorted records are walked, and a
// group row opens wherever a key differs from the previous record's. Clearing the pending flag
// here lets a fresh layout satisfy any queued regroup.
void DataGridModel::regroup()
{
    m_shown.clear();
    m_recordRows.clear();
    m_recordPaths.clear();
    m_regroupPending = false;
    DataSet* ds = dataSet();
    if (!isGrouped() || !m_source || !ds)
        return;
    const int n = m_source->rowCount();
    const int levels = int(m_groupColumns.size());
    // The tables are row-major: record r at level l sits at r * levels + l. With 3 levels, record
    // 2 at level 1 sits at index 7.
    std::vector<QString> keys(size_t(n) * size_t(levels));
    std::vector<QVariant> values(keys.size());
    std::vector<QString> texts(keys.size());
    for (int l = 0; l < levels; ++l) {
        const int column = m_groupColumns[l];
        const int f = fieldOf(column);
        // Lookup and masked columns are ordered by the text they show rather than by the stored
        // value.
        const bool byText = isLookup(column) || m_columns[column].masked;
        for (int r = 0; r < n; ++r) {
            const size_t at = size_t(r) * size_t(levels) + size_t(l);
            keys[at] = groupKey(r, column);
            texts[at] = recordText(r, column);
            if (f >= 0)
                values[at] = byText ? QVariant(texts[at]) : ds->value(r, f);
        }
    }
    QCollator collator(QLocale(QLocale::Turkish, QLocale::Turkey));
    collator.setNumericMode(true);
    // Groups in the order of their values (nulls first, text the Turkish way); records keep
    // the data set's order inside their group.
    auto compare = [&](size_t a, size_t b) {
        const QVariant& x = values[a];
        const QVariant& y = values[b];
        // Null and empty text count as no value. They come before every value in ascending order,
        // and a descending group order flips this like every other comparison. Two empty values
        // compare equal.
        const bool nx = CellValues::isNull(x) || (x.typeId() == QMetaType::QString && x.toString().isEmpty());
        const bool ny = CellValues::isNull(y) || (y.typeId() == QMetaType::QString && y.toString().isEmpty());
        if (nx || ny)
            return int(ny) - int(nx);
        // If either side is text, both compare as text. The collator's numeric mode puts "Item 9"
        // before "Item 10".
        if (x.typeId() == QMetaType::QString || y.typeId() == QMetaType::QString)
            return collator.compare(x.toString(), y.toString());
        // Values that both convert to decimals compare as numbers. Anything else falls back to
        // QVariant::compare, where an unordered pair counts as equal.
        const auto dx = CellValues::toDecimal(x);
        const auto dy = CellValues::toDecimal(y);
        if (dx && dy)
            return *dx < *dy ? -1 : (*dy < *dx ? 1 : 0);
        const QPartialOrdering o = QVariant::compare(x, y);
        return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
    };
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps the data set's order among records of the same group. Levels are compared
    // from the outermost in, and a level with identical keys passes the decision to the next one.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (int l = 0; l < levels; ++l) {
            const size_t ia = size_t(a) * size_t(levels) + size_t(l);
            const size_t ib = size_t(b) * size_t(levels) + size_t(l);
            if (keys[ia] == keys[ib])
                continue;
            const int c = compare(ia, ib);
            // value supplies ascending for a level whose order was never given.
            if (c != 0)
                return m_groupOrders.value(l, Qt::AscendingOrder) == Qt::AscendingOrder ? c < 0 : c > 0;
            // Equal in order but not the same value (two spellings): keep them apart.
            return keys[ia] < keys[ib];
        }
        return false;
    });
    // The reserve is only a size hint; deeper groupings can need more rows, and the vector then
    // grows on its own.
    m_shown.reserve(size_t(n) * 2);
    m_recordRows.assign(size_t(n), -1);
    m_recordPaths.assign(size_t(n), QString());
    // open[l] holds the position in m_shown of the group row currently open at level l; a new
    // group at a level replaces the entry, and deeper entries are replaced right after.
    std::vector<int> open(size_t(levels), -1);
    for (int i = 0; i < n; ++i) {
        const int r = order[size_t(i)];
        const size_t base = size_t(r) * size_t(levels);
        // from becomes the first level at which this record's key differs from the previous
        // record's; the groups above it stay open. With two levels, a previous record keyed (A, X)
        // and this one keyed (A, Y) give from = 1, so only a new level-1 group opens under the
        // same A. Equal keys at every level open nothing.
        int from = 0;
        if (i > 0) {
            const size_t prev = size_t(order[size_t(i - 1)]) * size_t(levels);
            while (from < levels && keys[prev + size_t(from)] == keys[base + size_t(from)])
                ++from;
        }
        for (int l = (i == 0 ? 0 : from); l < levels; ++l) {
            ShownRow group;
            group.level = l;
            group.parent = l > 0 ? open[size_t(l - 1)] : -1;
            // A path is the parent's path plus this level's key and the separator, for example A
            // then X, each followed by 0x1f. Expansion is stored by path, so an open group stays
            // open across regroups as long as its keys remain.
            group.path
                = (l > 0 ? m_shown[size_t(group.parent)].path : QString()) + keys[base + size_t(l)] + QChar(0x1f);
            group.value = texts[base + size_t(l)];
            open[size_t(l)] = int(m_shown.size());
            m_shown.push_back(group);
        }
        ShownRow row;
        row.record = r;
        // The record hangs under the deepest open group.
        row.parent = open[size_t(levels - 1)];
        m_recordRows[size_t(r)] = int(m_shown.size());
        m_shown.push_back(row);
        // Every enclosing group counts the record, so a top-level group's count is the sum of its
        // subgroups' counts.
        for (int l = 0; l < levels; ++l)
            ++m_shown[size_t(open[size_t(l)])].count;
        // The record's path is kept so that dataChanged can tell when an edit moved the record
        // into another group.
        m_recordPaths[size_t(r)] = m_shown[size_t(row.parent)].path;
    }
}

// Coalesces requests: at most one queued regroup is pending at a time.
void DataGridModel::scheduleRegroup()
{
    if (m_regroupPending)
        return;
    m_regroupPending = true;
    QMetaObject::invokeMethod(this, &DataGridModel::regroupNow, Qt::QueuedConnection);
}

void DataGridModel::regroupNow()
{
    if (!m_regroupPending || !isGrouped())
        return;
    // While a source change is still under way, the reset is put off to a later turn of the event
    // loop rather than made inside it. The flag is cleared first so scheduleRegroup queues the
    // call again.
    if (m_changing) {
        m_regroupPending = false;
        scheduleRegroup();
        return;
    }
    ++m_changing;
    m_grid->dropEditor();
    beginResetModel();
    regroup();
    endResetModel();
    --m_changing;
    Q_EMIT settled();
}

// A group row is a shown row with a negative record; ungrouped, no row is a group row.
bool DataGridModel::isGroupRow(int row) const
{
    return isGrouped() && row >= 0 && size_t(row) < m_shown.size() && m_shown[size_t(row)].record < 0;
}

// Ungrouped, the row number is the record number unchanged; grouped, an out-of-range row gives -1.
int DataGridModel::recordOf(int row) const
{
    if (!isGrouped())
        return row;
    return row >= 0 && size_t(row) < m_shown.size() ? m_shown[size_t(row)].record : -1;
}

// The inverse of recordOf: grouped, a record out of range gives -1.
int DataGridModel::rowOfRecord(int record) const
{
    if (!isGrouped())
        return record;
    return record >= 0 && size_t(record) < m_recordRows.size() ? m_recordRows[size_t(record)] : -1;
}

int DataGridModel::groupLevel(int row) const
{
    return isGroupRow(row) ? m_shown[size_t(row)].level : -1;
}

// -1 for top-level groups, for rows out of range and whenever there is no grouping.
int DataGridModel::parentRow(int row) const
{
    return isGrouped() && row >= 0 && size_t(row) < m_shown.size() ? m_shown[size_t(row)].parent : -1;
}

QString DataGridModel::groupText(int row) const
{
    if (!isGroupRow(row))
        return QString();
    const ShownRow& g = m_shown[size_t(row)];
    const DataGrid::Column& c = m_columns[m_groupColumns[g.level]];
    const QString caption = c.caption.isEmpty() ? c.field : c.caption;
    // With caption "City", the value "Ankara" and three records, this reads "City : Ankara (3)".
    // The group value is the displayed text, so lookup names and formatted numbers appear as they
    // do in cells.
    return caption + QStringLiteral(" : ") + g.value + QStringLiteral(" (") + QString::number(g.count) + u')';
}

bool DataGridModel::isExpanded(int row) const
{
    // A row is open when its path is in m_expanded, which lets the state survive a regroup that
    // renumbers rows.
    return isGroupRow(row) && m_expanded.contains(m_shown[size_t(row)].path);
}

void DataGridModel::setExpanded(int row, bool expanded)
{
    if (!isGroupRow(row) || isExpanded(row) == expanded)
        return;
    if (expanded)
        m_expanded.insert(m_shown[size_t(row)].path);
    else
        m_expanded.remove(m_shown[size_t(row)].path);
    // Only the group row repaints here. Whether its children show is the grid's business, through
    // setRowHidden.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataGridModel::setAllExpanded(bool expanded)
{
    // Walks every row; record rows fall out at setExpanded's group-row check.
    for (int row = 0; row < int(m_shown.size()); ++row)
        setExpanded(row, expanded);
}

// A row shows only when every group above it is open; top-level groups always show.
bool DataGridModel::isShown(int row) const
{
    for (int p = parentRow(row); p >= 0; p = parentRow(p))
        if (!isExpanded(p))
            return false;
    return true;
}

// ======================================================================== DataGridDelegate

DataGridDelegate::DataGridDelegate(DataGrid* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
    // The viewport is watched for left presses and releases so that a click that opens an editor
    // can also place its cursor. The view installs the delegate as event filter on each editor
    // itself.
    grid->m_view->viewport()->installEventFilter(this);
}

// Lookup columns and columns with no field get no limits; otherwise the limits come from the
// field's description and the column's decimals.
CellValues::Limits DataGridDelegate::limitsOf(int column) const
{
    DataGridModel* model = m_grid->m_gridModel;
    const int f = model->fieldOf(column);
    if (f < 0 || model->isLookup(column))
        return {};
    return CellValues::limitsOf(model->dataSet()->column(f), m_grid->columnDecimals(column));
}

// A lookup column gets a combo whose entries show the names and carry the keys; any other column
// gets a line edit aligned like its cell, capped at the field's length. The editor and its index
// are remembered, and the other methods act only on that one editor.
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
    // The editor paints its own background so the cell text beneath does not show through.
    editor->setAutoFillBackground(true);
    if (model->column(index.column()).asTyped)
        AsTypedField::install(editor);
    m_editor = editor;
    m_index = index;
    return editor;
}

void DataGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    DataGridModel* model = m_grid->m_gridModel;
    // The entry whose key text matches the stored key is chosen. A null key, or a key the list
    // lacks, leaves the combo with no selection at -1.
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
        // m_given keeps the text exactly as shown, so commit can tell an untouched editor from a
        // real edit. A new text also ends any refusal of decimals.
        m_given = model->editText(index.row(), index.column());
        m_decimalsRefused = false;
        line->setText(m_given);
        // Typing replaces what the cell shows; a click places the cursor afterwards.
        line->selectAll();
    }
}

// Only the tracked editor at its own index commits through the view's path; any other editor
// passed in is ignored.
void DataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    if (editor == m_editor && index == QModelIndex(m_index))
        commit(editor);
}

// The tracked editor is forgotten before the base class disposes of it, so no later commit reaches
// a widget on its way out.
void DataGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (editor == m_editor) {
        m_editor = nullptr;
        m_index = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

// Returns false only when the text could not be read or the column's check refused it, which keeps
// Enter and Tab from moving on. A missing or untracked editor counts as nothing to do. The index
// is copied because setData may reset the model under m_index.
bool DataGridDelegate::commit(QWidget* editor) const
{
    if (!editor || editor != m_editor || !m_index.isValid())
        return true;
    const QModelIndex index = m_index;
    DataGridModel* model = m_grid->m_gridModel;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Nothing chosen keeps what is stored (a key the list does not have, or none).
        if (combo->currentIndex() >= 0 && model->setData(index, combo->currentData()))
            Q_EMIT m_grid->valueEdited(model->column(index.column()).field, combo->currentData());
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
    // The text is parsed by the field's kind within its limits; the caption goes into any error
    // message.
    CellValues::Reading reading = CellValues::read(
        text, model->kindOf(index.column()), limitsOf(index.column()), m_grid->columnCaption(index.column()));
    // The column's optional check runs on the parsed value, and a non-empty message turns the
    // value into a refusal.
    if (const auto& check = model->column(index.column()).check; reading.value && check) {
        reading.message = check(*reading.value);
        if (!reading.message.isEmpty())
            reading.value.reset();
    }
    if (!reading.value) {
        // The stored value shows again before anyone reacts, so a message box taking the
        // focus does not report the same text twice.
        setEditorData(line, index);
        m_grid->reportInvalidInput(model->column(index.column()).field, text, reading.message);
        return false;
    }
    // After the write the editor is refilled from the stored value, so it shows the stored form
    // and m_given matches it again. This happens only while the same editor is still open, since
    // setData may have reset the model.
    const bool written = model->setData(index, *reading.value);
    if (m_editor == line && m_index.isValid())
        setEditorData(line, m_index);
    if (written)
        Q_EMIT m_grid->valueEdited(model->column(index.column()).field, *reading.value);
    return true;
}

// A combo counts as changed once an entry is chosen that differs from the stored value; a line
// edit counts as changed once its text differs from m_given.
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

// The press and release points are in viewport coordinates and are mapped into the line edit. The
// same position gives a plain cursor, and different positions give a selection; for example,
// positions 2 and 5 select three characters. Nothing happens when the press lies outside the
// editor.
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
        // Viewport events always go on to the view; this branch only watches them.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_editorBeforePress = m_editor.data();
            m_pressed = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            // Only an editor that came into being with this press gets its cursor placed; an
            // editor already open handles its own clicks.
            if (m_editor && m_editor != m_editorBeforePress)
                placeCursor(m_pressed, mouse->position().toPoint());
            m_editorBeforePress = nullptr;
        }
        return false;
    }
    // Other editors are left to the base class. For the tracked editor the base class's handling
    // is skipped, so the rules below decide when to commit.
    auto* editor = qobject_cast<QWidget*>(watched);
    if (!editor || editor != m_editor)
        return QStyledItemDelegate::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Escape belongs to the editor only while it has something to undo.
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting ShortcutOverride lets Escape reach the editor as a key press instead of firing
        // a window shortcut.
        if (key->matches(QKeySequence::Cancel) && isChanged(editor)) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Combinations with Ctrl or Alt go on to the editor and to shortcuts untouched.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const bool digit = key->text().size() == 1 && key->text().at(0).isDigit();
            // The digits after a refused decimal comma belong to the fraction that was refused:
            // taken, "2,5" would become 25.
            if (m_decimalsRefused && digit)
                return true;
            // A key with no text, such as an arrow, leaves the refusal in force; any other typed
            // text ends it.
            if (!key->text().isEmpty())
                m_decimalsRefused = false;
            if (CellValues::exceedsDecimals(line, key->text(), limitsOf(m_index.column()).decimals)) {
                m_decimalsRefused = true;
                refuseDecimals(line);
                return true;
            }
        }
        // F8 asks the form to delete the row. Enter and Tab go through the grid, which commits
        // first and moves only if the value was accepted.
        switch (key->key()) {
        case Qt::Key_F8:
            Q_EMIT m_grid->deleteRowRequested();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_grid->enterPressed(editor);
            return true;
        case Qt::Key_Tab:
            m_grid->editorMove(editor, DataGrid::Move::Next);
            return true;
        case Qt::Key_Backtab:
            m_grid->editorMove(editor, DataGrid::Move::Previous);
            return true;
        case Qt::Key_Escape:
            // Escape with nothing changed goes on, for example to a dialog that closes on it. With
            // changes, the stored value comes back and the editor stays open.
            if (!isChanged(editor))
                return false;
            setEditorData(editor, m_index);
            return true;
        default:
            return false;
        }
    }
    case QEvent::FocusOut: {
        // The drop-down's own list takes the focus while the choice goes on; the message about
        // refused decimals takes it until the user has read it.
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view()->isVisible())
            return false;
        if (m_warning)
            return false;
        const QWidget* focus = QApplication::focusWidget();
        // Focus that moves into a child of the editor is not leaving it.
        if (focus && (focus == editor || editor->isAncestorOf(focus)))
            return false;
        // The result is ignored here: a refused text has already been put back by commit.
        // Returning false still lets the editor handle its own focus-out.
        commit(editor);
        return false;
    }
    default:
        return false;
    }
}

// The shared setting is named in the message only when the column's decimals are that format
// item's decimals. m_warning is true while the modal message runs, so the focus-out it causes does
// not commit. Afterwards the focus goes back to the editor if it is still the open one.
void DataGridDelegate::refuseDecimals(QLineEdit* line)
{
    const int column = m_index.column();
    const DataGrid::Column& c = m_grid->m_gridModel->column(column);
    const int decimals = limitsOf(column).decimals;
    // The company's setting decides only where the column itself holds more.
    const QString setting = c.numberFormat && c.numberFormat->decimals() == decimals
        ? CellValues::decimalsSettingCaption(c.numberFormat->objectName())
        : QString();
    QScopedValueRollback<bool> guard(m_warning, true);
    MessageService::show(line->window(), CellValues::decimalsMessage(m_grid->columnCaption(column), decimals, setting),
        QStringLiteral("Uyarı"), MessageService::Icon::Warning);
    if (m_editor == line && !line->hasFocus() && line->isVisible())
        line->setFocus(Qt::OtherFocusReason);
}

// ======================================================================== DataGridHeader

DataGridHeader::DataGridHeader(DataGrid* grid, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_grid(grid)
{
    // Drops are accepted so that a grouping dragged back out of the group box can land on the
    // header.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

// The extra height reserves a band under the captions for the filter row. updateGeometry lets the
// view lay out the header at its new height.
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
    // The section is painted in the upper part only; the band below belongs to the filter strip
    // laid over it.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -m_extra), logicalIndex);
    if (logicalIndex < 0 || logicalIndex >= m_grid->columnCount() || !m_grid->column(logicalIndex).headerFilter)
        return;
    // The filter's button, marked while the column filters.
    const QRect button = buttonIn(rect);
    painter->save();
    // The base class leaves its own clip behind (an empty one where the painter had none),
    // which would hide the button.
    painter->setClipRect(button);
    const bool active = m_grid->m_headerFilters.contains(logicalIndex);
    painter->fillRect(button.adjusted(1, 2, -1, -2), palette().brush(active ? QPalette::Highlight : QPalette::Button));
    QStyleOption option;
    option.initFrom(this);
    option.rect = button.adjusted(3, 0, -3, 0);
    if (active)
        option.palette.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, painter, this);
    painter->restore();
}

QRect DataGridHeader::buttonIn(const QRect& section) const
{
    // The button is at most 16 pixels wide and never more than half the section; a 20-pixel
    // section gets a 10-pixel button at its right edge.
    const int width = std::min(16, section.width() / 2);
    return QRect(section.right() - width, section.top(), width, section.height() - m_extra);
}

QRect DataGridHeader::filterButtonRect(int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return {};
    // The section's rectangle is in viewport coordinates, the same ones mouse events use, and
    // takes the whole header height so buttonIn can take the band off.
    return buttonIn(QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height()));
}

void DataGridHeader::mousePressEvent(QMouseEvent* event)
{
    m_pressedSection = -1;
    // A press on the filter button opens the drop-down and is swallowed, so it neither sorts nor
    // starts a drag. Any other left press remembers its section and point as a possible drag
    // start.
    if (event->button() == Qt::LeftButton) {
        const int section = logicalIndexAt(event->position().toPoint());
        if (section >= 0 && section < m_grid->columnCount() && m_grid->column(section).headerFilter
            && filterButtonRect(section).contains(event->position().toPoint())) {
            m_grid->showHeaderFilter(m_grid->column(section).field);
            event->accept();
            return;
        }
        m_pressedSection = section;
        m_pressPos = event->position().toPoint();
    }
    QHeaderView::mousePressEvent(event);
}

void DataGridHeader::mouseMoveEvent(QMouseEvent* event)
{
    const int section = m_pressedSection;
    // A caption can be dragged only while the group box shows, and only after the press has moved
    // the system's drag distance. Clearing m_pressedSection makes one press start at most one
    // drag.
    if (section >= 0 && (event->buttons() & Qt::LeftButton) && m_grid->isGroupBoxVisible()
        && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressedSection = -1;
        const QRect rect(sectionViewportPosition(section), 0, sectionSize(section), height() - m_extra);
        // The drag picture is the caption area without the filter band. The result is ignored,
        // because a column dropped nowhere changes nothing.
        dragEndsNowhere(this, m_grid->columnMimeData(m_grid->column(section).field), viewport()->grab(rect));
        // The drag took the release: the header forgets its press without a click.
        QMouseEvent release(
            QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&release);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void DataGridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressedSection = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void DataGridHeader::dragEnterEvent(QDragEnterEvent* event)
{
    // Only a grouping of this grid comes back here; captions moving within the header do not.
    if (event->mimeData()->hasFormat(kGroupingMime) && !draggedField(event->mimeData(), m_grid).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DataGridHeader::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(kGroupingMime) && !draggedField(event->mimeData(), m_grid).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DataGridHeader::dropEvent(QDropEvent* event)
{
    // Only a grouping dragged from this grid's box is taken; dropped here, it is removed from the
    // grouping.
    const QString field = draggedField(event->mimeData(), m_grid);
    if (!event->mimeData()->hasFormat(kGroupingMime) || field.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_grid->ungroupColumn(field);
}

// ======================================================================== GroupByBox

GroupByBox::GroupByBox(DataGrid* grid)
    : QFrame(grid)
    , m_grid(grid)
    , m_layout(new QHBoxLayout(this))
    , m_prompt(new QLabel(DataGrid::groupBoxText(), this))
{
    setObjectName(QStringLiteral("groupBox"));
    setFrameShape(QFrame::StyledPanel);
    setAcceptDrops(true);
    // The trailing stretch keeps captions packed to the left; refresh inserts each caption in
    // front of it.
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_prompt->setObjectName(QStringLiteral("groupBoxPrompt"));
    m_prompt->setForegroundRole(QPalette::PlaceholderText);
    m_layout->addWidget(m_prompt);
    m_layout->addStretch(1);
}

void GroupByBox::refresh()
{
    // A caption being dragged is the drag's source, so the labels are rebuilt only after that drag
    // ends; m_refreshPending remembers to do it then.
    if (m_dragging) {
        m_refreshPending = true;
        return;
    }
    m_refreshPending = false;
    for (QLabel* label : std::as_const(m_captions))
        delete label;
    m_captions.clear();
    const QStringList fields = m_grid->groupedFields();
    m_prompt->setVisible(fields.isEmpty());
    for (const QString& field : fields) {
        // Each caption remembers its field in the "field" property, which the drag reads back.
        auto* label = new QLabel(m_grid->columnCaption(m_grid->columnIndex(field)), this);
        label->setObjectName(QStringLiteral("group_") + field.toUpper());
        label->setProperty("field", field);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Raised);
        label->setMargin(3);
        label->setCursor(Qt::OpenHandCursor);
        label->installEventFilter(this);
        // Inserting before the stretch keeps the captions in grouping order, from the outermost
        // level on the left.
        m_layout->insertWidget(m_layout->count() - 1, label);
        m_captions << label;
    }
}

// The position is the number of captions whose centre lies left of the point. With three captions,
// a drop between the second's and third's centres gives 2, between them in grouping order.
int GroupByBox::dropPosition(const QPoint& pos) const
{
    int position = 0;
    for (const QLabel* label : m_captions) {
        if (pos.x() < label->geometry().center().x())
            break;
        ++position;
    }
    return position;
}

void GroupByBox::dragEnterEvent(QDragEnterEvent* event)
{
    // Any column of this grid is accepted, whether it comes from the header or is a grouping moved
    // within the box.
    if (!draggedField(event->mimeData(), m_grid).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupByBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (!draggedField(event->mimeData(), m_grid).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupByBox::dropEvent(QDropEvent* event)
{
    const QString field = draggedField(event->mimeData(), m_grid);
    if (field.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Queued: a grouping dragged out of this box is still under the drag that carries it.
    const int position = dropPosition(event->position().toPoint());
    QMetaObject::invokeMethod(
        m_grid,
        [grid = QPointer<DataGrid>(m_grid), field, position] {
            if (grid)
                grid->groupByColumn(field, position);
        },
        Qt::QueuedConnection);
}

bool GroupByBox::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label || !m_captions.contains(label))
        return QFrame::eventFilter(watched, event);
    // The press is swallowed and its point kept as the start of a possible drag.
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressPos = static_cast<QMouseEvent*>(event)->position().toPoint();
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Moves without the left button, or shorter than the drag distance, are swallowed.
        if (!(mouse->buttons() & Qt::LeftButton)
            || (mouse->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return true;
        const QString field = label->property("field").toString();
        // m_dragging defers refreshes during the nested drag loop. A grouping released nowhere is
        // removed; dropped in the box it is reordered by the queued groupByColumn, and dropped on
        // the header it is ungrouped there.
        m_dragging = true;
        const bool nowhere = dragEndsNowhere(label, m_grid->columnMimeData(field, true), label->grab());
        m_dragging = false;
        if (nowhere)
            m_grid->ungroupColumn(field);
        if (m_refreshPending)
            refresh();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ======================================================================== HeaderFilterPopup

HeaderFilterPopup::HeaderFilterPopup(DataGrid* grid, const QString& field)
    : QFrame(grid, Qt::Popup)
    , m_grid(grid)
    , m_field(field)
    , m_text(new QLineEdit(this))
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("headerFilterPopup"));
    // The popup deletes itself when it closes, so showHeaderFilter's caller does not own it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    m_text->setObjectName(QStringLiteral("headerFilterText"));
    m_text->setPlaceholderText(QStringLiteral("(Özel...)"));
    layout->addWidget(m_text);
    m_list->setObjectName(QStringLiteral("headerFilterList"));
    layout->addWidget(m_list);

    // Row 0 is the entry for all values, which clears the filter. The values after it are those
    // that the other columns' filters leave.
    m_list->addItem(DataGrid::headerFilterAllText());
    const QStringList values = grid->headerFilterValues(field);
    m_list->addItems(values);
    const QString chosen = grid->headerFilter(field);
    m_list->setCurrentRow(0);
    // The current value is preselected with case folded on both sides; without a match, row 0
    // stays selected.
    for (int i = 1; i < m_list->count() && !chosen.isEmpty(); ++i)
        if (DataSet::foldCase(m_list->item(i)->text()) == DataSet::foldCase(chosen)) {
            m_list->setCurrentRow(i);
            break;
        }
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    // Enter in the text box sets a typed condition, begins-with or like, for the field and closes
    // the popup.
    connect(m_text, &QLineEdit::returnPressed, this, [this] {
        if (m_grid)
            m_grid->setHeaderFilterText(m_field, m_text->text());
        close();
    });
}

void HeaderFilterPopup::choose(int row)
{
    if (m_grid) {
        // Row 0, or no row, clears the column's filter; any other row filters on exactly that
        // value.
        if (row <= 0)
            m_grid->clearHeaderFilter(m_field);
        else
            m_grid->setHeaderFilter(m_field, m_list->item(row)->text());
    }
    close();
}

void DataGridHeader::resizeEvent(QResizeEvent* event)
{
    QHeaderView::resizeEvent(event);
    // geometryChanged lets the grid place the filter and footer strips again whenever the header's
    // size changes.
    Q_EMIT geometryChanged();
}

// ======================================================================== ColumnStrip

ColumnStrip::ColumnStrip(QHeaderView* header, QWidget* parent)
    : QWidget(parent)
    , m_header(header)
    , m_area(new QWidget(this))
{
    // Cells follow every change to section sizes, order and count, and to the header's geometry.
    connect(header, &QHeaderView::sectionResized, this, &ColumnStrip::relayout);
    connect(header, &QHeaderView::sectionMoved, this, &ColumnStrip::relayout);
    connect(header, &QHeaderView::sectionCountChanged, this, &ColumnStrip::relayout);
    connect(header, &QHeaderView::geometriesChanged, this, &ColumnStrip::relayout);
}

void ColumnStrip::setCell(int column, QWidget* widget)
{
    // A column holds at most one widget; an old one is deleted later, and passing null only clears
    // the column.
    if (QWidget* old = m_cells.take(column))
        old->deleteLater();
    if (!widget)
        return;
    widget->setParent(m_area);
    m_cells.insert(column, widget);
    relayout();
}

// Unlike setCell, the cells are deleted at once, so a rebuild right after finds no old widgets.
void ColumnStrip::clearCells()
{
    for (QWidget* w : std::as_const(m_cells))
        delete w;
    m_cells.clear();
}

void ColumnStrip::setArea(int x, int width)
{
    // x is relative to the strip; for the footer it is the header's offset within the grid, so
    // footer cells line up under the sections.
    m_area->setGeometry(x, 0, std::max(0, width), height());
    relayout();
}

void ColumnStrip::relayout()
{
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const int column = it.key();
        QWidget* w = it.value();
        // Cells of hidden sections, or of columns past the header's count, are hidden rather than
        // laid out.
        if (column >= m_header->count() || m_header->isSectionHidden(column)) {
            w->hide();
            continue;
        }
        // sectionViewportPosition already takes the horizontal scroll into account, so the cells
        // follow the columns as they scroll.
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
    // Sixteen rows show at once in the opened list.
    setMaxVisibleItems(16);
}

void LookupComboBox::keyPressEvent(QKeyEvent* event)
{
    // Arrows and page keys move between the grid's rows; stepping through the list here would
    // put another product on the line unseen. F4 and Alt+Down still open the list.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!(event->modifiers() & Qt::AltModifier)) {
            event->ignore();
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    // Printable keys build a search string. Keys typed within the keyboard input interval add to
    // it, and a pause starts it over. Typing "ka" quickly selects the first entry whose
    // case-folded text begins with "ka"; with no match the choice stays as it was.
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

void LookupComboBox::wheelEvent(QWheelEvent* event)
{
    // The wheel scrolls the grid; it never changes the choice.
    event->ignore();
}

// ======================================================================== DataGridView

void DataGridView::mousePressEvent(QMouseEvent* event)
{
    // A left click on a group row's sign opens or closes the group. The current index moves onto
    // the group row, keeping the current column, so the keyboard carries on from there.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && m_grid->isGroupRow(index.row())
        && isOnGroupSign(event->position().toPoint())) {
        const int column = currentIndex().isValid() ? currentIndex().column() : index.column();
        setCurrentIndex(model()->index(index.row(), column));
        m_grid->setGroupExpanded(index.row(), !m_grid->isGroupExpanded(index.row()));
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DataGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second click on the sign is one more click; elsewhere on a group row it opens or closes.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && m_grid->isGroupRow(index.row())) {
        m_grid->setGroupExpanded(index.row(), !m_grid->isGroupExpanded(index.row()));
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

// The sign's hit area is the indent plus the sign's width in the bold group font, measured from
// the first visible column's left edge, with 8 pixels to spare. The down sign is measured for open
// and closed groups alike.
bool DataGridView::isOnGroupSign(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !m_grid->isGroupRow(index.row()))
        return false;
    const QList<int> shown = m_grid->visibleColumnsInOrder();
    if (shown.isEmpty())
        return false;
    QFont bold = font();
    bold.setBold(true);
    const QString sign = QString(m_grid->groupLevel(index.row()) * 4, u' ') + QStringLiteral("\u25BC ");
    const int left = horizontalHeader()->sectionViewportPosition(shown.first());
    return pos.x() >= left && pos.x() < left + QFontMetrics(bold).horizontalAdvance(sign) + 8;
}

DataGridView::DataGridView(DataGrid* grid)
    : QTableView(grid)
    , m_grid(grid)
{
    // NoEditTriggers leaves opening editors to the grid, which opens one on the current cell
    // itself.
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
        // While the base class handles the change, m_changingCurrent keeps the focus events it
        // causes from opening an editor; the grid is told once it is done.
        QScopedValueRollback<bool> guard(m_changingCurrent, true);
        QTableView::currentChanged(current, previous);
    }
    m_grid->viewCurrentChanged(current, previous);
}

void DataGridView::keyPressEvent(QKeyEvent* event)
{
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // On a group row, plain keys open and close the group instead of activating or editing a
    // record.
    if (const int row = currentIndex().row(); m_grid->isGroupRow(row) && plain) {
        // A group row opens and closes; it is no record to activate or edit.
        switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Plus:
            m_grid->setGroupExpanded(row, true);
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Minus:
            m_grid->setGroupExpanded(row, false);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            m_grid->setGroupExpanded(row, !m_grid->isGroupExpanded(row));
            event->accept();
            return;
        default:
            break;
        }
    }
    switch (event->key()) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        // Adding and deleting rows is the form's business, never the grid's.
        event->accept();
        return;
    case Qt::Key_F8:
        if (plain) {
            Q_EMIT m_grid->deleteRowRequested();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In row-select mode Enter activates the current row; otherwise it moves on like Tab, and
        // may ask for a new row at the end.
        if (m_grid->isRowSelect()) {
            if (currentIndex().isValid())
                Q_EMIT m_grid->rowActivated();
        } else {
            m_grid->enterPressed(nullptr);
        }
        event->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab walks the focusable columns across rows; in row-select mode, or with modifiers, the
        // view's own handling applies.
        if (!m_grid->isRowSelect() && plain) {
            m_grid->moveCurrentCell(event->key() == Qt::Key_Tab ? DataGrid::Move::Next : DataGrid::Move::Previous);
            event->accept();
            return;
        }
        break;
    default:
        break;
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
    // Coming into the view opens an editor on the current cell, except when the focus event came
    // from a current-cell change.
    if (!m_changingCurrent)
        m_grid->ensureEditor();
}

// Only editable cells get an editor, and at most one is open. The same index keeps its editor,
// while another index has the old editor dropped first. AllEditTriggers makes edit work despite
// the view's NoEditTriggers.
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
    // The delegate's filter is taken off first, so the focus-out from closing does not commit and
    // what was typed is discarded. The guard keeps the resulting focus change from opening an
    // editor again.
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
    // The focus connection is cut before the child widgets are torn down, so focus changes during
    // teardown do not reach updateFilterPrompt on a half-destroyed grid.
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

QString DataGrid::headerFilterAllText()
{
    return QStringLiteral("(Tümü)");
}

void DataGrid::init()
{
    // From top to bottom come the group box, the table, which takes all spare height, and the
    // footer; the filter strip lies inside the header.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_groupBox = new GroupByBox(this);
    m_groupBox->hide();
    layout->addWidget(m_groupBox);

    // The delegate comes after the view, because its constructor installs itself on the view's
    // viewport.
    m_gridModel = new DataGridModel(this);
    m_view = new DataGridView(this);
    m_header = new DataGridHeader(this, m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_gridModel);
    m_delegate = new DataGridDelegate(this);
    m_view->setItemDelegate(m_delegate);
    layout->addWidget(m_view, 1);

    // The filter strip is a child of the header and sits in the header's extra band; the prompt
    // label covers it while the row is empty.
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
    // The footer is as tall as a one-line label plus six pixels.
    m_footerStrip->setFixedHeight(QLabel(QStringLiteral("0")).sizeHint().height() + 6);
    m_footerStrip->hide();
    layout->addWidget(m_footerStrip);

    // A zero-interval single-shot timer merges many invalidations into one recompute on the next
    // turn of the event loop.
    m_footerTimer = new QTimer(this);
    m_footerTimer->setSingleShot(true);
    m_footerTimer->setInterval(0);
    connect(m_footerTimer, &QTimer::timeout, this, &DataGrid::refreshFooterLabels);

    // The filter strip fills the header's bottom band. The footer's area is shifted so its cells
    // start at the header's left edge within the grid.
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
    // Horizontal scrolling moves the sections, so both strips lay out their cells again.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_filterStrip->relayout();
        m_footerStrip->relayout();
    });
    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (m_rowSelect && index.isValid() && !isGroupRow(index.row()))
            Q_EMIT rowActivated();
    });
    // After a grouping change, spans and hidden rows are laid out, then the current cell returns
    // to the data set's record.
    connect(m_gridModel, &DataGridModel::settled, this, [this] {
        applyGroupLayout();
        syncViewToDataSet();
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
            // An editor the user has modified, or a drop-down whose list is open, keeps what the
            // user has.
            if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified())
                m_delegate->setEditorData(line, at);
            else if (auto* combo = qobject_cast<QComboBox*>(editor); combo && !combo->view()->isVisible())
                m_delegate->setEditorData(combo, at);
        });
    // A focus change anywhere in the application may show or hide the filter prompt.
    connect(qApp, &QApplication::focusChanged, this, &DataGrid::updateFilterPrompt);

    // Find as you type: Ctrl+F anywhere in the grid goes to its filter row, while it has one
    // (otherwise the key stays the form's).
    m_findShortcut = new QShortcut(QKeySequence::Find, this);
    m_findShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    m_findShortcut->setEnabled(false);
    connect(m_findShortcut, &QShortcut::activated, this, &DataGrid::focusFilter);
}

// --- data set and model

void DataGrid::setDataSet(DataSet* dataSet)
{
    // Showing the same data set again changes nothing. The old own model is deleted only after
    // setModel has moved the grid off it.
    if (dataSet && m_model && m_model->dataSet() == dataSet)
        return;
    DataSetModel* old = m_ownModel;
    m_ownModel = dataSet ? new DataSetModel(dataSet, this) : nullptr;
    setModel(m_ownModel);
    delete old;
}

void DataGrid::setModel(DataSetModel* model)
{
    // The editor is dropped before the source changes. Passing an outside model schedules the
    // grid's own model for deletion. The order matters: setSource resets the rows, then the data
    // set is reconnected, the columns laid out, the footer invalidated, and the view synced.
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
    m_dataSetConnections << connect(ds, &DataSet::stateChanged, this,
        [this] {
            // The row that was being edited is written: the filter typed meanwhile applies
            // once the data set has finished what wrote it (a move to another row, say).
            if (m_filterPending)
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // The condition is checked again when the queued call runs, since the user
                        // may have started editing another row by then.
                        if (m_filterPending && !isEditingRow())
                            applyFilter();
                    },
                    Qt::QueuedConnection);
        }) << connect(ds, &DataSet::currentChanged, this, &DataGrid::syncViewToDataSet)
                         << connect(ds, &DataSet::reset, this, [this] {
                                // Re-read rows come in the database's order again.
                                if (!m_sortingByHeader && !m_applyingFilter) {
                                    // A reset this grid caused by sorting or filtering keeps the
                                    // indicator; a reset from any other re-read clears it.
                                    m_sortSection = -1;
                                    m_header->setSortIndicatorShown(false);
                                }
                                syncViewToDataSet();
                            });
}

// --- columns

int DataGrid::addColumn(const Column& column)
{
    // The model appends the column, and the layout then applies its visibility and width and
    // rebuilds the filter and footer cells.
    const int at = m_gridModel->addColumn(column);
    applyColumnLayout();
    return at;
}

void DataGrid::setColumns(const QList<Column>& columns)
{
    m_view->dropEditor();
    // Header filters are keyed by column number, so they are cleared before the numbers change;
    // m_lastColumn is cleared for the same reason.
    m_headerFilters.clear();
    m_gridModel->setColumns(columns);
    m_groupBox->refresh();
    applyGroupLayout();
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
    // A width is applied only when it is positive, so columns without one keep the view's width.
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

// Does nothing without an active data set. The guard marks the reset the sort causes as this
// grid's own, so the indicator survives it. After a database error the indicator stays as it was.
// A field that no column shows is sorted without an indicator.
void DataGrid::sortByColumn(const QString& field, Qt::SortOrder order)
{
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    // Sorting by a grouping column orders its groups the same way.
    m_gridModel->setGroupOrder(columnIndex(field), order);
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
    // A second click on a column sorted ascending sorts it descending; any other click sorts
    // ascending.
    const Qt::SortOrder order
        = m_sortSection == section && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortByColumn(column(section).field, order);
}

// --- modes and the current cell

void DataGrid::setRowSelect(bool rowSelect)
{
    // Row selection has no editors, so the open one goes. The current index is selected again with
    // the new behaviour, and ensureEditor opens one when switching back to cell mode.
    if (rowSelect == m_rowSelect)
        return;
    m_view->dropEditor();
    m_rowSelect = rowSelect;
    m_view->setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    m_view->setTabKeyNavigation(!rowSelect);
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid())
        m_view->selectionModel()->setCurrentIndex(current,
            QItemSelectionModel::ClearAndSelect
                | (rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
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
    // With no current row, or a group row current, the data set's record supplies the row. The
    // result tells whether the view really went to the column, since viewCurrentChanged may
    // redirect it.
    int row = m_view->currentIndex().row();
    if ((row < 0 || isGroupRow(row)) && dataSet() && dataSet()->isActive())
        row = m_gridModel->rowOfRecord(dataSet()->recNo());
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
    if (col < 0 || row < 0 || row >= rowCount())
        return QString();
    // row is a record index, turned into a view row for displayText, which turns it back into a
    // record.
    return m_gridModel->displayText(m_gridModel->rowOfRecord(row), col);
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
    return m_model ? m_model->rowCount() : 0;
}

QVariant DataGrid::cellValue(int row, int column) const
{
    if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount())
        return {};
    const Column& c = this->column(column);
    // For lookup and masked columns the value is the text shown, never the stored key or the
    // hidden value. Null comes back as an invalid QVariant.
    if (c.lookupList || c.masked)
        return m_gridModel->displayText(m_gridModel->rowOfRecord(row), column);
    const int f = m_gridModel->fieldOf(column);
    DataSet* ds = m_gridModel->dataSet();
    if (f < 0 || !ds)
        return {};
    const QVariant v = ds->value(row, f);
    return CellValues::isNull(v) ? QVariant() : v;
}

QString DataGrid::cellDisplayText(int row, int column) const
{
    if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount())
        return {};
    return m_gridModel->displayText(m_gridModel->rowOfRecord(row), column);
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
    for (int i = point + 1; i < pattern.size() && (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#'));
         ++i)
        ++decimals;
    return decimals;
}

bool DataGrid::isFocusableColumn(int column) const
{
    if (column < 0 || column >= columnCount())
        return false;
    const Column& c = this->column(column);
    // A column takes focus only when it is visible in the column list, marked focusable, and its
    // section is not hidden in the header.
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

// The focusable columns are taken in visual order. With focusable columns [0, 2, 3], Next from 2
// goes to 3, and from 3 to column 0 of the next shown record row, skipping group rows and rows in
// closed groups. Previous from 0 goes to the last column of the previous record. From a column
// that takes no focus, Next goes to the first focusable column and Previous to the last, both on
// the same row. Returns false at either end.
bool DataGrid::moveCurrentCell(Move move)
{
    const QList<int> order = focusableColumnsInOrder();
    const int rows = m_gridModel->rowCount();
    if (order.isEmpty() || rows == 0)
        return false;
    const QModelIndex current = m_view->currentIndex();
    int row
        = current.isValid() ? current.row() : std::max(0, m_gridModel->rowOfRecord(dataSet() ? dataSet()->recNo() : 0));
    // From a group row the move goes to the records beside it, never along the group row.
    const bool onGroup = isGroupRow(row);
    const qsizetype at = current.isValid() && !onGroup ? order.indexOf(current.column()) : -1;
    int col = -1;
    if (move == Move::Next) {
        if (!onGroup && at + 1 < order.size()) {
            col = order[at + 1];
        } else if (const int next = nextShownRecordRow(row, 1); next >= 0) {
            row = next;
            col = order.first();
        } else {
            return false; // no new row at the end: adding rows is the form's decision
        }
    } else {
        if (at > 0) {
            col = order[at - 1];
        } else if (at < 0 && !onGroup) {
            col = order.last();
        } else if (const int previous = nextShownRecordRow(row, -1); previous >= 0) {
            row = previous;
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
    // A refused value keeps the cursor in its cell.
    if (!m_delegate->commit(editor))
        return;
    moveCurrentCell(move);
}

void DataGrid::enterPressed(QWidget* editor)
{
    if (editor && !m_delegate->commit(editor))
        return;
    // Enter first tries to move like Tab; only when no move is possible, and new rows on Enter are
    // allowed, may a new row be requested.
    if (moveCurrentCell(Move::Next) || !m_newRowOnEnter)
        return;
    // Only from the last cell of the last row: a grid with cells to go to stays put.
    const QModelIndex current = m_view->currentIndex();
    const QList<int> order = focusableColumnsInOrder();
    const bool atEnd = !current.isValid() || order.isEmpty()
        || (current.column() == order.last() && nextShownRecordRow(current.row(), 1) < 0);
    if (atEnd)
        Q_EMIT newRowRequested();
}

void DataGrid::viewCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Nothing happens while the model is changing structure; settled resyncs afterwards.
    if (!current.isValid() || m_gridModel->isChangingStructure())
        return;
    // On a group row the data set stays on its record.
    if (isGroupRow(current.row()))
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
    const int record = m_gridModel->recordOf(current.row());
    // m_syncing keeps the data set's own currentChanged from pulling the view back during the
    // move. Moving the record may write the row being left, and that can throw.
    if (!m_syncing && ds && ds->isActive() && record != ds->recNo()) {
        QString failure;
        {
            QScopedValueRollback<bool> guard(m_syncing, true);
            try {
                ds->setRecNo(record);
            } catch (const DbError& e) {
                failure = e.message();
            }
        }
        if (!failure.isEmpty()) {
            // The row that could not be written stays current, in the grid as in the data set,
            // with the cursor back in the cell it left.
            reportError(failure);
            // The previous cell is restored only when it is still on the data set's record and
            // takes focus; otherwise the view follows the data set.
            if (previous.isValid() && m_gridModel->recordOf(previous.row()) == ds->recNo()
                && isFocusableColumn(previous.column()))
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
    // The view follows the data set's record; the guard keeps the current-cell change from moving
    // the record again. A new row keeps the current column, or the last one used, or falls back to
    // the first focusable column, then to column 0.
    if (m_syncing || m_gridModel->isChangingStructure())
        return;
    {
        QScopedValueRollback<bool> guard(m_syncing, true);
        DataSet* ds = dataSet();
        const int row = ds && ds->isActive() ? m_gridModel->rowOfRecord(ds->recNo()) : -1;
        if (row < 0 || row >= m_gridModel->rowCount() || columnCount() == 0)
            return;
        // The data set's record is never inside a closed group.
        showRecordRow(row);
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
    // No editor opens in row-select mode or while the model is changing structure.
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
    const bool inTable
        = !focus || focus == m_view || focus == m_view->viewport() || m_view->viewport()->isAncestorOf(focus);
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
    // With a handler connected to dataError the message goes there; otherwise it goes to the log
    // through qWarning.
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
    // Hiding the row clears an active filter only if the row was showing, so the filter typed
    // there does not stay on unseen. Ctrl+F works only while the row shows, and doItemsLayout
    // applies the new header height.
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
    m_findShortcut->setEnabled(visible);
    m_view->doItemsLayout();
    updateFilterPrompt();
}

void DataGrid::rebuildFilterEditors()
{
    // Typed text is carried over by object name, which comes from the field, so it survives a
    // rebuild even when column numbers change.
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
        // Every keystroke filters again.
        connect(editor, &QLineEdit::textChanged, this, [this] {
            applyFilter();
            updateFilterPrompt();
        });
        m_filterStrip->setCell(i, editor);
        m_filterEditors << editor;
    }
}

DataSet::FilterCondition DataGrid::typedCondition(const QString& field, const QString& text)
{
    // % or _ makes a like condition, matching with wildcards; any other text matches the
    // beginning. "ab%c" is a like condition, while "abc" matches values that begin with abc.
    const bool like = text.contains(u'%') || text.contains(u'_');
    return { field, text, like ? DataSet::FilterMode::Like : DataSet::FilterMode::BeginsWith };
}

// Text typed under a hidden column is ignored. exceptColumn leaves one column's conditions out, so
// its drop-down lists values under the other filters only.
QList<DataSet::FilterCondition> DataGrid::filterConditions(int exceptColumn) const
{
    QList<DataSet::FilterCondition> conditions;
    for (int i = 0; i < m_filterEditors.size(); ++i) {
        const QLineEdit* editor = m_filterEditors[i];
        if (!editor || editor->text().isEmpty() || m_header->isSectionHidden(i) || i == exceptColumn)
            continue;
        conditions << typedCondition(column(i).field, editor->text());
    }
    for (auto it = m_headerFilters.cbegin(); it != m_headerFilters.cend(); ++it)
        if (it.key() != exceptColumn)
            conditions << it.value();
    return conditions;
}

bool DataGrid::isEditingRow() const
{
    const DataSet* ds = dataSet();
    // A row counts as being edited when the data set is in edit or insert state, or when the open
    // editor holds typing not yet written.
    return (ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert))
        || m_delegate->isChanged(m_delegate->editor());
}

void DataGrid::applyFilter()
{
    DataSet* ds = dataSet();
    // m_applyingFilter stops re-entry and marks the resets the filter causes as this grid's own,
    // so the sort indicator survives them.
    if (!ds || m_applyingFilter)
        return;
    // Filtering writes the row and may take it out of the list: a row being edited stays
    // current with what was typed into it, and the filter follows once it is written.
    m_filterPending = isEditingRow();
    if (m_filterPending)
        return;
    const QList<DataSet::FilterCondition> conditions = filterConditions();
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
        // The editors are cleared under the guard, so their textChanged signals do not filter once
        // for each editor; the data set's filter is then cleared in one call.
        QScopedValueRollback<bool> guard(m_applyingFilter, true);
        for (QLineEdit* editor : std::as_const(m_filterEditors))
            if (editor)
                editor->clear();
        m_headerFilters.clear();
        m_header->viewport()->update();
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

bool DataGrid::focusFilter()
{
    if (!m_filterVisible)
        return false;
    const QModelIndex current = m_view->currentIndex();
    // The current column's filter cell is preferred; if it has none or is hidden, the first
    // visible column that has one, in visual order, is used.
    QLineEdit* target = current.isValid() ? m_filterEditors.value(current.column()) : nullptr;
    if (target && m_header->isSectionHidden(current.column()))
        target = nullptr;
    for (int visual = 0; !target && visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(logical))
            target = m_filterEditors.value(logical);
    }
    if (!target)
        return false;
    target->setFocus(Qt::ShortcutFocusReason);
    target->selectAll();
    updateFilterPrompt();
    return true;
}

bool DataGrid::isFilterPromptShown() const
{
    return m_filterVisible && !m_filterPromptLabel->isHidden();
}

void DataGrid::updateFilterPrompt()
{
    // Returns early while no prompt label exists.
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
    // The prompt covers the filter row only while it shows, no cell holds text, and no filter cell
    // has the focus.
    m_filterPromptLabel->setVisible(m_filterVisible && !typed && !focused);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_filterEditors.contains(qobject_cast<QLineEdit*>(watched))) {
        // From the filter row straight down into the rows it left.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Down, Return and Enter leave the filter row for the table and open the editor on the
        // current cell.
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_view->setFocus(Qt::OtherFocusReason);
            ensureEditor();
            return true;
        }
    }
    // Focus entering or leaving a filter cell may show or hide the prompt.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        && m_filterEditors.contains(qobject_cast<QLineEdit*>(watched)))
        updateFilterPrompt();
    return QWidget::eventFilter(watched, event);
}

// --- footer

void DataGrid::setFooterVisible(bool visible)
{
    // Cells are built when the footer shows and deleted when it hides; the totals are recomputed
    // on the next event loop turn.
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
        // Columns without a summary get a null slot, which keeps the list's indexes aligned with
        // the column numbers.
        if (c.footer == Column::Summary::None) {
            m_footerLabels << nullptr;
            continue;
        }
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("footer_") + c.field.toUpper());
        label->setIndent(3);
        // Sums are right-aligned like numbers unless the column has its own alignment; counts and
        // lookup sums go left.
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
    // The dirty flag is always set, so footerText recomputes on demand even while the footer is
    // hidden; the timer runs only while it shows.
    m_footerDirty = true;
    if (m_footerVisible && m_footerTimer)
        m_footerTimer->start();
}

// Counts and sums cover every record of the data set, including records inside closed groups.
// Values that do not convert to a decimal are skipped in sums. An overflow leaves that column's
// text empty.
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
            // A footer format wins; without one, the sum uses the column's pattern, through the
            // format item when the column has one.
            const QString pattern = c.footerFormat.isEmpty() ? m_gridModel->numberPattern(i) : c.footerFormat;
            if (pattern.isEmpty())
                m_footerTexts[i] = CellValues::editText(QVariant::fromValue(sum), ColumnInfo::Kind::Decimal);
            else if (c.numberFormat && c.footerFormat.isEmpty())
                m_footerTexts[i] = CellValues::formatNumber(QVariant::fromValue(sum), pattern);
            else
                m_footerTexts[i] = fs.formatDecimal(sum.toString(), pattern);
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
    // A field without a column gives an empty text, since value(-1) falls outside the list.
    return m_footerTexts.value(columnIndex(field));
}

// --- header filter drop-downs

QStringList DataGrid::headerFilterValues(const QString& field) const
{
    // An unknown field or no data set gives no values.
    const int col = columnIndex(field);
    DataSet* ds = dataSet();
    if (col < 0 || !ds)
        return {};
    // The values the other columns' filters leave, so a choice here always finds rows.
    return ds->distinctTexts(column(col).field, filterConditions(col));
}

void DataGrid::setHeaderFilter(const QString& field, const QString& value)
{
    const int col = columnIndex(field);
    if (col < 0)
        return;
    // An empty value removes the column's drop-down filter; any other value filters on exact
    // equality.
    if (value.isEmpty())
        m_headerFilters.remove(col);
    else
        m_headerFilters.insert(col, DataSet::FilterCondition { column(col).field, value, DataSet::FilterMode::Equals });
    m_header->viewport()->update();
    applyFilter();
}

void DataGrid::setHeaderFilterText(const QString& field, const QString& text)
{
    const int col = columnIndex(field);
    if (col < 0)
        return;
    // A typed condition follows typedCondition's rules: wildcards make it a like match, otherwise
    // it matches the beginning.
    if (text.isEmpty())
        m_headerFilters.remove(col);
    else
        m_headerFilters.insert(col, typedCondition(column(col).field, text));
    m_header->viewport()->update();
    applyFilter();
}

void DataGrid::clearHeaderFilter(const QString& field)
{
    const int col = columnIndex(field);
    if (col < 0)
        return;
    m_headerFilters.remove(col);
    m_header->viewport()->update();
    // Clearing a filter cell that holds text fires textChanged, which filters again; only
    // otherwise is applyFilter called here, so filtering runs once.
    QLineEdit* editor = col < m_filterEditors.size() ? m_filterEditors[col] : nullptr;
    if (editor && !editor->text().isEmpty())
        editor->clear(); // filters anew
    else
        applyFilter();
}

QString DataGrid::headerFilter(const QString& field) const
{
    const int col = columnIndex(field);
    // A field without a drop-down filter gives an empty text.
    return m_headerFilters.value(col).text;
}

QWidget* DataGrid::showHeaderFilter(const QString& field)
{
    const int col = columnIndex(field);
    // A popup opens only for a column that has a header filter and whose section shows. It is
    // placed under the caption at the section's left edge, at least 200 pixels wide, with the
    // focus in its text box.
    if (col < 0 || !column(col).headerFilter || m_header->isSectionHidden(col))
        return nullptr;
    auto* popup = new HeaderFilterPopup(this, column(col).field);
    const QPoint at = m_header->viewport()->mapToGlobal(
        QPoint(m_header->sectionViewportPosition(col), m_header->height() - m_header->extraHeight()));
    popup->resize(std::max(m_header->sectionSize(col), 200), 260);
    popup->move(at);
    popup->show();
    popup->textEditor()->setFocus(Qt::PopupFocusReason);
    return popup;
}

// --- grouping

void DataGrid::setGroupBoxVisible(bool visible)
{
    m_groupBoxVisible = visible;
    m_groupBox->setVisible(visible);
    // Hiding the box also removes any grouping, since no captions would be left to drag back out.
    if (!visible && m_gridModel->isGrouped())
        clearGrouping();
}

void DataGrid::groupByColumn(const QString& field, int position)
{
    // Invisible columns never group. If the column already groups, it moves. With groupings [A, B,
    // C] and A moved to position 3, removing A gives [B, C], the position drops to 2, and the
    // result is [B, C, A]. A negative or too large position appends.
    const int col = columnIndex(field);
    if (col < 0 || !column(col).visible)
        return;
    QList<int> columns = m_gridModel->groupColumns();
    const qsizetype was = columns.indexOf(col);
    if (was >= 0) {
        columns.removeAt(was);
        if (position > was)
            --position;
    }
    if (position < 0 || position > columns.size())
        position = int(columns.size());
    columns.insert(position, col);
    setGrouping(columns);
}

void DataGrid::ungroupColumn(const QString& field)
{
    QList<int> columns = m_gridModel->groupColumns();
    // An unknown field looks for -1, finds nothing and changes nothing.
    if (columns.removeAll(columnIndex(field)) > 0)
        setGrouping(columns);
}

void DataGrid::clearGrouping()
{
    if (m_gridModel->isGrouped())
        setGrouping({});
}

void DataGrid::setGrouping(const QList<int>& columns)
{
    QList<Qt::SortOrder> orders;
    // The column the grid is sorted by orders its groups in the same direction; every other
    // grouping column is ascending.
    for (int col : columns)
        orders << (col == m_sortSection ? m_sortOrder : Qt::AscendingOrder);
    m_gridModel->setGrouping(columns, orders);
    m_groupBox->refresh();
}

QStringList DataGrid::groupedFields() const
{
    QStringList fields;
    for (int col : m_gridModel->groupColumns())
        fields << column(col).field;
    return fields;
}

QMimeData* DataGrid::columnMimeData(const QString& field, bool fromGroupBox) const
{
    // The caller owns the mime data until a QDrag takes it over. The caption as plain text lets
    // drop targets outside the grid show something readable.
    auto* mime = new QMimeData;
    mime->setData(kColumnMime, field.toUtf8());
    mime->setData(kGridMime, QByteArray::number(quintptr(this)));
    if (fromGroupBox)
        mime->setData(kGroupingMime, QByteArray("1"));
    mime->setText(columnCaption(columnIndex(field)));
    return mime;
}

int DataGrid::viewRowCount() const
{
    return m_gridModel->rowCount();
}

int DataGrid::recordOfViewRow(int viewRow) const
{
    // A view row out of range gives -1, as does a group row.
    return viewRow >= 0 && viewRow < m_gridModel->rowCount() ? m_gridModel->recordOf(viewRow) : -1;
}

int DataGrid::viewRowOfRecord(int record) const
{
    // A record out of range gives -1; grouped, the answer is the record's row among the group
    // rows.
    return record >= 0 && record < rowCount() ? m_gridModel->rowOfRecord(record) : -1;
}

bool DataGrid::isGroupRow(int viewRow) const
{
    return m_gridModel->isGroupRow(viewRow);
}

int DataGrid::groupLevel(int viewRow) const
{
    return m_gridModel->groupLevel(viewRow);
}

QString DataGrid::groupText(int viewRow) const
{
    return m_gridModel->groupText(viewRow);
}

bool DataGrid::isGroupExpanded(int viewRow) const
{
    return m_gridModel->isExpanded(viewRow);
}

void DataGrid::setGroupExpanded(int viewRow, bool expanded)
{
    if (!isGroupRow(viewRow) || isGroupExpanded(viewRow) == expanded)
        return;
    // Only this group's rows are shown or hidden again. If the current cell went out of sight, it
    // moves onto the group row in the same column.
    m_gridModel->setExpanded(viewRow, expanded);
    updateGroupSubtree(viewRow);
    // A closed group takes the cursor from its records onto itself.
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid() && m_view->isRowHidden(current.row()))
        m_view->setCurrentIndex(m_gridModel->index(viewRow, current.column()));
}

void DataGrid::expandAllGroups()
{
    // After opening or closing every group, the whole layout is applied again in one pass.
    m_gridModel->setAllExpanded(true);
    applyGroupLayout();
}

void DataGrid::collapseAllGroups()
{
    m_gridModel->setAllExpanded(false);
    applyGroupLayout();
    // The data set's record stays in sight.
    syncViewToDataSet();
}

void DataGrid::applyGroupLayout()
{
    // A grid that has never grouped skips this. The first pass after grouping ends clears the
    // spans and hidden rows once.
    const bool grouped = m_gridModel->isGrouped();
    if (!grouped && !m_groupLayoutApplied)
        return;
    m_groupLayoutApplied = grouped;
    m_view->clearSpans();
    const QList<int> shown = visibleColumnsInOrder();
    const int rows = m_gridModel->rowCount();
    for (int row = 0; row < rows; ++row) {
        // A group row's text runs over the whole row.
        if (grouped && m_gridModel->isGroupRow(row) && shown.size() > 1)
            m_view->setSpan(row, shown.first(), 1, m_header->count() - m_header->visualIndex(shown.first()));
        m_view->setRowHidden(row, grouped && !m_gridModel->isShown(row));
    }
}

// The rows below a group up to the next group at the same or an outer level are its descendants;
// each is shown or hidden by its own ancestors, so inner closed groups stay closed.
void DataGrid::updateGroupSubtree(int groupRow)
{
    const int level = m_gridModel->groupLevel(groupRow);
    const int rows = m_gridModel->rowCount();
    for (int row = groupRow + 1; row < rows; ++row) {
        const int l = m_gridModel->groupLevel(row);
        if (l >= 0 && l <= level)
            break;
        m_view->setRowHidden(row, !m_gridModel->isShown(row));
    }
}

void DataGrid::showRecordRow(int row)
{
    // Only a hidden record row under grouping needs work. Every closed group above it opens, and
    // its descendants are shown again.
    if (!m_gridModel->isGrouped() || !m_view->isRowHidden(row))
        return;
    for (int p = m_gridModel->parentRow(row); p >= 0; p = m_gridModel->parentRow(p))
        if (!m_gridModel->isExpanded(p)) {
            m_gridModel->setExpanded(p, true);
            updateGroupSubtree(p);
        }
}

// Walks by step, +1 or -1, from the row, skipping group rows and rows in closed groups; -1 when it
// runs off either end.
int DataGrid::nextShownRecordRow(int row, int step) const
{
    const int rows = m_gridModel->rowCount();
    for (int r = row + step; r >= 0 && r < rows; r += step)
        if (!m_gridModel->isGroupRow(r) && !m_view->isRowHidden(r))
            return r;
    return -1;
}
