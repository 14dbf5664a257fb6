#pragma once

#include "platform/decimal.h"

#include <QObject>
#include <QString>

// A number-format item that grid columns name instead of their own settings: the unit
// prices follow the money item, the quantities the quantity item, so one change of the
// company's decimals reaches every grid at once.
class NumberFormatItem : public QObject {
    Q_OBJECT

public:
    NumberFormatItem(const QString& name, int maxDecimals, int decimals, QObject* parent = nullptr);

    int decimals() const { return m_decimals; }
    int maxDecimals() const { return m_maxDecimals; }
    QString displayFormat() const { return m_displayFormat; }
    QString editFormat() const { return m_editFormat; }

    // Applies a setting value; a value outside 0..maxDecimals changes nothing.
    // Returns whether it was applied.
    bool applySetting(int decimals);

    // The value written with the display (or edit) format and the process-wide separators.
    QString format(const Decimal& value) const;
    QString formatForEdit(const Decimal& value) const;

    static QString displayFormatFor(int decimals);
    static QString editFormatFor(int decimals);

Q_SIGNALS:
    void changed();

private:
    int m_maxDecimals;
    int m_decimals = 0;
    QString m_displayFormat;
    QString m_editFormat;
};
