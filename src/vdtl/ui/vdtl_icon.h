#pragma once
// The library editor's icon, drawn here: a bound book with a metal bar on its cover.

#include <QIcon>

QIcon vdtlIcon();
