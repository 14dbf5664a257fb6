/*
 * Adapts a DataSet to Qt's table model for the grids. The constructor turns each of the data set's
 * reset, insert, remove and row-change signals into the matching begin/end call or dataChanged.
 * Model columns map to data set fields through fieldOfColumn: by the names given to setColumns, or
 * by position when none were given. Reads ask the data set for a visible row's text or value. A
 * write makes that row current and sets one value, without posting.
 */
#include "db/dataset_model.h"

#include "db/dataset.h"
#include "platform/decimal.h"

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dataSet(dataSet)
{
    // Each about-to signal is followed by its closing one, so the begin/end pairs stay balanced as
    // Qt requires.
    connect(dataSet, &DataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataSet, &DataSet::reset, this, [this] { endResetModel(); });
    connect(dataSet, &DataSet::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataSet, &DataSet::rowInserted, this, [this](int) { endInsertRows(); });
    connect(dataSet, &DataSet::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataSet, &DataSet::rowRemoved, this, [this](int) { endRemoveRows(); });
    // A row outside the current count, or a model without columns, has no valid index, so such a
    // change is ignored.
    connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DataSetModel::setColumns(const QStringList& fields, const QStringList& captions)
{
    beginResetModel();
    m_fields = fields;
    m_captions = captions;
    endResetModel();
}

int DataSetModel::fieldOfColumn(int column) const
{
    // With no chosen fields, model column 2 is data set column 2.
    if (m_fields.isEmpty())
        return column;
    if (column < 0 || column >= m_fields.size())
        return -1;
    // The name is looked up on every call rather than kept as an index.
    return m_dataSet->fieldIndex(m_fields[column]);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // A closed data set shows no rows, so no view asks a closed one for values.
    if (parent.isValid() || !m_dataSet->isActive())
        return 0;
    return m_dataSet->recordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_fields.isEmpty() ? m_dataSet->fieldCount() : int(m_fields.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_dataSet->displayText(index.row(), field);
    case Qt::EditRole:
        return m_dataSet->value(index.row(), field);
    case Qt::TextAlignmentRole: {
        const auto kind = m_dataSet->column(field).kind;
        const bool number = kind == ColumnInfo::Kind::Integer || kind == ColumnInfo::Kind::Decimal
            || kind == ColumnInfo::Kind::Double;
        // Integer, Decimal and Double columns are right-aligned and all others left-aligned, each
        // centred vertically.
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_readOnly)
        return false;
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return false;
    // setValue writes only the current row, so the cell's row is made current first.
    m_dataSet->setRecNo(index.row());
    m_dataSet->setValue(field, value);
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from one, so row 0 shows 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    // Captions win section by section; past the end of a shorter caption list, the field names
    // show.
    if (section < m_captions.size())
        return m_captions[section];
    if (!m_fields.isEmpty())
        return section < m_fields.size() ? QVariant(m_fields[section]) : QVariant();
    return m_dataSet->fieldName(section);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the update statement makes cells editable here; the insert and delete statements play
    // no part.
    if (!m_readOnly && !m_dataSet->updateSql().isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}
