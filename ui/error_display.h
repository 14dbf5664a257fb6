#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// The program's one error display: the error's text in a message box with an error icon,
// under the program's title or the caption of the window that names its own messages (the
// report preview and designer). Any AppError (the data layer's, the report engine's, a
// refused command's) shows by its message. A command that fails stops at the failing step.
namespace ErrorDisplay {

void show(QWidget* parent, const QString& text);
void show(QWidget* parent, const std::exception& error);
void show(QWidget* parent, const std::exception& error, const QString& caption);

// Runs a command; an error is shown and false returned.
bool run(QWidget* parent, const std::function<void()>& command);
bool run(QWidget* parent, const QString& caption, const std::function<void()>& command);

} // namespace ErrorDisplay
