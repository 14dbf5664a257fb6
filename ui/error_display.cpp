#include "ui/error_display.h"

#include "db/db_error.h"
#include "ui/message_service.h"

namespace ErrorDisplay {

void show(QWidget* parent, const QString& text)
{
    MessageService::show(parent, text, MessageService::applicationTitle(), MessageService::Icon::Error);
}

void show(QWidget* parent, const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        show(parent, db->message());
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
