#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QWidget>

class DataSet;
class DataSetModel;
class QLineEdit;
class QTransposeProxyModel;

// Several records of a data set side by side, one column per record and one row per field,
// for looking only: it takes no focus and no input.
class RecordColumnsView : public QTableView {
    Q_OBJECT

public:
    // fields: field name and the caption of its row.
    RecordColumnsView(DataSet* dataSet, const QList<QPair<QString, QString>>& fields, QWidget* parent = nullptr);

    DataSet* dataSet() const { return m_dataSet; }
    // What the view shows for a field of the n-th record.
    QString text(const QString& field, int record) const;
    int recordCount() const;

private:
    QPointer<DataSet> m_dataSet;
    DataSetModel* m_source = nullptr;
    QTransposeProxyModel* m_transposed = nullptr;
    QStringList m_fields;
};

// Money columns of the current row of a data set, written with two decimals and the
// thousands separator, under their captions. Read only.
class TotalsBlock : public QWidget {
    Q_OBJECT

public:
    TotalsBlock(DataSet* dataSet, const QList<QPair<QString, QString>>& fields, QWidget* parent = nullptr);

    QLineEdit* editor(const QString& field) const;
    QString text(const QString& field) const;

private:
    void reload();

    QPointer<DataSet> m_dataSet;
    QList<QPair<QString, QLineEdit*>> m_editors;
};
