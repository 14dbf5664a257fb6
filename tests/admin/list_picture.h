#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QTableView>
#include <QTest>

// The lists of the admin forms lead with a narrow column without caption or text, the same
// small picture on every row and on no other column. A failed check fails the calling test.
inline void checkLeadingPictureColumn(const QTableView* view)
{
    const QAbstractItemModel* model = view->model();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString());
    QVERIFY(view->columnWidth(0) <= 24);
    const QIcon first = model->data(model->index(0, 0), Qt::DecorationRole).value<QIcon>();
    QVERIFY(!first.isNull());
    for (int r = 0; r < model->rowCount(); ++r) {
        QCOMPARE(model->data(model->index(r, 0), Qt::DecorationRole).value<QIcon>().cacheKey(), first.cacheKey());
        QCOMPARE(model->data(model->index(r, 0)).toString(), QString());
        QVERIFY(model->data(model->index(r, 1), Qt::DecorationRole).isNull());
    }
}
