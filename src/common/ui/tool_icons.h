#pragma once
// The images of the programs' tool-bar buttons: our own drawings, one per command, kept as
// SVG in the resources and drawn at 24 by 24 pixels; Qt derives their disabled forms.

#include <QIcon>

// The image of that name ("open", "save", "zoomin"...); a null icon for an unknown name.
QIcon toolIcon(const QString &name);

// The size the tool bars draw the images at.
inline constexpr int kToolIconSize = 24;
