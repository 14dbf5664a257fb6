#pragma once

#include "ui/data_grid.h"
#include "ui/opened_from.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

class DataSet;
class DataSetModel;
class QHBoxLayout;
class QLabel;
class QPushButton;

// What the customers and products forms share: one editable list over a data set of the
// master-data transaction, rows added and deleted only through the form's buttons, and one
// save and one cancel for everything done while the form is open. Closing leaves the shared
// data set closed and unfiltered, re-reads the document forms' list when a document form
// opened us, and resets the opener's flag. The commands answer to the program's keys (F7 new,
// F8 delete, F2 save, F3 cancel, Escape closes), and typed work is never dropped unasked.
class Company;

class ListForm : public QDialog {
    Q_OBJECT

public:
    // What tells one list form from the other.
    struct Setup {
        QString objectName;
        QString title;
        DataSetModel* model = nullptr;
        QList<DataGrid::Column> columns;
        QString firstEditableField; // where a new row's cursor goes
        DataSet* documentList = nullptr; // re-read on closing when a document form opened us
        QSize size;
        bool fixedSize = false;
        // Opened from a document form, Enter on the first editable cell (nothing typed in it)
        // or a double click on a row saves and gives that row to the document form.
        bool picksForDocumentForm = false;
    };

    ~ListForm() override;

    DataGrid* grid() const { return m_grid; }
    DataSet* dataSet() const { return m_dataSet; }

    // The commands. Each returns false when it stopped short (nothing to delete, a No, a
    // refused number, a database error shown): the form then stays open with what it holds.
    // Adds a row at the end, writes it at once with its key alone and puts the cursor in its
    // first editable cell.
    bool addRow();
    // Deletes the current row after asking.
    bool deleteRow();
    // Writes the row being edited, commits the transaction and closes.
    bool save();
    // Drops the row being edited, rolls the transaction back and closes.
    bool cancel();
    // "İptal", F3 and Escape: cancel(), after asking when there is typed, unsaved work.
    bool requestCancel();
    // Saves and closes, then makes the current row the current one of the document form's
    // list; only for a picking list opened from a document form.
    bool pick();
    // Anything typed, added or deleted since the form opened that "Kaydet" has not written.
    bool hasUnsavedWork() const;

    // Whether the closing steps have run.
    bool isFinished() const { return m_finished; }
    OpenedFrom openedFrom() const { return m_openedFrom; }
    Company& company() const { return m_company; }

    // The four commands' buttons every list has ("… Ekle (F7)", "… Sil (F8)", "Kaydet (F2)",
    // "İptal (F3)"), and the line beside them where a warning about a typed value stands.
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QLabel* warningLabel() const { return m_warning; }

protected:
    ListForm(Company& company, const Setup& setup, QWidget* parent, OpenedFrom openedFrom);

    QPushButton* makeButton(const QString& objectName, const QString& text);
    // Makes the four command buttons (object names in the order add, delete, save, cancel),
    // lays them out with `extra` after the delete button and last in the tab order, and
    // connects them to the commands.
    void makeCommandButtons(const QString& addCaption, const QString& deleteCaption, const QStringList& objectNames,
        QPushButton* extra = nullptr);
    // The bottom bar: buttons on the left, then on the right.
    void setBottomBar(const QList<QPushButton*>& left, const QList<QPushButton*>& right);
    void setTabChain(const QList<QWidget*>& chain);

    // Runs before the current row is deleted, inside the same savepoint of the form's
    // transaction, so a failed delete leaves the rows it depends on in place.
    virtual void deleteDependents() { }

    // A warning about a value typed (empty: none), shown beside the buttons rather than in a
    // box that would take the next keystrokes.
    void setWarning(const QString& text);
    // Work the form's own code did outside the list's commands (an import).
    void markUnsavedWork() { m_unsavedWork = true; }

    // Opens the form the way the program does: modal, freed when closed.
    static void runModal(ListForm* form);

    // Escape and a close request from the window manager cancel, asking first when there is
    // unsaved work.
    void reject() override;
    void showEvent(QShowEvent* event) override;
    // The command keys, seen before the control that has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The text in the open cell editor goes to its row first, as a key press or a button
    // click would have written it; false when the text was refused.
    bool writeEditor();
    void finish(int result);
    void focusFirstEditableCell();
    void refuseInput(const QString& field, const QString& text, const QString& message);
    bool picks() const;

    Company& m_company;
    DataGrid* m_grid = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    DataSet* m_dataSet = nullptr;
    QString m_firstEditableField;
    OpenedFrom m_openedFrom;
    DataSet* m_documentList = nullptr;
    QHBoxLayout* m_bottomBar = nullptr;
    QLabel* m_warning = nullptr;
    bool m_picksForDocumentForm = false;
    int m_refusedInputs = 0;
    bool m_unsavedWork = false;
    bool m_finished = false;
};
