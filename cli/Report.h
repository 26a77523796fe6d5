#pragma once
// What a run prints: one line per image and a total line on stdout, or JSON Lines;
// failures and skips as one line on stderr naming the file, in either form.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/ImageResult.h"
#include "cli/Options.h"
#include "cli/Tally.h"

class Report {
 public:
  explicit Report(const CliOptions& options) : m_options(options) {}
  void Image(const ImageResult& result);
  void Summary(const Tally& tally);
  // verify: which games of the catalog (DatGame) an image of the run verified.
  const std::vector<bool>& GamesHad() const { return m_had; }

 private:
  void TextLine(const ImageResult& result);
  void CheckLines(const ImageResult& result);
  void RefusedLine(const ImageResult& result);
  void JsonLine(const ImageResult& result);
  void TextSummary(const Tally& tally);
  // verify's forms (VerifyReport.cpp).
  void VerifyTextLine(const ImageResult& result);
  void VerifyJsonLine(const ImageResult& result);
  void VerifySummary(const Tally& tally);
  void MissingLines();
  void NoteGames(const ImageResult& result);

  const CliOptions& m_options;
  std::vector<bool> m_had;
};

// "512 B", "1.5 KiB", "25.6 MiB", "1.1 GiB".
std::string HumanSize(uint64_t bytes);
