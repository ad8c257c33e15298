#pragma once
// A program icon drawn in code at the sizes window managers ask for. The drawing is given on
// a 32 x 32 grid and scaled to each size, so one picture serves the title bar and the task bar.

#include <QIcon>

#include <functional>

class QPainter;

QIcon drawnIcon(const std::function<void(QPainter &)> &drawOn32Grid);
