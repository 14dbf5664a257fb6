#include "caps_lock.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace {

Display* x11Display()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

namespace CapsLock {

State state()
{
    Display* display = x11Display();
    if (!display)
        return State::Unknown;
    XkbStateRec xkb;
    if (XkbGetState(display, XkbUseCoreKbd, &xkb) != Success)
        return State::Unknown;
    return (xkb.locked_mods & LockMask) ? State::On : State::Off;
}

bool switchOn()
{
    if (state() != State::Off)
        return false;
    Display* display = x11Display();
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask);
    XFlush(display);
    return true;
}

} // namespace CapsLock
