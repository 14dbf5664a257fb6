/*
 * Builds the error; an empty detail falls back to the message.
 */
#include "platform/app_error.h"

AppError::AppError(const QString& message, const QString& detail)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_detail(detail.isEmpty() ? message : detail)
{
}
