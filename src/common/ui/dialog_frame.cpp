/*
 * Gives a dialog a frame with only a title and close button, then fixes its size, never below its
 * minimum sizes.
 */
#include "common/ui/dialog_frame.h"

#include <QDialog>
#include <QLayout>

void setDialogFrame(QDialog &dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    // Activating the layout first makes the size hints below reflect the controls just laid out.
    if (QLayout *layout = dialog.layout())
        layout->activate();
    const QSize size = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
    dialog.setFixedSize(size.expandedTo(dialog.minimumSizeHint()).expandedTo(dialog.minimumSize()));
}
