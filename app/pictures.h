#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's pictures. Commands show the desktop's icon theme by the freedesktop icon names,
// so the program looks like the rest of the desktop; where the theme has no such icon they
// fall back to small pictograms drawn here.
namespace Pictures {

QPixmap logo(const QSize& size);
QPixmap keys(const QSize& size);

// The program's own icon ("korvan-velunta", installed into the hicolor theme), else drawn.
QIcon appIcon();
QPixmap drawnAppIcon(int size);

// A command's icon by its key ("İrsaliye", "Fatura", "Müşteriler", ...): the theme's icon of
// themeName(key), else pictogram(key).
QIcon command(const QString& key);
// The freedesktop icon name a key stands for; empty for a key not known here.
QString themeName(const QString& key);
// The keys themeName knows.
QStringList commandKeys();
// Our drawn pictogram of a key; a plain page for a key not known here.
QPixmap pictogram(const QString& key, int size = 32);

} // namespace Pictures
