#pragma once

#include <QString>

namespace tivelmar::filemodes {

/// The access a new file or folder of records is given: its owner always, other accounts never,
/// and its group only where the folder it is made in already lets its group write (a database
/// or backup folder shared by several accounts of one computer, typically setgid and 2770).
struct Modes {
    unsigned folder = 0700;
    unsigned file = 0600;
};

/// The modes of what is made inside that folder (private when the folder cannot be looked at).
Modes within(const QString &folder);

/// Makes the folder and any missing folder above it, each with the modes its parent allows
/// (whatever the umask); true when it exists afterwards. Folders that exist are left as they are.
bool makeFolder(const QString &path);

/// Makes an empty file with the mode its folder allows; false when it exists already or cannot be
/// made (errno tells why).
bool makeFile(const QString &path);

/// Gives an existing file the mode its folder allows, taking away any other access.
void restrict(const QString &path);

/// Gives every file under that folder, and the folders, the modes their folders allow.
void restrictTree(const QString &folder);

/// A file of this user's own (the settings): made 0600 in a folder made 0700 when missing, and
/// made 0600 when it exists. Returns false when the folder or file cannot be made.
bool keepPrivate(const QString &path);

} // namespace tivelmar::filemodes
