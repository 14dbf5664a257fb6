#pragma once

// Caps Lock on the desktop the program runs on. Where there is no keyboard state to read
// (the offscreen platform, Wayland without X), nothing is done.
//
// The main window switches it on so data is typed in capitals; the state it found is put
// back when the program ends, and file dialogs hold it off while they are open, because
// file names here are case-sensitive.
namespace CapsLock {

enum class State { On, Off, Unknown };

// The keyboard whose Caps Lock is read and set.
class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual State state() const = 0;
    virtual void set(bool on) = 0;
};

// Caps Lock of an X display: the program's own display when the program runs on X11, or
// the display named ("" for $DISPLAY) through a connection of its own.
class X11Keyboard : public Keyboard {
public:
    X11Keyboard();
    explicit X11Keyboard(const char* displayName);
    ~X11Keyboard() override;
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    bool isConnected() const;
    State state() const override;
    void set(bool on) override;

private:
    void* m_ownDisplay = nullptr;
};

// The keyboard used from now on; nullptr goes back to the desktop's own.
void setKeyboard(Keyboard* keyboard);

State state();
// Switches Caps Lock on when it is off; returns whether it had to. The first call after
// start (or after restore()) remembers the state it found.
bool switchOn();
// Puts back the state switchOn() found; nothing when it found none.
void restore();

// Holds Caps Lock off while it lives (a file dialog is open), then puts it back on if it was.
class HeldOff {
public:
    HeldOff();
    ~HeldOff();
    HeldOff(const HeldOff&) = delete;
    HeldOff& operator=(const HeldOff&) = delete;

private:
    bool m_wasOn = false;
};

} // namespace CapsLock
