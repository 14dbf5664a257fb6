#pragma once

#include "platform/caps_lock.h"

#include <QList>

// A keyboard whose Caps Lock a test sets and reads back, with every change the program made
// to it. Installed for the program while it lives.
class RecordingKeyboard : public CapsLock::Keyboard {
public:
    RecordingKeyboard() { CapsLock::setKeyboard(this); }
    ~RecordingKeyboard() override { CapsLock::setKeyboard(nullptr); }
    RecordingKeyboard(const RecordingKeyboard&) = delete;
    RecordingKeyboard& operator=(const RecordingKeyboard&) = delete;

    CapsLock::State current = CapsLock::State::Off;
    QList<bool> changes;

    CapsLock::State state() const override { return current; }
    void set(bool on) override
    {
        changes << on;
        current = on ? CapsLock::State::On : CapsLock::State::Off;
    }
};
