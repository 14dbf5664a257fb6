#pragma once

#include "ui/data_grid.h"

#include <QDialog>

class DataSet;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class Transaction;
class VerticalGrid;

// The shape the companies and users forms share: a list page, a detail page over the same
// data set, and add/change modes in which only the detail page, "Kaydet" and "İptal" take
// input while "Kapat" waits. F7 adds, F2 saves, F3 cancels and Escape closes; typed work is
// never dropped unasked.
class RecordPagesForm : public QDialog {
    Q_OBJECT

public:
    enum class Mode { None, Add, Change };
    // The picture on every row of the list.
    enum class RowPicture { Company, User };

    Mode mode() const { return m_mode; }

    QTabWidget* pages() const { return m_pages; }
    DataGrid* list() const { return m_list; }
    VerticalGrid* detail() const { return m_detail; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* closeButton() const { return m_closeButton; }

    // The pending edit and what the transaction holds are dropped, back to the list.
    void cancel();
    // "İptal" and F3: cancel(), after asking when something was typed; false when the user
    // stayed (or there was nothing to cancel).
    bool requestCancel();
    // Something typed on the detail page that "Kaydet" has not written.
    bool hasUnsavedWork() const;
    // "Kapat": a pending edit is saved or dropped after a question, then the form closes.
    void closeForm();

protected:
    RecordPagesForm(DataSet* dataSet, Transaction* transaction, const QString& listTitle, const QString& detailTitle,
        QWidget* parent);

    // Shows the detail page ready for input, the named row's editor open.
    void enterMode(Mode mode, const QString& firstField);
    // Back to the list, the detail page taking no input.
    void leaveMode();
    void focusDetailRow(const QString& field);
    void reopen();
    void showInfo(const QString& text);

    // The list's columns after a narrow leading one with the same small picture on every row.
    void setListColumns(RowPicture picture, const QList<DataGrid::Column>& columns);

    // The list page's own buttons and the text under the detail grid. The add command's
    // button is the one F7 presses.
    void addListButton(QPushButton* button);
    void setNewButton(QPushButton* button);
    void setDetailNote(const QString& text);
    QVBoxLayout* detailLayout() const { return m_detailLayout; }

    // Extra checks before "Kapat" may close; false keeps the form open.
    virtual bool canClose() { return true; }

    // The command keys, seen before the control that has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public Q_SLOTS:
    // Escape and the window manager's close: a pending edit is cancelled (asked first when
    // something was typed), then the form closes as "Kapat" does.
    void reject() override;

protected:
    DataSet* m_dataSet;
    Transaction* m_transaction;

private:
    QTabWidget* m_pages = nullptr;
    DataGrid* m_list = nullptr;
    VerticalGrid* m_detail = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_newButton = nullptr;
    Mode m_mode = Mode::None;
    bool m_edited = false;
    class QHBoxLayout* m_listButtonLayout = nullptr;
    QLabel* m_note = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    bool m_closing = false;
};
