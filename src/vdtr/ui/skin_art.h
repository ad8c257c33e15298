#pragma once
// The remote control's pictures, drawn here: the two skins of the analyzer, its keys (up
// and pressed), the indicators, the tool-bar images and the dialog's icon. Parts outside
// the analyzer's outline are transparent, so the dialog's background shows there.

#include "vdtr/skin_layout.h"

#include <QPixmap>

enum class ToolImage { Start, Stop, Batch, Connect, Disconnect, Download, Settings, Barcode };

QPixmap portraitSkinPicture();
QPixmap secondSkinPicture();
QPixmap keyPicture(SkinKey key, const SkinRect &rect, bool pressed);
QPixmap indicatorPicture(const SkinRect &rect);
// 24 x 24.
QPixmap toolPicture(ToolImage image);
QPixmap programIcon();
// 16 x 16: the data-field editor's mode (0), field (1) and entry (2).
QPixmap editorLevelIcon(int level);
// The data-field editor's button pictures: a letter on a key (A, S, U, D, E).
QPixmap editorButtonPicture(char letter);
