#pragma once
// A printout into a file is printed beside the file and takes its name only when it is
// whole, so that a printout that stops (aborted, a full disk, a file size limit) keeps an
// earlier file of that name as it was. The printer writes the PDF itself, into the file
// it is given: this only chooses that file and judges the result.
//
// Qt's PDF writer gives no word when one of its writes fails: the file then simply stops
// short of the end-of-file mark that ends every PDF, and a printout must not take a
// file's name in that state.

#include "common/atomic_file.h"

#include <filesystem>
#include <string>

class PrintoutFile {
public:
    explicit PrintoutFile(const std::filesystem::path &target);

    // Gets the file the printer is to write into; false, with why(), when the target can
    // take no printout (its folder is missing, the user may not write it, it is a folder).
    bool open();
    // The file the printer is to write into: a temporary file beside the target, or a
    // scratch file for a target rewritten in place (it has further names, or its folder
    // takes no new file). Empty for a target that is no regular file (a pipe, a device):
    // nothing may take its name, so the printer writes into it as before.
    const std::filesystem::path &contentsPath() const { return m_contents; }
    // The printout takes the target's name when it is a whole PDF; false, with why(),
    // when it is not or cannot, the target then as it was and the temporary file gone.
    bool commit();
    // Drops the printout; the target stays as it was.
    void discard();
    // Drops a printout that the printer could not go on with, with the system's reason for
    // it in why().
    void discardStopped();

    // The system's reason for the last failure.
    const std::string &why() const { return m_why; }

private:
    AtomicFile m_file;
    std::filesystem::path m_contents;
    std::string m_why;
};

// True when the PDF at path ends with its end-of-file mark. Otherwise false, with in why
// the system's reason for the short file, found by writing on where the PDF stopped; the
// file is written into, so call it only on a file that is thrown away when it is short.
bool isWholePdf(const std::filesystem::path &path, std::string &why);
