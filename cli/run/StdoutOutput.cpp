#include "cli/run/StdoutOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/Cancel.h"
#include "core/ImageFault.h"
#include "files/system/PathText.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

using namespace romtrim;

namespace fs = std::filesystem;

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
  if (m_folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(fs::u8path(m_folder), ignored);
}

bool StdoutOutput::Make(std::string& reason) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) {
    reason = "the temporary folder could not be found: " + error.message();
    return false;
  }
#ifdef _WIN32
  // The user's own temporary folder: a name taken is passed over, never entered.
  for (unsigned n = 0; n < 1000; ++n) {
    const fs::path folder = base / ("romtrim-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n));
    if (fs::create_directory(folder, error)) {
      m_folder = PathText(folder);
      return true;
    }
    if (error) break;
  }
  reason = kNoFolder + PathText(base) + (error ? ": " + error.message() : "");
  return false;
#else
  // mkdtemp: made anew, mode 0700, in a folder other users write to as well.
  std::string name = PathText(base / "romtrim-XXXXXX");
  std::vector<char> text(name.begin(), name.end());
  text.push_back('\0');
  if (!mkdtemp(text.data())) {
    reason = kNoFolder + PathText(base) + ": " + std::strerror(errno);
    return false;
  }
  m_folder = text.data();
  return true;
#endif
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
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // an image's bytes, never text
#endif
  std::fflush(stdout);
  constexpr uint32_t kChunk = 1u << 20;
  std::vector<unsigned char> buffer(kChunk);
  for (uint64_t at = 0; at < length;) {
    if (Cancelled(cancel)) {
      reason = DescribeImageFault(ImageFault::Cancelled);
      return false;
    }
    const uint32_t count = length - at < kChunk ? static_cast<uint32_t>(length - at) : kChunk;
    error = file->ReadAt(at, buffer.data(), count);
    if (error.Failed()) {
      reason = kNoReadBack + error.text;
      return false;
    }
    if (std::fwrite(buffer.data(), 1, count, stdout) != count) break;
    at += count;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    reason = std::string("stdout could not be written: ") + std::strerror(errno);
    return false;
  }
  file.reset();
  files.Remove(path);
  return true;
}
