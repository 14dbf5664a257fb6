#pragma once

#include "report/report_designer.h"

#include <QGraphicsView>
#include <QPointer>
#include <QWidget>

class QRubberBand;

namespace report {

class DesignerLayout;

// The page as the designer draws it. One scene item paints the paper, the bands and the
// objects straight from the designer's document; the view does the hit testing itself, so
// nothing of the drawing has to be kept in step with the document.
class DesignerCanvas : public QGraphicsView {
    Q_OBJECT

public:
    // Handles of a selected object: 0..7 clockwise from the top-left corner; a line has its
    // start (0) and end (1) only.
    enum class HitKind { None, Page, Caption, Band, BandEdge, Object, Handle };
    struct Hit {
        HitKind kind = HitKind::None;
        int band = -1;
        int object = -1;
        int handle = -1;
        QPointF bandPosMm; // in the band's coordinates
    };

    explicit DesignerCanvas(ReportDesigner* designer, QWidget* parent = nullptr);

    // Scene units are millimetres; this many screen pixels make one at zoom 1.
    double screenPixelsPerMm() const;
    double pixelsPerMm() const; // at the current zoom

    void documentChanged(); // the drawn document's size or content changed
    void applyZoom();
    Hit hitTest(QPoint viewportPos) const;

    // Handle centres of an object in scene millimetres.
    static QList<QPointF> handlePoints(const ReportObject& object, QPointF bandOrigin);
    // An object's geometry after its handle was dragged to a point in band coordinates.
    static QRectF resizedGeometry(const ReportObject& object, int handle, QPointF posMm, double minSize);

Q_SIGNALS:
    void mousePositionChanged(int band, QPointF bandPosMm);
    void viewChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight, Rubber, Create };

    QPointF bandPos(int band, QPointF scene) const;
    void updateCursor(const Hit& hit);
    void cancelDrag();
    QRectF createRect(ObjectType type, QPointF endMm) const;
    int dropBand(QPoint pos, QPointF* posMm) const;

    ReportDesigner* m_designer;
    class PageItem* m_item = nullptr;
    QRubberBand* m_rubber = nullptr;

    Drag m_drag = Drag::None;
    bool m_dragStarted = false;
    QPoint m_pressPos;
    QPointF m_pressScene;
    ObjectRef m_dragObject;
    int m_dragBand = -1;
    int m_dragHandle = -1;
    QRectF m_dragStartGeometry;
    QPointF m_moveDelta;
    QRectF m_resizeResult;
    double m_heightResult = 0;
    QPointF m_createStart;
    QPointF m_createEnd;
    bool m_rubberAdds = false;
    bool m_shown = false;
};

// Millimetre rulers beside the canvas. The horizontal one counts from the left margin (band
// X); the vertical one starts again at the top of every band, matching the Y of its objects.
class RulerWidget : public QWidget {
    Q_OBJECT

public:
    RulerWidget(
        Qt::Orientation orientation, DesignerCanvas* canvas, ReportDesigner* designer, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void setMarker(QPointF sceneMm);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int toRuler(QPointF sceneMm) const; // the ruler coordinate of a scene point

    Qt::Orientation m_orientation;
    DesignerCanvas* m_canvas;
    ReportDesigner* m_designer;
    std::optional<QPointF> m_marker;
};

} // namespace report
