#include "app/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Pictures {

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
    p.drawRoundedRect(QRectF(QPointF(1, 1), QSizeF(size) - QSizeF(2, 2)), 8, 8);
    QFont f = p.font();
    f.setBold(true);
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
    const qreal r = size.width() / 4.0;
    p.drawEllipse(QPointF(r + 4, r + 4), r, r);
    p.drawLine(QPointF(2 * r + 2, 2 * r + 2), QPointF(size.width() - 6, size.height() - 6));
    p.drawLine(QPointF(size.width() - 14, size.height() - 14), QPointF(size.width() - 6, size.height() - 20));
    return pm;
}

QPixmap button(const QString& key, int size)
{
    // A coloured tile with the command's first letter: plain, but each command is told apart.
    static const QList<QColor> colours { QColor(0x2e, 0x75, 0xb6), QColor(0x54, 0x82, 0x35), QColor(0xc5, 0x5a, 0x11),
        QColor(0x7f, 0x3f, 0x98), QColor(0xbf, 0x90, 0x00), QColor(0x1f, 0x4e, 0x79), QColor(0xa5, 0x00, 0x21) };
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[int(qHash(key) % colours.size())]);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 6, 6);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(size / 2);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, key.left(1));
    return pm;
}

} // namespace Pictures
