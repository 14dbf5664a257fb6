#pragma once

// Parts of DataGrid that forms do not use directly.

#include "db/column.h"
#include "ui/cell_values.h"
#include "ui/data_grid.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QHBoxLayout;

// The grid's columns over the data set's rows. Values are read from the data set; row
// changes arrive through the data set's model, so a shared model of the data module and
// every grid on it see the same rows at the same moment. Grouped, the model's rows are the
// group rows and the records in group order; otherwise row n is the data set's row n.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataGridModel(DataGrid* grid);

    void setSource(DataSetModel* source);
    DataSetModel* source() const { return m_source; }
    DataSet* dataSet() const;

    int addColumn(const DataGrid::Column& column);
    void setColumns(const QList<DataGrid::Column>& columns);
    const DataGrid::Column& column(int index) const { return m_columns[index]; }
    int gridColumnCount() const { return int(m_columns.size()); }
    int columnOf(const QString& field) const;

    // The data set's field of a column, -1 while the data set does not have it.
    int fieldOf(int column) const;
    ColumnInfo::Kind kindOf(int column) const;
    bool isLookup(int column) const { return m_columns[column].lookupList != nullptr; }
    // The pattern numbers of the column are shown with (the item's, else displayFormat).
    QString numberPattern(int column) const;
    QString editPattern(int column) const;

    // Texts of a model row (empty on a group row).
    QString displayText(int row, int column) const;
    QString editText(int row, int column) const;
    QString lookupName(int column, const QVariant& key) const;
    QList<QPair<QVariant, QString>> lookupItems(int column) const;

    // True between a structural change's "about to" and its end: the view's current index
    // moves on its own then, and the data set must not be moved after it.
    bool isChangingStructure() const { return m_changing > 0; }

    // --- grouping by columns, outermost first, each in its own order
    void setGrouping(const QList<int>& columns, const QList<Qt::SortOrder>& orders);
    // Takes effect with the next regrouping (the data set's re-sort brings one).
    void setGroupOrder(int column, Qt::SortOrder order);
    QList<int> groupColumns() const { return m_groupColumns; }
    bool isGrouped() const { return !m_groupColumns.isEmpty(); }
    bool isGroupRow(int row) const;
    int recordOf(int row) const;
    int rowOfRecord(int record) const;
    int groupLevel(int row) const;
    int parentRow(int row) const;
    QString groupText(int row) const;
    bool isExpanded(int row) const;
    void setExpanded(int row, bool expanded);
    void setAllExpanded(bool expanded);
    // Every group around the row is open.
    bool isShown(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The rows of a grouped model (or of one just ungrouped) are in place again after a
    // change: the grid lays out its group rows and finds the current record.
    void settled();

private:
    struct Lookup {
        bool valid = false;
        QList<QPair<QVariant, QString>> items;
        QHash<QString, QString> names;
    };

    // A row of a grouped model: a record, or a group with its level, its records and the
    // keys leading to it.
    struct ShownRow {
        int record = -1;
        int level = -1;
        int parent = -1;
        int count = 0;
        QString path;
        QString value;
    };

    void regroup();
    void scheduleRegroup();
    void regroupNow();
    QString groupKey(int record, int column) const;
    QString recordText(int record, int column) const;

    void connectColumn(int index);
    void reconnectColumns();
    void columnChanged(int column);
    void lookupListChanged(DataSet* list);
    void rebuildLookup(int column) const;
    void resolveFields() const;

    DataGrid* m_grid;
    QPointer<DataSetModel> m_source;
    QList<QMetaObject::Connection> m_sourceConnections;
    QList<QMetaObject::Connection> m_columnConnections;
    QList<DataGrid::Column> m_columns;
    mutable std::vector<int> m_fields;
    mutable int m_resolvedFieldCount = -1;
    mutable std::vector<Lookup> m_lookups;
    int m_changing = 0;

    QList<int> m_groupColumns;
    QList<Qt::SortOrder> m_groupOrders;
    std::vector<ShownRow> m_shown;
    std::vector<int> m_recordRows;
    std::vector<QString> m_recordPaths; // to notice a record moving to another group
    QSet<QString> m_expanded;
    bool m_regroupPending = false;
};

// Editors for the cells: a line editor for text, numbers and dates, a drop-down for lookups.
// Enter and Tab write the editor and move on; focus leaving the grid writes but keeps the
// editor open, so an edit in progress is never thrown away.
class DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DataGridDelegate(DataGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    QWidget* editor() const { return m_editor; }
    QModelIndex editorIndex() const { return m_index; }
    // Writes the editor to its cell. False when its text is not a value of the column
    // (the grid has reported it and the editor shows the stored value again).
    bool commit(QWidget* editor) const;
    // Whether the editor shows something other than the stored value.
    bool isChanged(QWidget* editor) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a cell of the column may take: characters, decimals as shown, the column's range.
    CellValues::Limits limitsOf(int column) const;
    // A click that opened an editor puts its cursor where the click landed.
    void placeCursor(const QPoint& pressed, const QPoint& released) const;
    // Says at the cell that a decimal comma or digit was not taken, how many decimals the
    // column holds and which setting decides them.
    void refuseDecimals(QLineEdit* line);

    DataGrid* m_grid;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_index;
    // The text the line editor was given: the same text at the end is no edit.
    mutable QString m_given;
    // A key was refused for its decimals: the digits typed after it are not taken either.
    mutable bool m_decimalsRefused = false;
    // The message about refused decimals is open: the editor keeps its text meanwhile.
    bool m_warning = false;
    QPointer<QWidget> m_editorBeforePress;
    QPoint m_pressed;
};

// Column headers with room below them for the filter row. Captions are dragged from here
// to the grouping box (and groupings back), and columns with a header filter show its button.
class DataGridHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit DataGridHeader(DataGrid* grid, QWidget* parent = nullptr);

    void setExtraHeight(int height);
    int extraHeight() const { return m_extra; }
    QSize sizeHint() const override;
    // Where the header filter button of a column is, in viewport coordinates.
    QRect filterButtonRect(int logicalIndex) const;

Q_SIGNALS:
    void geometryChanged();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QRect buttonIn(const QRect& section) const;

    DataGrid* m_grid;
    int m_extra = 0;
    int m_pressedSection = -1;
    QPoint m_pressPos;
};

// The grouping box above the headers: the prompt while nothing groups, else one caption per
// grouping column, outermost first. Captions dropped here group; a caption dragged away
// (to the header or out of the box) stops grouping.
class GroupByBox : public QFrame {
    Q_OBJECT

public:
    explicit GroupByBox(DataGrid* grid);

    void refresh();
    // The grouping position a drop at pos takes.
    int dropPosition(const QPoint& pos) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DataGrid* m_grid;
    QHBoxLayout* m_layout;
    QLabel* m_prompt;
    QList<QLabel*> m_captions;
    QPoint m_pressPos;
    // While a caption of the box is being dragged it must outlive the drag.
    bool m_dragging = false;
    bool m_refreshPending = false;
};

// The drop-down of a header filter: custom text on top, then "(Tümü)" and the values.
class HeaderFilterPopup : public QFrame {
    Q_OBJECT

public:
    HeaderFilterPopup(DataGrid* grid, const QString& field);

    QLineEdit* textEditor() const { return m_text; }
    QListWidget* list() const { return m_list; }

private:
    void choose(int row);

    QPointer<DataGrid> m_grid;
    QString m_field;
    QLineEdit* m_text;
    QListWidget* m_list;
};

// A row of widgets, one per column, kept under the column's header section: it follows
// section resizes and moves, hidden columns and horizontal scrolling.
class ColumnStrip : public QWidget {
    Q_OBJECT

public:
    ColumnStrip(QHeaderView* header, QWidget* parent);

    void setCell(int column, QWidget* widget);
    QWidget* cell(int column) const { return m_cells.value(column); }
    void clearCells();
    // The part of the strip that lies under the header's sections.
    void setArea(int x, int width);
    QWidget* area() const { return m_area; }
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QHeaderView* m_header;
    QWidget* m_area;
    QHash<int, QWidget*> m_cells;
};

// A drop-down whose typed letters select the first name that begins with them, with
// Turkish case folding (typing "ı" finds "IĞDIR", "i" finds "İZMİR").
class LookupComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit LookupComboBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QString m_search;
    QElapsedTimer m_typed;
};
