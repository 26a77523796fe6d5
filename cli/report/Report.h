#pragma once
// What a run prints: one line per image and a total line on stdout, or JSON Lines;
// failures and skips as one line on stderr naming the file, in either form.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options/Options.h"
#include "cli/report/Tally.h"
#include "cli/run/ImageResult.h"

class Report {
 public:
  explicit Report(const CliOptions& options) : m_options(options) {}
  // The lines of result, from it and the options alone: a worker's thread makes them
  // while the run's own thread prints the images before.
  void MakeLines(const ImageResult& result, ReportLines& lines) const;
  // Prints the lines of result (those made ahead, else made here); a line on stderr
  // comes after every line given to stdout before it. stdout is flushed only there:
  // the caller flushes it after each batch of images.
  void Image(const ImageResult& result);
  void Summary(const Tally& tally);
  // The files a walk with -o left out, neither images nor archives: the summary tells them.
  void NotImages(unsigned count) { m_notImages = count; }
  // verify: which games of the catalog (DatGame) an image of the run verified.
  const std::vector<bool>& GamesHad() const { return m_had; }

 private:
  // Each appends its lines to out.
  void TextLine(const ImageResult& result, std::string& out) const;
  void CheckLines(const ImageResult& result, std::string& out) const;
  void RefusedLine(const ImageResult& result, std::string& out) const;
  // The text lines of an image that is no verify's (TextReport.cpp).
  void TextLines(const ImageResult& result, std::string& out) const;
  void JsonLine(const ImageResult& result, std::string& out) const;
  // Where the lines go: stdout, or stderr where stdout holds the image (-c).
  std::FILE* Out() const { return m_options.toStdout ? stderr : stdout; }
  void TextSummary(const Tally& tally);
  void JsonSummary(const Tally& tally);
  void TextCounts(const Tally& tally);
  // verify's forms (VerifyReport.cpp).
  void VerifyTextLine(const ImageResult& result, std::string& out) const;
  void VerifyJsonLine(const ImageResult& result, std::string& out) const;
  void VerifySummary(const Tally& tally);
  void MissingLines();
  void NoteGames(const ImageResult& result);

  const CliOptions& m_options;
  std::vector<bool> m_had;
  unsigned m_notImages = 0;
};
