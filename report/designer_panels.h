#pragma once

#include "report/report_designer.h"

#include <QDialog>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace report {

class Report;

// A decimal entry (millimetres, points): a Turkish comma or a point, read when the user leaves
// it or presses Enter. Text that is not a number puts the last value back.
class DecimalEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit DecimalEdit(QWidget* parent = nullptr);
    void setValue(double value);
    std::optional<double> value() const; // what is typed now
    void commit(); // emits valueEdited if the typed value differs
    void revert(); // back to the value before the last valueEdited

Q_SIGNALS:
    void valueEdited(double value);

private:
    double m_value = 0;
    double m_previous = 0;
};

// The properties of the selected objects (the first one's values shown, edits applied to all)
// or of the current band.
class PropertyPanel : public QWidget {
    Q_OBJECT

public:
    explicit PropertyPanel(QWidget* parent = nullptr);

    void showNothing(const PageSetup& page);
    // key tells one selection from another, so typing into the text merges into one undo step
    // only while the same objects stay selected.
    void showObject(const ReportObject& object, int count, const QString& where, const QString& key);
    void showBand(const Band& band, const QStringList& dataSets);
    void focusText();
    void commitPending(); // a typed value not yet confirmed with Enter

Q_SIGNALS:
    void objectEdit(const QString& label, const report::ObjectEdit& edit, const QString& mergeKey);
    void bandEdit(const QString& label, const report::BandEdit& edit);

private:
    void emitObject(const QString& label, const ObjectEdit& edit, const QString& mergeKey = {});
    void emitGeometry(int coord, double value);
    void emitAlignment();
    void chooseColor(bool fill);
    QGroupBox* group(const QString& title, const QString& name);

    bool m_updating = false;
    QString m_key;
    ObjectType m_type = ObjectType::Text;
    QColor m_color;
    QColor m_fill;

    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QGroupBox* m_geometryGroup = nullptr;
    QGroupBox* m_textGroup = nullptr;
    QGroupBox* m_fontGroup = nullptr;
    QGroupBox* m_alignGroup = nullptr;
    QGroupBox* m_frameGroup = nullptr;
    QGroupBox* m_formatGroup = nullptr;
    QGroupBox* m_lineGroup = nullptr;
    QGroupBox* m_bandGroup = nullptr;
    DecimalEdit* m_geometry[4] = {};
    QPlainTextEdit* m_text = nullptr;
    QFontComboBox* m_fontFamily = nullptr;
    DecimalEdit* m_fontSize = nullptr;
    QToolButton* m_bold = nullptr;
    QToolButton* m_italic = nullptr;
    QToolButton* m_underline = nullptr;
    QComboBox* m_alignH = nullptr;
    QComboBox* m_alignV = nullptr;
    QCheckBox* m_wordWrap = nullptr;
    QCheckBox* m_frameSides[4] = {};
    DecimalEdit* m_frameWidth = nullptr;
    QComboBox* m_formatKind = nullptr;
    QComboBox* m_formatPattern = nullptr;
    DecimalEdit* m_lineWidth = nullptr;
    QPushButton* m_colorButton = nullptr;
    QPushButton* m_fillButton = nullptr;
    QToolButton* m_noFillButton = nullptr;
    QLabel* m_bandType = nullptr;
    DecimalEdit* m_bandHeight = nullptr;
    QComboBox* m_bandDataSet = nullptr;
    QCheckBox* m_onFirstPage = nullptr;
    QCheckBox* m_onLastPage = nullptr;
};

// The "Veri" tree: each bound data set with its fields, the built-in expressions and the
// variables, each dragged onto a band as a text object.
class DataTree : public QTreeWidget {
    Q_OBJECT

public:
    static QString mimeType();

    explicit DataTree(QWidget* parent = nullptr);
    void fill(const Report& report);
    QTreeWidgetItem* findExpression(const QString& expression) const;

Q_SIGNALS:
    void expressionActivated(const QString& expression);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

class PageSetupDialog : public QDialog {
    Q_OBJECT

public:
    explicit PageSetupDialog(const PageSetup& page, QWidget* parent = nullptr);
    // nullopt when a value is not a number.
    std::optional<PageSetup> value() const;

private:
    void paperChosen(int index);

    QComboBox* m_paper = nullptr;
    DecimalEdit* m_width = nullptr;
    DecimalEdit* m_height = nullptr;
    DecimalEdit* m_margins[4] = {}; // left, top, right, bottom
};

// Picks a printer and its fitting offset; the offset shown follows the printer chosen.
class PrinterOffsetDialog : public QDialog {
    Q_OBJECT

public:
    explicit PrinterOffsetDialog(QWidget* parent = nullptr);
    QString printerName() const;
    std::optional<QPointF> offsetMm() const;

private:
    void printerChosen();

    QComboBox* m_printer = nullptr;
    DecimalEdit* m_x = nullptr;
    DecimalEdit* m_y = nullptr;
};

// Checks a page setup the designer is given; empty when it can be used.
QString pageSetupProblem(const PageSetup& page);

} // namespace report
