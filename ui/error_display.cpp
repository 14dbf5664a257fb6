#include "ui/error_display.h"

#include "platform/app_error.h"
#include "ui/message_service.h"

namespace ErrorDisplay {

void show(QWidget* parent, const QString& text)
{
    MessageService::show(parent, text, MessageService::applicationTitle(), MessageService::Icon::Error);
}

void show(QWidget* parent, const std::exception& error)
{
    if (const auto* known = dynamic_cast<const AppError*>(&error))
        show(parent, known->message());
    else
        show(parent, QString::fromUtf8(error.what()));
}

bool run(QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        show(parent, e);
        return false;
    }
}

} // namespace ErrorDisplay
