/*
 * Maps a command code to its constant's name by a linear search of a fixed table. Reply statuses,
 * the end byte and the reprogram sub-commands are single bytes too, so they share the table.
 */
#include "link/command_codes.h"

#include <array>
#include <utility>

std::string_view commandName(std::uint8_t code)
{
    // The count 31 must match the entries listed: any pair left out would be value-initialised to
    // code 0 with an empty name.
    static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 31> kNames{{
        {R_BEGIN_COMMANDS, "R_BEGIN_COMMANDS"},
        {R_WRITE_MEMORY, "R_WRITE_MEMORY"},
        {R_READ_MEMORY, "R_READ_MEMORY"},
        {R_WRITE_REGISTERS, "R_WRITE_REGISTERS"},
        {R_READ_REGISTERS, "R_READ_REGISTERS"},
        {R_ERASE_FLASH, "R_ERASE_FLASH"},
        {R_ERASE_BLOCK, "R_ERASE_BLOCK"},
        {R_LOCK_FLASH, "R_LOCK_FLASH"},
        {R_TOUCH_SCREEN, "R_TOUCH_SCREEN"},
        {R_BUTTONS, "R_BUTTONS"},
        {R_FAIL, "R_FAIL"},
        {R_SUCCESS, "R_SUCCESS"},
        {R_END_COMMAND, "R_END_COMMAND"},
        {R_STRUCT_MEMORY, "R_STRUCT_MEMORY"},
        {R_READ_STRUCTURE, "R_READ_STRUCTURE"},
        {R_WRITE_STRUCTURE, "R_WRITE_STRUCTURE"},
        {R_REPROGRAM, "R_REPROGRAM"},
        {R_REPROGRAM_WRITE, "R_REPROGRAM_WRITE"},
        {R_REPROGRAM_FINISH, "R_REPROGRAM_FINISH"},
        {R_REPROGRAM_ERASE, "R_REPROGRAM_ERASE"},
        {R_CONNECTION_STATUS, "R_CONNECTION_STATUS"},
        {R_STOP_MEASUREMENT, "R_STOP_MEASUREMENT"},
        {R_REMOTE_CONTROL, "R_REMOTE_CONTROL"},
        {R_START_MEASUREMENT, "R_START_MEASUREMENT"},
        {R_REMOTE_STATE, "R_REMOTE_STATE"},
        {R_START_BATCH, "R_START_BATCH"},
        {R_READ_USERMODE, "R_READ_USERMODE"},
        {R_READING_LIST, "R_READING_LIST"},
        {R_ANALYZER_INFO, "R_ANALYZER_INFO"},
        {R_GET_LIBRARY_ADDRESS, "R_GET_LIBRARY_ADDRESS"},
        {R_COMMAND_A5, ""},
    }};
    // No code appears twice in the table, so the first match is the only one.
    for (const auto &[value, name] : kNames) {
        if (value == code)
            return name;
    }
    // Codes missing from the table give the same empty view as 0xA5, whose entry is empty.
    return {};
}
