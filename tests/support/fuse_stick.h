#pragma once
// A real FAT or exFAT file system mounted through FUSE (Debian's fusefat and exfat-fuse) on
// a folder while it lives, from an image file: a memory stick as a user's desktop mounts
// one. It keeps no file modes (FAT) or shows every file wide open (exFAT), and has neither
// hard links nor renames that refuse to replace.
//
// Where the test runs under a normal account, that account mounts it, as a user mounts a
// stick. Where it runs as root, root mounts it for every account, with every file shown as
// the unprivileged account's (support/unprivileged.h): a mount a user made is closed to
// every other account, root and its test included. Where neither can be made (no drivers,
// no /dev/fuse, no right to mount), mounted() is false and whyNot() says why, for the
// test's GTEST_SKIP.

#include "support/loop_device.h"
#include "support/other_program.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

enum class StickFormat { Fat, ExFat };

class FuseStick {
public:
    // The image lies in `work`; the file system is mounted on `work`/stick.
    FuseStick(const std::filesystem::path &work, StickFormat format) : m_folder(work / "stick")
    {
        const bool fat = format == StickFormat::Fat;
        const std::filesystem::path image = work / "stick.img";
        const std::string sbin = "PATH=\"$PATH:/usr/sbin:/sbin\" ";
        const int made = runOtherProgram(sbin + "truncate -s 16M " + shellQuoted(image.string()) + " && "
                                         + (fat ? "mkfs.vfat " : "mkfs.exfat ") + shellQuoted(image.string())
                                         + " >/dev/null 2>&1");
        if (made != 0) {
            m_whyNot = made == 127 ? (fat ? "mkfs.vfat is not installed (dosfstools)" : "mkfs.exfat is not installed (exfatprogs)")
                                   : "cannot make the disk image (" + std::to_string(made) + ")";
            return;
        }
        const std::string driver = sbin + (fat ? "fusefat" : "mount.exfat-fuse");
        const std::string missing = fat ? "fusefat is not installed" : "mount.exfat-fuse is not installed (exfat-fuse)";
        // fusefat mounts read-only unless told.
        const std::vector<std::string> ownOptions = fat ? std::vector<std::string>{"rw+"} : std::vector<std::string>{};
        if (::access("/dev/fuse", F_OK) != 0) {
            m_whyNot = "no /dev/fuse here";
            return;
        }
        m_folder = makeUnprivilegedFolder(work, "stick");
        handToUnprivileged(image);
        // What the driver says, in a file the unprivileged account may write.
        const std::filesystem::path errors = work / "mount.err";
        writeFileBytes(errors, {});
        handToUnprivileged(errors);
        const auto mountCommand = [&](std::vector<std::string> options, const std::string &source) {
            options.insert(options.begin(), ownOptions.begin(), ownOptions.end());
            std::string command = driver;
            for (std::size_t i = 0; i < options.size(); ++i)
                command += (i == 0 ? " -o " : ",") + options[i];
            return command + " " + shellQuoted(source) + " " + shellQuoted(m_folder.string()) + " >/dev/null 2>"
                + shellQuoted(errors.string());
        };
        // Root's own test reads the stick too, and a FUSE mount a user made is closed to every
        // other account, root included: as root the stick is root's mount for every account.
        if (::geteuid() != 0) {
            const int byUser = runOtherProgram(mountCommand({}, image.string()));
            m_mounted = byUser == 0 && isMounted();
            if (!m_mounted)
                m_whyNot = byUser == 127 ? missing : "the user cannot mount it: " + firstLine(errors);
            return;
        }
        // Root's mount for every account. exFAT's driver mounts a block device when root runs it.
        std::string device = image.string();
        int loop = -1;
        if (!fat) {
            loop = attachLoopDevice(image, device, m_whyNot);
            if (loop < 0)
                return;
        }
        const int byRoot = runOtherProgram(mountCommand(
            {"allow_other", "uid=" + std::to_string(kUnprivilegedId), "gid=" + std::to_string(kUnprivilegedId)},
            device));
        if (loop >= 0)
            ::close(loop); // the mount holds the device now
        m_mounted = byRoot == 0 && isMounted();
        if (!m_mounted)
            m_whyNot = byRoot == 127 ? missing : "root cannot mount it: " + firstLine(errors);
    }
    ~FuseStick()
    {
        if (m_mounted)
            runOtherProgram("fusermount -u " + shellQuoted(m_folder.string()) + " 2>/dev/null || fusermount -u -z "
                            + shellQuoted(m_folder.string()));
    }
    FuseStick(const FuseStick &) = delete;
    FuseStick &operator=(const FuseStick &) = delete;

    bool mounted() const { return m_mounted; }
    const std::string &whyNot() const { return m_whyNot; }
    const std::filesystem::path &path() const { return m_folder; }

    // The names in a folder of the stick, sorted, without those its FUSE library gives a
    // file removed (or renamed over) while still open, until it is closed
    // (".fuse_hidden..."): they are the library's, not the saver's.
    static std::vector<std::string> namesIn(const std::filesystem::path &folder)
    {
        std::vector<std::string> names;
        for (const auto &name : filesIn(folder))
            if (name.rfind(".fuse_hidden", 0) != 0)
                names.push_back(name);
        return names;
    }

private:
    // Read from the mount table, not from the folder: a FUSE mount the user made without
    // allow_other is closed to every other account, root included.
    bool isMounted() const
    {
        // The table writes a space, tab, newline and backslash in a path as octal escapes.
        std::string escaped;
        for (const char c : m_folder.string()) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
                char octal[5];
                std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
                escaped += octal;
            } else
                escaped += c;
        }
        std::ifstream table("/proc/self/mountinfo");
        std::string line;
        while (std::getline(table, line)) {
            // id, parent id, device, root, then the mount point.
            std::istringstream fields(line);
            std::string field;
            for (int i = 0; i < 5 && fields >> field; ++i) {
            }
            if (field == escaped)
                return true;
        }
        return false;
    }
    static std::string firstLine(const std::filesystem::path &file)
    {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        return line.empty() ? "no reason given" : line;
    }

    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_whyNot;
};
