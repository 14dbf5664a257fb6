#pragma once

// Where a form was opened from, given to its constructor: some forms behave differently for
// the main window and for a document form that opens them over its own work.
enum class OpenedFrom {
    MainWindow,
    DocumentForm, // a document form's "Tanımlar" menu, over the document it holds open
    Invoicing, // the main window's invoicing, on the invoice it has just made
};
