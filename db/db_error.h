#pragma once

#include "platform/app_error.h"

#include <QString>

// The data layer's kind of the program's error. It carries the text that the database engine
// gave (with a sentence of our own in front where the raw text would puzzle a user),
// and the engine's error code so callers can tell a lock conflict from a missing file.
class DbError : public AppError {
public:
    explicit DbError(const QString& message, long gdsCode = 0, const QString& engineText = {});

    QString engineText() const { return detail(); }
    long gdsCode() const { return m_gdsCode; }

    // True when the failure was another transaction holding the same row
    // (the "no wait" transactions see this at once).
    bool isLockConflict() const;
    // True when a server was not reached at all (no such host, nothing listening, cut off).
    bool isNetworkFailure() const;
    // True when the engine refused the user name or password.
    bool isLoginRefused() const;
    // What a user is told of a row another desktop holds.
    static QString rowHeldText();

private:
    long m_gdsCode = 0;
};
