#pragma once
// A dialog framed as desktop dialogs are: a title and a close button but no minimize or
// maximize button, at a fixed size. A window manager gives a resizable window a maximize
// button and a resize handle along its bottom edge, which on a dialog looks cut off.

class QDialog;

// Call once the dialog's controls are laid out: it keeps the size it was given, or the
// size its layout asks for when it was given none.
void setDialogFrame(QDialog &dialog);
