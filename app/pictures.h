#pragma once

#include <QPixmap>
#include <QString>

// The program's pictures, drawn rather than shipped as files.
namespace Pictures {

QPixmap logo(const QSize& size);
QPixmap keys(const QSize& size);
QPixmap button(const QString& key, int size = 32);

} // namespace Pictures
