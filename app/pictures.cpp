/*
 * Draws the program's pictures in code: the about-box logo, a key picture, the application icon,
 * and one pictogram for each command key. Pictograms are painted in 32×32 grid units by the
 * helpers in the anonymous namespace. drawn() scales a painter to the pixmap size, and drawnIcon()
 * gathers seven sizes into one QIcon. Command keys are looked up in a single static table of key,
 * theme icon name and drawing. The public icons prefer the desktop theme's icon of that name and
 * fall back to the drawing; a key not in the table gets a plain page.
 */
#include "app/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace Pictures {

namespace {

// The pictograms are drawn on a 32×32 grid and scaled to the size asked for.
using Drawing = std::function<void(QPainter&)>;

// Colours shared by the pictograms.
const QColor kInk(0x2b, 0x3a, 0x4a);
const QColor kBlue(0x2e, 0x75, 0xb6);
const QColor kDarkBlue(0x1f, 0x4e, 0x79);
const QColor kGreen(0x3b, 0x8e, 0x3f);
const QColor kOrange(0xd9, 0x7b, 0x1f);
const QColor kPaper(0xfb, 0xfc, 0xfe);
const QColor kRed(0xc0, 0x39, 0x2b);

// Round caps and joins on every stroke. The width is in grid units, so it scales with the painter:
// 1.5 units draws 0.75 pixels at size 16.
QPen pen(const QColor& colour, qreal width = 1.5)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A closed outline through the points.
QPainterPath closed(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // closeSubpath joins the last point back to the first, so callers list each corner only once.
    path.closeSubpath();
    return path;
}

// A sheet of paper with a folded corner and text lines.
void page(QPainter& p, const QRectF& r = QRectF(6, 3, 20, 26), int lines = 4)
{
    // The outline cuts the top-right corner with a 6-unit diagonal, and the corner triangle is
    // then filled darker on top of it.
    const qreal fold = 6;
    const QPainterPath sheet = closed({ r.topLeft(), QPointF(r.right() - fold, r.top()),
        QPointF(r.right(), r.top() + fold), r.bottomRight(), r.bottomLeft() });
    p.setPen(pen(kInk));
    p.setBrush(kPaper);
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(0xd5, 0xdd, 0xe8));
    p.drawPath(corner);
    p.setPen(pen(QColor(0x8a, 0x9b, 0xae), 1.2));
    for (int i = 0; i < lines; ++i) {
        const qreal y = r.top() + 10 + i * 4;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - (i % 2 ? 6 : 3), y));
    }
}

void truck(QPainter& p)
{
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kOrange);
    p.drawRect(QRectF(13, 18, 10, 7));
    const QPainterPath cab
        = closed({ QPointF(23, 20), QPointF(27, 20), QPointF(30, 23), QPointF(30, 25), QPointF(23, 25) });
    p.setBrush(kBlue);
    p.drawPath(cab);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(16.5, 26.5), 2, 2);
    p.drawEllipse(QPointF(26.5, 26.5), 2, 2);
}

void coins(QPainter& p)
{
    p.setPen(pen(QColor(0x8a, 0x6d, 0x1f), 1.2));
    p.setBrush(QColor(0xe8, 0xc2, 0x4a));
    // Three coins stacked upward, each 3.5 units above the last, from y 25 to y 18.
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(17, 25 - i * 3.5, 12, 4), 2, 2);
}

void person(QPainter& p, const QPointF& at, qreal scale, const QColor& colour)
{
    p.setPen(pen(kInk, 1.2));
    p.setBrush(colour);
    // The head is a 7×7 circle times scale, centred on at.x with its top at at.y. The body's flat
    // base lies 17 scale units below at.y. For example, scale 1 at y 9 puts the head at 9–16 and
    // the body at 17–26.
    p.drawEllipse(QRectF(at.x() - 3.5 * scale, at.y(), 7 * scale, 7 * scale));
    QPainterPath body;
    const qreal top = at.y() + 8 * scale;
    body.moveTo(at.x() - 7 * scale, top + 9 * scale);
    body.cubicTo(at.x() - 7 * scale, top, at.x() + 7 * scale, top, at.x() + 7 * scale, top + 9 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

void building(QPainter& p)
{
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kBlue);
    p.drawRect(QRectF(7, 5, 14, 24));
    p.setBrush(kDarkBlue);
    p.drawRect(QRectF(21, 13, 6, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    // Two columns of four windows, 5.5 units apart across and 4.5 down; the door is drawn over
    // them afterwards.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRect(QRectF(9.5 + col * 5.5, 8 + row * 4.5, 3, 2.5));
    p.setBrush(QColor(0x8a, 0x9b, 0xae));
    p.drawRect(QRectF(12, 24.5, 4, 4.5));
}

// A filled disc with a light symbol drawn by the caller.
void badge(QPainter& p, const QPointF& centre, qreal radius, const QColor& colour)
{
    p.setPen(pen(colour.darker(130), 1.2));
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

void information(QPainter& p, const QPointF& centre, qreal radius)
{
    badge(p, centre, radius, kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // u is radius / 7, so the dot and the bar keep their proportions at any radius. Radius 13
    // gives u ≈ 1.86 and radius 7 gives u = 1.
    const qreal u = radius / 7;
    p.drawEllipse(QPointF(centre.x(), centre.y() - 3.5 * u), 1.1 * u, 1.1 * u);
    p.drawRoundedRect(QRectF(centre.x() - 1 * u, centre.y() - 1.2 * u, 2 * u, 6 * u), 0.8 * u, 0.8 * u);
}

void gear(QPainter& p, const QPointF& c, qreal outer)
{
    QPainterPath teeth;
    const int count = 8;
    const qreal inner = outer * 0.74;
    for (int i = 0; i < count * 2; ++i) {
        const qreal r = i % 2 ? inner : outer;
        for (int side = 0; side < 2; ++side) {
            // Each of the 16 steps adds two points, at (i + side)·π/8 shifted back by π/16. Even
            // steps lie on the outer radius and odd steps on the inner one, so each of the 8 teeth
            // and each gap spans 22.5°.
            const qreal angle = (i + side) * M_PI / count - M_PI / (count * 2);
            const QPointF point(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
            if (i == 0 && side == 0)
                teeth.moveTo(point);
            else
                teeth.lineTo(point);
        }
    }
    teeth.closeSubpath();
    // The hub circle is added to the same path; odd-even filling turns it into a hole.
    teeth.addEllipse(c, outer * 0.3, outer * 0.3);
    teeth.setFillRule(Qt::OddEvenFill);
    p.setPen(pen(kInk, 1.2));
    p.setBrush(QColor(0x8a, 0x9b, 0xae));
    p.drawPath(teeth);
}

void drive(QPainter& p)
{
    p.setPen(pen(kInk, 1.2));
    p.setBrush(QColor(0xb8, 0xc4, 0xd2));
    p.drawRoundedRect(QRectF(4, 19, 24, 9), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(23.5, 23.5), 1.5, 1.5);
}

void arrow(QPainter& p, bool down)
{
    // The same outline in two directions. The down arrow has its tip at y 17 and its tail at 3;
    // the up arrow has its tip at 3 and its tail at 17. Both end above the drive, which starts at
    // y 19.
    const qreal tip = down ? 17 : 3;
    const qreal base = down ? 11 : 9;
    const qreal tail = down ? 3 : 17;
    const QPainterPath a = closed({ QPointF(16, tip), QPointF(10, base), QPointF(13.5, base), QPointF(13.5, tail),
        QPointF(18.5, tail), QPointF(18.5, base), QPointF(22, base) });
    p.setPen(pen(kInk, 1.2));
    p.setBrush(down ? kGreen : kBlue);
    p.drawPath(a);
}

// One table row: the key callers pass, the theme icon name tried first, and the drawing used
// otherwise and by pictogram().
struct Command {
    const char* key;
    const char* themeName;
    Drawing draw;
};

const QList<Command>& commands()
{
    // Built once, on first use. find and commandKeys walk it in this order, so a key listed twice
    // would only ever find its first row.
    static const QList<Command> list {
        { "İrsaliye", "x-office-document",
            [](QPainter& p) {
                // The page is moved left and given three lines, which leaves the lower right for
                // the truck drawn over it.
                page(p, QRectF(3, 3, 20, 26), 3);
                truck(p);
            } },
        { "Fatura", "x-office-spreadsheet",
            [](QPainter& p) {
                page(p, QRectF(3, 3, 20, 26), 3);
                coins(p);
            } },
        { "Müşteriler", "x-office-address-book",
            [](QPainter& p) {
                p.setPen(pen(kInk, 1.2));
                p.setBrush(kBlue);
                p.drawRoundedRect(QRectF(6, 3, 21, 26), 2, 2);
                p.setBrush(kPaper);
                p.drawRect(QRectF(9, 5, 16, 22));
                p.setPen(Qt::NoPen);
                p.setBrush(kDarkBlue);
                for (int i = 0; i < 4; ++i)
                    p.drawRect(QRectF(4, 6 + i * 6, 4, 2));
                person(p, QPointF(17, 8), 0.8, kOrange);
            } },
        { "Ürünler", "package-x-generic",
            [](QPainter& p) {
                p.setPen(pen(kInk, 1.2));
                const QPainterPath top = closed({ QPointF(16, 4), QPointF(28, 9), QPointF(16, 14), QPointF(4, 9) });
                const QPainterPath left = closed({ QPointF(4, 9), QPointF(16, 14), QPointF(16, 29), QPointF(4, 23) });
                const QPainterPath right
                    = closed({ QPointF(28, 9), QPointF(16, 14), QPointF(16, 29), QPointF(28, 23) });
                p.setBrush(QColor(0xe0, 0xb0, 0x70));
                p.drawPath(top);
                p.setBrush(QColor(0xc8, 0x8f, 0x4a));
                p.drawPath(left);
                p.setBrush(QColor(0xa8, 0x73, 0x35));
                p.drawPath(right);
                p.setPen(pen(QColor(0xf3, 0xe3, 0xc0), 2));
                p.drawLine(QPointF(10, 6.5), QPointF(22, 11.5));
            } },
        { "Fiyat", "accessories-calculator",
            [](QPainter& p) {
                QPainterPath tag
                    = closed({ QPointF(4, 6), QPointF(16, 6), QPointF(28, 18), QPointF(18, 28), QPointF(4, 14) });
                tag.addEllipse(QPointF(9.5, 11.5), 2, 2);
                tag.setFillRule(Qt::OddEvenFill);
                p.setPen(pen(kInk, 1.2));
                p.setBrush(QColor(0xe8, 0xc2, 0x4a));
                p.drawPath(tag);
                p.setPen(pen(QColor(0x8a, 0x6d, 0x1f), 1.5));
                p.drawLine(QPointF(14, 17), QPointF(20, 23));
                p.drawLine(QPointF(17, 14), QPointF(23, 20));
            } },
        { "Ayarlar", "preferences-system", [](QPainter& p) { gear(p, QPointF(16, 16), 13); } },
        { "Kullanıcılar", "system-users",
            [](QPainter& p) {
                person(p, QPointF(21, 4), 0.85, kDarkBlue);
                person(p, QPointF(12, 9), 1.0, kBlue);
            } },
        { "Şirketim", "applications-office", [](QPainter& p) { building(p); } },
        { "Şirket Bilgileri", "document-properties",
            [](QPainter& p) {
                building(p);
                information(p, QPointF(24, 24), 7);
            } },
        { "Birim Kodları", "accessories-dictionary",
            [](QPainter& p) {
                // The ruler is drawn around the origin after moving to the centre and turning by
                // -35°. save/restore keeps that transform from reaching anything drawn later with
                // the same painter.
                p.save();
                p.translate(16, 16);
                p.rotate(-35);
                p.setPen(pen(kInk, 1.2));
                p.setBrush(QColor(0xe8, 0xc2, 0x4a));
                p.drawRect(QRectF(-14, -5, 28, 10));
                for (int i = 0; i < 7; ++i) {
                    const qreal x = -11 + i * 3.7;
                    // Seven ticks 3.7 units apart from x -11; odd ticks stop at -2 and even ticks
                    // reach 0, so they alternate short and long.
                    p.drawLine(QPointF(x, -5), QPointF(x, i % 2 ? -2 : 0));
                }
                p.restore();
            } },
        { "Tanımlar", "preferences-other",
            [](QPainter& p) {
                p.setPen(pen(kInk, 1.2));
                p.setBrush(kPaper);
                p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
                for (int i = 0; i < 3; ++i) {
                    const qreal y = 10 + i * 6;
                    p.setPen(pen(kGreen, 2));
                    p.drawPolyline(QPolygonF({ QPointF(7, y), QPointF(8.5, y + 1.5), QPointF(11, y - 1.5) }));
                    p.setPen(pen(QColor(0x8a, 0x9b, 0xae), 1.5));
                    p.drawLine(QPointF(14, y), QPointF(25, y));
                }
            } },
        { "Hakkında", "help-about", [](QPainter& p) { information(p, QPointF(16, 16), 13); } },
        { "Çıkış", "application-exit",
            [](QPainter& p) {
                p.setPen(pen(kInk, 1.2));
                p.setBrush(QColor(0xa8, 0x73, 0x35));
                p.drawRect(QRectF(5, 3, 14, 26));
                p.setBrush(kInk);
                p.drawEllipse(QPointF(16, 16), 1.2, 1.2);
                const QPainterPath a = closed({ QPointF(30, 16), QPointF(24, 10), QPointF(24, 13.5), QPointF(15, 13.5),
                    QPointF(15, 18.5), QPointF(24, 18.5), QPointF(24, 22) });
                p.setBrush(kRed);
                p.drawPath(a);
            } },
        { "Yedekle", "document-save",
            [](QPainter& p) {
                drive(p);
                arrow(p, true);
            } },
        { "Geri Yükle", "document-revert",
            [](QPainter& p) {
                drive(p);
                arrow(p, false);
            } },
    };
    return list;
}

const Command* find(const QString& key)
{
    // Keys are compared after decoding from UTF-8, since several contain Turkish letters; the
    // theme names are plain ASCII and are read as Latin-1 in themeName().
    for (const Command& c : commands())
        if (key == QString::fromUtf8(c.key))
            return &c;
    return nullptr;
}

QPixmap drawn(int size, const Drawing& draw)
{
    QPixmap pm(size, size);
    // A new QPixmap has undefined contents, so it is cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale maps the 32-unit grid onto the pixmap: 0.5 at size 16, 2 at size 64.
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    return pm;
}

QIcon drawnIcon(const std::function<QPixmap(int)>& picture)
{
    QIcon icon;
    for (int size : { 16, 20, 22, 24, 32, 48, 64 })
        icon.addPixmap(picture(size));
    return icon;
}

} // namespace

QPixmap logo(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x2e, 0x75, 0xb6));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    // A rounded gradient tile inset by one pixel on each side, so the edge is not cut off by the
    // pixmap border.
    p.drawRoundedRect(QRectF(QPointF(1, 1), QSizeF(size) - QSizeF(2, 2)), 8, 8);
    QFont f = p.font();
    f.setBold(true);
    // The name is a third of the height and at least 10 pixels; the subtitle is a seventh and at
    // least 8. The about box's 200×70 gives 23 and 10 pixels.
    f.setPixelSize(std::max(10, size.height() / 3));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(
        QRect(QPoint(0, 0), size).adjusted(0, 0, 0, -size.height() / 5), Qt::AlignCenter, QStringLiteral("KORVAN"));
    f.setBold(false);
    f.setPixelSize(std::max(8, size.height() / 7));
    p.setFont(f);
    p.drawText(QRect(QPoint(0, size.height() / 2), QSize(size.width(), size.height() / 2)), Qt::AlignCenter,
        QStringLiteral("Fatura ve İrsaliye"));
    return pm;
}

QPixmap keys(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8a, 0x6d, 0x1f), 3));
    p.setBrush(QColor(0xe8, 0xc2, 0x4a));
    // Drawn in pixels, not on the grid, and only the ring and the shaft grow with the size. r
    // comes from the width, so 64 wide gives r 16 and a ring centred at (20, 20); the other
    // offsets are fixed pixels.
    const qreal r = size.width() / 4.0;
    p.drawEllipse(QPointF(r + 4, r + 4), r, r);
    p.drawLine(QPointF(2 * r + 2, 2 * r + 2), QPointF(size.width() - 6, size.height() - 6));
    p.drawLine(QPointF(size.width() - 14, size.height() - 14), QPointF(size.width() - 6, size.height() - 20));
    return pm;
}

// The same picture as the installed korvan-velunta.svg: a document on a blue tile, ticked off.
QPixmap drawnAppIcon(int size)
{
    return drawn(size, [](QPainter& p) {
        QLinearGradient g(0, 0, 32, 32);
        g.setColorAt(0, kDarkBlue);
        g.setColorAt(1, kBlue);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        p.setBrush(kPaper);
        const QPainterPath sheet
            = closed({ QPointF(8, 5), QPointF(19, 5), QPointF(24, 10), QPointF(24, 27), QPointF(8, 27) });
        p.drawPath(sheet);
        p.setPen(pen(QColor(0x8a, 0x9b, 0xae), 1.4));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(11, 12 + i * 3.5), QPointF(21, 12 + i * 3.5));
        p.setPen(pen(kGreen, 2.6));
        p.drawPolyline(QPolygonF({ QPointF(13, 22.5), QPointF(16, 25.5), QPointF(22.5, 19) }));
    });
}

QIcon appIcon()
{
    // A theme icon with the program's name is used when the desktop has one; otherwise the drawn
    // icon at seven sizes.
    return QIcon::fromTheme(QStringLiteral("korvan-velunta"), drawnIcon(&drawnAppIcon));
}

QString themeName(const QString& key)
{
    const Command* c = find(key);
    // An unknown key gives an empty name, which command() takes to mean "no theme lookup".
    return c ? QString::fromLatin1(c->themeName) : QString();
}

QStringList commandKeys()
{
    QStringList out;
    for (const Command& c : commands())
        out << QString::fromUtf8(c.key);
    return out;
}

QPixmap pictogram(const QString& key, int size)
{
    const Command* c = find(key);
    // An unknown key still gets a picture: the default page with four lines.
    if (!c)
        return drawn(size, [](QPainter& p) { page(p); });
    return drawn(size, c->draw);
}

QIcon command(const QString& key)
{
    // The fallback captures the key by value and draws each size through pictogram(), so it
    // repeats the table lookup for each size. Keys without a table row get the plain page and no
    // theme attempt.
    const QIcon fallback = drawnIcon([key](int size) { return pictogram(key, size); });
    const QString name = themeName(key);
    return name.isEmpty() ? fallback : QIcon::fromTheme(name, fallback);
}

} // namespace Pictures
