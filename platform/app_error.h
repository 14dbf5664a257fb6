#pragma once

#include <QString>

#include <stdexcept>

// The program's one error family: what a command could not do, in words the user reads, and
// where there is one, the lower layer's own text (the engine's message, the reader's reason)
// for whoever has to look further. The data layer's errors, the report engine's and the
// product import's stops are kinds of it; a business rule that refuses a command throws it as
// it is. ErrorDisplay::run is where a command's error is shown.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message, const QString& detail = {});

    QString message() const { return m_message; }
    // The lower layer's text; the message itself where there is none.
    QString detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};
