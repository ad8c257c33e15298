#pragma once
// The word a starting download sends to a running VDT: the four bytes "ABC" and a zero on
// VDT's local socket, in the user's own runtime folder. VDT takes no action on it and need
// not listen; when nobody answers at once the word is dropped and nothing is shown. Any
// thread may send it.

#include <QString>

// "VORNA Data Transfer" in the user's runtime folder (the temporary folder when the system
// names none).
QString VdtServerName();

// True when a VDT took the word.
bool TellRunningVdt(const QString &serverName, int timeoutMs = 250);
