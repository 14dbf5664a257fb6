#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// The program's one error display: the error's text in a message box with the program's
// title and an error icon. A command that fails stops at the failing step.
namespace ErrorDisplay {

void show(QWidget* parent, const QString& text);
void show(QWidget* parent, const std::exception& error);

// Runs a command; an error is shown and false returned.
bool run(QWidget* parent, const std::function<void()>& command);

} // namespace ErrorDisplay
