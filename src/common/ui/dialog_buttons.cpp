/*
 * Creates an OK and Cancel button box parented to the dialog, so the dialog owns it, with OK
 * accepting the dialog and Cancel rejecting it.
 */
#include "common/ui/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>

QDialogButtonBox *okCancelButtons(QDialog *dialog, Qt::Orientation orientation)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, orientation, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
