#pragma once
// Which file systems' stamps say which bytes a file holds (FileStamp): those whose
// change time the kernel itself keeps, on a local disk that is written through it.
#include "core/FileApi.h"

namespace romtrim {

// Fills stamp.fileSystem and stamp.unkeyedOn for the open file fd.
void KeyByFileSystem(int fd, FileStamp& stamp);

}  // namespace romtrim
