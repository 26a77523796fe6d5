// The benchmark's own program, run under Wine by bench/run.sh:
//   romtrim_bench gen FOLDER          writes the collection, prints "image NAME KIND LENGTH KEPT" lines
//   romtrim_bench gensmall FOLDER     the same for 1000 small images
//   romtrim_bench trim MODE FOLDER    trims FOLDER's images with the program's batch (MODE newfile|overwrite)
//   romtrim_bench box                 the closing box alone, shown by a bare thread
//   romtrim_bench ops FOLDER          times each small-file operation of an in-place trim
//   romtrim_bench bar                 times the send of one bar position from the batch's thread
//   romtrim_bench probe FOLDER NAME KEPT   times each file operation of one trim, one by one
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BarSend.h"
#include "bench/BenchTrim.h"
#include "bench/Collection.h"
#include "bench/PhaseProbe.h"

using namespace romtrim;

namespace {

int Generate(const std::string& folder, const std::vector<BenchImage>& images) {
  for (const BenchImage& image : images) {
    if (!WriteImage(folder, image)) {
      std::fprintf(stderr, "cannot write %s\n", image.name.c_str());
      return 1;
    }
    std::printf("image %s %s %u %u\n", image.name.c_str(), image.kind == ImageKind::Nds ? "nds" : "gba", image.length,
                image.kept);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "gen" && argc == 3) return Generate(argv[2], DialogBenchCollection());
  if (command == "gensmall" && argc == 3) return Generate(argv[2], SmallCollection());
  if (command == "trim" && argc == 4) return RunBenchTrim(argv[2], argv[3]);
  if (command == "box" && argc == 2) return RunBareBox();
  if (command == "ops" && argc == 3) return RunSmallFileOps(argv[2]);
  if (command == "bar" && argc == 2) return RunBarSends();
  if (command == "probe" && argc == 5) return RunPhaseProbe(argv[2], argv[3], std::strtoul(argv[4], nullptr, 10));
  std::fprintf(stderr, "usage: romtrim_bench gen FOLDER | trim newfile|overwrite FOLDER | probe FOLDER NAME KEPT\n");
  return 2;
}
