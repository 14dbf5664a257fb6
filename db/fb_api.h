#pragma once

// Internal to the data layer: the Firebird object API and the conversion of its
// errors into DbError. Nothing outside db/ includes this header.

#include "db/db_error.h"
#include "db/fb_handle.h"

#include <firebird/Interface.h>

#include <QString>

namespace fb {

Firebird::IMaster* master();
// The provider for attachments and services; owned by the caller (release it).
Firebird::IProvider* dispatcher();
Firebird::IUtil* util();

// Formats a Firebird status vector into its message text.
QString statusText(const Firebird::IStatus* status);
long statusCode(const Firebird::IStatus* status);

// Converts a caught FbException into our error type.
[[noreturn]] void rethrow(const Firebird::FbException& e, const QString& prefix = {});

// A status wrapper that throws on error; the owner disposes the status.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }
    Firebird::ThrowStatusWrapper* get() { return &m_wrapper; }

private:
    Firebird::IStatus* m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Runs a call against the API and turns an engine error into DbError.
template <typename F> auto call(F&& f, const QString& prefix = {})
{
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        rethrow(e, prefix);
    }
}

} // namespace fb
