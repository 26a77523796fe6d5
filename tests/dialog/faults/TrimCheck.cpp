#include "TrimCheck.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "harness/RuleModel.h"
#include "batch/DialogTrim.h"
#include "support/OneTrim.h"

namespace {

Bytes Prefix(const Bytes& image, size_t length) {
  return Bytes(image.begin(), image.begin() + static_cast<long>(length));
}

bool HasBytes(const std::string& path, const Bytes& expected, const std::string& what) {
  Bytes actual;
  if (!ReadBytes(path, actual)) {
    ADD_FAILURE() << what << ": cannot read " << path;
    return false;
  }
  if (actual == expected) return true;
  ADD_FAILURE() << what << ": " << path << " holds " << actual.size() << " bytes, expected " << expected.size()
                << (actual.size() == expected.size() ? " (content differs)" : "");
  return false;
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

}  // namespace

bool TrimMatchesModel(const TempDir& dir, RomKind kind, TrimMode mode, const Bytes& image, const std::string& label) {
  const std::string input = dir / (kind == RomKind::Nds ? "image.nds" : "image.gba");
  const std::string output = mode == TrimMode::NewFile ? MakeTrimOutputName(input.c_str()).str() : input;
  DeleteFileA(output.c_str());
  if (!WriteBytes(input, image)) {
    ADD_FAILURE() << label << ": cannot write the input";
    return false;
  }
  const TrimResult result =
      kind == RomKind::Nds ? TrimNdsAlone(input.c_str(), output.c_str()) : TrimGbaAlone(input.c_str(), output.c_str());
  const ModelResult model = kind == RomKind::Nds ? ModelNdsTrim(image) : ModelGbaTrim(image);

  bool ok = true;
  std::vector<std::string> expectedFiles{NameOf(input)};
  if (model.trimmed) {
    if (!result.Ok()) {
      ADD_FAILURE() << label << ": not trimmed (" << DescribeImageFault(result.fault) << "), the rules keep "
                    << model.kept << " bytes";
      ok = false;
    }
    ok = HasBytes(output, Prefix(image, model.kept), label + " output") && ok;
    if (mode == TrimMode::NewFile) {
      ok = HasBytes(input, image, label + " input") && ok;
      expectedFiles.push_back(NameOf(output));
    }
  } else {
    if (result.Ok() || result.IsOpenFailure()) {
      ADD_FAILURE() << label << ": the rules refuse this image, the program said \"" << DescribeImageFault(result.fault)
                    << "\"";
      ok = false;
    }
    ok = HasBytes(input, image, label + " input") && ok;
  }
  std::sort(expectedFiles.begin(), expectedFiles.end());
  const std::vector<std::string> files = dir.List();
  if (files != expectedFiles) {
    ADD_FAILURE() << label << ": the folder holds " << files.size() << " files, expected " << expectedFiles.size();
    ok = false;
  }
  DeleteFileA(output.c_str());
  DeleteFileA(input.c_str());
  return ok;
}

Bytes FilledGbaImage(size_t dataLength, size_t length, uint8_t fill, uint32_t seed) {
  Bytes image = Pattern(length, seed);
  std::fill(image.begin() + static_cast<long>(dataLength), image.end(), fill);
  return image;
}

Bytes KeptBytes(RomKind kind, const Bytes& image) {
  const ModelResult model = kind == RomKind::Nds ? ModelNdsTrim(image) : ModelGbaTrim(image);
  return model.trimmed ? Prefix(image, model.kept) : image;
}

bool FileHolds(const std::string& path, const Bytes& bytes) {
  Bytes actual;
  return ReadBytes(path, actual) && actual == bytes;
}

std::vector<std::string> FilesIn(const std::string& folder) { return ListFolder(folder); }
