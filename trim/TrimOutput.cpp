#include "trim/TrimOutput.h"

#include <cstring>

#include "trim/TrimFaults.h"

namespace {

bool IdentityOf(const char* path, CFileIdentity& identity) {
  CFile file;
  return file.Open(path, CFile::modeRead | CFile::shareDenyNone) && file.GetIdentity(identity);
}

bool SameFullPath(const char* a, const char* b) {
  char fullA[MAX_PATH] = {};
  char fullB[MAX_PATH] = {};
  const DWORD lengthA = GetFullPathNameA(a, MAX_PATH, fullA, nullptr);
  const DWORD lengthB = GetFullPathNameA(b, MAX_PATH, fullB, nullptr);
  if (lengthA == 0 || lengthA >= MAX_PATH || lengthB == 0 || lengthB >= MAX_PATH) return lstrcmpiA(a, b) == 0;
  return lstrcmpiA(fullA, fullB) == 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The index of the last separator of a path, -1 for none; read character by character
// in the ANSI code page so that a trail byte 0x5C is not taken for a backslash.
int LastSeparator(const char* text) {
  int lastSeparator = -1;
  for (int i = 0; text[i] != 0; ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && text[i + 1] != 0)
      ++i;
    else if (IsSeparator(text[i]))
      lastSeparator = i;
  }
  return lastSeparator;
}

// Where the file name of a path starts: after its last separator, or after a drive
// ("C:name" names name in C:'s current folder).
int FileNameStart(const char* path) {
  const int lastSeparator = LastSeparator(path);
  if (lastSeparator >= 0) return lastSeparator + 1;
  return path[0] != 0 && path[1] == ':' ? 2 : 0;
}

// FNV-1a over the file name with ASCII letters folded, so that the spellings of one
// name that Windows takes for one file give one temporary name.
uint32_t NameHash(const char* name) {
  uint32_t hash = 2166136261u;
  for (; *name != 0; ++name) {
    const uint8_t c = static_cast<uint8_t>(*name);
    hash = (hash ^ (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)) * 16777619u;
  }
  return hash;
}

// The same name for every trim to one output, so that the next trim takes over what a
// killed one left.
CString TemporaryName(const char* outputName) {
  CString name;
  name.Format("%s%08lX%s", TEMPORARY_NAME_PREFIX, static_cast<unsigned long>(NameHash(outputName)),
              TEMPORARY_NAME_SUFFIX);
  return name;
}

}  // namespace

bool IsOutputTheInput(const char* inputPath, const char* outputPath) {
  // One spelling is one file; asking for identities costs two opens per trim.
  if (std::strcmp(inputPath, outputPath) == 0) return true;
  CFileIdentity input;
  CFileIdentity output;
  // Some file systems give no file index; only the paths can tell there.
  if (IdentityOf(inputPath, input) && IdentityOf(outputPath, output) && (input.indexLow | input.indexHigh) != 0)
    return input == output;
  return SameFullPath(inputPath, outputPath);
}

TrimResult RunTrim(const char* inputPath, const char* outputPath, ImageBuffer& buffer,
                   TrimFault (*inPlace)(const char* path, ImageBuffer& buffer),
                   TrimFault (*toNewFile)(const char* inputPath, const char* outputPath, ImageBuffer& buffer)) {
  try {
    const bool same = IsOutputTheInput(inputPath, outputPath);
    return TrimResult{same ? inPlace(inputPath, buffer) : toNewFile(inputPath, outputPath, buffer)};
  } catch (...) {
    return TrimResult{TrimFault::OutOfMemory};
  }
}

TrimFault ProbeOutput(const char* outputPath) {
  CFile probe;
  if (probe.Open(outputPath, CFile::modeRead)) return TrimFault::None;
  return probe.LastError() == ERROR_SHARING_VIOLATION ? TrimFault::OutputOpen : TrimFault::None;
}

CString OutputFolder(const CString& path) {
  const char* text = path.GetString();
  const int lastSeparator = LastSeparator(text);
  if (lastSeparator < 0) return path.GetLength() >= 2 && text[1] == ':' ? path.Left(2) : CString(".");
  // A root keeps its separator: "C:\" and "\" are folders, "C:" is not the same.
  const bool isRoot = lastSeparator == 0 || (lastSeparator == 2 && text[1] == ':');
  return path.Left(isRoot ? lastSeparator + 1 : lastSeparator);
}

SafeOutput::~SafeOutput() {
  m_file.Close();
  if (!m_temp.IsEmpty()) DeleteFileA(m_temp);
}

bool TemporaryPathFor(const char* outputPath, CString& temp) {
  const int nameStart = FileNameStart(outputPath);
  temp = CString(outputPath, nameStart) + TemporaryName(outputPath + nameStart);
  return temp.GetLength() < MAX_PATH;
}

TrimFault SafeOutput::Create(const char* outputPath) {
  // Wine would write such a file, yet no ANSI program could open it again.
  if (std::strlen(outputPath) >= MAX_PATH) return TrimFault::OutputOpen;
  CString temp;
  if (!TemporaryPathFor(outputPath, temp)) return TrimFault::OutputOpen;
  // Without sharing: a second trim of the same output at the same time fails here. A
  // file a killed trim left is taken over (cut to nothing) and removed with ours.
  if (!m_file.Open(temp, CFile::modeCreate | CFile::modeWrite)) return TrimFault::OutputOpen;
  // Only a file this trim holds is ever removed.
  m_temp = temp;
  m_output = outputPath;
  return TrimFault::None;
}

TrimFault SafeOutput::Write(const uint8_t* data, uint32_t length) {
  if (length > 0 && !m_file.Write(data, length)) return FaultOf(m_file.LastError(), TrimFault::WriteError);
  return TrimFault::None;
}

TrimFault SafeOutput::Finish() {
  if (!m_file.Flush() || !m_file.Close()) return FaultOf(m_file.LastError(), TrimFault::WriteError);
  return TrimFault::None;
}

TrimFault SafeOutput::MoveIntoPlace() {
  if (!MoveFileExA(m_temp, m_output, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return TrimFault::OutputOpen;
  m_temp.Empty();
  return TrimFault::None;
}

TrimFault CopyKeptBytes(ImageInput& input, uint32_t kept, SafeOutput& output, ImageBuffer& buffer) {
  const uint32_t chunk = kept < KEPT_COPY_CHUNK ? kept : KEPT_COPY_CHUNK;
  if (kept > 0 && !buffer.Reserve(chunk)) return TrimFault::OutOfMemory;
  for (uint32_t done = 0; done < kept;) {
    const uint32_t count = kept - done < chunk ? kept - done : chunk;
    TrimFault fault = input.ReadAt(done, buffer.data(), count);
    if (fault == TrimFault::None) fault = output.Write(buffer.data(), count);
    if (fault != TrimFault::None) return fault;
    done += count;
  }
  return TrimFault::None;
}

TrimFault CutInPlace(const char* path, uint32_t expectedLength, uint32_t keptLength) {
  CFile file;
  if (!file.Open(path, CFile::modeReadWrite)) return TrimFault::OutputOpen;
  ULONGLONG length = 0;
  if (!file.GetLength(length)) return TrimFault::ReadError;
  if (length != expectedLength) return TrimFault::Changed;
  if (!file.SetLength(keptLength) || !file.Flush() || !file.Close())
    return FaultOf(file.LastError(), TrimFault::WriteError);
  return TrimFault::None;
}
