/*
 * Routes every message box, file dialog and text prompt through a process-wide responder function
 * when one is set, and builds and runs the real Qt dialog otherwise. Each of the three responders
 * lives in a function-local static, and its setter simply replaces it; an empty function means the
 * real dialog runs. show() maps the Icon and Buttons enums onto QMessageBox values through the two
 * toQt overloads, then maps the box's result back to an Answer. confirm() and
 * warnNothingToDelete() are thin wrappers over show().
 */
#include "ui/message_service.h"

#include "platform/caps_lock.h"
#include "platform/version.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Constructed on first call, so a setter used before any dialog has opened still finds a live
// object.
MessageService::Responder& responder()
{
    static MessageService::Responder r;
    return r;
}

MessageService::FileResponder& fileResponder()
{
    static MessageService::FileResponder r;
    return r;
}

MessageService::TextResponder& textResponder()
{
    static MessageService::TextResponder r;
    return r;
}

// Icon::None, and any value the switch does not list, falls through to NoIcon.
QMessageBox::Icon toQt(MessageService::Icon icon)
{
    switch (icon) {
    case MessageService::Icon::Information:
        return QMessageBox::Information;
    case MessageService::Icon::Warning:
        return QMessageBox::Warning;
    case MessageService::Icon::Error:
        return QMessageBox::Critical;
    case MessageService::Icon::Question:
        return QMessageBox::Question;
    case MessageService::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A value the switch does not match gives a plain Ok box.
QMessageBox::StandardButtons toQt(MessageService::Buttons buttons)
{
    switch (buttons) {
    case MessageService::Buttons::Ok:
        return QMessageBox::Ok;
    case MessageService::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageService::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageService::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

} // namespace

MessageService::Answer MessageService::show(QWidget* parent, const Message& message)
{
    // A set responder answers in place of the user, and no box is built at all.
    if (responder())
        return responder()(message);
    const std::unique_ptr<QMessageBox> box = makeBox(parent, message);
    switch (box->exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        // Any other result reads as No for a Yes/No box and as Ok for every other box, so
        // confirm() never takes it for Yes.
        return message.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

// The box is given `parent` but is owned by the returned pointer, which deletes it when the caller
// drops it.
std::unique_ptr<QMessageBox> MessageService::makeBox(QWidget* parent, const Message& message)
{
    return std::make_unique<QMessageBox>(
        toQt(message.icon), message.title, message.text, toQt(message.buttons), parent);
}

MessageService::Answer MessageService::show(
    QWidget* parent, const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    return show(parent, Message { text, title, icon, buttons });
}

void MessageService::warnNothingToDelete(QWidget* parent)
{
    show(parent, QStringLiteral("Silinecek kayıt bulunamadı !"), QStringLiteral("Uyarı"), Icon::Warning);
}

bool MessageService::confirm(QWidget* parent, const QString& text, const QString& title, Icon icon)
{
    return show(parent, text, title, icon, Buttons::YesNo) == Answer::Yes;
}

QString MessageService::fileName(QWidget* parent, const FileRequest& request)
{
    // Typed into the dialog, a file name would otherwise come out in capitals.
    const CapsLock::HeldOff capsLockOff;
    // The Caps Lock guard is taken before the responder check, so it is also held during a test's
    // answer, and it lasts until the function returns.
    if (fileResponder())
        return fileResponder()(request);
    QFileDialog dialog(parent, request.caption, request.directory, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Folder mode wins over save: a request with both set picks a directory while the accept mode
    // stays Save.
    dialog.setFileMode(request.folder ? QFileDialog::Directory
            : request.save            ? QFileDialog::AnyFile
                                      : QFileDialog::ExistingFile);
    if (request.folder)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    // The overwrite question is asked unless the request turns it off.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // A cancelled dialog and an accepted one with no selection both give an empty string, which
    // callers read as cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> MessageService::text(QWidget* parent, const TextRequest& request)
{
    if (textResponder())
        return textResponder()(request);
    QInputDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.label);
    dialog.setInputMode(QInputDialog::TextInput);
    // multiLine swaps the single-line field for a plain-text editor.
    dialog.setOption(QInputDialog::UsePlainTextEditForTextInput, request.multiLine);
    dialog.setTextValue(request.text);
    // Cancel gives no value, while an accepted empty field gives an empty string, so callers can
    // tell the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString MessageService::applicationTitle()
{
    return QStringLiteral("Korvan Velunta " KORVAN_VERSION);
}

// An empty function brings the real dialogs back; a set responder stays for the whole process
// until it is replaced.
void MessageService::setResponder(Responder r)
{
    responder() = std::move(r);
}

void MessageService::setFileResponder(FileResponder r)
{
    fileResponder() = std::move(r);
}

void MessageService::setTextResponder(TextResponder r)
{
    textResponder() = std::move(r);
}
