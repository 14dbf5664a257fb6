/*
 * Reads and sets Caps Lock through XKB behind a replaceable Keyboard. The free functions act on
 * the keyboard given to setKeyboard, or else on one X11Keyboard made on first use. switchOn
 * records the first state it sees, and restore() puts that state back once. HeldOff turns Caps
 * Lock off for its lifetime.
 */
#include "platform/caps_lock.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

#include <utility>

namespace {

// Null unless the application is a QGuiApplication on the X11 platform, so offscreen and Wayland
// runs fall through to doing nothing.
Display* programDisplay()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

CapsLock::Keyboard*& chosenKeyboard()
{
    static CapsLock::Keyboard* keyboard = nullptr;
    return keyboard;
}

CapsLock::Keyboard& keyboard()
{
    if (CapsLock::Keyboard* chosen = chosenKeyboard())
        return *chosen;
    static CapsLock::X11Keyboard desktop;
    return desktop;
}

// What switchOn() found, Unknown when there is nothing to put back.
CapsLock::State& foundAtStart()
{
    static CapsLock::State state = CapsLock::State::Unknown;
    return state;
}

} // namespace

namespace CapsLock {

X11Keyboard::X11Keyboard() = default;

// An empty or null name lets XOpenDisplay pick its default; a failed open leaves m_ownDisplay
// null, and the object then uses the program's display.
X11Keyboard::X11Keyboard(const char* displayName)
    : m_ownDisplay(XOpenDisplay(displayName && *displayName ? displayName : nullptr))
{
}

X11Keyboard::~X11Keyboard()
{
    if (m_ownDisplay)
        XCloseDisplay(static_cast<Display*>(m_ownDisplay));
}

bool X11Keyboard::isConnected() const
{
    return m_ownDisplay || programDisplay();
}

State X11Keyboard::state() const
{
    Display* display = m_ownDisplay ? static_cast<Display*>(m_ownDisplay) : programDisplay();
    if (!display)
        return State::Unknown;
    XkbStateRec xkb;
    if (XkbGetState(display, XkbUseCoreKbd, &xkb) != Success)
        return State::Unknown;
    return (xkb.locked_mods & LockMask) ? State::On : State::Off;
}

void X11Keyboard::set(bool on)
{
    Display* display = m_ownDisplay ? static_cast<Display*>(m_ownDisplay) : programDisplay();
    if (!display)
        return;
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    // Done when this returns, for whoever reads the state next.
    XSync(display, False);
}

void setKeyboard(Keyboard* k)
{
    chosenKeyboard() = k;
}

State state()
{
    return keyboard().state();
}

bool switchOn()
{
    const State found = state();
    // Only the first call after start or after restore() records, so later calls cannot overwrite
    // the state the user had.
    if (foundAtStart() == State::Unknown)
        foundAtStart() = found;
    if (found != State::Off)
        return false;
    keyboard().set(true);
    return true;
}

void restore()
{
    const State found = std::exchange(foundAtStart(), State::Unknown);
    // Unknown here means switchOn never ran. The exchange also makes a second restore() do
    // nothing.
    if (found == State::Unknown || state() == State::Unknown || state() == found)
        return;
    keyboard().set(found == State::On);
}

HeldOff::HeldOff()
{
    if (state() != State::On)
        return;
    keyboard().set(false);
    m_wasOn = true;
}

HeldOff::~HeldOff()
{
    if (m_wasOn)
        keyboard().set(true);
}

} // namespace CapsLock
