#pragma once
// A process that writes past its file size limit (`ulimit -f`) is sent SIGXFSZ, whose
// default ends it, with every window's unsaved work and a half-written temporary file
// left behind. Ignored, the write fails instead with EFBIG ("File too large"), which the
// save reports like a full disk, and the writer removes its temporary file.

// Every program calls this first thing in main(), before any thread or file is made.
void ignoreFileSizeSignal();
