#pragma once
// The line the download window shows once a download of readings has ended: how many
// readings came and where they are, and, when it ended early, what stopped it.

#include "vdt/transfer/reading_download.h"

#include <string>

// Paths are as the file system spells them.
std::string DownloadEndText(const DownloadResult &result);
