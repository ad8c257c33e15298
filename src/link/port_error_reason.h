#pragma once
// The system's reason for a failure of the serial port, in words a user can act on. Each
// program's port message keeps its wording and error code; the reason goes on a line under it.

#include <string>

// The reason for a system error code (errno); empty for 0.
std::string portErrorReason(int errorCode);
// The code says that the device went away (unplugged, switched off, the other end closed).
bool meansDeviceGone(int errorCode);
// The message with the reason on a line under it (the message alone for error code 0).
std::string withPortErrorReason(std::string message, int errorCode);
