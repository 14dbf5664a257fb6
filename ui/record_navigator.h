#pragma once

#include "db/dataset.h"

#include <QPointer>
#include <QWidget>

class QToolButton;

// First, previous page, previous, next, next page and last record of a data set. The
// buttons that lead nowhere from the current row are disabled.
class RecordNavigator : public QWidget {
    Q_OBJECT

public:
    enum class Button { First, PriorPage, Prior, Next, NextPage, Last };

    explicit RecordNavigator(QWidget* parent = nullptr);
    explicit RecordNavigator(DataSet* dataSet, QWidget* parent = nullptr);
    ~RecordNavigator() override;

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }

    // Rows a page button moves over (10 unless set).
    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }

    QToolButton* button(Button which) const;

public Q_SLOTS:
    void first();
    void priorPage();
    void prior();
    void next();
    void nextPage();
    void last();

Q_SIGNALS:
    // A move that had to post the row being edited and could not.
    void dataError(const QString& message);

private:
    template <typename Move> void run(Move move);
    void moveBy(int rows);
    void updateButtons();

    QPointer<DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    QToolButton* m_buttons[6] = {};
    int m_pageSize = 10;
};
