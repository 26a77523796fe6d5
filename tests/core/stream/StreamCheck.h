#pragma once
// The oracle of the streamed images: the same bytes trimmed (restored, looked up) as a
// file by the file's own calls, and as a stream by StreamedImages, on real files
// through the back end of the build; everything each tells and leaves must be the same.
#include <string>

#include "core/ImageStream.h"
#include "support/Scratch.h"

// Two folders: the file's input and output in one, the stream's output in the other.
class StreamCheck {
 public:
  explicit StreamCheck(const romtrim::DatIndex* index = nullptr);
  const std::string& FileFolder() const { return m_file; }
  const std::string& StreamFolder() const { return m_stream; }
  // The file's input and the stream's archive (which is never there).
  std::string FileInput(romtrim::ImageKind kind) const;
  std::string Archive() const;
  // The outputs' names: the input's with suffix ("_Trim", or a restore's "_Restored").
  std::string FileOutput(romtrim::ImageKind kind, const char* suffix = "_Trim") const;
  std::string StreamOutput(romtrim::ImageKind kind, const char* suffix = "_Trim") const;

  // Trim (base gives the options; input and output are set here), and with found and
  // guard when a DAT is given: the stream's outcome equals the file's, no working file
  // is left. True when everything matched; each mismatch a failure that names label.
  bool SameTrim(romtrim::ImageKind kind, const Bytes& image, const std::string& label, romtrim::TrimRequest base = {},
                bool plan = false);
  // Restore, with the DAT's target when given.
  bool SameRestore(romtrim::ImageKind kind, const Bytes& image, const std::string& label,
                   romtrim::RestoreRequest base = {}, bool plan = false);
  bool SameVerify(romtrim::ImageKind kind, const Bytes& image, const std::string& label);
  romtrim::StreamedImages& Streams() { return m_streams; }

 private:
  void Clean();
  bool NoWorkingFile(const std::string& label);

  ScratchFolder m_dir;
  std::string m_file, m_stream;
  const romtrim::DatIndex* m_index;
  romtrim::StreamedImages m_streams;
};

// Field by field, for a failure that names the one that differs.
::testing::AssertionResult SameInfo(const romtrim::ImageInfo& a, const romtrim::ImageInfo& b);
::testing::AssertionResult SameMatch(const romtrim::DatMatch& a, const romtrim::DatMatch& b);
