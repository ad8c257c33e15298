#pragma once
// The one way a document writes its file. The writer is handed what the document knows of
// the file it shows (its WatchedFile), and its last check, right before the file is
// replaced or its first byte written in place, holds the file to that: another program's
// write at any time since the document read the file, after the document's own look as
// well as before it, is never replaced unasked.
//
// Over the file it shows, a file that changed or went is asked about first (the questions
// of file_messages.h). Yes writes over the file as it stood when the question was put, and
// over no later one: a write after the question is asked about again, as is one the
// writer's last check finds. Over another path (Save As to a new name) the writer holds
// the file to what it found there itself.
//
// Files no document shows (exports, new outputs) are written by writeWholeFile
// (atomic_file.h).

#include <cstdint>
#include <span>
#include <string>

class Prompter;
class WatchedFile;

// What a Save over a file no longer at its path does.
enum class OverGoneFile {
    Ask,        // asks whether to save there anyway (Save)
    WriteThere, // writes there: the user chose the name in a dialog (Save As)
};

struct DocumentSave {
    std::string caption; // of the questions; empty: the program's own name
    bool ownerOnly = false; // AtomicFile::setOwnerOnly
    OverGoneFile overGoneFile = OverGoneFile::Ask;
};

enum class DocumentSaved {
    Saved,    // the file holds the bytes; the document watches it as its own write
    Declined, // the user said No over another program's file: nothing was written
    Failed,   // nothing was written; error() and errorCode() of the writer say why
};

struct DocumentSaveResult {
    DocumentSaved outcome = DocumentSaved::Failed;
    std::string error; // the writer's error text, for Failed
    int errorCode = 0; // its errno
};

// Writes bytes into the file at path, for the document whose file `watched` watches.
DocumentSaveResult saveDocumentFile(WatchedFile &watched, const std::string &path, std::span<const std::uint8_t> bytes,
                                    Prompter &prompter, const DocumentSave &how = {});
