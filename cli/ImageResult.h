#pragma once
// What became of one image: what the reports print, as text or as JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ImageInfo.h"
#include "core/ImageKind.h"

enum class Action : uint8_t {
  Trimmed,
  WouldTrim,
  AlreadyTrimmed,
  Restored,
  WouldRestore,
  AlreadyFull,
  Skipped,
  Failed,
};

// As the JSON and the text lines spell it, e.g. "would trim".
const char* ActionName(Action action);

// What check found beyond the trim's report.
struct CheckFields {
  ImageInfo info;
  std::optional<bool> tailAllFill;  // DS; unknown with --no-verify
  std::string trim;         // what trim would do: "would trim", "would fail: REASON", ...
};

struct ImageResult {
  std::string path;
  std::optional<ImageKind> kind;  // each unknown is null in JSON
  std::optional<uint64_t> size;
  std::optional<uint64_t> after;  // kept (trim, check) or padded (restore)
  Action action = Action::Failed;
  std::string reason;  // Skipped or Failed
  std::string output;  // what was (or would be) written
  std::optional<bool> cloned;  // known for an output written: it shares the input's blocks
  std::string note;
  std::vector<std::string> warnings;
  bool checked = false;  // check's fields below are set
  CheckFields check;
};
