#pragma once
// The PC key of a Qt key event as a virtual-key code (keyboard_map.h): the physical key on
// a US keyboard, whatever Shift did to the character ('!' is the 1 key).

class QKeyEvent;

// 0 for a key the analyzer has no use for.
int virtualKeyOf(const QKeyEvent &event);
