#pragma once

#include <QDate>

#include <optional>
#include <utility>

class QWidget;

// A small modal window that asks for a range of days ("Başlangıç" and "Bitiş", both included);
// shown through the modal runner, so tests answer it. Nothing when the user cancels or the end
// lies before the start.
namespace DateRangeDialog {

std::optional<std::pair<QDate, QDate>> ask(QWidget* parent, const QString& title, const QDate& from, const QDate& to);

} // namespace DateRangeDialog
