#pragma once

#include "db/dataset.h"
#include "platform/decimal.h"

#include <functional>

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;

// One record of a data set (its current row) shown as a column of captions and editors,
// one row per field, with category rows as bold headings between them. Editors follow the
// data set's current row; a finished edit (Enter, leaving the editor, a pick from a list)
// is written to the row with setValue. Posting is the form's decision.
class VerticalGrid : public QWidget {
    Q_OBJECT

public:
    struct Row {
        enum class Kind { Category, Text, Masked, Password, Date, Time, DropDown, ValueList, Memo };

        Row() = default;
        Row(Kind kind, const QString& field, const QString& caption)
            : kind(kind)
            , field(field)
            , caption(caption)
        {
        }

        Kind kind = Kind::Text;
        QString field;
        QString caption;
        bool visible = true;
        bool focusable = true;
        bool readOnly = false;
        QString inputMask; // Masked
        QStringList items; // DropDown: suggestions; typed values are taken too
        QList<QPair<QString, QString>> values; // ValueList: stored value, shown caption
        // A number below it is refused as one beyond the column's range is (a counter from 1).
        std::optional<Decimal> minimum;
        // Password: what the column keeps for typed text (a hash). With it the stored value
        // never reaches the editor (a set one shows as dots) and only typed text is written.
        std::function<QVariant(const QString&)> storedValue;
    };

    explicit VerticalGrid(QWidget* parent = nullptr);
    explicit VerticalGrid(DataSet* dataSet, QWidget* parent = nullptr);
    ~VerticalGrid() override;

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }

    int addRow(const Row& row);
    void setRows(const QList<Row>& rows);
    const Row& row(int index) const;
    int rowCount() const { return int(m_rows.size()); }
    int rowIndex(const QString& field) const;
    void setRowVisible(const QString& field, bool visible);

    // The editor of a field's row (QLineEdit, QComboBox or QPlainTextEdit); null for none.
    QWidget* editor(const QString& field) const;
    QLabel* captionLabel(int row) const;

    void setCaptionWidth(int width);
    int captionWidth() const { return m_captionWidth; }

    // Shows the current row again, dropping whatever was typed and not yet written.
    void reload();
    // Writes every editor that differs from the row (before a post). False when one held
    // text that is not a value of its field; that one was reported with invalidInput.
    bool commit();

Q_SIGNALS:
    // message: the words for a value the field cannot hold (its caption and limit), empty for
    // text that is no value at all, which the form words itself.
    void invalidInput(const QString& field, const QString& text, const QString& message);
    void dataError(const QString& message);
    // A value the user typed or chose differs from what the row held and went to the record.
    void valueEdited(const QString& field, const QVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowState {
        Row def;
        QLabel* caption = nullptr;
        QWidget* editor = nullptr;
        QString given; // what the editor was loaded with: the same text at the end is no edit
    };

    void build(int index);
    void clearRows();
    void loadRow(int index);
    void loadAll(bool keepTyping);
    bool commitRow(int index);
    bool isTyping(int index) const;
    QString editorText(int index) const;
    int rowOfEditor(const QObject* object) const;
    // The next row (step 1) or the previous one (-1) that takes the focus.
    bool focusNextRow(int from, int step = 1);
    void reportError(const QString& message);

    QPointer<DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    QWidget* m_body = nullptr;
    QGridLayout* m_layout = nullptr;
    QList<RowState> m_rows;
    int m_captionWidth = 140;
    bool m_loading = false;
    // The row whose editor refused a key for its decimals: digits after it are not taken.
    int m_decimalsRefused = -1;
    // A message about refused decimals is open: the editor keeps its text meanwhile.
    bool m_warning = false;
};
