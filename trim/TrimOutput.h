#pragma once
// How a trim puts its result in place without ever leaving the user's file half
// written: a new file goes through a temporary file moved over the output in one
// step; a trim over the input cuts the file where it stands.
#include <cstdint>

#include "afx/AfxFile.h"
#include "afx/AfxString.h"
#include "trim/ImageBuffer.h"
#include "trim/ImageInput.h"
#include "trim/TrimResult.h"

// True when both paths name one file: the same path (as under OverWrite), or, for
// two spellings, the same volume and file index while both exist, else the same
// full path.
bool IsOutputTheInput(const char* inputPath, const char* outputPath);

// Trims over the input when the output is the input, else into a new file, either
// with the work buffer given; nothing escapes as an exception (the only one below is
// a failed allocation).
TrimResult RunTrim(const char* inputPath, const char* outputPath, ImageBuffer& buffer,
                   TrimFault (*inPlace)(const char* path, ImageBuffer& buffer),
                   TrimFault (*toNewFile)(const char* inputPath, const char* outputPath, ImageBuffer& buffer));

// OutputOpen when another program holds an existing output open.
TrimFault ProbeOutput(const char* outputPath);

// The folder part of a path, read character by character in the ANSI code page so
// that a trail byte 0x5C is not taken for a backslash. "." when there is none.
CString OutputFolder(const CString& path);

// The name of an output's unfinished copy: the prefix, 8 hex digits of a hash of the
// output's file name, the suffix ("~RomTrim-1A2B3C4D.part").
constexpr char TEMPORARY_NAME_PREFIX[] = "~RomTrim-";
constexpr char TEMPORARY_NAME_SUFFIX[] = ".part";

// The path of the temporary file for an output: the output's folder (as the output
// spells it) and its fixed-length name, the same for every trim of that output.
// False when that path would not fit in MAX_PATH.
bool TemporaryPathFor(const char* outputPath, CString& temp);

// A temporary file beside the output that becomes the output only by MoveIntoPlace.
// Owns the temporary file: it is removed unless it was moved into place.
class SafeOutput {
 public:
  SafeOutput() = default;
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // OutputOpen when no file can be made in the output's folder, or when the output's
  // path or the temporary file's is too long for the ANSI calls that programs open
  // files with.
  TrimFault Create(const char* outputPath);
  // Appends length bytes in one write; none when length is 0.
  TrimFault Write(const uint8_t* data, uint32_t length);
  // Flushes and closes the temporary file.
  TrimFault Finish();
  // Replaces the output with the finished temporary file; OutputOpen when it cannot.
  TrimFault MoveIntoPlace();

 private:
  CFile m_file;
  CString m_output;
  CString m_temp;
};

// The read and write size of a copy into a new file, and so the most the copy holds
// in memory.
constexpr uint32_t KEPT_COPY_CHUNK = 1u << 20;

// Copies the first kept bytes of the input to the output's end through buffer, in
// chunks of KEPT_COPY_CHUNK; buffer grows to at most one chunk and is kept.
TrimFault CopyKeptBytes(ImageInput& input, uint32_t kept, SafeOutput& output, ImageBuffer& buffer);

// Cuts the file at path to keptLength, after checking it still holds
// expectedLength bytes; the kept bytes are not rewritten.
TrimFault CutInPlace(const char* path, uint32_t expectedLength, uint32_t keptLength);
