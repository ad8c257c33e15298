#pragma once
// How finely the file system holding a file keeps its times. Two writes within one step
// of each other can leave a file's modification and status-change times as they were, so
// that a rewrite of the same size looks like no change at all: ext4 made with 128-byte
// inodes keeps whole seconds, FAT keeps two. The kernel also takes file times from a
// clock that moves in ticks (a few milliseconds), so every file system has a step of at
// least that.

#include "common/file_identity.h"

#include <chrono>
#include <string>

// The step of the file system that holds the file at path, identity being what the file
// is now. Known file systems give their own; a file whose status-change and modification
// times both fall on a whole second keeps whole seconds whatever its file system; any
// other file system (network, user-space) is taken to keep two seconds, the coarsest step
// of the disks in common use.
std::chrono::nanoseconds timestampStepOf(const std::string &path, const FileIdentity &identity);

// The latest of the file's modification and status-change times, as a point on the
// system clock; a time the clock cannot hold is its first or last point.
std::chrono::system_clock::time_point lastChangeOf(const FileIdentity &identity);
