#pragma once
// How a trim puts its result in place without ever leaving the user's file half
// written: a new file is built in a working file beside the output, flushed, and
// moved over the output in one step; a trim over the input cuts the file where it
// stands.
#include <cstdint>
#include <memory>
#include <string>

#include "core/FileApi.h"
#include "core/ImageBuffer.h"
#include "core/ImageFault.h"
#include "core/image/ImageInput.h"
#include "core/output/WorkingNames.h"

namespace romtrim {

// The working file's name for an output file name: "~RomTrim-" then eight hex digits
// of a hash of the whole name, then ".part". Always the same for one output, so a
// file left by a trim that was killed is taken over, and removed, by the next trim
// of the same output. ASCII case is folded only where the file system folds it
// (foldCase), so that two outputs differing in case elsewhere get two names;
// WorkingPath folds every letter first as the file system does (CaseFolded).
std::string WorkingFileName(const std::string& outputName, bool foldCase);
// The working file's path beside outputPath.
std::string WorkingPath(FileSystem& files, const std::string& outputPath);

// DiskFull for a full disk, otherwise WriteError; with the system's reason.
Fault WriteFault(const SystemError& error);

// The working file of one output. Owns it: it is removed unless moved into place.
class SafeOutput {
 public:
  explicit SafeOutput(FileSystem& files) : m_files(files) {}
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // OutputOpen when the output's or the working file's path is too long, when no
  // file can be made in the output's folder, or when another trim holds the
  // working file; NotRegularFile when a FIFO or device is at the output's name;
  // InTheWay when a file that is not ours is at the working file's name. The new
  // file is given permissions (an input's, so a copy is as open as its source).
  // outputMissing: the output's checks have just found nothing at its name, and the
  // move will replace nothing (MoveIntoPlace(false)); no FIFO or device is asked for.
  Fault Create(const std::string& outputPath, uint32_t permissions = NEW_FILE_PERMISSIONS, bool outputMissing = false);
  // Puts the first length bytes of input at the same places of the working file,
  // which is still empty: cloned as mode allows, or copied chunk bytes at a time
  // through buffer. Cancelled once cancel is set (the working file is removed with
  // this object).
  Fault CopyFrom(ImageInput& input, uint32_t length, CloneMode mode, ImageBuffer& buffer, uint32_t chunk,
                 const CancelFlag* cancel);
  // The bytes copied share the input's blocks.
  bool Cloned() const { return m_cloned; }
  // Writes count bytes at offset of the working file.
  Fault WriteAt(uint64_t offset, const void* data, uint32_t count);
  // Cuts or extends the working file to length.
  Fault SetLength(uint64_t length);
  // Gives the working file these permission bits (an output gets its input's).
  Fault SetPermissions(uint32_t bits);
  // Puts the working file's bytes on the disk; it stays open (and ours).
  Fault Finish();
  // Replaces the output with the finished working file, then closes it; OutputOpen
  // when it cannot. Unless replaceExisting, an output made meanwhile by another
  // program stays: OutputExists. OutputChanged when the output's name then holds
  // another file than the working file (swapped for another before the move).
  Fault MoveIntoPlace(bool replaceExisting = true);
  // After MoveIntoPlace: false when the move was made but the folder could not be
  // flushed (the output is in place; its name may not survive a crash).
  bool FolderFlushed() const { return m_folderFlushed; }
  // Why it could not be flushed, as the system said.
  const std::string& FolderReason() const { return m_folderReason; }

 private:
  FileSystem& m_files;
  WorkingNameClaim m_claim;  // let go last, once the file is closed and moved or removed
  std::unique_ptr<File> m_file;
  std::string m_output;
  std::string m_working;  // empty once moved into place
  bool m_folderFlushed = true;
  std::string m_folderReason;
  bool m_cloned = false;
};

// Cuts the open file, checked already, to keptLength and puts the cut on the disk;
// the kept bytes are not rewritten.
Fault CutInPlace(File& file, uint32_t keptLength);

}  // namespace romtrim
