#pragma once
// What became of one image: what the reports print, as text or as JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/DatMatch.h"
#include "core/ImageFault.h"
#include "core/ImageInfo.h"
#include "core/ImageKind.h"

enum class Action : uint8_t {
  Trimmed,
  WouldTrim,
  AlreadyTrimmed,
  CopiedWhole,     // trim -o: an image that may not be cut, copied as it is (reason says why)
  WouldCopyWhole,  // the same in a dry run
  Restored,
  WouldRestore,
  AlreadyFull,
  UpToDate,   // trim, restore: the existing output holds what would be written
  WouldFail,  // check: trim would refuse the image (reason says why)
  Verified,   // verify: the image, as it is or re-padded, is a DAT's rom
  Unknown,    // verify: it is in no DAT given
  Skipped,
  Failed,
};

// As the JSON and the text lines spell it, e.g. "would trim".
const char* ActionName(Action action);

// What check found beyond the trim's report.
struct CheckFields {
  romtrim::ImageInfo info;
  std::optional<bool> tailAllFill;  // DS; unknown with --no-verify
  std::string trim;                 // what trim would do: "would trim", "would fail: REASON", ...
};

// What verify found: the rom the image is, in which form, and the hashes of that form
// (of the image as it is when it is in no DAT).
struct DatFields {
  romtrim::DatForm form = romtrim::DatForm::None;
  uint8_t fill = 0xFF;  // Trimmed
  uint64_t fullSize = 0;
  std::string game, rom, dat, status;
  uint32_t crc32 = 0;
  std::string sha1;
  uint32_t alsoMatches = 0;       // the other roms the image is
  std::vector<uint32_t> gameIds;  // of every rom it is (DatRom::gameId), for --missing
  // A DS image in no DAT: its secure area's kind, read from its head ("" when not read).
  std::string secureArea;
};

// The report's lines of one image, made before the run's own thread prints them: the
// line on stderr (a failure or a skip) and the lines on stdout.
struct ReportLines {
  bool made = false;
  std::string error, out;
};

struct ImageResult {
  std::string path;
  // An archive's entry (path is ARCHIVE:ENTRY): the archive's path and the entry's name.
  std::string archive, entry;
  std::optional<romtrim::ImageKind> kind;  // each unknown is null in JSON
  std::optional<uint64_t> size;
  std::optional<uint64_t> after;  // kept (trim, check) or padded (restore)
  Action action = Action::Failed;
  std::string reason;  // Skipped, Failed, WouldFail, CopiedWhole or WouldCopyWhole
  // The file a failure is about when it is not the input (an output in the way).
  std::string failedPath;
  std::string output;          // what was (or would be) written
  std::optional<bool> cloned;  // known for an output written: it shares the input's blocks
  std::string note;
  bool fillGuessed = false;  // restore: padded with a fill that neither the user nor a DAT gave
  uint64_t dataCut = 0;      // trim --cut-data: the bytes cut from a tail that held data
  std::vector<std::string> warnings;
  bool checked = false;  // check's fields below are set
  CheckFields check;
  bool verified = false;  // verify's fields below are set
  DatFields dat;
  ReportLines lines;  // made on the worker's thread (Report::MakeLines)
};

// result, failed for reason.
ImageResult& Fail(ImageResult& result, const std::string& reason);
// result, failed for fault: its text and the system's reason on one line.
ImageResult& Fail(ImageResult& result, const romtrim::Fault& fault);
