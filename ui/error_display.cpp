/*
 * Shows errors in message boxes with the error icon, titled with the application's title unless a
 * caption is given. An AppError shows its own message; any other std::exception shows its what()
 * text read as UTF-8. run executes a command, reports whatever std::exception it throws and
 * returns whether the command finished.
 */
#include "ui/error_display.h"

#include "platform/app_error.h"
#include "ui/message_service.h"

namespace ErrorDisplay {

namespace {

QString textOf(const std::exception& error)
{
    // dynamic_cast yields null for exceptions that are not AppError, so they fall through to
    // what().
    if (const auto* known = dynamic_cast<const AppError*>(&error))
        return known->message();
    return QString::fromUtf8(error.what());
}

} // namespace

void show(QWidget* parent, const QString& text)
{
    MessageService::show(parent, text, MessageService::applicationTitle(), MessageService::Icon::Error);
}

void show(QWidget* parent, const std::exception& error)
{
    show(parent, textOf(error));
}

void show(QWidget* parent, const std::exception& error, const QString& caption)
{
    MessageService::show(parent, textOf(error), caption, MessageService::Icon::Error);
}

bool run(QWidget* parent, const std::function<void()>& command)
{
    return run(parent, MessageService::applicationTitle(), command);
}

bool run(QWidget* parent, const QString& caption, const std::function<void()>& command)
{
    // Only std::exception is caught; anything else thrown by the command propagates past run to
    // its caller.
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        show(parent, e, caption);
        return false;
    }
}

} // namespace ErrorDisplay
