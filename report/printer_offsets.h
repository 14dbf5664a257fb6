#pragma once

#include <QPointF>
#include <QString>

namespace report {

// A per-printer shift, in millimetres, of everything printed, so a template fits the
// pre-printed forms in that printer. Kept in the program's settings ("Ayarlar/Yazici.ini",
// one section per printer name), never in a template: the same template serves every printer.
namespace PrinterOffsets {

QString settingsFile();
QPointF offset(const QString& printerName); // (0, 0) for a printer never fitted
bool setOffset(const QString& printerName, QPointF offsetMm, QString* error = nullptr);

} // namespace PrinterOffsets
} // namespace report
