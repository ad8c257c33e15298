#pragma once
// The remote control's pictures, drawn here: the two skins of the analyzer, its keys (up
// and pressed), the indicators, the tool-bar images and the dialog's icon. Parts outside
// the analyzer's outline are transparent, so the dialog's background shows there.

#include "vdtr/skin_layout.h"

#include <QPixmap>

enum class ToolImage { Start, Stop, Batch, Connect, Disconnect, Download, Settings };

QPixmap portraitSkinPicture();
QPixmap secondSkinPicture();
QPixmap keyPicture(SkinKey key, const SkinRect &rect, bool pressed);
QPixmap indicatorPicture(const SkinRect &rect);
// 24 x 24.
QPixmap toolPicture(ToolImage image);
QPixmap programIcon();
