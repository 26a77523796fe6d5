#pragma once
// trim -c and restore -c: the one image's output goes to stdout. It is made first as any
// output is (the same rules, checks and safe output) in a private folder of the system's
// temporary folder, and only a finished output is copied to stdout: a refusal or a
// failure writes nothing there. The folder goes with this object.
#include <string>

#include "core/FileApi.h"

// stdout is a terminal (or a Windows console): no image is written to it.
bool StdoutIsTerminal();

class StdoutOutput {
 public:
  StdoutOutput() = default;
  ~StdoutOutput();
  StdoutOutput(const StdoutOutput&) = delete;
  StdoutOutput& operator=(const StdoutOutput&) = delete;

  // Makes the private folder (only this user may enter it) in the temporary folder of
  // files; false with the system's reason.
  bool Make(romtrim::FileSystem& files, std::string& reason);
  const std::string& Folder() const { return m_folder; }
  // Copies the file at path to stdout, byte for byte, and removes it; false with the
  // reason ("interrupted" once cancel is set, or the system's).
  bool Send(romtrim::FileSystem& files, const std::string& path, const romtrim::CancelFlag* cancel,
            std::string& reason);

 private:
  romtrim::FileSystem* m_files = nullptr;
  std::string m_folder;
};
