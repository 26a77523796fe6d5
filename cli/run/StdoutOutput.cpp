/*
 * Carries one finished output to stdout by way of a private folder. Make creates the folder, the
 * caller has the output written there, and Send copies it out in pieces and removes it. The
 * destructor clears whatever is left, so it needs the file system given to Make to be still alive.
 */
#include "cli/run/StdoutOutput.h"

#include <cstdio>
#include <vector>

#include "core/Cancel.h"
#include "core/ImageFault.h"
#include "files/system/ConsoleText.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace romtrim;

namespace {

const std::string kNoFolder = "a folder could not be made in ";
const std::string kNoReadBack = "the output could not be read back: ";

}  // namespace

#ifdef _WIN32
bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }
#else
bool StdoutIsTerminal() { return isatty(fileno(stdout)) != 0; }
#endif

StdoutOutput::~StdoutOutput() {
  // Without a folder there is nothing to clear, and m_files may still be null.
  if (m_folder.empty()) return;
  // What a failure left in it (the output, a working file), then the folder itself.
  std::vector<FolderEntry> entries;
  if (!m_files->ListFolder(m_folder, entries).Failed())
    for (const FolderEntry& entry : entries) {
      const std::string path = m_files->Join(m_folder, entry.name);
      // A link to a folder is removed as a link, like a file, not as the folder it points to.
      if (entry.isFolder && !entry.isLink)
        m_files->RemoveFolder(path);
      else
        m_files->Remove(path);
    }
  m_files->RemoveFolder(m_folder);
}

bool StdoutOutput::Make(FileSystem& files, std::string& reason) {
  m_files = &files;
  std::string base;
  SystemError error = files.TemporaryFolder(base);
  if (error.Failed()) {
    reason = "the temporary folder could not be found: " + error.text;
    return false;
  }
  error = files.MakePrivateFolder(base, "romtrim-", m_folder);
  if (error.Failed()) {
    reason = kNoFolder + base + ": " + error.text;
    return false;
  }
  return true;
}

bool StdoutOutput::Send(FileSystem& files, const std::string& path, const CancelFlag* cancel, std::string& reason) {
  std::unique_ptr<File> file;
  SystemError error = files.Open(path, OpenMode::Read, file);
  uint64_t length = 0;
  if (!error.Failed()) error = file->GetLength(length);
  if (error.Failed()) {
    reason = kNoReadBack + error.text;
    return false;
  }
  const std::string noWrite = "stdout could not be written: ";
  // Text already buffered goes out ahead of the image; a failure here skips the loop and is told
  // after it.
  error = FlushText(stdout);
  constexpr uint32_t kChunk = 1u << 20;
  std::vector<unsigned char> buffer(kChunk);
  for (uint64_t at = 0; at < length && !error.Failed();) {
    if (Cancelled(cancel)) {
      reason = DescribeImageFault(ImageFault::Cancelled);
      return false;
    }
    // Compared in 64 bits before the cast narrows it: 2.5 MiB go as 1 MiB, 1 MiB and 512 KiB.
    const uint32_t count = length - at < kChunk ? static_cast<uint32_t>(length - at) : kChunk;
    const SystemError read = file->ReadAt(at, buffer.data(), count);
    if (read.Failed()) {
      reason = kNoReadBack + read.text;
      return false;
    }
    error = PutBytes(stdout, buffer.data(), count);
    at += count;
  }
  // Buffered bytes may fail only when flushed, so success is not known before this.
  if (!error.Failed()) error = FlushText(stdout);
  if (error.Failed()) {
    reason = noWrite + error.text;
    return false;
  }
  // Closed first, since Windows can refuse to remove a file that is still open.
  file.reset();
  files.Remove(path);
  return true;
}
