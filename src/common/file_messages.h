#pragma once
// What every document says of its file before writing over it, in every program.

namespace msg {

constexpr const char *kWriteOverChangedFile =
    "The file '%s' was changed by another program since it was opened.\nSave your changes over it anyway?";
constexpr const char *kWriteOverGoneFile =
    "The file is no longer at '%s' (deleted or moved by another program).\nSave your changes there anyway?";
constexpr const char *kFileNoLongerThere = "The file is no longer at '%s' (deleted or moved by another program).";

} // namespace msg
