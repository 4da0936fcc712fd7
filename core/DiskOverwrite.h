#pragma once
// What a disk does with the blocks of a file written over: the room check of a write in
// place asks it, as a disk that writes every block anew needs room for all of the new content.
#include <string>

namespace core::filewrite {

enum class Overwrite {
    WhereItLies,    // every block is overwritten where it lies
    WhereNotShared, // every block no other file shares (XFS)
    Anew,           // every block is written anew (copy-on-write), or the disk is not known
};

// The answer from what the system tells of a file's disk: fsType, the type statfs gives;
// for a FUSE driver, which statfs does not name, mountType, the type of the file's mount
// in /proc/self/mountinfo ("fuseblk", "fuseblk.ntfs-3g", "fuse.sshfs"); and for a FUSE
// driver on a block device that gives no subtype, formatName, the name of the file system
// in the device's first sector ("NTFS", "EXFAT"), or "" where it cannot be read.
Overwrite overwriteOf(long fsType, const std::string& mountType, const std::string& formatName);

// The answer for the disk of the open file fd.
Overwrite overwriteOfDisk(int fd);

} // namespace core::filewrite
