#pragma once

class QTranslator;

namespace QtTranslation {

// Qt's own words (a message box's "Evet"/"Hayır", the file dialog's) in Turkish whatever the
// desktop's language: every window of the program is Turkish. Installed once a run, by whoever
// needs it first (the program at its start, a company's data module in a test). Gives the
// translator it installed; nullptr when it was installed already or qtbase_tr.qm is missing.
QTranslator* installTurkish();

} // namespace QtTranslation
