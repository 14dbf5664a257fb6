#pragma once

#include <functional>

class QDialog;

// Every modal window of the program is run through here, so a test can drive a window the
// program opens (fill it in, press its buttons) without a real modal loop.
namespace ModalRunner {

int exec(QDialog* dialog);

// Tests run opened windows here; nullptr restores the real modal loop.
void setRunner(std::function<int(QDialog*)> runner);

} // namespace ModalRunner
