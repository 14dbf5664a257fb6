#pragma once

// Internal to the data layer. Holds one object of the Firebird object API (a statement, a
// cursor, a message's metadata, a transaction, a blob, an attachment, a parameter-block
// builder, ...) and gives it back when the holder goes, whichever way the code leaves: the
// reference-counted ones are released, the disposable ones (builders) disposed. Needs no
// Firebird header itself, so the data layer's public headers can hold one; the object's type
// has to be complete only where a holder is destroyed or reset.

#include <utility>

namespace fb {

template <typename T> class Handle {
public:
    Handle() = default;
    explicit Handle(T* object)
        : m_object(object)
    {
    }
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Gives the object back now and holds the new one.
    void reset(T* object = nullptr)
    {
        T* old = std::exchange(m_object, object);
        if (old)
            giveBack(old);
    }

    // For after a call that ended the object and gave it back itself (a statement's free, a
    // cursor's or blob's close, a transaction's commit or rollback, an attachment's detach):
    // the holder lets go without giving it back a second time.
    void ended() { m_object = nullptr; }

    // Ends the object with the call given (free, close, detach, ...); when that call fails
    // the object is given back all the same, and the failure goes no further: for closing
    // quietly while tearing down.
    template <typename End> void endQuietly(End&& end)
    {
        T* object = std::exchange(m_object, nullptr);
        if (!object)
            return;
        try {
            end(object);
        } catch (...) {
            giveBack(object);
        }
    }

private:
    static void giveBack(T* object)
    {
        if constexpr (requires { object->release(); })
            object->release();
        else
            object->dispose();
    }

    T* m_object = nullptr;
};

} // namespace fb
