#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class DataSet;

namespace report {

// What a template sees of one named data set: its columns, its rows and which row is current.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    virtual int currentRow() const = 0; // -1 when there is none
    virtual QVariant value(int row, int field) const = 0;

    int fieldIndex(const QString& name) const; // case-insensitive; -1 when unknown
};

// Rows held in memory: for the command line, tests and benchmarks.
class TableSource : public DataSource {
public:
    explicit TableSource(QStringList fields = {})
        : m_fields(std::move(fields))
    {
    }
    void setFields(const QStringList& fields) { m_fields = fields; }
    void addRow(const QVariantList& row) { m_rows.append(row); }
    void clearRows() { m_rows.clear(); }
    void setCurrentRow(int row) { m_current = row; }

    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override { return int(m_rows.size()); }
    int currentRow() const override { return m_current < 0 && !m_rows.isEmpty() ? 0 : m_current; }
    QVariant value(int row, int field) const override;

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    int m_current = -1;
};

// A data set of the data layer, read live: its rows as they are at the moment of printing,
// pending edits included. A closed data set offers its columns (when it had been opened) and no rows.
class DataSetSource : public DataSource {
public:
    explicit DataSetSource(DataSet* dataSet = nullptr);
    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;

    QStringList fieldNames() const override;
    int rowCount() const override;
    int currentRow() const override;
    QVariant value(int row, int field) const override;

private:
    QPointer<DataSet> m_dataSet;
};

} // namespace report
