#pragma once

#include "ui/message_service.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QString>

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
