// The core natively, on the bench's collection: core_bench newfile|overwrite FOLDER
// trims every .nds and .gba image in FOLDER with one trimmer over the POSIX back end
// (as the dialog's batch does over Win32), and prints seconds=, files= and the peak
// resident memory before and after (peak_rss_before=, peak_rss_after=, in bytes).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Trim.h"
#include "files/posix/PosixFiles.h"

using namespace romtrim;

namespace {

long PeakRssBytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

bool KindOf(const std::filesystem::path& path, ImageKind& kind) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".nds") kind = ImageKind::Nds;
  if (ext == ".gba") kind = ImageKind::Gba;
  return ext == ".nds" || ext == ".gba";
}

std::string TrimOutputName(const std::filesystem::path& path) {
  return (path.parent_path() / (path.stem().string() + "_Trim" + path.extension().string())).string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "newfile" && std::string(argv[1]) != "overwrite")) {
    std::fprintf(stderr, "usage: core_bench newfile|overwrite FOLDER\n");
    return 2;
  }
  const bool inPlace = std::string(argv[1]) == "overwrite";
  std::vector<std::filesystem::path> images;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
    ImageKind kind;
    if (entry.is_regular_file() && KindOf(entry.path(), kind)) images.push_back(entry.path());
  }
  std::sort(images.begin(), images.end());
  const long before = PeakRssBytes();
  PosixFiles files;
  Trimmer trimmer(files);
  const auto start = std::chrono::steady_clock::now();
  int failed = 0;
  for (const auto& image : images) {
    TrimRequest request;
    KindOf(image, request.kind);
    request.input = image.string();
    request.inPlace = inPlace;
    request.output = inPlace ? request.input : TrimOutputName(image);
    TrimReport report;
    const Fault fault = trimmer.Trim(request, report);
    if (fault.Failed()) {
      std::fprintf(stderr, "%s: %s\n", request.input.c_str(), DescribeFault(fault).c_str());
      ++failed;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds=%.6f\nfiles=%zu\nfailed=%d\npeak_rss_before=%ld\npeak_rss_after=%ld\n", seconds, images.size(),
              failed, before, PeakRssBytes());
  return failed == 0 ? 0 : 1;
}
