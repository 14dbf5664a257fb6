#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class DataSet;

// A data set seen as a table by the grids: rows are the data set's visible rows, columns
// are the chosen fields (all of them by default). Editing a cell edits the data set's row;
// posting is left to whoever owns the row change (the grid, when it leaves the row).
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);

    DataSet* dataSet() const { return m_dataSet; }
    void setColumns(const QStringList& fields, const QStringList& captions = {});
    QStringList columnFields() const { return m_fields; }
    int fieldOfColumn(int column) const;
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    DataSet* m_dataSet;
    QStringList m_fields;
    QStringList m_captions;
    bool m_readOnly = false;
};
