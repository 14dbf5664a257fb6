#pragma once

#include "db/dataset.h"
#include "db/dataset_model.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QWidget>

#include <functional>

class ColumnStrip;
class DataGrid;
class DataGridDelegate;
class DataGridHeader;
class DataGridModel;
class GroupByBox;
class NumberFormatItem;
class QLabel;
class QLineEdit;
class QMimeData;
class QShortcut;
class QTimer;

// The table part of a DataGrid. Forms give it the object name their screens know it by.
class DataGridView : public QTableView {
    Q_OBJECT

public:
    explicit DataGridView(DataGrid* grid);

    DataGrid* grid() const { return m_grid; }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class DataGrid;
    friend class DataGridDelegate;
    // Opens the editor without taking the keyboard from a widget outside the grid.
    bool openEditorAt(const QModelIndex& index);
    // Closes the open editor without writing it (its row is no longer the data set's).
    void dropEditor();
    // Whether a point lies on the open/close sign of a group row.
    bool isOnGroupSign(const QPoint& pos) const;

    DataGrid* m_grid;
    bool m_changingCurrent = false;
};

// A grid over a data set: optional grouping strip, optional filter row under the column
// headers, the table and an optional footer. The view's current row and the data set's
// current row follow each other. The grid never inserts or deletes rows; the form does.
class DataGrid : public QWidget {
    Q_OBJECT

public:
    struct Column {
        enum class Summary { None, Count, Sum };

        Column() = default;
        Column(const QString& field, const QString& caption = {}, int width = 0)
            : field(field)
            , caption(caption)
            , width(width)
        {
        }

        QString field;
        QString caption;
        int width = 0;
        bool visible = true;
        bool focusable = true;
        bool readOnly = false;
        Qt::Alignment alignment = {};
        // A number pattern (",0.00 ;-,0.00 ") or a date/time pattern ("dd.mm.yyyy", "HH:mm ").
        QString displayFormat;
        // Prices and quantities follow the company's item live; it wins over displayFormat.
        NumberFormatItem* numberFormat = nullptr;
        // Stores the list's key, shows the list's name.
        DataSet* lookupList = nullptr;
        QString lookupKeyField; // "ID" when empty
        QString lookupListField;
        Summary footer = Summary::None;
        QString footerFormat; // "Kayıt: ,0", ",0.00 ;-,0.00 "
        bool filterable = true;
        // A click on its header sorts by it (while the grid's header sorting is on).
        bool sortable = true;
        // A drop-down in the column's header offers its values to filter on.
        bool headerFilter = false;
        // Secrets: a fixed row of dots for any value, never the value or its length.
        bool masked = false;
        // The same small picture on every row (a narrow leading column with no field).
        QIcon icon;
        // Text kept exactly as typed (an e-mail address, a mailbox alias): the cell's editor
        // holds Caps Lock off while it has the focus.
        bool asTyped = false;
        // A rule of the column's own on a value read from typed text (a code that must be on
        // a list): it may put the value into its normal form, and gives the words for a value
        // it refuses, empty when the value is taken. The stored value stays when refused.
        std::function<QString(QVariant& value)> check;
    };

    enum class Move { Next, Previous };

    explicit DataGrid(QWidget* parent = nullptr);
    explicit DataGrid(DataSet* dataSet, QWidget* parent = nullptr);
    ~DataGrid() override;

    // Either a data set (the grid makes its own model) or a shared model of the data module.
    void setDataSet(DataSet* dataSet);
    void setModel(DataSetModel* model);
    DataSet* dataSet() const;
    DataSetModel* model() const;
    DataGridView* view() const { return m_view; }

    // --- columns; fields are found by name when the data set has them (after it opens)
    int addColumn(const Column& column);
    void setColumns(const QList<Column>& columns);
    const Column& column(int index) const;
    int columnCount() const;
    int columnIndex(const QString& field) const;

    void sortByColumn(const QString& field, Qt::SortOrder order = Qt::AscendingOrder);
    // Clicking a column header sorts by it (on by default).
    void setHeaderSortingEnabled(bool enabled);

    // --- modes and the current cell
    void setRowSelect(bool rowSelect);
    bool isRowSelect() const { return m_rowSelect; }
    // Enter on the last cell of the last row asks for a new row (newRowRequested); off, it
    // stays there. The form adds the row, the grid never does.
    void setNewRowOnEnter(bool on) { m_newRowOnEnter = on; }
    bool isNewRowOnEnter() const { return m_newRowOnEnter; }
    QString currentField() const;
    bool setCurrentField(const QString& field);
    // Moves like Enter/Tab (Next) or Shift+Tab (Previous) over the focusable cells.
    bool moveCurrentCell(Move move);
    QWidget* currentEditor() const;
    // The text the grid shows for a cell (lookup name, number format, date).
    QString cellText(int row, const QString& field) const;

    // The list as the user sees it, for saving it elsewhere: the visible columns in their
    // on-screen order, the rows after the filter row in their current order, and a cell's
    // value in its own type (numbers, dates); a look-up or masked column gives its shown text.
    // Rows here are records (the data set's rows); group rows are found through the view rows
    // below.
    QList<int> visibleColumnsInOrder() const;
    int rowCount() const;
    QVariant cellValue(int row, int column) const;
    QString cellDisplayText(int row, int column) const;
    QString columnCaption(int column) const;
    // Decimals the column shows numbers with, -1 when it has no number pattern.
    int columnDecimals(int column) const;

    // --- filter row
    void setFilterRowVisible(bool visible, const QString& prompt = {});
    bool isFilterRowVisible() const { return m_filterVisible; }
    QString filterPrompt() const { return m_filterPrompt; }
    bool isFilterPromptShown() const;
    QLineEdit* filterEditor(const QString& field) const;
    void focusFilterCell(const QString& field);
    // Ctrl+F: the filter cell of the current column, else the first one shown. False when the
    // grid has no filter row.
    bool focusFilter();
    void clearFilter();

    // --- footer
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    QString footerText(const QString& field) const;

    // --- header filter drop-downs (columns with headerFilter): a value chosen there keeps the
    // rows whose text equals it, custom text works as in the filter row, "(Tümü)" lifts the
    // column's filter (its filter row text too). All of it filters the data set itself and
    // combines with the filter row.
    QStringList headerFilterValues(const QString& field) const;
    void setHeaderFilter(const QString& field, const QString& value);
    void setHeaderFilterText(const QString& field, const QString& text);
    void clearHeaderFilter(const QString& field);
    QString headerFilter(const QString& field) const;
    // Opens the column's drop-down under its header; null when the column has none.
    QWidget* showHeaderFilter(const QString& field);

    // --- grouping: a column caption dragged from the header onto the grouping box groups the
    // rows by that column, a further one nests inside; dragged back to the header (or out of
    // the box) it no longer groups. Each group row stands before its records and shows the
    // value and the number of its records; it opens and closes. Group rows are no records: the
    // data set's current row is always a record, and a record the data set moves to is shown.
    void setGroupBoxVisible(bool visible);
    bool isGroupBoxVisible() const { return m_groupBoxVisible; }
    void groupByColumn(const QString& field, int position = -1);
    void ungroupColumn(const QString& field);
    void clearGrouping();
    QStringList groupedFields() const;
    // The drag of a column caption (from the header) or of a grouping (from the box).
    QMimeData* columnMimeData(const QString& field, bool fromGroupBox = false) const;
    // Rows of view()->model(): records and group rows, in the order shown (closed groups
    // keep their rows, hidden).
    int viewRowCount() const;
    int recordOfViewRow(int viewRow) const; // -1 for a group row
    int viewRowOfRecord(int record) const;
    bool isGroupRow(int viewRow) const;
    int groupLevel(int viewRow) const; // 0 for the outermost groups, -1 for a record
    QString groupText(int viewRow) const; // "Birim : KG (2)"
    bool isGroupExpanded(int viewRow) const;
    void setGroupExpanded(int viewRow, bool expanded);
    void expandAllGroups();
    void collapseAllGroups();

    static QString defaultFilterPrompt();
    static QString groupBoxText();
    static QString headerFilterAllText();

Q_SIGNALS:
    // Row-select mode: double click or Enter on a row.
    void rowActivated();
    // Typed text that is not a value of the column; nothing was written. message: the words
    // for a value the column cannot hold (its caption and limit, or its own check's words),
    // empty for text that is no value at all, which the form words itself.
    void invalidInput(const QString& field, const QString& text, const QString& message);
    // A value the user typed or chose differs from what the cell held and went to the row.
    void valueEdited(const QString& field, const QVariant& value);
    // A data set operation the grid started failed (a post on leaving a row, a filter).
    void dataError(const QString& message);
    // Enter on the last cell of the last row (with setNewRowOnEnter) and F8: the form adds
    // or deletes the row with its own routine and questions.
    void newRowRequested();
    void deleteRowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DataGridView;
    friend class DataGridDelegate;
    friend class DataGridModel;
    friend class DataGridHeader;
    friend class GroupByBox;

    void init();
    void connectDataSet();
    void applyColumnLayout();
    void rebuildFilterEditors();
    void rebuildFooterCells();
    void applyFilter();
    bool isEditingRow() const;
    void updateFilterPrompt();
    void invalidateFooter();
    void recomputeFooter() const;
    void refreshFooterLabels();
    void syncViewToDataSet();
    void viewCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void ensureEditor();
    void dropEditor();
    void editorMove(QWidget* editor, Move move);
    // Enter: the next cell, from the last one a new row where the grid asks for one.
    void enterPressed(QWidget* editor);
    bool isFocusableColumn(int column) const;
    QList<int> focusableColumnsInOrder() const;
    int firstFocusableColumn() const;
    void reportError(const QString& message);
    void reportInvalidInput(const QString& field, const QString& text, const QString& message);
    void onHeaderClicked(int section);
    QList<DataSet::FilterCondition> filterConditions(int exceptColumn = -1) const;
    static DataSet::FilterCondition typedCondition(const QString& field, const QString& text);
    void setGrouping(const QList<int>& columns);
    void applyGroupLayout();
    void updateGroupSubtree(int groupRow);
    void showRecordRow(int row);
    int nextShownRecordRow(int row, int step) const;

    DataGridView* m_view = nullptr;
    DataGridHeader* m_header = nullptr;
    DataGridModel* m_gridModel = nullptr;
    DataGridDelegate* m_delegate = nullptr;
    QPointer<DataSetModel> m_model;
    QPointer<DataSet> m_dataSet;
    DataSetModel* m_ownModel = nullptr;
    QList<QMetaObject::Connection> m_dataSetConnections;

    GroupByBox* m_groupBox = nullptr;
    bool m_groupBoxVisible = false;
    bool m_groupLayoutApplied = false;
    QHash<int, DataSet::FilterCondition> m_headerFilters; // by column

    bool m_filterVisible = false;
    QString m_filterPrompt;
    ColumnStrip* m_filterStrip = nullptr;
    QLabel* m_filterPromptLabel = nullptr;
    QList<QLineEdit*> m_filterEditors; // one per column, null where none
    QShortcut* m_findShortcut = nullptr;
    bool m_applyingFilter = false;

    bool m_footerVisible = false;
    ColumnStrip* m_footerStrip = nullptr;
    QList<QLabel*> m_footerLabels;
    mutable QStringList m_footerTexts;
    mutable bool m_footerDirty = true;
    QTimer* m_footerTimer = nullptr;

    bool m_rowSelect = false;
    bool m_newRowOnEnter = false;
    // Filter text typed while a row is being edited waits until the row is written, so the
    // row stays current with what was typed into it.
    bool m_filterPending = false;
    bool m_syncing = false;
    bool m_headerSorting = true;
    bool m_sortingByHeader = false;
    int m_sortSection = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_lastColumn = -1;
};
