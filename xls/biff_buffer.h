#pragma once

#include <QByteArray>
#include <QStringView>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace Biff {

// A growing little-endian byte buffer that records are written straight into, so writing a
// cell costs a bounds check and a few stores.
class Buffer {
public:
    qsizetype size() const { return m_size; }
    const char* constData() const { return m_data.constData(); }

    void reserve(qsizetype bytes)
    {
        if (bytes > m_data.size())
            m_data.resize(bytes);
    }

    char* grow(qsizetype bytes)
    {
        if (m_size + bytes > m_data.size())
            m_data.resize(std::max(m_size + bytes, m_data.size() * 2 + 4096));
        char* p = m_data.data() + m_size;
        m_size += bytes;
        return p;
    }

    void put8(quint8 v) { *grow(1) = char(v); }
    void put16(quint16 v) { qToLittleEndian(v, grow(2)); }
    void put32(quint32 v) { qToLittleEndian(v, grow(4)); }
    void putDouble(double v) { qToLittleEndian(std::bit_cast<quint64>(v), grow(8)); }
    void putZeros(qsizetype bytes) { std::memset(grow(bytes), 0, size_t(bytes)); }

    // Characters of a BIFF8 string body: one byte each when compressed (all below 256),
    // else UTF-16LE.
    void putChars(QStringView text, bool compressed)
    {
        if (compressed) {
            char* p = grow(text.size());
            for (QChar c : text)
                *p++ = char(c.unicode());
        } else {
            qToLittleEndian<quint16>(text.utf16(), text.size(), grow(text.size() * 2));
        }
    }

    void patch16(qsizetype at, quint16 v) { qToLittleEndian(v, m_data.data() + at); }
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, m_data.data() + at); }

    // Starts a record and returns its position; end() fills in the length.
    qsizetype begin(quint16 id)
    {
        const qsizetype at = m_size;
        put16(id);
        put16(0);
        return at;
    }
    void end(qsizetype at) { patch16(at + 2, quint16(m_size - at - 4)); }

    QByteArray take()
    {
        m_data.resize(m_size);
        m_size = 0;
        return std::exchange(m_data, QByteArray());
    }

private:
    QByteArray m_data;
    qsizetype m_size = 0;
};

inline bool fitsOneByte(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

inline void store16(char* p, quint16 v)
{
    qToLittleEndian(v, p);
}
inline void store32(char* p, quint32 v)
{
    qToLittleEndian(v, p);
}

} // namespace Biff
