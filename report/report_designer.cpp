/*
 * Runs the report template editor as a modal dialog. It works on a private copy of the report's
 * template, and every change goes through commit(). commit() pushes a DocumentCommand holding the
 * whole template and the selection from before and after the change, so undo and redo just swap in
 * one snapshot or the other through restoreState(). Panels, canvas, rulers and actions are
 * refreshed from m_document and m_selection after each state change. The edited copy goes back to
 * the Report only when writeTo() succeeds, and reject() asks about unsaved changes before the
 * dialog closes.
 */
#include "report/report_designer.h"

#include "platform/program_name.h"
#include "report/designer_canvas.h"
#include "report/designer_panels.h"
#include "report/printer_offsets.h"
#include "report/report_data.h"
#include "report/report_engine.h"
#include "ui/error_display.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Used both as the heading of the designer's message boxes and, in refreshTitle(), as the start of
// the window title.
const QString kTitle = QStringLiteral("Rapor Tasarımı");

// One step of the undo history: the whole document before and after, which is small enough for
// report templates and makes every undo exact.
class DocumentCommand : public QUndoCommand {
public:
    // The selection is stored with each snapshot, so undo and redo also bring back what was
    // selected when the step was made.
    DocumentCommand(ReportDesigner* designer, const QString& text, ReportTemplate before, ReportTemplate after,
        DesignerSelection selBefore, DesignerSelection selAfter, QString mergeKey)
        : QUndoCommand(text)
        , m_designer(designer)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_selBefore(std::move(selBefore))
        , m_selAfter(std::move(selAfter))
        , m_mergeKey(std::move(mergeKey))
    {
    }

    // QUndoStack::push calls redo() right away, so pushing this command is what applies the new
    // template to the designer.
    void undo() override { m_designer->restoreState(m_before, m_selBefore); }
    void redo() override { m_designer->restoreState(m_after, m_selAfter); }

    // Typing into the text editor merges into one step while the same objects stay selected.
    int id() const override { return m_mergeKey.isEmpty() ? -1 : 1; }
    // Keeps this step's "before" and takes the newer step's "after". For example, typing "a" then
    // "b" into the same selection leaves one step from the old text to "ab".
    bool mergeWith(const QUndoCommand* other) override
    {
        // The cast holds because mergeWith is only offered commands with the same id, and only
        // DocumentCommand is pushed on this stack.
        const auto* o = static_cast<const DocumentCommand*>(other);
        if (o->m_mergeKey != m_mergeKey)
            return false;
        m_after = o->m_after;
        m_selAfter = o->m_selAfter;
        // Typing that ends where it started makes the step obsolete, and QUndoStack then drops it
        // instead of keeping a step that does nothing.
        setObsolete(m_after == m_before);
        return true;
    }

private:
    // Not owned; the destructor clears the stack before the designer goes away.
    ReportDesigner* m_designer;
    ReportTemplate m_before;
    ReportTemplate m_after;
    DesignerSelection m_selBefore;
    DesignerSelection m_selAfter;
    // Empty means the step never merges.
    QString m_mergeKey;
};

// True only when both indexes point at an existing object in doc. restoreState relies on this to
// drop stale references after bands or objects are removed.
bool validRef(const ReportTemplate& doc, int band, int object)
{
    return band >= 0 && band < doc.bands.size() && object >= 0 && object < doc.bands[band].objects.size();
}

// Starting heights in millimetres for a new band; addBand still caps them at the page's printable
// height.
double defaultBandHeight(BandType type)
{
    switch (type) {
    case BandType::PageHeader:
        return 15;
    case BandType::Header:
        return 40;
    case BandType::DetailHeader:
        return 8;
    case BandType::Detail:
    case BandType::Detail2:
    case BandType::Detail3:
        return 6;
    case BandType::Summary:
        return 20;
    case BandType::PageFooter:
        return 15;
    }
    // Reached only for a value outside the cases listed above.
    return 10;
}

// Sets the order in which fillAddBandMenu lists the bands that can still be added.
constexpr BandType kBandTypes[] = { BandType::PageHeader, BandType::Header, BandType::DetailHeader, BandType::Detail,
    BandType::Detail2, BandType::Detail3, BandType::Summary, BandType::PageFooter };

// Shown names of object types, used in the insert menu, the tool tips and the undo labels.
QString objectTypeName(ObjectType type)
{
    switch (type) {
    case ObjectType::Text:
        return QStringLiteral("Metin");
    case ObjectType::Line:
        return QStringLiteral("Çizgi");
    case ObjectType::Rect:
        return QStringLiteral("Dikdörtgen");
    case ObjectType::Picture:
        return QStringLiteral("Resim");
    }
    return {};
}

// Small drawn icons for the insert tools, so they read the same on every desktop theme.
QIcon toolIcon(ObjectType type)
{
    // Drawn on a transparent 24×24 pixmap; the tool bar shows it at 20×20.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x30, 0x50), 2));
    switch (type) {
    case ObjectType::Text: {
        QFont f;
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("T"));
        break;
    }
    case ObjectType::Line:
        p.drawLine(3, 20, 21, 4);
        break;
    case ObjectType::Rect:
        p.drawRect(4, 6, 16, 12);
        break;
    case ObjectType::Picture:
        p.setPen(QPen(QColor(0x20, 0x30, 0x50), 1.5));
        p.drawRect(3, 5, 18, 14);
        p.setBrush(QColor(0x3a, 0x8a, 0x3a));
        p.drawPolygon(QPolygon({ QPoint(5, 17), QPoint(11, 10), QPoint(15, 14), QPoint(17, 12), QPoint(20, 17) }));
        break;
    }
    return QIcon(pm);
}

// An arrow drawn for the select tool, so it matches the drawn insert icons.
QIcon pointerIcon()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x30, 0x50), 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({ QPointF(7, 3), QPointF(7, 19), QPointF(11, 15), QPointF(14, 21), QPointF(16.5, 20),
        QPointF(13.5, 14), QPointF(18.5, 14) }));
    return QIcon(pm);
}

} // namespace

// m_document starts as a copy of the report's definition; nothing reaches the Report until writeTo
// succeeds.
ReportDesigner::ReportDesigner(Report* report, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_document(report->definition())
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    // Created before buildActions, which connects the undo and redo actions to its signals.
    m_undo = new QUndoStack(this);
    buildUi();
    buildActions();
    // The title and status message follow the clean state, so undoing back to the saved step shows
    // the document as unmodified again.
    connect(m_undo, &QUndoStack::cleanChanged, this, &ReportDesigner::refreshTitle);
    // Filled once from the report's data; later edits to the template do not refill it.
    m_dataTree->fill(*m_report);
    // Shown maximised; restored, it still fits a 1366×768 screen with its frame.
    resize(1280, 680);
    // First full refresh, so canvas, panel, actions and title all show the loaded template.
    refreshAll();
}

ReportDesigner::~ReportDesigner()
{
    // The undo steps call back into the designer; they go before the widgets do.
    m_undo->clear();
}

// Static entry point. The result is what reject() passes to done(): Accepted when the template was
// written to disk at least once during the session.
int ReportDesigner::design(Report* report, QWidget* parent)
{
    ReportDesigner designer(report, parent);
    // Sets the flag before the dialog is shown, so it opens maximised.
    designer.setWindowState(designer.windowState() | Qt::WindowMaximized);
    return ModalRunner::exec(&designer);
}

bool ReportDesigner::isModified() const
{
    // Compares the undo stack's index with its clean index, so only saved or undone-back-to-saved
    // states count as unmodified.
    return !m_undo->isClean();
}

// --- building the window -----------------------------------------------------------------------

void ReportDesigner::buildUi()
{
    // A QMainWindow is nested inside the dialog so that it can have a menu bar, a tool bar, docks
    // and a status bar.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_window = new QMainWindow(this);
    // A main window always makes itself a window; here it is the dialog's content.
    m_window->setWindowFlags(Qt::Widget);
    m_window->setObjectName(QStringLiteral("designerWindow"));
    // Lets the docks be stacked inside one side area.
    m_window->setDockNestingEnabled(true);
    outer->addWidget(m_window);

    auto* central = new QWidget(m_window);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_canvas = new DesignerCanvas(this, central);
    m_hRuler = new RulerWidget(Qt::Horizontal, m_canvas, this, central);
    m_vRuler = new RulerWidget(Qt::Vertical, m_canvas, this, central);
    // Fills the corner where the rulers meet, sized to the vertical ruler's width and the
    // horizontal ruler's height.
    auto* corner = new QLabel(QStringLiteral("mm"), central);
    corner->setAlignment(Qt::AlignCenter);
    corner->setFixedSize(m_vRuler->sizeHint().width(), m_hRuler->sizeHint().height());
    QFont cf = corner->font();
    cf.setPixelSize(9);
    corner->setFont(cf);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(m_hRuler, 0, 1);
    grid->addWidget(m_vRuler, 1, 0);
    grid->addWidget(m_canvas, 1, 1);
    m_window->setCentralWidget(central);

    m_panel = new PropertyPanel;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("propertyScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_panel);
    auto* propertyDock = new QDockWidget(QStringLiteral("Özellikler"), m_window);
    propertyDock->setObjectName(QStringLiteral("propertyDock"));
    // Without DockWidgetClosable the docks have no close button, so the user cannot lose them with
    // no way to bring them back.
    propertyDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    propertyDock->setWidget(scroll);
    propertyDock->setMinimumWidth(270);
    m_window->addDockWidget(Qt::RightDockWidgetArea, propertyDock);

    m_dataTree = new DataTree;
    auto* dataDock = new QDockWidget(QStringLiteral("Veri"), m_window);
    dataDock->setObjectName(QStringLiteral("dataDock"));
    dataDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dataDock->setWidget(m_dataTree);
    dataDock->setMinimumWidth(200);
    m_window->addDockWidget(Qt::LeftDockWidgetArea, dataDock);
    // Sets the starting widths of the left (data) and right (properties) docks in one call.
    m_window->resizeDocks({ dataDock, propertyDock }, { 210, 300 }, Qt::Horizontal);

    m_status = new QLabel(m_window);
    m_status->setObjectName(QStringLiteral("designerStatus"));
    m_window->statusBar()->addWidget(m_status, 1);

    // Inside the designer Enter confirms a typed value; it must not press a panel button.
    const auto buttons = m_panel->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        b->setAutoDefault(false);

    connect(m_panel, &PropertyPanel::objectEdit, this,
        [this](const QString& label, const ObjectEdit& edit, const QString& key) { editSelection(label, edit, key); });
    connect(m_panel, &PropertyPanel::bandEdit, this,
        [this](const QString& label, const BandEdit& edit) { editBand(m_selection.band, label, edit); });
    // Activating an expression in the data tree adds it as a text object in the selected band.
    connect(m_dataTree, &DataTree::expressionActivated, this, &ReportDesigner::addExpressionToCurrentBand);
    // The canvas reports band-relative millimetres, with band -1 when the pointer is outside every
    // band. Adding the band origin turns a band position into the ruler's coordinates. For
    // example, a band starting at y 15 with the pointer at y 3 puts the marker at 18.
    connect(m_canvas, &DesignerCanvas::mousePositionChanged, this, [this](int band, QPointF pos) {
        const DesignerLayout layout(displayDocument());
        const QPointF scene = band >= 0 ? pos + layout.bandOrigin(band) : pos;
        m_hRuler->setMarker(scene);
        m_vRuler->setMarker(scene);
        // The status text is only replaced while the pointer is over a band, so it keeps the last
        // band position otherwise.
        if (band >= 0)
            m_status->setText(QStringLiteral("%1   X: %2   Y: %3 mm")
                                  .arg(bandTypeCaption(displayDocument().bands[band].type), decimalText(pos.x(), 1),
                                      decimalText(pos.y(), 1)));
    });
}

void ReportDesigner::buildActions()
{
    QMenuBar* bar = m_window->menuBar();
    QToolBar* tools = m_window->addToolBar(QStringLiteral("Araçlar"));
    tools->setObjectName(QStringLiteral("designerToolBar"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->setIconSize(QSize(20, 20));

    // Each action gets an object name and is parented to the dialog. A shortcut is set only when
    // one is given.
    auto action = [this](const QString& name, const QString& text, const QKeySequence& key = {}) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };

    // Dosya
    QMenu* file = bar->addMenu(QStringLiteral("&Dosya"));
    QAction* save = action(QStringLiteral("actionSave"), QStringLiteral("Kaydet"), QKeySequence::Save);
    save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(save, &QAction::triggered, this, &ReportDesigner::save);
    QAction* saveAs = action(QStringLiteral("actionSaveAs"), QStringLiteral("Farklı Kaydet..."),
        QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    connect(saveAs, &QAction::triggered, this, &ReportDesigner::saveAs);
    QAction* page = action(QStringLiteral("actionPageSetup"), QStringLiteral("Sayfa Yapısı..."));
    connect(page, &QAction::triggered, this, &ReportDesigner::editPageSetup);
    QAction* offset = action(QStringLiteral("actionPrinterOffset"), QStringLiteral("Yazıcı Kaydırma..."));
    connect(offset, &QAction::triggered, this, &ReportDesigner::editPrinterOffset);
    QAction* close = action(QStringLiteral("actionClose"), QStringLiteral("Kapat"));
    connect(close, &QAction::triggered, this, &QDialog::close);
    file->addAction(save);
    file->addAction(saveAs);
    file->addSeparator();
    file->addAction(page);
    file->addAction(offset);
    file->addSeparator();
    file->addAction(close);

    // Düzen
    QMenu* edit = bar->addMenu(QStringLiteral("Dü&zen"));
    // Fixed texts keep the tool bar steady; the step to be undone is in the tool tip.
    QAction* undo = action(QStringLiteral("actionUndo"), QStringLiteral("Geri Al"), QKeySequence::Undo);
    undo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    undo->setEnabled(false);
    connect(undo, &QAction::triggered, m_undo, &QUndoStack::undo);
    // Undo and redo follow the stack's state, so they stay disabled until there is a step to take.
    connect(m_undo, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(m_undo, &QUndoStack::undoTextChanged, undo,
        [undo](const QString& text) { undo->setToolTip(QStringLiteral("Geri Al: ") + text); });
    QAction* redo = action(QStringLiteral("actionRedo"), QStringLiteral("Yinele"));
    redo->setShortcuts({ QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z")) });
    redo->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    redo->setEnabled(false);
    connect(redo, &QAction::triggered, m_undo, &QUndoStack::redo);
    connect(m_undo, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    connect(m_undo, &QUndoStack::redoTextChanged, redo,
        [redo](const QString& text) { redo->setToolTip(QStringLiteral("Yinele: ") + text); });
    // Delete is the canvas's key: in a text field it deletes text.
    m_deleteAction = action(QStringLiteral("actionDelete"), QStringLiteral("Sil"));
    m_deleteAction->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    connect(m_deleteAction, &QAction::triggered, this, &ReportDesigner::deleteSelection);
    QAction* all = action(QStringLiteral("actionSelectAll"), QStringLiteral("Tümünü Seç"));
    connect(all, &QAction::triggered, this, &ReportDesigner::selectAll);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    edit->addAction(m_deleteAction);
    edit->addAction(all);

    // Ekle
    QMenu* insert = bar->addMenu(QStringLiteral("&Ekle"));
    // A QActionGroup is exclusive by default, so checking one insert tool unchecks the select tool
    // and the others.
    m_toolGroup = new QActionGroup(this);
    m_selectTool = action(QStringLiteral("toolSelect"), QStringLiteral("Seç"));
    m_selectTool->setCheckable(true);
    m_selectTool->setChecked(true);
    m_selectTool->setIcon(pointerIcon());
    m_toolGroup->addAction(m_selectTool);
    connect(m_selectTool, &QAction::triggered, this, [this] { setInsertTool(std::nullopt); });
    const std::pair<ObjectType, const char*> toolNames[] = { { ObjectType::Text, "toolText" },
        { ObjectType::Line, "toolLine" }, { ObjectType::Rect, "toolRect" }, { ObjectType::Picture, "toolPicture" } };
    insert->addAction(m_selectTool);
    for (const auto& [type, name] : toolNames) {
        QAction* a = action(QLatin1String(name), objectTypeName(type));
        a->setCheckable(true);
        a->setIcon(toolIcon(type));
        a->setToolTip(QStringLiteral("%1 ekle: bir banda tıklayın ya da sürükleyin").arg(objectTypeName(type)));
        m_toolGroup->addAction(a);
        insert->addAction(a);
        // A copy is needed because structured bindings cannot be captured by a lambda before
        // C++20.
        const ObjectType t = type;
        connect(a, &QAction::triggered, this, [this, t] { setInsertTool(t); });
        m_toolActions.append({ type, a });
    }
    insert->addSeparator();
    m_addBandMenu = insert->addMenu(QStringLiteral("Bant Ekle"));
    m_addBandMenu->setObjectName(QStringLiteral("addBandMenu"));
    // The menu is rebuilt each time it opens, so it lists only the band types not yet in the
    // document.
    connect(m_addBandMenu, &QMenu::aboutToShow, this, &ReportDesigner::fillAddBandMenu);
    m_removeBandAction = action(QStringLiteral("actionRemoveBand"), QStringLiteral("Bandı Sil"));
    // Removes whichever band is selected when triggered; refreshActions enables this action only
    // when a band is selected and no objects are.
    connect(m_removeBandAction, &QAction::triggered, this, [this] { removeBand(m_selection.band); });
    insert->addAction(m_removeBandAction);

    // Görünüm
    QMenu* view = bar->addMenu(QStringLiteral("&Görünüm"));
    m_snapAction = action(QStringLiteral("actionSnap"), QStringLiteral("Izgaraya Yapış"));
    m_snapAction->setCheckable(true);
    m_snapAction->setChecked(m_snap);
    // Uses toggled and not triggered, so setSnapToGrid also runs when the check state is changed
    // from code; setSnapToGrid's own guard ends the loop.
    connect(m_snapAction, &QAction::toggled, this, &ReportDesigner::setSnapToGrid);
    QAction* zoomIn = action(QStringLiteral("actionZoomIn"), QStringLiteral("Yakınlaştır"), QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, this, [this] { setZoom(m_zoom * 1.25); });
    QAction* zoomOut = action(QStringLiteral("actionZoomOut"), QStringLiteral("Uzaklaştır"), QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [this] { setZoom(m_zoom / 1.25); });
    QAction* real = action(
        QStringLiteral("actionZoomReal"), QStringLiteral("Gerçek Boyut"), QKeySequence(QStringLiteral("Ctrl+0")));
    connect(real, &QAction::triggered, this, [this] { setZoom(1.0); });
    view->addAction(m_snapAction);
    view->addSeparator();
    view->addAction(zoomIn);
    view->addAction(zoomOut);
    view->addAction(real);

    // The tool bar.
    tools->addAction(save);
    tools->addSeparator();
    tools->addAction(undo);
    tools->addAction(redo);
    tools->addAction(m_deleteAction);
    tools->addSeparator();
    tools->addAction(m_selectTool);
    for (const auto& [type, a] : m_toolActions)
        tools->addAction(a);
    tools->addSeparator();
    auto* bandButton = new QPushButton(QStringLiteral("Bant Ekle"), tools);
    bandButton->setObjectName(QStringLiteral("addBandButton"));
    bandButton->setAutoDefault(false);
    bandButton->setFlat(true);
    bandButton->setMenu(m_addBandMenu);
    tools->addWidget(bandButton);
    tools->addAction(m_removeBandAction);
    tools->addSeparator();
    tools->addAction(page);
    tools->addSeparator();
    tools->addAction(m_snapAction);
    tools->addWidget(new QLabel(QStringLiteral(" Izgara: "), tools));
    m_gridCombo = new QComboBox(tools);
    m_gridCombo->setObjectName(QStringLiteral("gridSize"));
    m_gridCombo->setEditable(true);
    m_gridCombo->setInsertPolicy(QComboBox::NoInsert);
    // Editable, so any size in the accepted range can be typed; these items are only common
    // choices.
    m_gridCombo->addItems({ QStringLiteral("0,5"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2,5"),
        QStringLiteral("5") });
    m_gridCombo->setCurrentText(decimalText(m_gridSize));
    m_gridCombo->setMinimumContentsLength(4);
    tools->addWidget(m_gridCombo);
    tools->addWidget(new QLabel(QStringLiteral(" mm  "), tools));
    // Accepts values above 0 and up to 50 mm, the same range setGridSize takes. Anything else puts
    // the current size back into the field.
    auto gridEntered = [this] {
        const auto v = parseDecimalText(m_gridCombo->currentText());
        if (v && *v > 0 && *v <= 50)
            setGridSize(*v);
        else
            m_gridCombo->setCurrentText(decimalText(m_gridSize));
    };
    // Both choosing an item and finishing typed text go through the same check.
    connect(m_gridCombo, &QComboBox::activated, this, gridEntered);
    connect(m_gridCombo->lineEdit(), &QLineEdit::editingFinished, this, gridEntered);

    m_zoomCombo = new QComboBox(tools);
    m_zoomCombo->setObjectName(QStringLiteral("zoomCombo"));
    m_zoomCombo->setEditable(true);
    m_zoomCombo->setInsertPolicy(QComboBox::NoInsert);
    for (int z : { 50, 75, 100, 125, 150, 200, 300, 400 })
        m_zoomCombo->addItem(QStringLiteral("%%1").arg(z), z);
    m_zoomCombo->setMinimumContentsLength(5);
    tools->addWidget(m_zoomCombo);
    // Strips the percent sign and accepts 10 to 800, which matches setZoom's clamp of 0.1 to 8. An
    // invalid entry re-applies the current zoom, which also rewrites the field.
    auto zoomEntered = [this] {
        QString t = m_zoomCombo->currentText();
        t.remove(QLatin1Char('%'));
        const auto v = parseDecimalText(t);
        if (v && *v >= 10 && *v <= 800)
            setZoom(*v / 100.0);
        else
            setZoom(m_zoom);
    };
    connect(m_zoomCombo, &QComboBox::activated, this, zoomEntered);
    connect(m_zoomCombo->lineEdit(), &QLineEdit::editingFinished, this, zoomEntered);
    // Shows the starting zoom in the combo and applies it to the canvas.
    setZoom(m_zoom);

    // Shortcuts work anywhere in the designer, also while a panel field has the focus.
    for (QAction* a : { save, saveAs, undo, redo, zoomIn, zoomOut, real })
        addAction(a);
}

void ReportDesigner::fillAddBandMenu()
{
    // clear() deletes the actions the menu made last time, and with them their connections.
    m_addBandMenu->clear();
    for (BandType type : kBandTypes) {
        // Only one band of each type is allowed, so types already in the document are left out.
        if (m_document.band(type))
            continue;
        QAction* a = m_addBandMenu->addAction(bandTypeCaption(type));
        connect(a, &QAction::triggered, this, [this, type] { addBandAsked(type); });
    }
    // When every type exists, the menu shows a single disabled line instead of opening empty.
    if (m_addBandMenu->isEmpty())
        m_addBandMenu->addAction(QStringLiteral("Bütün bantlar var"))->setEnabled(false);
}

// --- refreshing --------------------------------------------------------------------------------

void ReportDesigner::refreshAll()
{
    m_canvas->documentChanged();
    refreshPanel();
    refreshActions();
    refreshTitle();
}

void ReportDesigner::refreshPanel()
{
    // For several selected objects the panel shows the first and gets the count. The key lists
    // every ref as "band.object;", for example "0.2;1.5;" for objects (0,2) and (1,5). Panel edits
    // pass this key back as the merge key, so edits merge only while the same objects stay
    // selected.
    if (!m_selection.objects.isEmpty()) {
        const ObjectRef r = m_selection.objects.constFirst();
        const Band& band = m_document.bands[r.band];
        QString key;
        for (const ObjectRef& o : m_selection.objects)
            key += QStringLiteral("%1.%2;").arg(o.band).arg(o.object);
        m_panel->showObject(band.objects[r.object], int(m_selection.objects.size()), bandTypeCaption(band.type), key);
    } else if (m_selection.band >= 0) {
        // With no objects but a band selected, the panel edits that band and offers the report's
        // data set names.
        m_panel->showBand(m_document.bands[m_selection.band], m_report->dataSetNames());
    } else {
        // With nothing selected, the panel shows the page setup.
        m_panel->showNothing(m_document.page);
    }
}

void ReportDesigner::refreshActions()
{
    m_deleteAction->setEnabled(!m_selection.objects.isEmpty());
    // Removing a band is offered only while the band itself is selected, so Delete on selected
    // objects never removes their band.
    m_removeBandAction->setEnabled(m_selection.band >= 0 && m_selection.objects.isEmpty());
}

void ReportDesigner::refreshTitle()
{
    const QString file = m_report->fileName();
    // An unsaved report shows a fixed "new report" caption in place of a file name.
    setWindowTitle(ProgramName::windowTitle(
        kTitle + QStringLiteral(" - ") + (file.isEmpty() ? QStringLiteral("Yeni Rapor") : QFileInfo(file).fileName())));
    m_status->setToolTip(file);
    if (m_window)
        m_window->statusBar()->showMessage(
            isModified() ? QStringLiteral("Kaydedilmemiş değişiklikler var") : QString());
}

// Makes a selection fit doc: invalid and duplicate refs are dropped, an out-of-range band becomes
// -1, and a missing band falls back to the first object's band.
DesignerSelection ReportDesigner::clampedSelection(const DesignerSelection& sel, const ReportTemplate& doc) const
{
    DesignerSelection s;
    for (const ObjectRef& r : sel.objects)
        if (validRef(doc, r.band, r.object) && !s.objects.contains(r))
            s.objects.append(r);
    s.band = sel.band >= 0 && sel.band < doc.bands.size() ? sel.band : -1;
    if (s.band < 0 && !s.objects.isEmpty())
        s.band = s.objects.constFirst().band;
    return s;
}

// --- grid, zoom, preview -----------------------------------------------------------------------

void ReportDesigner::setGridSize(double mm)
{
    // !(mm > 0) also turns away NaN, which would pass a plain mm <= 0 test.
    if (!(mm > 0) || mm > 50)
        return;
    m_gridSize = mm;
    // The combo text is only rewritten when it differs from the new value, so text typed in
    // another way for the same number stays as typed.
    if (m_gridCombo && parseDecimalText(m_gridCombo->currentText()) != mm)
        m_gridCombo->setCurrentText(decimalText(mm));
    m_canvas->viewport()->update();
}

void ReportDesigner::setSnapToGrid(bool on)
{
    m_snap = on;
    if (m_snapAction && m_snapAction->isChecked() != on)
        m_snapAction->setChecked(on);
}

// Rounds to the nearest grid line. With a 2.5 mm grid, 6.4 gives 6.4 / 2.5 = 2.56, which rounds to
// 3, so the result is 7.5 mm.
double ReportDesigner::snap(double mm) const
{
    if (!m_snap || m_gridSize <= 0)
        return mm;
    // The result is passed through roundMm as well.
    return roundMm(std::round(mm / m_gridSize) * m_gridSize);
}

QPointF ReportDesigner::snap(QPointF mm) const
{
    return QPointF(snap(mm.x()), snap(mm.y()));
}

// Zoom steps multiply by 1.25, so 1.0 goes to 1.25 and then to 1.5625, which the combo shows
// rounded as %156.
void ReportDesigner::setZoom(double factor)
{
    m_zoom = std::clamp(factor, 0.1, 8.0);
    if (m_zoomCombo)
        m_zoomCombo->setCurrentText(QStringLiteral("%%1").arg(std::lround(m_zoom * 100)));
    m_canvas->applyZoom();
}

// Keeps a document apart from m_document for the canvas to show. It is not part of the undo
// history, and restoreState drops it.
void ReportDesigner::setPreview(const ReportTemplate& doc)
{
    m_preview = doc;
    m_canvas->documentChanged();
}

void ReportDesigner::clearPreview()
{
    // When there is no preview, the canvas is not redrawn.
    if (!m_preview)
        return;
    m_preview.reset();
    m_canvas->documentChanged();
}

// Built from displayDocument(), so band positions follow a preview while one is set.
QPointF ReportDesigner::bandOrigin(int band) const
{
    return DesignerLayout(displayDocument()).bandOrigin(band);
}

QRectF ReportDesigner::bandSceneRect(int band) const
{
    return DesignerLayout(displayDocument()).bandRect(band);
}

// --- selection ---------------------------------------------------------------------------------

void ReportDesigner::selectObjects(const QList<ObjectRef>& objects, bool add)
{
    // With add, the new refs are appended to the current selection without duplicates. The focus
    // band moves to the first given object's band.
    DesignerSelection s = add ? m_selection : DesignerSelection {};
    for (const ObjectRef& r : objects)
        if (!s.objects.contains(r))
            s.objects.append(r);
    if (!objects.isEmpty())
        s.band = objects.constFirst().band;
    else if (!add)
        s.band = m_selection.band;
    setSelection(s);
}

void ReportDesigner::setSelection(DesignerSelection s)
{
    // Clamped first, so every caller may pass stale refs. An equal result changes nothing and
    // emits no signal.
    s = clampedSelection(s, m_document);
    if (s == m_selection)
        return;
    m_selection = s;
    m_canvas->viewport()->update();
    refreshPanel();
    refreshActions();
    Q_EMIT selectionChanged();
}

void ReportDesigner::selectObject(int band, int object, bool add)
{
    if (!validRef(m_document, band, object))
        return;
    selectObjects({ { band, object } }, add);
}

void ReportDesigner::toggleObject(int band, int object)
{
    if (!validRef(m_document, band, object))
        return;
    // Clicking a selected object removes it and clicking another adds it; the clicked object's
    // band becomes the selected band either way.
    DesignerSelection s = m_selection;
    const ObjectRef r { band, object };
    if (s.objects.contains(r))
        s.objects.removeAll(r);
    else
        s.objects.append(r);
    s.band = band;
    setSelection(s);
}

void ReportDesigner::selectBand(int band)
{
    DesignerSelection s;
    s.band = band;
    setSelection(s);
}

void ReportDesigner::selectAll()
{
    QList<ObjectRef> all;
    for (int b = 0; b < m_document.bands.size(); ++b)
        for (int i = 0; i < m_document.bands[b].objects.size(); ++i)
            all.append({ b, i });
    selectObjects(all);
}

void ReportDesigner::clearSelection()
{
    // Band -1 with no objects clears everything, which makes the panel show the page setup.
    selectBand(-1);
}

// Remembered so that an expression activated in the data tree lands where the band was last
// clicked.
void ReportDesigner::setLastClick(int band, QPointF posMm)
{
    m_lastClickBand = band;
    m_lastClickMm = posMm;
}

// --- undo steps --------------------------------------------------------------------------------

bool ReportDesigner::commit(
    const QString& label, const ReportTemplate& doc, const DesignerSelection& sel, const QString& mergeKey)
{
    // A change that leaves the template as it was pushes nothing and returns false. Callers use
    // that to reset the panel to the stored values.
    if (doc == m_document)
        return false;
    // The "after" selection is clamped to the new document, so a step never stores refs that do
    // not exist in it.
    m_undo->push(new DocumentCommand(this, label, m_document, doc, m_selection, clampedSelection(sel, doc), mergeKey));
    return true;
}

// The one place where m_document is replaced. Undo, redo and the first push of each commit all
// arrive here.
void ReportDesigner::restoreState(const ReportTemplate& doc, const DesignerSelection& sel)
{
    m_document = doc;
    m_preview.reset();
    const DesignerSelection s = clampedSelection(sel, doc);
    // selectionChanged is emitted only when the clamped selection differs from the old one;
    // documentChanged is always emitted.
    const bool selectionMoved = !(s == m_selection);
    m_selection = s;
    refreshAll();
    Q_EMIT documentChanged();
    if (selectionMoved)
        Q_EMIT selectionChanged();
}

// --- changes -----------------------------------------------------------------------------------

bool ReportDesigner::setObjectGeometry(int band, int object, const QRectF& mm)
{
    if (!validRef(m_document, band, object))
        return false;
    ReportTemplate doc = m_document;
    ReportObject& o = doc.bands[band].objects[object];
    // Line geometry keeps its signed width and height, so its two ends stay in the given order;
    // other objects are normalized to a positive size.
    o.geometry = o.type == ObjectType::Line ? mm : mm.normalized();
    DesignerSelection sel = m_selection;
    // Changing an object outside the selection makes it the sole selection in the undo step.
    if (!sel.objects.contains(ObjectRef { band, object }))
        sel = DesignerSelection { { { band, object } }, band };
    const bool done = commit(QStringLiteral("Konum ve boyut"), doc, sel);
    // When nothing changed, the panel is refreshed so it shows the stored geometry again instead
    // of the rejected input.
    if (!done)
        refreshPanel();
    return done;
}

bool ReportDesigner::moveSelection(QPointF deltaMm)
{
    if (m_selection.objects.isEmpty())
        return false;
    ReportTemplate doc = m_document;
    // Every selected object moves by the same delta.
    moveObjects(doc, m_selection.objects, deltaMm);
    return commit(QStringLiteral("Taşı"), doc, m_selection);
}

bool ReportDesigner::resizeSelection(QSizeF deltaMm)
{
    if (m_selection.objects.isEmpty())
        return false;
    ReportTemplate doc = m_document;
    for (const ObjectRef& r : m_selection.objects) {
        ReportObject& o = doc.bands[r.band].objects[r.object];
        QRectF& g = o.geometry;
        // A line's width and height may shrink to zero or below. Other objects keep at least 0.1
        // mm on each side after rounding.
        if (o.type == ObjectType::Line) {
            g.setWidth(roundMm(g.width() + deltaMm.width()));
            g.setHeight(roundMm(g.height() + deltaMm.height()));
        } else {
            g.setWidth(std::max(0.1, roundMm(g.width() + deltaMm.width())));
            g.setHeight(std::max(0.1, roundMm(g.height() + deltaMm.height())));
        }
    }
    return commit(QStringLiteral("Boyut"), doc, m_selection);
}

bool ReportDesigner::editSelection(const QString& label, const ObjectEdit& edit, const QString& mergeKey)
{
    if (m_selection.objects.isEmpty())
        return false;
    ReportTemplate doc = m_document;
    // The edit runs on each selected object in the copy, and the whole result becomes one undo
    // step.
    for (const ObjectRef& r : m_selection.objects)
        edit(doc.bands[r.band].objects[r.object]);
    const bool done = commit(label, doc, m_selection, mergeKey);
    // An edit that changed nothing refreshes the panel, so its fields show the document's values
    // again.
    if (!done)
        refreshPanel();
    return done;
}

bool ReportDesigner::editObject(int band, int object, const QString& label, const ObjectEdit& edit)
{
    if (!validRef(m_document, band, object))
        return false;
    ReportTemplate doc = m_document;
    edit(doc.bands[band].objects[object]);
    // The current selection is kept even when the edited object is not part of it.
    return commit(label, doc, m_selection);
}

QString ReportDesigner::uniqueName(const ReportTemplate& doc, ObjectType type) const
{
    QString prefix;
    switch (type) {
    case ObjectType::Text:
        prefix = QStringLiteral("Metin");
        break;
    case ObjectType::Line:
        prefix = QStringLiteral("Cizgi");
        break;
    case ObjectType::Rect:
        prefix = QStringLiteral("Kutu");
        break;
    case ObjectType::Picture:
        prefix = QStringLiteral("Resim");
        break;
    }
    // Names are collected from every band, so the number is unique in the whole template.
    QSet<QString> used;
    for (const Band& b : doc.bands)
        for (const ReportObject& o : b.objects)
            used.insert(o.name);
    // Takes the lowest free number: with Metin1 and Metin3 used, the next text gets Metin2.
    for (int n = 1;; ++n)
        if (!used.contains(prefix + QString::number(n)))
            return prefix + QString::number(n);
}

int ReportDesigner::addObject(ObjectType type, int band, const QRectF& mm, const QString& text)
{
    // The band must exist; -1 is returned without changing anything.
    if (band < 0 || band >= m_document.bands.size())
        return -1;
    ReportTemplate doc = m_document;
    ReportObject o = defaultObject(type);
    o.name = uniqueName(doc, type);
    o.geometry = type == ObjectType::Line ? mm : mm.normalized();
    o.text = text;
    doc.bands[band].objects.append(o);
    // The new object is appended, so its index is the last one in the band; the undo step selects
    // it.
    const int index = int(doc.bands[band].objects.size()) - 1;
    commit(QStringLiteral("%1 ekle").arg(objectTypeName(type)), doc, DesignerSelection { { { band, index } }, band });
    return index;
}

int ReportDesigner::addExpression(const QString& text, int band, QPointF posMm)
{
    if (band < 0 || band >= m_document.bands.size())
        return -1;
    // Starts from the default text size.
    QRectF g = defaultObject(ObjectType::Text).geometry;
    // A field fits its band when the band is lower than a text's usual height.
    if (m_document.bands[band].heightMm > 0)
        g.setHeight(std::min(g.height(), m_document.bands[band].heightMm));
    // The object's top left corner goes at the given band position.
    g.moveTopLeft(posMm);
    return addObject(ObjectType::Text, band, g, text);
}

int ReportDesigner::addField(const QString& dataSet, const QString& field, int band, QPointF posMm)
{
    return addExpression(fieldExpression(dataSet, field), band, posMm);
}

int ReportDesigner::addExpressionToCurrentBand(const QString& text)
{
    const int band = m_selection.band;
    if (band < 0) {
        MessageService::show(
            this, QStringLiteral("Önce alanın ekleneceği bandı seçin."), kTitle, MessageService::Icon::Information);
        return -1;
    }
    // The last click position is reused only when it was in the selected band; otherwise the field
    // goes to the band's top left corner.
    const QPointF pos = m_lastClickBand == band ? m_lastClickMm : QPointF(0, 0);
    return addExpression(text, band, pos);
}

int ReportDesigner::addPicture(int band, QPointF posMm, const QString& imageFile)
{
    if (band < 0 || band >= m_document.bands.size())
        return -1;
    QImageReader reader(imageFile);
    const QImage image = reader.read();
    // An unreadable file shows the reader's error and adds nothing.
    if (image.isNull()) {
        MessageService::show(this, QStringLiteral("Resim okunamadı: %1\n%2").arg(imageFile, reader.errorString()),
            kTitle, MessageService::Icon::Error);
        return -1;
    }
    // The picture is stored as PNG data, whatever format the file had.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    // The picture's own size when it says its resolution, 96 dpi otherwise; never wider than the
    // room left in the band's row, nor taller than 60 mm.
    const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
    const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
    QSizeF size(image.width() / dpmX * 1000.0, image.height() / dpmY * 1000.0);
    // The room right of posMm, never below 5 mm. Example: a 945×378 px image at 96 dpi is 250×100
    // mm. With 180 mm of room, scaling to fit 180×60 with the aspect ratio kept gives 150×60 mm.
    const double maxWidth = std::max(5.0, m_document.page.printableWidth() - posMm.x());
    if (size.width() > maxWidth || size.height() > 60)
        size.scale(QSizeF(maxWidth, 60), Qt::KeepAspectRatio);
    const QRectF g(posMm, QSizeF(roundMm(size.width()), roundMm(size.height())));

    ReportTemplate doc = m_document;
    ReportObject o = defaultObject(ObjectType::Picture);
    o.name = uniqueName(doc, ObjectType::Picture);
    o.geometry = g;
    o.picture = png;
    doc.bands[band].objects.append(o);
    const int index = int(doc.bands[band].objects.size()) - 1;
    commit(QStringLiteral("Resim ekle"), doc, DesignerSelection { { { band, index } }, band });
    return index;
}

int ReportDesigner::addPictureAsked(int band, QPointF posMm)
{
    if (band < 0 || band >= m_document.bands.size())
        return -1;
    MessageService::FileRequest request;
    request.caption = QStringLiteral("Resim Seç");
    request.directory = QFileInfo(m_report->fileName()).absolutePath();
    request.filter = QStringLiteral("Resim (*.png *.jpg *.jpeg)");
    // An empty path means the dialog was cancelled, so nothing is added.
    const QString path = MessageService::fileName(this, request);
    if (path.isEmpty())
        return -1;
    return addPicture(band, posMm, path);
}

bool ReportDesigner::deleteSelection()
{
    if (m_selection.objects.isEmpty())
        return false;
    ReportTemplate doc = m_document;
    QList<ObjectRef> refs = m_selection.objects;
    // From the back, so the indexes still to go stay right.
    std::sort(refs.begin(), refs.end(), [](const ObjectRef& a, const ObjectRef& b) {
        return a.band != b.band ? a.band > b.band : a.object > b.object;
    });
    for (const ObjectRef& r : refs)
        doc.bands[r.band].objects.removeAt(r.object);
    DesignerSelection sel;
    // After deleting, the band stays selected and no objects are.
    sel.band = m_selection.band;
    return commit(QStringLiteral("Sil"), doc, sel);
}

bool ReportDesigner::setBandHeight(int band, double mm)
{
    return editBand(band, QStringLiteral("Bant yüksekliği"), [mm](Band& b) { b.heightMm = mm; });
}

bool ReportDesigner::editBand(int band, const QString& label, const BandEdit& edit)
{
    if (band < 0 || band >= m_document.bands.size())
        return false;
    ReportTemplate doc = m_document;
    // The edit runs on a copy. The height rule is checked on the result, so an edit that breaks it
    // changes nothing.
    edit(doc.bands[band]);
    const double h = doc.bands[band].heightMm;
    // A band higher than the page's printable height could never be printed.
    const bool valid = h > 0 && h <= doc.page.printableHeight();
    DesignerSelection sel = m_selection;
    // When objects are selected they stay selected; otherwise the edited band becomes the
    // selection.
    if (sel.objects.isEmpty())
        sel.band = band;
    // The && keeps an invalid height from reaching commit. The panel is refreshed, so the field
    // shows the old height again.
    const bool done = valid && commit(label, doc, sel);
    if (!done)
        refreshPanel();
    return done;
}

int ReportDesigner::addBand(BandType type, const QString& dataSet)
{
    // A type already present gets -1; addBandAsked and the menu check this too.
    if (m_document.band(type))
        return -1;
    ReportTemplate doc = m_document;
    Band b;
    b.type = type;
    b.name = bandTypeName(type);
    // Capped at the printable height, so the new band meets the same rule editBand enforces.
    b.heightMm = std::min(defaultBandHeight(type), doc.page.printableHeight());
    b.dataSet = dataSet;
    // In the order the pages print the bands: before the first band that prints later.
    int index = int(doc.bands.size());
    // Compares the types' underlying enum values and inserts before the first band whose value is
    // greater. When none is greater, the band goes last.
    for (int i = 0; i < doc.bands.size(); ++i) {
        if (int(doc.bands[i].type) > int(type)) {
            index = i;
            break;
        }
    }
    doc.bands.insert(index, b);
    DesignerSelection sel;
    sel.band = index;
    commit(QStringLiteral("%1 bandı ekle").arg(bandTypeCaption(type)), doc, sel);
    return index;
}

int ReportDesigner::addBandAsked(BandType type)
{
    if (m_document.band(type))
        return -1;
    QString dataSet;
    // Only detail bands ask for a data set; the other types are added with an empty one.
    if (type == BandType::Detail || type == BandType::Detail2 || type == BandType::Detail3) {
        QInputDialog ask(this);
        ask.setObjectName(QStringLiteral("DataSetDialog"));
        ask.setWindowTitle(bandTypeCaption(type));
        ask.setLabelText(QStringLiteral("Bant hangi verinin satırlarını basacak?"));
        ask.setInputMode(QInputDialog::TextInput);
        ask.setComboBoxItems(m_report->dataSetNames());
        ask.setComboBoxEditable(true);
        ask.setOkButtonText(QStringLiteral("Tamam"));
        ask.setCancelButtonText(QStringLiteral("Vazgeç"));
        if (ModalRunner::exec(&ask) != QDialog::Accepted)
            return -1;
        // The combo is editable, so the name may also be one that is not in the report's list;
        // only an empty name is refused.
        dataSet = ask.textValue().trimmed();
        if (dataSet.isEmpty()) {
            MessageService::show(
                this, QStringLiteral("Liste bandının bir verisi olmalı."), kTitle, MessageService::Icon::Warning);
            return -1;
        }
    }
    return addBand(type, dataSet);
}

bool ReportDesigner::removeBand(int band)
{
    if (band < 0 || band >= m_document.bands.size())
        return false;
    ReportTemplate doc = m_document;
    const QString caption = bandTypeCaption(doc.bands[band].type);
    doc.bands.removeAt(band);
    // The undo step clears the selection, since the removed band's index no longer exists.
    return commit(QStringLiteral("%1 bandını sil").arg(caption), doc, DesignerSelection {});
}

bool ReportDesigner::setPageSetup(const PageSetup& page)
{
    // pageSetupProblem returns an empty text for an acceptable setup; anything else refuses the
    // change without a message.
    if (!pageSetupProblem(page).isEmpty())
        return false;
    ReportTemplate doc = m_document;
    doc.page = page;
    return commit(QStringLiteral("Sayfa yapısı"), doc, m_selection);
}

void ReportDesigner::setInsertTool(std::optional<ObjectType> type)
{
    m_insertTool = type;
    // The matching action is checked here as well, so the tool bar follows changes made from code
    // such as the canvas.
    if (!type) {
        m_selectTool->setChecked(true);
    } else {
        for (const auto& [t, a] : m_toolActions)
            if (t == *type)
                a->setChecked(true);
        m_window->statusBar()->showMessage(
            QStringLiteral("%1: yerleştirmek için bir banda tıklayın ya da sürükleyin.").arg(objectTypeName(*type)));
    }
}

void ReportDesigner::editTextOfSelection()
{
    // Moves keyboard focus to the panel's text field for the selected object.
    m_panel->focusText();
}

// --- dialogs -----------------------------------------------------------------------------------

bool ReportDesigner::editPageSetup()
{
    PageSetupDialog dialog(m_document.page, this);
    if (ModalRunner::exec(&dialog) != QDialog::Accepted)
        return false;
    // value() is empty when a field is not a number, and that case gets its own warning text.
    const std::optional<PageSetup> page = dialog.value();
    const QString problem = page ? pageSetupProblem(*page) : QStringLiteral("Ölçüler sayı olmalı.");
    if (!problem.isEmpty()) {
        MessageService::show(this, problem, QStringLiteral("Sayfa Yapısı"), MessageService::Icon::Warning);
        return false;
    }
    // Reaching here means page holds a value with no problem, so setPageSetup's own check passes.
    return setPageSetup(*page);
}

bool ReportDesigner::editPrinterOffset()
{
    PrinterOffsetDialog dialog(this);
    if (ModalRunner::exec(&dialog) != QDialog::Accepted)
        return false;
    const std::optional<QPointF> offset = dialog.offsetMm();
    if (!offset) {
        MessageService::show(this, QStringLiteral("Kaydırma milimetre olarak bir sayı olmalı."),
            QStringLiteral("Yazıcı Kaydırma"), MessageService::Icon::Warning);
        return false;
    }
    // Printer offsets are stored through PrinterOffsets and not in the template, so they make no
    // undo step.
    return setPrinterOffset(dialog.printerName(), *offset);
}

bool ReportDesigner::setPrinterOffset(const QString& printerName, QPointF offsetMm)
{
    QString error;
    if (!PrinterOffsets::setOffset(printerName, offsetMm, &error)) {
        MessageService::show(this, QStringLiteral("Yazıcı kaydırması kaydedilemedi.\n%1").arg(error),
            QStringLiteral("Yazıcı Kaydırma"), MessageService::Icon::Error);
        return false;
    }
    return true;
}

// --- saving and closing ------------------------------------------------------------------------

bool ReportDesigner::writeTo(const QString& path)
{
    // When the save fails, run returns false; the report, the clean state and the title stay as
    // they were.
    if (!ErrorDisplay::run(this, kTitle, [&] { m_document.save(path); }))
        return false;
    // Only a saved template goes back to the Report, so unsaved edits never reach it.
    m_report->setDefinition(m_document);
    m_undo->setClean();
    // Read by reject() to choose the dialog's result.
    m_savedOnce = true;
    refreshTitle();
    return true;
}

bool ReportDesigner::save()
{
    // Pushes any value still being typed in the panel into the document before it is written.
    m_panel->commitPending();
    if (m_report->fileName().isEmpty())
        return saveAs();
    return writeTo(m_report->fileName());
}

bool ReportDesigner::saveAs()
{
    m_panel->commitPending();
    MessageService::FileRequest request;
    request.save = true;
    request.caption = QStringLiteral("Raporu Kaydet");
    // Starts the dialog at the current file, or with no start path for a new report.
    request.directory = m_report->fileName();
    request.filter = QStringLiteral("Rapor (*.fr3)");
    request.defaultSuffix = QStringLiteral("fr3");
    QString path = MessageService::fileName(this, request);
    if (path.isEmpty())
        return false;
    // Covers a chosen name with no suffix, in case the dialog did not add the default suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".fr3");
    // Writes before the file name changes, so a failed save keeps the report's old name.
    if (!writeTo(path))
        return false;
    m_report->setFileName(path);
    refreshTitle();
    return true;
}

bool ReportDesigner::confirmClose()
{
    m_panel->commitPending();
    if (!isModified())
        return true;
    switch (MessageService::show(this, QStringLiteral("Değişiklikler kaydedilsin mi?"), windowTitle(),
        MessageService::Icon::Question, MessageService::Buttons::YesNoCancel)) {
    case MessageService::Answer::Yes:
        // The result of save() decides, so a cancelled file dialog or a failed write keeps the
        // designer open.
        return save();
    case MessageService::Answer::No:
        return true;
    default:
        // Cancel, or closing the question box, keeps the designer open.
        return false;
    }
}

// QDialog::close and Escape both reach this method, so every way of leaving goes through
// confirmClose.
void ReportDesigner::reject()
{
    if (!confirmClose())
        return;
    // Accepted if the template was saved at any point during the session, even when later changes
    // were discarded.
    done(m_savedOnce ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace report
