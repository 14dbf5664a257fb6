#pragma once

#include "report/designer_layout.h"
#include "report/report_template.h"

#include <QDialog>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QUndoStack;

namespace report {

class Report;
class DataTree;
class DesignerCanvas;
class PropertyPanel;
class RulerWidget;

// What is selected: objects (possibly of several bands), and the band the panel and the insert
// commands work on.
struct DesignerSelection {
    QList<ObjectRef> objects;
    int band = -1;

    bool operator==(const DesignerSelection&) const = default;
};

using ObjectEdit = std::function<void(ReportObject&)>;
using BandEdit = std::function<void(Band&)>;

// The report designer: a working copy of a report's template drawn in millimetres, edited with
// the mouse, the keyboard and a property panel, every change one undo step. The report itself
// only changes when the copy is saved.
//
// Mouse and keyboard handlers call the same public routines a test calls; each routine that
// changes the document returns false (and pushes nothing) when it would change nothing.
class ReportDesigner : public QDialog {
    Q_OBJECT

public:
    explicit ReportDesigner(Report* report, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    // Shows the designer maximised until it is closed. Accepted when the template was saved.
    static int design(Report* report, QWidget* parent);

    Report* report() const { return m_report; }
    const ReportTemplate& document() const { return m_document; }
    QUndoStack* undoStack() const { return m_undo; }
    bool isModified() const;
    DesignerCanvas* canvas() const { return m_canvas; }
    PropertyPanel* propertyPanel() const { return m_panel; }
    DataTree* dataTree() const { return m_dataTree; }

    // Grid: mouse work and drops land on it, typed values do not.
    double gridSize() const { return m_gridSize; }
    void setGridSize(double mm);
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on);
    double snap(double mm) const;
    QPointF snap(QPointF mm) const;

    // 1.0 shows the page at its real size on the screen.
    double zoom() const { return m_zoom; }
    void setZoom(double factor);

    // Selection.
    const DesignerSelection& selection() const { return m_selection; }
    QList<ObjectRef> selectedObjects() const { return m_selection.objects; }
    int currentBand() const { return m_selection.band; }
    void selectObject(int band, int object, bool addToSelection = false);
    void toggleObject(int band, int object);
    void selectObjects(const QList<ObjectRef>& objects, bool addToSelection = false);
    void selectBand(int band);
    void selectAll();
    void clearSelection();

    // Where a band's top-left corner (band coordinates (0, 0)) is drawn, in scene millimetres.
    QPointF bandOrigin(int band) const;
    QRectF bandSceneRect(int band) const;

    // Changes of the document, each one undo step.
    bool setObjectGeometry(int band, int object, const QRectF& mm);
    bool moveSelection(QPointF deltaMm);
    bool resizeSelection(QSizeF deltaMm);
    bool editSelection(const QString& label, const ObjectEdit& edit, const QString& mergeKey = {});
    bool editObject(int band, int object, const QString& label, const ObjectEdit& edit);
    // Returns the new object's index in the band, -1 when the band does not exist.
    int addObject(ObjectType type, int band, const QRectF& mm, const QString& text = {});
    int addExpression(const QString& text, int band, QPointF posMm);
    int addField(const QString& dataSet, const QString& field, int band, QPointF posMm);
    int addPicture(int band, QPointF posMm, const QString& imageFile); // errors shown, -1
    bool deleteSelection();
    bool setBandHeight(int band, double mm);
    bool editBand(int band, const QString& label, const BandEdit& edit);
    // Bands are kept in the order the pages print them; a type already present is refused (-1).
    int addBand(BandType type, const QString& dataSet = {});
    bool removeBand(int band);
    bool setPageSetup(const PageSetup& page);

    // Commands that ask the user first (through MessageService / ModalRunner).
    int addBandAsked(BandType type); // asks a detail band's data set
    int addPictureAsked(int band, QPointF posMm);
    bool editPageSetup();
    bool editPrinterOffset();
    bool setPrinterOffset(const QString& printerName, QPointF offsetMm); // errors shown
    bool save();
    bool saveAs();
    // Asks about unsaved changes; true when the designer may close.
    bool confirmClose();

    // The object type the next click on a band places, or nullopt for selecting.
    std::optional<ObjectType> insertTool() const { return m_insertTool; }
    void setInsertTool(std::optional<ObjectType> type);

    // What is drawn: the document, or the document as a mouse drag would leave it.
    const ReportTemplate& displayDocument() const { return m_preview ? *m_preview : m_document; }
    void setPreview(const ReportTemplate& doc);
    void clearPreview();

    // Puts the cursor into the property panel's text editor (double click on an object).
    void editTextOfSelection();
    // Places an expression from the data tree into the current band (double click on a field).
    int addExpressionToCurrentBand(const QString& text);
    void setLastClick(int band, QPointF posMm);

    // One undo step that turns the document into doc and the selection into sel.
    bool commit(
        const QString& label, const ReportTemplate& doc, const DesignerSelection& sel, const QString& mergeKey = {});
    // Used by the undo steps.
    void restoreState(const ReportTemplate& doc, const DesignerSelection& sel);

Q_SIGNALS:
    void selectionChanged();
    void documentChanged();

protected:
    void reject() override;

private:
    void buildUi();
    void buildActions();
    void refreshAll();
    void refreshPanel();
    void refreshActions();
    // The one way the selection changes outside undo: clamped, drawn, told.
    void setSelection(DesignerSelection selection);
    void refreshTitle();
    void fillAddBandMenu();
    DesignerSelection clampedSelection(const DesignerSelection& sel, const ReportTemplate& doc) const;
    bool writeTo(const QString& path);
    QString uniqueName(const ReportTemplate& doc, ObjectType type) const;

    Report* m_report = nullptr;
    ReportTemplate m_document;
    std::optional<ReportTemplate> m_preview;
    DesignerSelection m_selection;
    QUndoStack* m_undo = nullptr;
    bool m_savedOnce = false;
    bool m_restoring = false;

    double m_gridSize = 1.0;
    bool m_snap = true;
    double m_zoom = 1.0;
    std::optional<ObjectType> m_insertTool;
    int m_lastClickBand = -1;
    QPointF m_lastClickMm;

    QMainWindow* m_window = nullptr;
    DesignerCanvas* m_canvas = nullptr;
    RulerWidget* m_hRuler = nullptr;
    RulerWidget* m_vRuler = nullptr;
    PropertyPanel* m_panel = nullptr;
    DataTree* m_dataTree = nullptr;
    QLabel* m_status = nullptr;
    QComboBox* m_zoomCombo = nullptr;
    QComboBox* m_gridCombo = nullptr;
    QMenu* m_addBandMenu = nullptr;
    QAction* m_snapAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_removeBandAction = nullptr;
    QActionGroup* m_toolGroup = nullptr;
    QAction* m_selectTool = nullptr;
    QList<QPair<ObjectType, QAction*>> m_toolActions;
};

} // namespace report
