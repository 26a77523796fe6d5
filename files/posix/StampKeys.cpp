#include "files/posix/StampKeys.h"

#include <stdio.h>

#ifdef __linux__
#include <sys/statvfs.h>
#include <sys/vfs.h>
#endif

namespace romtrim {

namespace {

struct FileSystemKind {
  unsigned long type;  // statfs f_type
  const char* name;
  bool keyed;  // the kernel keeps every file's change time, to the nanosecond
};

// The allow-list, and the names of the others a collection is often on. A file system
// not named here is not trusted: its times may be the image's, or coarse, or another
// machine's.
const FileSystemKind kKinds[] = {
    {0xEF53, "ext4", true},  // ext2, ext3 and ext4 share it
    {0x58465342, "XFS", true},        {0x9123683E, "btrfs", true},
    {0x01021994, "tmpfs", true},      {0xF2F52010, "F2FS", true},
    {0x2FC12FC1, "ZFS", true},        {0xCA451A4E, "bcachefs", true},
    {0x73717368, "squashfs", false},  {0x9660, "ISO 9660", false},
    {0x15013346, "UDF", false},       {0x4D44, "FAT", false},
    {0x2011BAB0, "exFAT", false},     {0x7366746E, "NTFS", false},  // the kernel's ntfs3: times from Windows too
    {0x6969, "NFS", false},           {0xFF534D42, "CIFS", false},
    {0xFE534D42, "SMB", false},       {0x65735546, "FUSE", false},
    {0x794C7630, "overlayfs", false}, {0x01021997, "9p", false},
    {0x28CD3D45, "cramfs", false},    {0xE0F5E1E2, "EROFS", false},
};

}  // namespace

void KeyByFileSystem(int fd, FileStamp& stamp) {
#ifdef __linux__
  struct statfs info;
  if (fstatfs(fd, &info) != 0) {
    stamp.unkeyedOn = "a file system that would not say what it is";
    return;
  }
  unsigned int parts[2];
  static_assert(sizeof info.f_fsid == sizeof parts, "fsid is two ints");
  __builtin_memcpy(parts, &info.f_fsid, sizeof parts);
  stamp.fileSystem = (static_cast<uint64_t>(parts[0]) << 32) | parts[1];
  const unsigned long type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
  for (const FileSystemKind& kind : kKinds) {
    if (kind.type != type) continue;
    // A read-only mount may have its disk written beneath it, by another system.
    if (kind.keyed && (info.f_flags & ST_RDONLY)) {
      stamp.unkeyedOn = std::string("read-only ") + kind.name;
    } else if (!kind.keyed) {
      stamp.unkeyedOn = kind.name;
    }
    return;
  }
  char name[48];
  snprintf(name, sizeof name, "a file system of type 0x%lx", type);
  stamp.unkeyedOn = name;
#else
  (void)fd;
  stamp.unkeyedOn = "this system";
#endif
}

}  // namespace romtrim
