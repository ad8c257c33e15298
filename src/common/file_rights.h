#pragma once
// Who may do what with a file the writer makes: the new file that takes an old one's place
// gets all the old one's rights, and a safety copy of new contents gets no more than the
// file it is for. Both work on the open descriptor of the new file, never by its name.

#include <filesystem>
#include <sys/stat.h>

// How much of the old file's rights the new one takes now. Its ACL carries the mode, which
// opens the file to the people the ACL names: it is given only when the new file is whole.
enum class RightsTaken { AllButAcl, All };

// Gives the new file at fd the owner, the group and the extended attributes (the ACL among
// them when asked) that the file `from` has (`old` is its status): 0, or the errno of what
// it could not give. Only root may give a file to another owner, and a user only a group of
// their own; an attribute may be refused too (one of the system's own). Attributes the new
// file took from its folder (a default ACL) and the old one lacks are removed.
int takeOverOwnerAndAttributes(int fd, const std::filesystem::path &from, const struct stat &old,
                               RightsTaken rights);

// Makes the new file at fd a safety copy of `from`'s new contents, no wider than the file:
// readable and writable by its maker, then the file's owner, group, group bits and ACL
// entries as far as the maker may give them (never the bits for everyone else); with
// `ownerOnly`, for its maker alone (0600). Where the maker cannot give the file's owner,
// an ACL entry lets the owner read the copy as they may read the file. Nothing it cannot
// give widens it: it starts from 0600 and only narrows what it cannot set.
void narrowToSafetyCopy(int fd, const std::filesystem::path &from, const struct stat &old, bool ownerOnly);
