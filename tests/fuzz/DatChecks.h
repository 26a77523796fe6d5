#pragma once
// What the DAT and archive fuzzers share: the real files their bytes are written to (the
// DAT loader reads through the system's files), and the checks of what LoadDats made.
#include <cstddef>
#include <cstdint>
#include <string>

// Aborts, naming the rule, when rule is false.
void Require(bool rule, const char* what);

// A file of this process's own folder (made at the first call, removed at exit) holding
// the bytes; its path.
std::string PutTempFile(const std::string& name, const uint8_t* data, size_t size);

// Reads the DAT (or archive of DATs) at path as a run does and checks what came of it:
// a failure told on one line that names the path; a success whose index, headers and
// catalog agree with one another.
void CheckLoadDats(const std::string& path);
