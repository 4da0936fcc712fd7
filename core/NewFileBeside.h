#pragma once
// New files beside a target, as a save of a stored file makes them: the file that replaces
// the target, the scratch file of a room check and the probe of a writability check; and the
// clearing of what saves that were cut off left.
#include "core/Descriptor.h"

#include <string>
#include <sys/types.h>

namespace core::filewrite {

// The folder of path: "." for a bare name.
std::string folderOf(const std::string& path);

// Makes a new file beside target under a name no file has, as a plain create with mode
// makes it: the umask or the folder's default access list apply. -1 with errno set.
int createBeside(const std::string& target, mode_t mode, std::string& name);

// Removes what writes of target that were cut off (killed, or stopped by a power cut) left
// beside it: files under its new files' names that no running write holds locked. Nothing
// here is the write's error.
void removeLeftovers(const std::string& target);

// A new file beside a target: the one that replaces it, or the scratch file of a room check.
// Where the system allows, it has no name while it is written and gets one just before the
// rename, so a write cut off before that leaves nothing; elsewhere it is made under its name
// at once, and a later write removes it.
class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    // What was made and not renamed over its target is removed on every way out.
    ~NewFile() { discard(); }

    // False with errno set; nothing is left then.
    bool make(const std::string& target, mode_t mode);

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }

    // Gives an unnamed file its name beside target. False with errno set.
    bool giveName(const std::string& target);

    // Renames the named file over target. False with errno set.
    bool renameOver(const std::string& target);

    // Takes the file's name away; it stays open. A name the disk refuses to remove is kept.
    void dropName();

    // Removes what was made. A FUSE driver (ntfs-3g, exfat-fuse) moves the name of an open
    // file aside instead of removing it, which a full disk may have no room for: the name
    // is then removed once the file is closed, or, where the disk still refuses, when this
    // is called again (the destructor does, once the write is over).
    void discard();

    // False with errno set when closing reports a delayed write's failure.
    bool close() { return fd_.close(); }

private:
    // Removes the name of the closed file while it still stands for that file. True once
    // the name is no longer this file's.
    bool removeClosedName() const;

    Descriptor fd_;
    std::string name_;
    // The file's disk and inode, known before it is closed under a name.
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

// Makes what was renamed or created in folder last: without it a crash soon after can
// bring the old file back, or leave the temporary one. Where the folder cannot be opened
// (the user may write and enter it, not read it), the whole file system is synced through
// file, a descriptor of the file written.
void syncFolder(const std::string& folder, int file);

} // namespace core::filewrite
