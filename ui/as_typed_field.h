#pragma once

class QWidget;

// Text a field must keep exactly as typed (an e-mail or web address, an e-Fatura mailbox alias,
// a file or folder path, a server address). The main window holds Caps Lock on so that data is
// typed in capitals; such a field holds it off while it has the focus and gives it back when
// the focus leaves. Works for an in-place grid editor as for a field of a form.
namespace AsTypedField {

void install(QWidget* field);
bool isInstalled(const QWidget* field);

} // namespace AsTypedField
