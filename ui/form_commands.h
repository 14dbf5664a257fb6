#pragma once

#include "ui/message_service.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

// What the forms' commands share (CONTRIBUTING.md, "Keyboard"): the key a command answers to,
// shown on its button, and the one question before typed, unsaved work is dropped.
namespace FormCommands {

// The command's key after its caption: "Kaydet (F2)", "Kapat (Esc)": named as the key cap is, not
// in the translated words of Qt's key names.
inline void showKey(QAbstractButton* button, Qt::Key key)
{
    button->setText(
        QStringLiteral("%1 (%2)").arg(button->text(), QKeySequence(key).toString(QKeySequence::PortableText)));
}

namespace Detail {

class EnterPresses : public QObject {
public:
    explicit EnterPresses(QAbstractButton* button)
        : QObject(button)
    {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && (key->modifiers() | Qt::KeypadModifier) == Qt::KeypadModifier) {
                static_cast<QAbstractButton*>(watched)->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace Detail

// Enter on a button that has the focus presses it, as Space does. No button becomes the
// dialog's default this way, so Enter in a field never presses one behind the clerk's back.
inline void pressOnEnter(QAbstractButton* button)
{
    new Detail::EnterPresses(button);
}

// A key press meant for `window` itself, not for a message box it opened or another window:
// the key, or 0 for any other event.
inline int windowKey(const QWidget* window, const QObject* watched, const QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()
        || static_cast<const QWidget*>(watched)->window() != window || !window->isVisible())
        return 0;
    return static_cast<const QKeyEvent*>(event)->key();
}

// The window's command keys (F2 save, F3 cancel, ...): runs the command of the key pressed in
// the window and says whether there was one.
struct KeyCommand {
    Qt::Key key;
    std::function<void()> run;
};
inline bool runKeyCommand(
    const QWidget* window, const QObject* watched, const QEvent* event, std::initializer_list<KeyCommand> commands)
{
    const int key = windowKey(window, watched, event);
    for (const KeyCommand& c : commands) {
        if (key != 0 && c.key == key) {
            c.run();
            return true;
        }
    }
    return false;
}

inline QString discardQuestion()
{
    return QStringLiteral("Yapılan değişiklikler kaydedilmedi. Vazgeçilsin mi?");
}

// True when the user lets typed, unsaved work go.
inline bool confirmDiscard(QWidget* parent)
{
    return MessageService::confirm(parent, discardQuestion(), QStringLiteral("Onay"), MessageService::Icon::Question);
}

} // namespace FormCommands
