#pragma once
// The programmer's icon, drawn here: a chip with a downward arrow.

#include <QIcon>

QIcon vdtpIcon();
