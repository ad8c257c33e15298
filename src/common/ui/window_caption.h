#pragma once
// Dialogs wide enough for a window manager to show their whole caption. A short message
// ("Please Make a Selection") makes a box narrower than its caption, and the title bar
// then shows "VORN...nsfer" or "A...".

class QDialog;
class QWidget;
class QMessageBox;
class QString;

// The width a window needs for its caption in the title bar: the caption in the bold font
// title bars use, with room for the window's icon and its title-bar buttons.
int captionWidth(const QString &caption);

// The width a window is given for its own caption: captionWidth, but not beyond nine tenths
// of the window's screen, so a caption with a long path never pushes it off the screen.
int fittedCaptionWidth(const QWidget &window);

// Widens the dialog to its fittedCaptionWidth when it is narrower. A dialog laid out at a
// fixed size keeps its height and becomes fixed at the wider width.
void fitCaption(QDialog &dialog);
// The same for a message box, which sets its own size from its layout each time it shows.
void fitCaption(QMessageBox &box);
