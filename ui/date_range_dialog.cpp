/*
 * Builds a modal dialog with two calendar date editors showing days as dd.MM.yyyy, prefilled with
 * the given range, plus Tamam and İptal buttons, runs it through ModalRunner and returns the
 * chosen start and end days. The editors, buttons and form layout are children of the dialog, so
 * they go away with it.
 */
#include "ui/date_range_dialog.h"

#include "ui/modal_runner.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

#include <memory>

namespace DateRangeDialog {

std::optional<std::pair<QDate, QDate>> ask(QWidget* parent, const QString& title, const QDate& from, const QDate& to)
{
    // The unique_ptr deletes the dialog when ask returns, on every path, even though it also has
    // the parent widget.
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("DateRangeDialog"));
    dialog->setWindowTitle(title);
    auto* start = new QDateEdit(from, dialog.get());
    start->setObjectName(QStringLiteral("dtBaslangic"));
    auto* end = new QDateEdit(to, dialog.get());
    end->setObjectName(QStringLiteral("dtBitis"));
    for (QDateEdit* e : { start, end }) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    auto* buttons = new QDialogButtonBox(dialog.get());
    buttons->addButton(QStringLiteral("Tamam"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("İptal"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    auto* layout = new QFormLayout(dialog.get());
    layout->addRow(QStringLiteral("Başlangıç :"), start);
    layout->addRow(QStringLiteral("Bitiş :"), end);
    layout->addRow(buttons);
    // Equal days are accepted as a one-day range; a start of 5 March with an end of 3 March gives
    // nullopt, just like a cancel.
    if (ModalRunner::exec(dialog.get()) != QDialog::Accepted || end->date() < start->date())
        return std::nullopt;
    return std::make_pair(start->date(), end->date());
}

} // namespace DateRangeDialog
