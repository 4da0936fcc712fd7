// Which disks overwrite a file's blocks where they lie: known by the type statfs gives, or,
// for a FUSE driver on a block device, by its mount and the file system on that device.
#include "core/DiskOverwrite.h"

#include "core/Descriptor.h"

#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace core::filewrite {

namespace {

// The kernel's NTFS drivers: ntfs3, and the older ntfs.
constexpr long Ntfs3Magic = 0x7366746e;
constexpr long NtfsMagic = 0x5346544e;

// A path in /proc/self/mountinfo, where a space, a tab, a line end and a backslash stand as
// octal escapes ("\040").
std::string unescaped(const std::string& field)
{
    const auto octal = [&](size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    std::string path;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            path += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// The type and the source of the mount of the disk dev; empty where none is listed. Every
// mount of one disk (bind mounts) has the same type.
std::pair<std::string, std::string> mountOf(dev_t dev)
{
    const std::string numbers = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, field, type, source;
        fields >> id >> parent >> device;
        if (device != numbers)
            continue;
        while (fields >> field && field != "-") {
        }
        if (fields >> type >> source)
            return {type, unescaped(source)};
    }
    return {};
}

// The name NTFS and exFAT write at byte 3 of a disk's first sector ("NTFS    ",
// "EXFAT   "), without its trailing spaces. Only the block device that holds dev is read;
// "" where it cannot be (an ordinary user may not read a disk's device).
std::string formatNameOn(const std::string& source, dev_t dev)
{
    Descriptor device(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    char start[11];
    if (!device || ::fstat(device.get(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != dev ||
        ::pread(device.get(), start, sizeof start, 0) != ssize_t(sizeof start))
        return {};
    std::string name(start + 3, 8);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

} // namespace

Overwrite overwriteOf(long fsType, const std::string& mountType, const std::string& formatName)
{
    switch (fsType) {
    // ext2, ext3 and ext4 (one magic number), tmpfs, and the kernel's drivers for FAT (vfat,
    // msdos), exFAT and NTFS: none of them moves a block that is overwritten.
    case EXT4_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case Ntfs3Magic:
    case NtfsMagic:
        return Overwrite::WhereItLies;
    case XFS_SUPER_MAGIC:
        return Overwrite::WhereNotShared;
    case FUSE_SUPER_MAGIC:
        break;
    default:
        return Overwrite::Anew;
    }
    // FUSE: only a driver of a disk on a block device ("fuseblk") that serves NTFS or exFAT,
    // which keep a file's clusters where they lie. ntfs-3g and exfat-fuse give no subtype:
    // then the disk's own first sector tells where it can be read; where not (an ordinary
    // user may not read a disk's device) the mount's type stands, as the block drivers that
    // desktops mount are these two. Any other driver (sshfs, a "fuse" mount over a network
    // or an image file, a fuseblk driver that shows another file system) is not known.
    if (mountType == "fuseblk")
        return formatName.empty() || formatName == "NTFS" || formatName == "EXFAT" ? Overwrite::WhereItLies
                                                                                  : Overwrite::Anew;
    for (const char* driver : {"ntfs", "ntfs-3g", "lowntfs-3g", "exfat", "exfat-fuse"}) {
        if (mountType == std::string("fuseblk.") + driver)
            return Overwrite::WhereItLies;
    }
    return Overwrite::Anew;
}

Overwrite overwriteOfDisk(int fd)
{
    struct statfs fs {};
    struct stat st {};
    if (::fstatfs(fd, &fs) != 0)
        return Overwrite::Anew;
    std::string mountType, formatName;
    if (fs.f_type == FUSE_SUPER_MAGIC && ::fstat(fd, &st) == 0) {
        const auto [type, source] = mountOf(st.st_dev);
        mountType = type;
        if (mountType == "fuseblk")
            formatName = formatNameOn(source, st.st_dev);
    }
    return overwriteOf(fs.f_type, mountType, formatName);
}

} // namespace core::filewrite
