#pragma once

#include "platform/decimal.h"

#include <QVariant>

// Values as the document tables give them to the service.
namespace ColumnValues {

inline bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// Numbers of the document tables come as exact decimals; an empty one counts as 0.
inline Decimal toDecimal(const QVariant& value)
{
    if (isNull(value))
        return Decimal();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    return Decimal::fromString(value.toString()).value_or(Decimal());
}

} // namespace ColumnValues
