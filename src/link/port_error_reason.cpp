#include "link/port_error_reason.h"

#include "common/text.h"
#include "link/messages.h"

#include <cerrno>
#include <cstring>

bool meansDeviceGone(int errorCode)
{
    return errorCode == EIO || errorCode == ENXIO || errorCode == ENODEV;
}

std::string portErrorReason(int errorCode)
{
    switch (errorCode) {
    case 0: return {};
    case EACCES:
    case EPERM: return msg::kReasonNotAllowed;
    case ENOENT:
    case ENOTDIR: return msg::kReasonNoSuchDevice;
    // A USB adapter pulled out, or a pseudo-terminal whose other end closed: the name may
    // still be there, the device behind it is not.
    case EIO:
    case ENXIO:
    case ENODEV: return msg::kReasonDeviceGone;
    case EBUSY: return msg::kReasonInUse;
    case ENOTTY: return msg::kReasonNotASerialPort;
    case ETIMEDOUT: return msg::kReasonTimedOut;
    default: break;
    }
    // The English text, as the messages are: strerror follows the locale, whose words
    // need not be 8-bit text.
    const char *text = ::strerrordesc_np(errorCode);
    return text ? formatText(msg::kReasonOther, text) : std::string();
}

std::string withPortErrorReason(std::string message, int errorCode)
{
    const std::string reason = portErrorReason(errorCode);
    if (!reason.empty())
        message += "\n" + reason;
    return message;
}
