/*
 * Draws a report template in a QGraphicsView and turns mouse, key, wheel and drop input into
 * designer edits. PageItem paints whatever ReportDesigner::displayDocument returns, so a preview
 * set during a drag shows without touching the document. DesignerCanvas scales scene millimetres
 * to screen pixels by zoom times the screen's pixels per millimetre. Its hitTest decides what a
 * press grabs: a handle, a band edge, an object, a caption, a band or the page. A press picks a
 * Drag mode. Each move copies the committed document, applies the drag to the copy and hands it to
 * setPreview, and the release clears the preview and commits with one designer call. RulerWidget
 * repaints on viewChanged and maps millimetres through the canvas's viewport transform so its
 * ticks line up with the page.
 */
#include "report/designer_canvas.h"

#include "report/designer_layout.h"
#include "report/designer_panels.h"
#include "report/report_engine.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Also used as the pixel distance within which a pointer hits a line object.
constexpr int kHandleRadius = 4; // pixels, half the drawn handle
// Pixels above or below a band's bottom edge within which the pointer grabs it for resizing.
constexpr int kEdgeTolerance = 3;

// Related band types share a tint. Grey is returned for any value the switch does not cover.
QColor bandColor(BandType type)
{
    switch (type) {
    case BandType::PageHeader:
    case BandType::PageFooter:
        return QColor(0xcf, 0xdc, 0xf0);
    case BandType::Header:
        return QColor(0xd6, 0xea, 0xd2);
    case BandType::DetailHeader:
        return QColor(0xf3, 0xe3, 0xc4);
    case BandType::Detail:
    case BandType::Detail2:
    case BandType::Detail3:
        return QColor(0xf6, 0xd5, 0xc9);
    case BandType::Summary:
        return QColor(0xe3, 0xd6, 0xef);
    }
    return QColor(0xdd, 0xdd, 0xdd);
}

// Projects p onto the segment with t clamped to 0..1, so a point beyond an end measures to that
// end. For a=(0,0), b=(10,0), p=(15,3): t is 1.5, clamped to 1, giving hypot(5,3), about 5.83. A
// zero-length segment gives t=0, the distance to a.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// A grid step that is at least minPixels apart on the screen: whole multiples of the grid.
double visibleStep(double gridMm, double pixelsPerMm, double minPixels)
{
    // Doubles until the on-screen spacing is large enough. With a 1 mm grid, 2 px/mm and 6 px it
    // goes 1, 2, 4 and returns 4 mm. gridMm must be above zero, which paintBand checks first.
    double step = gridMm;
    while (step * pixelsPerMm < minPixels)
        step *= 2;
    return step;
}

} // namespace

// ----------------------------------------------------------------------------------------------

class PageItem : public QGraphicsItem {
public:
    explicit PageItem(ReportDesigner* designer)
        : m_designer(designer)
    {
    }

    QRectF boundingRect() const override { return m_bounds; }
    // prepareGeometryChange must run before the bounds change so the scene updates its index.
    // Equal bounds are skipped so nothing is invalidated needlessly.
    void setBounds(const QRectF& r)
    {
        if (r == m_bounds)
            return;
        prepareGeometryChange();
        m_bounds = r;
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    void paintBand(QPainter& p, const DesignerLayout& layout, int i, const Band& band, double px, QPointF o);

    ReportDesigner* m_designer;
    QRectF m_bounds;
};

// Draws in layers: shadow and white page, bands, the dashed printable margin, the objects clipped
// to their bands, then the selection on top.
void PageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const ReportTemplate& doc = m_designer->displayDocument();
    const DesignerLayout layout(doc);
    // Everything is drawn in device pixels so lines stay one pixel wide and the objects' text
    // gets the font size the printed page has at this scale.
    const QTransform t = painter->worldTransform();
    // The view sets a pure scale, so m11 is the pixels per millimetre and dx/dy is the page's
    // pixel offset. dev and devPoint convert millimetres with these two values.
    const double px = t.m11();
    const QPointF o(t.dx(), t.dy());
    auto dev = [&](const QRectF& mm) {
        return QRectF(o.x() + mm.x() * px, o.y() + mm.y() * px, mm.width() * px, mm.height() * px);
    };
    auto devPoint = [&](QPointF mm) { return o + mm * px; };

    QPainter& p = *painter;
    p.save();
    // Drawing from here on is in device pixels. The matching restore at the end brings the scene
    // transform back.
    p.resetTransform();

    const QRectF page = dev(layout.pageRect());
    p.fillRect(page.translated(4, 4), QColor(0, 0, 0, 70));
    p.fillRect(page, Qt::white);
    p.setPen(QColor(0x70, 0x70, 0x70));
    p.setBrush(Qt::NoBrush);
    p.drawRect(page);

    for (int i = 0; i < doc.bands.size(); ++i)
        paintBand(p, layout, i, doc.bands[i], px, o);

    QPen margin(QColor(0x4a, 0x7e, 0xc8), 1, Qt::DashLine);
    p.setPen(margin);
    p.drawRect(dev(layout.printableRect()));

    // The objects, as the printed page draws them, cut at their band's bottom as printing does.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int b = 0; b < doc.bands.size(); ++b) {
        const QRectF band = layout.bandRect(b);
        // The clip spans the full page width and the band's height, plus one pixel at the bottom
        // so a line lying on the band's bottom edge is not cut.
        const QRectF clip = dev(QRectF(layout.pageRect().left(), band.top(), layout.pageRect().width(), band.height()))
                                .adjusted(0, 0, 0, 1);
        p.save();
        p.setClipRect(clip, Qt::IntersectClip);
        const QList<ReportObject>& objects = doc.bands[b].objects;
        for (const ReportObject& obj : objects) {
            const PreparedItem item = itemFromObject(obj, layout.bandOrigin(b));
            // paintItem receives the scale and the offset converted back to millimetres, since the
            // painter now works in pixels.
            paintItem(p, item, px, o / px);
            const QRectF r = dev(item.rectMm.normalized());
            // Outlines only the designer shows, so empty texts and missing pictures can be found.
            if (obj.type == ObjectType::Text && !obj.frame.any()) {
                p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            } else if (obj.type == ObjectType::Picture && item.picture.isNull()) {
                p.setPen(QPen(QColor(0x90, 0x90, 0x90), 0));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
                p.drawLine(r.topLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomLeft());
            }
        }
        p.restore();
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    // Selection frames and handles are drawn whole, even past a band's bottom.
    const QList<ObjectRef> selected = m_designer->selectedObjects();
    // The selection can name bands or objects that the displayed document lacks, so such entries
    // are skipped.
    for (const ObjectRef& ref : selected) {
        if (ref.band < 0 || ref.band >= doc.bands.size() || ref.object < 0
            || ref.object >= doc.bands[ref.band].objects.size())
            continue;
        const ReportObject& obj = doc.bands[ref.band].objects[ref.object];
        // A line gets no dashed frame, only its two end handles.
        if (obj.type != ObjectType::Line) {
            p.setPen(QPen(QColor(0x1e, 0x64, 0xd0), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(dev(layout.objectRect(doc, ref.band, ref.object)));
        }
        p.setPen(QPen(QColor(0x1e, 0x64, 0xd0), 1));
        // Handles are filled when a single object is selected and hollow when several are.
        p.setBrush(selected.size() == 1 ? QColor(0x1e, 0x64, 0xd0) : QColor(Qt::white));
        const QList<QPointF> handles = DesignerCanvas::handlePoints(obj, layout.bandOrigin(ref.band));
        for (const QPointF& h : handles) {
            const QPointF c = devPoint(h);
            // The centre is rounded and shifted by half a pixel so the one-pixel pen falls on
            // whole pixels. Each handle is a 7-pixel square.
            p.drawRect(QRectF(std::round(c.x()) - kHandleRadius + 0.5, std::round(c.y()) - kHandleRadius + 0.5,
                2 * kHandleRadius - 1, 2 * kHandleRadius - 1));
        }
    }
    p.restore();
}

void PageItem::paintBand(QPainter& p, const DesignerLayout& layout, int i, const Band& band, double px, QPointF o)
{
    auto dev = [&](const QRectF& mm) {
        return QRectF(o.x() + mm.x() * px, o.y() + mm.y() * px, mm.width() * px, mm.height() * px);
    };
    // The current band gets a darker caption, bold text, a stronger tint and a thicker bottom
    // line.
    const bool current = m_designer->currentBand() == i;
    const QColor color = bandColor(band.type);

    const QRectF caption = dev(layout.captionRect(i));
    p.fillRect(caption, current ? color.darker(125) : color);
    // Captions under 8 px get no text. The font is 62% of the caption height, kept between 8 and
    // 14, so a 20 px caption uses 12 px.
    if (caption.height() >= 8) {
        QFont f = QApplication::font();
        f.setPixelSize(int(std::clamp(caption.height() * 0.62, 8.0, 14.0)));
        f.setBold(current);
        p.setFont(f);
        p.setPen(QColor(0x20, 0x20, 0x20));
        QString text = bandTypeCaption(band.type);
        if (!band.dataSet.isEmpty())
            text += QStringLiteral(": ") + band.dataSet;
        const QRectF inner = caption.adjusted(6, 0, -6, 0);
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text);
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, decimalText(band.heightMm, 2) + QStringLiteral(" mm"));
    }

    const QRectF area = dev(layout.bandRect(i));
    QColor tint = color;
    tint.setAlpha(current ? 60 : 35);
    p.fillRect(area, tint);

    // The 1e-9 slack keeps the last row and column of dots on the band's edge despite
    // floating-point sums. Each dot is rounded to a whole pixel.
    if (m_designer->gridSize() > 0) {
        const double step = visibleStep(m_designer->gridSize(), px, 6.0);
        const QRectF band = layout.bandRect(i);
        QList<QPointF> dots;
        for (double y = 0; y <= band.height() + 1e-9; y += step)
            for (double x = 0; x <= band.width() + 1e-9; x += step)
                dots.append(
                    QPointF(std::round(o.x() + (band.left() + x) * px), std::round(o.y() + (band.top() + y) * px)));
        p.setPen(QPen(QColor(0xa8, 0xb4, 0xc4), 1));
        p.drawPoints(dots.constData(), int(dots.size()));
    }

    // The bottom edge is the grip that changes the band's height.
    p.setPen(QPen(color.darker(current ? 190 : 150), current ? 2 : 1));
    p.drawLine(QPointF(area.left(), area.bottom()), QPointF(area.right(), area.bottom()));
}

// ----------------------------------------------------------------------------------------------

DesignerCanvas::DesignerCanvas(ReportDesigner* designer, QWidget* parent)
    : QGraphicsView(parent)
    , m_designer(designer)
{
    setObjectName(QStringLiteral("designerCanvas"));
    // The scene is parented to the view.
    setScene(new QGraphicsScene(this));
    m_item = new PageItem(designer);
    scene()->addItem(m_item);
    setBackgroundBrush(QColor(0x8a, 0x8f, 0x96));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setDragMode(QGraphicsView::NoDrag);
    setAcceptDrops(true);
    // Drag events reach the viewport, so it must accept drops as well as the view.
    viewport()->setAcceptDrops(true);
    setMouseTracking(true);
    // With tracking on, mouseMoveEvent fires without a button held, which drives the cursor shape
    // and mousePositionChanged.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_rubber = new QRubberBand(QRubberBand::Rectangle, viewport());
    // The scene bounds are set before applyZoom sets the scale.
    documentChanged();
    applyZoom();
}

double DesignerCanvas::screenPixelsPerMm() const
{
    // Falls back to 96 dpi when the viewport reports none, which is about 3.78 px per mm.
    const int dpi = viewport()->logicalDpiX();
    return (dpi > 0 ? dpi : 96) / 25.4;
}

double DesignerCanvas::pixelsPerMm() const
{
    // Reads back the scale that applyZoom set, which is zoom times screenPixelsPerMm.
    return transform().m11();
}

void DesignerCanvas::documentChanged()
{
    const DesignerLayout layout(m_designer->displayDocument());
    // Leaves 12 mm of background around the page on every side, in scene millimetres.
    const QRectF bounds = layout.pageRect().adjusted(-12, -12, 12, 12);
    m_item->setBounds(bounds);
    scene()->setSceneRect(bounds);
    m_item->update();
    viewport()->update();
    // Rulers repaint on this signal.
    Q_EMIT viewChanged();
}

void DesignerCanvas::applyZoom()
{
    // At zoom 1 a millimetre of page is a millimetre on screen. At 96 dpi that is about 3.78 px.
    const double s = m_designer->zoom() * screenPixelsPerMm();
    setTransform(QTransform::fromScale(s, s));
    viewport()->update();
    Q_EMIT viewChanged();
}

// Handle order matters to resizedGeometry and updateCursor. For boxes it runs clockwise from
// top-left: 0 top-left, 1 top middle, 2 top-right, 3 right middle, 4 bottom-right, 5 bottom
// middle, 6 bottom-left, 7 left middle. A line has 0 at its start and 1 at its end. The points are
// in page millimetres.
QList<QPointF> DesignerCanvas::handlePoints(const ReportObject& object, QPointF bandOrigin)
{
    if (object.type == ObjectType::Line)
        return { object.geometry.topLeft() + bandOrigin, object.geometry.bottomRight() + bandOrigin };
    const QRectF r = object.geometry.normalized().translated(bandOrigin);
    const QPointF c = r.center();
    return { r.topLeft(), QPointF(c.x(), r.top()), r.topRight(), QPointF(r.right(), c.y()), r.bottomRight(),
        QPointF(c.x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), c.y()) };
}

// A line handle moves that endpoint only, so the line keeps its direction. For boxes, handles
// 0/6/7 move the left edge, 2/3/4 the right, 0/1/2 the top and 4/5/6 the bottom. With left 10,
// right 30 and minSize 5, handle 7 dragged to x=40 stops at 25.
QRectF DesignerCanvas::resizedGeometry(const ReportObject& object, int handle, QPointF pos, double minSize)
{
    const QPointF p(roundMm(pos.x()), roundMm(pos.y()));
    if (object.type == ObjectType::Line) {
        QRectF g = object.geometry;
        if (handle == 0)
            g.setTopLeft(p);
        else
            g.setBottomRight(p);
        return g;
    }
    const QRectF r = object.geometry.normalized();
    double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    // Edges stop short of crossing each other.
    if (handle == 0 || handle == 6 || handle == 7)
        l = std::min(p.x(), rt - minSize);
    if (handle == 2 || handle == 3 || handle == 4)
        rt = std::max(p.x(), l + minSize);
    if (handle == 0 || handle == 1 || handle == 2)
        t = std::min(p.y(), b - minSize);
    if (handle == 4 || handle == 5 || handle == 6)
        b = std::max(p.y(), t + minSize);
    return QRectF(QPointF(roundMm(l), roundMm(t)), QPointF(roundMm(rt), roundMm(b)));
}

QPointF DesignerCanvas::bandPos(int band, QPointF scene) const
{
    return scene - m_designer->bandOrigin(band);
}

// Checks in priority order and returns on the first match. Band edges come before objects so an
// object touching a band's bottom cannot hide the grip. It tests the committed document, not the
// preview.
DesignerCanvas::Hit DesignerCanvas::hitTest(QPoint pos) const
{
    const ReportTemplate& doc = m_designer->document();
    const DesignerLayout layout(doc);
    const QPointF scene = mapToScene(pos);
    const QTransform vt = viewportTransform();
    Hit hit;

    // Compares in viewport pixels, so the tolerance is the same at every zoom. The test area is a
    // square, not a circle.
    auto near = [&](QPointF sceneMm, int tolerance) {
        const QPointF v = vt.map(sceneMm);
        return std::abs(v.x() - pos.x()) <= tolerance && std::abs(v.y() - pos.y()) <= tolerance;
    };

    const QList<ObjectRef> selected = m_designer->selectedObjects();
    // Walks the selection from the end, so where handles overlap the later entry wins.
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        if (it->band < 0 || it->band >= doc.bands.size() || it->object < 0
            || it->object >= doc.bands[it->band].objects.size())
            continue;
        const QList<QPointF> handles
            = handlePoints(doc.bands[it->band].objects[it->object], layout.bandOrigin(it->band));
        for (int h = 0; h < handles.size(); ++h) {
            if (near(handles[h], kHandleRadius)) {
                hit.kind = HitKind::Handle;
                hit.band = it->band;
                hit.object = it->object;
                hit.handle = h;
                hit.bandPosMm = scene - layout.bandOrigin(it->band);
                return hit;
            }
        }
    }

    // Only the vertical distance to a band's bottom edge counts, and only while the pointer is
    // over the page.
    const bool onPage = layout.pageRect().contains(scene);
    for (int b = 0; b < layout.bandCount(); ++b) {
        const QRectF r = layout.bandRect(b);
        const double edgeY = vt.map(QPointF(0, r.bottom())).y();
        if (onPage && std::abs(edgeY - pos.y()) <= kEdgeTolerance) {
            hit.kind = HitKind::BandEdge;
            hit.band = b;
            hit.bandPosMm = scene - r.topLeft();
            return hit;
        }
    }

    // Objects: the one drawn last (on top) wins; only what is visible inside its band counts.
    for (int b = layout.bandCount() - 1; b >= 0; --b) {
        const QRectF band = layout.bandRect(b);
        // Objects are only hit inside their band's strip, plus 2 px above and below, matching the
        // clip used when painting.
        const QRectF visible
            = vt.mapRect(QRectF(layout.pageRect().left(), band.top(), layout.pageRect().width(), band.height()))
                  .adjusted(0, -2, 0, 2);
        if (!visible.contains(pos))
            continue;
        const QList<ReportObject>& objects = doc.bands[b].objects;
        for (int i = int(objects.size()) - 1; i >= 0; --i) {
            const ReportObject& obj = objects[i];
            bool inside = false;
            if (obj.type == ObjectType::Line) {
                const QPointF a = vt.map(obj.geometry.topLeft() + band.topLeft());
                const QPointF c = vt.map(obj.geometry.bottomRight() + band.topLeft());
                inside = distanceToSegment(QPointF(pos), a, c) <= kHandleRadius;
            } else {
                // Boxes get a 2 px margin so thin frames are easy to grab.
                inside = vt.mapRect(layout.objectRect(doc, b, i)).adjusted(-2, -2, 2, 2).contains(QPointF(pos));
            }
            if (inside) {
                hit.kind = HitKind::Object;
                hit.band = b;
                hit.object = i;
                hit.bandPosMm = scene - band.topLeft();
                return hit;
            }
        }
    }

    // A caption hit leaves bandPosMm unset.
    const int caption = layout.captionAt(scene);
    if (caption >= 0) {
        hit.kind = HitKind::Caption;
        hit.band = caption;
        return hit;
    }
    const int band = layout.bandAt(scene);
    if (band >= 0) {
        hit.kind = HitKind::Band;
        hit.band = band;
        hit.bandPosMm = scene - layout.bandOrigin(band);
        return hit;
    }
    hit.kind = onPage ? HitKind::Page : HitKind::None;
    return hit;
}

void DesignerCanvas::updateCursor(const Hit& hit)
{
    // With an insert tool active, only a band or object area shows the cross, where a press can
    // start an object.
    if (m_designer->insertTool()) {
        viewport()->setCursor(
            hit.kind == HitKind::Band || hit.kind == HitKind::Object ? Qt::CrossCursor : Qt::ForbiddenCursor);
        return;
    }
    switch (hit.kind) {
    case HitKind::Handle: {
        const ReportObject& obj = m_designer->document().bands[hit.band].objects[hit.object];
        if (obj.type == ObjectType::Line) {
            viewport()->setCursor(Qt::CrossCursor);
            break;
        }
        // Indexed in the handle order of handlePoints. The "& 7" keeps the index within the table.
        static const Qt::CursorShape shapes[] = { Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
            Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor };
        viewport()->setCursor(shapes[hit.handle & 7]);
        break;
    }
    case HitKind::BandEdge:
        viewport()->setCursor(Qt::SizeVerCursor);
        break;
    case HitKind::Object:
        viewport()->setCursor(Qt::SizeAllCursor);
        break;
    default:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // Focus is needed for arrow-key moves. Any drag left over from an earlier press is dropped
    // first.
    setFocus(Qt::MouseFocusReason);
    cancelDrag();
    m_pressPos = event->position().toPoint();
    m_pressScene = mapToScene(m_pressPos);
    m_dragStarted = false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const Hit hit = hitTest(m_pressPos);

    // Presses outside every band are ignored. Otherwise the snapped start is kept in band
    // millimetres and the band becomes current.
    if (m_designer->insertTool()) {
        const int band = DesignerLayout(m_designer->document()).bandAt(m_pressScene);
        if (band < 0)
            return;
        m_drag = Drag::Create;
        m_dragBand = band;
        m_createStart = m_designer->snap(bandPos(band, m_pressScene));
        m_createEnd = m_createStart;
        m_designer->selectBand(band);
        return;
    }

    // Records the click position for every hit with a band except captions.
    if (hit.band >= 0 && hit.kind != HitKind::Caption)
        m_designer->setLastClick(hit.band, m_designer->snap(hit.bandPosMm));

    switch (hit.kind) {
    case HitKind::Handle:
        m_drag = Drag::Resize;
        m_dragObject = { hit.band, hit.object };
        m_dragHandle = hit.handle;
        m_dragStartGeometry = m_designer->document().bands[hit.band].objects[hit.object].geometry;
        m_resizeResult = m_dragStartGeometry;
        break;
    case HitKind::BandEdge:
        m_drag = Drag::BandHeight;
        m_dragBand = hit.band;
        m_heightResult = m_designer->document().bands[hit.band].heightMm;
        if (!shift)
            m_designer->selectBand(hit.band);
        break;
    case HitKind::Object: {
        const ObjectRef ref { hit.band, hit.object };
        // Shift toggles the object. If that removed it, no move starts. Without Shift, pressing an
        // object already selected keeps the whole selection so it all moves together.
        if (shift) {
            m_designer->toggleObject(hit.band, hit.object);
            if (!m_designer->selectedObjects().contains(ref))
                return;
        } else if (!m_designer->selectedObjects().contains(ref)) {
            m_designer->selectObject(hit.band, hit.object);
        }
        m_drag = Drag::Move;
        m_dragObject = ref;
        // Normalized, so for a line the top-left corner is the one that gets snapped.
        m_dragStartGeometry = m_designer->document().bands[hit.band].objects[hit.object].geometry.normalized();
        m_moveDelta = {};
        break;
    }
    case HitKind::Caption:
    case HitKind::Band:
    case HitKind::Page:
    case HitKind::None:
        m_rubberAdds = shift;
        if (!shift) {
            if (hit.kind == HitKind::Caption || hit.kind == HitKind::Band)
                m_designer->selectBand(hit.band);
            else
                m_designer->clearSelection();
        }
        // A caption press only selects its band. Every other empty press starts a rubber band.
        m_drag = hit.kind == HitKind::Caption ? Drag::None : Drag::Rubber;
        break;
    }
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QPointF scene = mapToScene(pos);
    {
        // Uses the displayed document, so band positions follow a preview's band heights. Outside
        // any band the raw scene position is sent.
        const DesignerLayout layout(m_designer->displayDocument());
        const int band = layout.bandAt(scene);
        Q_EMIT mousePositionChanged(band, band >= 0 ? scene - layout.bandOrigin(band) : scene);
    }
    if (m_drag == Drag::None) {
        updateCursor(hitTest(pos));
        return;
    }
    if (!m_dragStarted) {
        // Movement under the platform's drag distance, measured as a Manhattan length, is ignored
        // so a plain click does not nudge anything.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragStarted = true;
    }
    // Each move starts again from the committed document, so deltas never pile up across moves.
    ReportTemplate preview = m_designer->document();
    switch (m_drag) {
    case Drag::Move: {
        // The grabbed object's corner lands on the grid; the others keep their distance to it.
        const QPointF start = m_dragStartGeometry.topLeft();
        const QPointF target = m_designer->snap(start + (scene - m_pressScene));
        m_moveDelta = QPointF(roundMm(target.x() - start.x()), roundMm(target.y() - start.y()));
        moveObjects(preview, m_designer->selectedObjects(), m_moveDelta);
        m_designer->setPreview(preview);
        break;
    }
    case Drag::Resize: {
        const ReportObject& obj = m_designer->document().bands[m_dragObject.band].objects[m_dragObject.object];
        // The minimum size is one grid step while snapping and 0.5 mm otherwise. The geometry is
        // always derived from the committed object, not the preview.
        const double minSize = m_designer->snapToGrid() ? m_designer->gridSize() : 0.5;
        m_resizeResult
            = resizedGeometry(obj, m_dragHandle, m_designer->snap(bandPos(m_dragObject.band, scene)), minSize);
        preview.bands[m_dragObject.band].objects[m_dragObject.object].geometry = m_resizeResult;
        m_designer->setPreview(preview);
        break;
    }
    case Drag::BandHeight: {
        const double minHeight = m_designer->snapToGrid() ? m_designer->gridSize() : 1.0;
        // The pointer's y from the band top becomes the height, never less than the minimum.
        m_heightResult = std::max(minHeight, roundMm(m_designer->snap(bandPos(m_dragBand, scene).y())));
        preview.bands[m_dragBand].heightMm = m_heightResult;
        m_designer->setPreview(preview);
        break;
    }
    case Drag::Create: {
        m_createEnd = m_designer->snap(bandPos(m_dragBand, scene));
        ReportObject obj = defaultObject(*m_designer->insertTool());
        obj.geometry = createRect(obj.type, m_createEnd);
        preview.bands[m_dragBand].objects.append(obj);
        m_designer->setPreview(preview);
        break;
    }
    case Drag::Rubber:
        m_rubber->setGeometry(QRect(m_pressPos, pos).normalized());
        m_rubber->show();
        break;
    case Drag::None:
        break;
    }
}

QRectF DesignerCanvas::createRect(ObjectType type, QPointF end) const
{
    // Lines keep their drawn direction, so width or height may be negative. Other types are
    // normalized.
    if (type == ObjectType::Line)
        return QRectF(m_createStart, end);
    return QRectF(m_createStart, end).normalized();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    // The drag state is reset and the preview cleared before committing, so the commit applies to
    // the committed document with no drag active.
    const Drag drag = m_drag;
    const bool started = m_dragStarted;
    m_drag = Drag::None;
    m_dragStarted = false;
    m_designer->clearPreview();
    switch (drag) {
    case Drag::Move:
        // Only drags that passed the threshold commit anything.
        if (started)
            m_designer->moveSelection(m_moveDelta);
        break;
    case Drag::Resize:
        if (started)
            m_designer->setObjectGeometry(m_dragObject.band, m_dragObject.object, m_resizeResult);
        break;
    case Drag::BandHeight:
        if (started)
            m_designer->setBandHeight(m_dragBand, m_heightResult);
        break;
    case Drag::Create: {
        // The insert tool creates one object and is then cleared. A plain click gives an empty
        // rect, which counts as tiny: the type's default size is placed at the press point.
        // Pictures always go through addPictureAsked at the start point.
        const ObjectType type = *m_designer->insertTool();
        m_designer->setInsertTool(std::nullopt);
        const QRectF r = started ? createRect(type, m_createEnd) : QRectF();
        const bool tiny = std::abs(r.width()) < 1.0 && std::abs(r.height()) < 1.0;
        if (type == ObjectType::Picture) {
            m_designer->addPictureAsked(m_dragBand, m_createStart);
        } else if (tiny) {
            QRectF g = defaultObject(type).geometry;
            g.moveTopLeft(m_createStart);
            m_designer->addObject(type, m_dragBand, g);
        } else {
            m_designer->addObject(type, m_dragBand, r);
        }
        if (type == ObjectType::Text)
            m_designer->editTextOfSelection();
        break;
    }
    case Drag::Rubber: {
        m_rubber->hide();
        if (!started)
            break;
        // The rubber rectangle is mapped to scene millimetres. Objects grow by 0.01 mm so straight
        // lines of zero width or height can still intersect it.
        const QRectF area = mapToScene(QRect(m_pressPos, event->position().toPoint()).normalized()).boundingRect();
        const ReportTemplate& doc = m_designer->document();
        const DesignerLayout layout(doc);
        QList<ObjectRef> found;
        for (int b = 0; b < doc.bands.size(); ++b)
            for (int i = 0; i < doc.bands[b].objects.size(); ++i)
                if (area.intersects(layout.objectRect(doc, b, i).adjusted(-0.01, -0.01, 0.01, 0.01)))
                    found.append({ b, i });
        m_designer->selectObjects(found, m_rubberAdds);
        break;
    }
    case Drag::None:
        break;
    }
    updateCursor(hitTest(event->position().toPoint()));
}

void DesignerCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on an object opens its text. Anywhere else it acts as a second press.
    const Hit hit = hitTest(event->position().toPoint());
    if (hit.kind == HitKind::Object) {
        m_designer->selectObject(hit.band, hit.object);
        m_designer->editTextOfSelection();
        return;
    }
    mousePressEvent(event);
}

// Drops a drag without committing it: the rubber band hides and the preview is discarded.
void DesignerCanvas::cancelDrag()
{
    if (m_drag == Drag::None)
        return;
    m_drag = Drag::None;
    m_dragStarted = false;
    m_rubber->hide();
    m_designer->clearPreview();
}

void DesignerCanvas::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Ctrl moves in 0.1 mm steps; otherwise one grid step.
    const double step = ctrl ? 0.1 : m_designer->gridSize();
    QPointF d;
    switch (event->key()) {
    case Qt::Key_Left:
        d = QPointF(-step, 0);
        break;
    case Qt::Key_Right:
        d = QPointF(step, 0);
        break;
    case Qt::Key_Up:
        d = QPointF(0, -step);
        break;
    case Qt::Key_Down:
        d = QPointF(0, step);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        m_designer->deleteSelection();
        return;
    case Qt::Key_Escape:
        // Escape undoes one level at a time: the drag, then the insert tool, then the selection.
        // Only after those does it pass on.
        if (m_drag != Drag::None)
            cancelDrag();
        else if (m_designer->insertTool())
            m_designer->setInsertTool(std::nullopt);
        else if (!m_designer->selectedObjects().isEmpty() || m_designer->currentBand() >= 0)
            m_designer->clearSelection();
        else
            QGraphicsView::keyPressEvent(event); // the dialog closes
        return;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // With nothing selected, the base view gets arrow keys for scrolling.
    if (m_designer->selectedObjects().isEmpty()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    if (shift)
        m_designer->resizeSelection(QSizeF(d.x(), d.y()));
    else
        m_designer->moveSelection(d);
}

void DesignerCanvas::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units and changes the zoom by a factor of 1.2. Smaller deltas
        // give zero steps and are ignored, but the event is still accepted so Ctrl+wheel never
        // scrolls.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            m_designer->setZoom(m_designer->zoom() * std::pow(1.2, steps));
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

int DesignerCanvas::dropBand(QPoint pos, QPointF* posMm) const
{
    const QPointF scene = mapToScene(pos);
    const DesignerLayout layout(m_designer->document());
    const int band = layout.bandAt(scene);
    if (band >= 0 && posMm)
        *posMm = m_designer->snap(scene - layout.bandOrigin(band));
    return band;
}

void DesignerCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(DataTree::mimeType())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DesignerCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    // A drop is offered only while the pointer is over a band.
    if (event->mimeData()->hasFormat(DataTree::mimeType()) && dropBand(event->position().toPoint(), nullptr) >= 0) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DesignerCanvas::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void DesignerCanvas::dropEvent(QDropEvent* event)
{
    QPointF posMm;
    const int band = dropBand(event->position().toPoint(), &posMm);
    // The payload is read as UTF-8. An empty payload or a spot outside every band refuses the
    // drop.
    const QString text = QString::fromUtf8(event->mimeData()->data(DataTree::mimeType()));
    if (band < 0 || text.isEmpty()) {
        event->ignore();
        return;
    }
    // Always a copy: a move would make the tree remove the field it was dragged from.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_designer->addExpression(text, band, posMm);
    setFocus(Qt::OtherFocusReason);
}

void DesignerCanvas::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    // m_shown limits the scroll to the top-left to the first time the view is shown.
    if (m_shown)
        return;
    m_shown = true;
    // The page's top-left corner first, where a template starts.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void DesignerCanvas::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    // Scrolling and resizing both move the page under the rulers, so they signal viewChanged.
    Q_EMIT viewChanged();
}

void DesignerCanvas::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    Q_EMIT viewChanged();
}

// ----------------------------------------------------------------------------------------------

RulerWidget::RulerWidget(Qt::Orientation orientation, DesignerCanvas* canvas, ReportDesigner* designer, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_canvas(canvas)
    , m_designer(designer)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("horizontalRuler") : QStringLiteral("verticalRuler"));
    if (orientation == Qt::Horizontal)
        setFixedHeight(sizeHint().height());
    else
        setFixedWidth(sizeHint().width());
    connect(canvas, &DesignerCanvas::viewChanged, this, qOverload<>(&QWidget::update));
}

QSize RulerWidget::sizeHint() const
{
    return QSize(26, 26);
}

void RulerWidget::setMarker(QPointF sceneMm)
{
    m_marker = sceneMm;
    update();
}

// Maps millimetres to viewport pixels, then shifts by the offset between the viewport and this
// ruler in global coordinates, so ticks line up with the canvas.
int RulerWidget::toRuler(QPointF sceneMm) const
{
    const QPointF v = m_canvas->viewportTransform().map(sceneMm);
    const QPoint shift = m_canvas->viewport()->mapToGlobal(QPoint(0, 0)) - mapToGlobal(QPoint(0, 0));
    return int(std::lround(m_orientation == Qt::Horizontal ? v.x() + shift.x() : v.y() + shift.y()));
}

void RulerWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xc4, 0xc8, 0xce));
    const ReportTemplate& doc = m_designer->displayDocument();
    const DesignerLayout layout(doc);
    const double px = m_canvas->pixelsPerMm();
    // Nothing but the background is drawn until the canvas has a scale.
    if (px <= 0)
        return;
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int thickness = horizontal ? height() : width();

    // Ticks every minor mm, numbers every major; both widen as the page gets smaller.
    double minor = 1;
    while (minor * px < 4)
        minor *= minor == 1 ? 2 : 2.5;
    double major = 10;
    while (major * px < 36)
        major *= 2;

    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);

    auto drawScale = [&](double originScene, double fromMm, double toMm, int pixelFrom, int pixelTo) {
        const int a = std::min(pixelFrom, pixelTo), b = std::max(pixelFrom, pixelTo);
        const QRect area = horizontal ? QRect(a, 0, b - a, thickness) : QRect(0, a, thickness, b - a);
        p.fillRect(area, Qt::white);
        p.setPen(QColor(0x40, 0x40, 0x40));
        // Tick indices for fromMm..toMm. The 1e-9 slack keeps ticks sitting exactly on either end.
        const long first = long(std::ceil(fromMm / minor - 1e-9));
        const long last = long(std::floor(toMm / minor + 1e-9));
        for (long n = first; n <= last; ++n) {
            const double mm = n * minor;
            const QPointF s = horizontal ? QPointF(originScene + mm, 0) : QPointF(0, originScene + mm);
            const int c = toRuler(s);
            // Major ticks are nearly the full thickness and get a label. Half-major ticks are half
            // the thickness and the rest a quarter.
            const bool isMajor = std::abs(std::remainder(mm, major)) < 1e-6;
            const bool isHalf = !isMajor && std::abs(std::remainder(mm, major / 2)) < 1e-6;
            const int len = isMajor ? thickness - 4 : isHalf ? thickness / 2 : thickness / 4;
            if (horizontal)
                p.drawLine(c, thickness - len, c, thickness - 1);
            else
                p.drawLine(thickness - len, c, thickness - 1, c);
            if (isMajor) {
                const QString label = QString::number(std::lround(mm));
                if (horizontal) {
                    p.drawText(QRect(c + 2, 1, 40, 11), Qt::AlignLeft | Qt::AlignTop, label);
                } else {
                    p.save();
                    // Vertical labels are rotated 90 degrees and read downward next to their tick.
                    p.translate(1, c + 2);
                    p.rotate(90);
                    p.drawText(QRect(0, -11, 40, 11), Qt::AlignLeft | Qt::AlignBottom, label);
                    p.restore();
                }
            }
        }
    };

    if (horizontal) {
        const QRectF page = layout.pageRect();
        const QRectF pr = layout.printableRect();
        const int p0 = toRuler(page.topLeft()), p1 = toRuler(page.topRight());
        p.fillRect(QRect(p0, 0, p1 - p0, thickness), QColor(0xe4, 0xe6, 0xea));
        // The horizontal scale counts from the printable area's left edge, so the page's left edge
        // reads minus the margin. The page behind it is tinted lighter than the ruler.
        drawScale(pr.left(), -pr.left(), page.width() - pr.left(), toRuler(pr.topLeft()), toRuler(pr.topRight()));
        // The margins keep their scale in grey.
        p.setPen(QColor(0x70, 0x70, 0x70));
        // Short grey ticks are drawn over the left and right margins, in minor steps from the
        // printable edges outward.
        for (double mm = -minor; mm >= -pr.left() - 1e-9; mm -= minor) {
            const int c = toRuler(QPointF(pr.left() + mm, 0));
            p.drawLine(c, thickness - thickness / 4, c, thickness - 1);
        }
        for (double mm = pr.width() + minor; mm <= page.width() - pr.left() + 1e-9; mm += minor) {
            const int c = toRuler(QPointF(pr.left() + mm, 0));
            p.drawLine(c, thickness - thickness / 4, c, thickness - 1);
        }
    } else {
        // Each band has its own vertical scale starting at 0 at its top. The caption strips are
        // shaded darker between the bands.
        for (int b = 0; b < layout.bandCount(); ++b) {
            const QRectF cap = layout.captionRect(b);
            p.fillRect(QRect(0, toRuler(cap.topLeft()), thickness, toRuler(cap.bottomLeft()) - toRuler(cap.topLeft())),
                QColor(0xa8, 0xae, 0xb8));
            const QRectF r = layout.bandRect(b);
            drawScale(r.top(), 0, r.height(), toRuler(r.topLeft()), toRuler(r.bottomLeft()));
        }
    }

    // The red line marks the position last given to setMarker.
    if (m_marker) {
        p.setPen(QColor(0xd0, 0x20, 0x20));
        const int c = toRuler(*m_marker);
        if (horizontal)
            p.drawLine(c, 0, c, thickness);
        else
            p.drawLine(0, c, thickness, c);
    }
    p.setPen(QColor(0x80, 0x80, 0x80));
    if (horizontal)
        p.drawLine(0, thickness - 1, width(), thickness - 1);
    else
        p.drawLine(thickness - 1, 0, thickness - 1, height());
}

} // namespace report
