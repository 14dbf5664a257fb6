/*
 * Holds Caps Lock off while a field has the focus, through a filter object installed as a child of
 * the field. install adds the filter only when isInstalled finds none, and finds it by its object
 * name. The filter watches the field's focus and hide events and owns a CapsLock::HeldOff while
 * the focus lasts.
 */
#include "ui/as_typed_field.h"

#include "platform/caps_lock.h"

#include <QEvent>
#include <QWidget>

#include <memory>

namespace {

class CapsLockOffWhileFocused : public QObject {
public:
    explicit CapsLockOffWhileFocused(QWidget* field)
        : QObject(field)
    {
        // isInstalled finds the filter by this name, so the two must stay the same.
        setObjectName(QStringLiteral("asTypedField"));
        field->installEventFilter(this);
        // A field that already has the focus gets no FocusIn, so the hold starts here.
        if (field->hasFocus())
            m_heldOff = std::make_unique<CapsLock::HeldOff>();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (!m_heldOff)
                m_heldOff = std::make_unique<CapsLock::HeldOff>();
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            m_heldOff.reset();
            break;
        default:
            break;
        }
        // No event is consumed, so the field still handles each event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    // Destroyed with the field, so a field that goes while focused gives Caps Lock back too.
    std::unique_ptr<CapsLock::HeldOff> m_heldOff;
};

} // namespace

namespace AsTypedField {

void install(QWidget* field)
{
    if (field && !isInstalled(field))
        new CapsLockOffWhileFocused(field);
}

bool isInstalled(const QWidget* field)
{
    return field && field->findChild<QObject*>(QStringLiteral("asTypedField"), Qt::FindDirectChildrenOnly);
}

} // namespace AsTypedField
