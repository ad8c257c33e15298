#pragma once
// The OK and Cancel buttons of a dialog, wired to its accept() and reject().

#include <Qt>

class QDialog;
class QDialogButtonBox;

// A button box owned by the dialog; the caller lays it out.
QDialogButtonBox *okCancelButtons(QDialog *dialog, Qt::Orientation orientation = Qt::Horizontal);
