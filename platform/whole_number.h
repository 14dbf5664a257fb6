#pragma once

#include <QMetaType>

// Whether a QVariant of this type holds a whole number, however wide or signed: the engine's
// parameters, the workbook and the value texts all treat these alike.
inline bool isWholeNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}
