/*
 * Holds the shared field-name lookup and the row reads of the in-memory and live data sources. A
 * DataSetSource checks its QPointer before each read, so a deleted data set behaves as if none
 * were set.
 */
#include "report/report_data.h"

#include "db/dataset.h"

namespace report {

int DataSource::fieldIndex(const QString& name) const
{
    // A linear scan in which the first name that matches, ignoring case, wins: "ad" finds "AD".
    const QStringList fields = fieldNames();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TableSource::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const QVariantList& r = m_rows[row];
    // A row that is too short, such as field 3 of a two-value row, gives an empty QVariant.
    return field >= 0 && field < r.size() ? r[field] : QVariant();
}

DataSetSource::DataSetSource(DataSet* dataSet)
    : m_dataSet(dataSet)
{
}

void DataSetSource::setDataSet(DataSet* dataSet)
{
    m_dataSet = dataSet;
}

DataSet* DataSetSource::dataSet() const
{
    return m_dataSet.data();
}

QStringList DataSetSource::fieldNames() const
{
    // This does not check isActive, so a closed data set still gives its columns.
    return m_dataSet ? m_dataSet->fieldNames() : QStringList();
}

int DataSetSource::rowCount() const
{
    // An inactive set has no rows, and its current row is -1.
    return m_dataSet && m_dataSet->isActive() ? m_dataSet->recordCount() : 0;
}

int DataSetSource::currentRow() const
{
    return m_dataSet && m_dataSet->isActive() ? m_dataSet->recNo() : -1;
}

QVariant DataSetSource::value(int row, int field) const
{
    return m_dataSet && m_dataSet->isActive() ? m_dataSet->value(row, field) : QVariant();
}

} // namespace report
