#pragma once

#include <QString>

// What the document commands tell the user when the database refuses them.

// Another desktop holds the document counter (its new document unsaved): no document was added.
QString additionCounterInUseText();
// The same, when invoicing waybills.
QString invoiceCounterInUseText();
// A waybill was invoiced by someone else meanwhile.
QString waybillAlreadyInvoicedText(const QString& waybillNo);
// Another desktop holds the waybill in an unsaved change.
QString waybillInUseText(const QString& waybillNo);
// The open-waybill list still offers waybills this desktop has invoiced itself since the list
// was read.
QString waybillListOutOfDateText(const QString& waybillNo);
