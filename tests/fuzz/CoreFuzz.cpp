// libFuzzer over the core: any bytes are an image (the first byte picks the kind and
// the options), trimmed and restored in memory, planned first. Checked against the
// plain model of the rules (tests/support/RuleModel) and against themselves: a plan
// never disagrees with the real run; a trim keeps what the model keeps and refuses
// what it refuses; its output is the kept prefix of the input; a restore's is the
// input plus fill; a trimmed image whose cut was one fill byte restores to the very
// bytes it was cut from; the input never changes and no working file is left.
#include <cstdio>
#include <cstdlib>

#include "MemoryFiles.h"
#include "core/Restore.h"
#include "core/Trim.h"
#include "support/RuleModel.h"

using namespace romtrim;

namespace {

const uint64_t kLargestRestore = 4u << 20;  // keeps a run fast; the rules do not change with size

void Require(bool rule, const char* what) {
  if (rule) return;
  std::fprintf(stderr, "rule broken: %s\n", what);
  std::abort();
}

using ByteVector = std::vector<uint8_t>;

// Where everything cut was one fill byte, a restore of the trimmed image to the
// original's size with that byte gives back the original, byte for byte.
void CheckRoundTrip(const ByteVector& image, ImageKind kind, const ByteVector& kept) {
  const uint8_t fill = image.back();
  for (size_t i = kept.size(); i < image.size(); ++i)
    if (image[i] != fill) return;
  MemoryFiles files;
  files.Put("trimmed", kept);
  Restorer restorer(files);
  RestoreRequest request;
  request.kind = kind;
  request.input = "trimmed";
  request.output = "restored";
  request.fill = fill;
  request.size = image.size();
  RestoreReport report;
  Require(!restorer.Restore(request, report).Failed(), "a trimmed image restores to its original size");
  const ByteVector* restored = files.Get("restored");
  Require(restored != nullptr && *restored == image, "trim then restore gives back the original");
  Require(files.Count() == 2, "no working file is left");
}

void CheckTrim(const ByteVector& image, ImageKind kind, bool checkTail, bool replace) {
  MemoryFiles files;
  files.Put("in", image);
  Trimmer trimmer(files);
  TrimRequest request;
  request.kind = kind;
  request.input = "in";
  request.output = "out";
  request.checkTail = checkTail;
  request.replaceExisting = replace;
  request.writeWhenUnchanged = false;
  TrimReport plan;
  const ImageFault planned = trimmer.Trim(request, plan, true).kind;
  Require(files.Count() == 1, "a plan touches no file");
  TrimReport done;
  const ImageFault real = trimmer.Trim(request, done).kind;
  Require(planned == real, "the plan's fault is the real run's");
  Require(plan.kept == done.kept && plan.length == done.length, "the plan keeps what the run keeps");
  Require(*files.Get("in") == image, "the input is never changed");
  const ModelResult model = ModelTrim(kind, image);
  const bool modelTrims = model.trimmed || (!checkTail && model.tailHoldsData);
  Require(modelTrims == (real == ImageFault::None), "the core trims what the model trims");
  if (modelTrims) Require(done.kept == model.kept, "the core keeps what the model keeps");
  const ByteVector* out = files.Get("out");
  if (real != ImageFault::None || done.kept == done.length) {
    Require(out == nullptr && files.Count() == 1, "nothing is written by a failed or needless trim");
    return;
  }
  Require(out != nullptr && files.Count() == 2, "one output and no working file");
  Require(*out == ByteVector(image.begin(), image.begin() + done.kept), "the output is the kept prefix");

  // The same trim in place cuts the file to the same prefix.
  const ByteVector kept = *out;
  files.Put("out", image);
  request.input = request.output;
  request.inPlace = true;
  TrimReport inPlace;
  Require(trimmer.Trim(request, inPlace) == ImageFault::None, "an in-place trim does what the copy did");
  Require(*files.Get("out") == kept && files.Count() == 2, "an in-place trim keeps the prefix");
  CheckRoundTrip(image, kind, kept);
}

void CheckRestore(const ByteVector& image, ImageKind kind, uint8_t fill, uint64_t gbaSize) {
  MemoryFiles files;
  files.Put("in", image);
  Restorer restorer(files);
  RestoreRequest request;
  request.kind = kind;
  request.input = "in";
  request.output = "out";
  request.fill = fill;
  request.gbaSize = gbaSize;
  RestoreReport plan;
  const Fault planned = restorer.Restore(request, plan, true);
  Require(files.Count() == 1, "a plan touches no file");
  if (plan.padded > kLargestRestore) return;
  RestoreReport done;
  const Fault real = restorer.Restore(request, done);
  Require(planned.kind == real.kind, "the plan's fault is the real run's");
  Require(plan.padded == done.padded, "the plan pads to what the run pads to");
  Require(*files.Get("in") == image, "the input is never changed");
  const ByteVector* out = files.Get("out");
  if (real.Failed() || done.padded == done.length) {
    Require(out == nullptr && files.Count() == 1, "nothing is written by a failed or needless restore");
    return;
  }
  ByteVector expected = image;
  expected.resize(done.padded, fill);
  Require(out != nullptr && *out == expected, "the output is the input plus fill");
  Require(files.Count() == 2, "no working file is left");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (2u << 20)) return 0;
  const uint8_t flags = data[0];
  const ImageKind kind = (flags & 1) ? ImageKind::Gba : ImageKind::Nds;
  const uint64_t gbaSize = (flags & 8) ? (static_cast<uint64_t>(data[1]) << 12 | data[2]) : 0;
  const ByteVector image(data + 3, data + size);
  CheckTrim(image, kind, (flags & 2) != 0, (flags & 16) != 0);
  CheckRestore(image, kind, (flags & 4) ? 0x00 : 0xFF, gbaSize);
  return 0;
}
