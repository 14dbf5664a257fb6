#pragma once

// Caps Lock on the desktop the program runs on. Where there is no keyboard state to read
// (the offscreen platform, Wayland without X), nothing is done.
namespace CapsLock {

enum class State { On, Off, Unknown };

State state();
// Switches Caps Lock on when it is off; returns whether it had to.
bool switchOn();

} // namespace CapsLock
