#pragma once
// How a trim puts its result in place without ever leaving the user's file half
// written: a new file goes through a temporary file moved over the output in one
// step; a trim over the input cuts the file where it stands.
#include <cstdint>

#include "afx/AfxFile.h"
#include "afx/AfxString.h"
#include "trim/TrimResult.h"

// True when both paths name one file: the same path (as under OverWrite), or, for
// two spellings, the same volume and file index while both exist, else the same
// full path.
bool IsOutputTheInput(const char* inputPath, const char* outputPath);

// Trims over the input when the output is the input, else into a new file; nothing
// escapes as an exception (the only one below is a failed allocation).
TrimResult RunTrim(const char* inputPath, const char* outputPath, TrimFault (*inPlace)(const char* path),
                   TrimFault (*toNewFile)(const char* inputPath, const char* outputPath));

// OutputOpen when another program holds an existing output open.
TrimFault ProbeOutput(const char* outputPath);

// The folder part of a path, read character by character in the ANSI code page so
// that a trail byte 0x5C is not taken for a backslash. "." when there is none.
CString OutputFolder(const CString& path);

// A temporary file beside the output that becomes the output only by MoveIntoPlace.
// Owns the temporary file: it is removed unless it was moved into place.
class SafeOutput {
 public:
  SafeOutput() = default;
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // OutputOpen when no file can be made in the output's folder, or when the output's
  // path is too long for the ANSI calls that programs open files with.
  TrimFault Create(const char* outputPath);
  // Writes length bytes in writes of at most chunk bytes; none when length is 0.
  TrimFault Write(const uint8_t* data, uint32_t length, uint32_t chunk);
  // Flushes and closes the temporary file.
  TrimFault Finish();
  // Replaces the output with the finished temporary file; OutputOpen when it cannot.
  TrimFault MoveIntoPlace();

 private:
  CFile m_file;
  CString m_output;
  CString m_temp;
};

// Cuts the file at path to keptLength, after checking it still holds
// expectedLength bytes; the kept bytes are not rewritten.
TrimFault CutInPlace(const char* path, uint32_t expectedLength, uint32_t keptLength);
