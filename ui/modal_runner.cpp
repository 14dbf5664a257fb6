/*
 * Runs a dialog through the runner a test installed with setRunner, or through the dialog's own
 * exec() when none is set.
 */
#include "ui/modal_runner.h"

#include <QDialog>

namespace ModalRunner {

namespace {
std::function<int(QDialog*)>& runner()
{
    static std::function<int(QDialog*)> r;
    return r;
}
} // namespace

int exec(QDialog* dialog)
{
    if (runner())
        return runner()(dialog);
    return dialog->exec();
}

void setRunner(std::function<int(QDialog*)> r)
{
    runner() = std::move(r);
}

} // namespace ModalRunner
