/*
 * Turns one image's result into lines of text, and a run's tally into closing counts. TextLines
 * decides what an image is given: a main line or a refused line, then its header facts, note and
 * warnings indented beneath. The per-image methods are const and append to the caller's string,
 * while the summary methods write straight to Out(). Whether the words speak of work done or work
 * planned follows from the command and the dry-run option.
 */
#include <cinttypes>
#include <cstdio>
#include <string>

#include "cli/report/Report.h"
#include "cli/run/HumanSize.h"
#include "files/system/ConsoleText.h"
#include "files/system/PathText.h"

using namespace romtrim;

namespace {

// The command alone picks the verb, not the direction in which the size moved: a restore adds, and
// every other command, check included, saves.
const char* WhatChanged(Command command, bool done) {
  if (command == Command::Restore) return done ? "added" : "adds";
  return done ? "saved" : "saves";
}

void Indented(std::string& out, const std::string& text) {
  out += "    ";
  out += text;
  out += '\n';
}

std::string YesNo(bool value) { return value ? "yes" : "no"; }

// Any state but Ok and Differs reads as "none", so a CRC that could not be compared is not taken
// for a mismatch.
std::string CrcText(CrcCheck check) {
  return check == CrcCheck::Ok ? "ok" : check == CrcCheck::Differs ? "differs" : "none";
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void DsLines(const DsHeaderInfo& ds, std::string& out) {
  Indented(out, "DS " + Quoted(ds.title) + " " + Quoted(ds.gameCode) + ", unit " + DsUnitName(ds.unitCode) +
                    "; header CRC " + (ds.headerCrcOk ? "ok" : "differs") + ", logo CRC " +
                    (ds.logoCrcOk ? "ok" : "differs") + ", secure-area CRC " + CrcText(ds.secureAreaCrc) +
                    ", secure area " + SecureAreaName(ds.secureArea));
  // A capacity of 0 is told as "invalid", not as a size of nothing.
  const std::string capacity = ds.chipCapacity ? HumanSize(ds.chipCapacity) : "invalid";
  const std::string dsi = ds.hasDsiTotal ? std::to_string(ds.dsiTotal) : "-";
  Indented(out, "chip " + capacity + ", used size " + std::to_string(ds.usedSize) + ", DSi total " + dsi +
                    ", Download Play signature " + YesNo(ds.downloadPlaySignature));
}

void GbaLines(const GbaHeaderInfo& gba, std::string& out) {
  Indented(out, "GBA " + Quoted(gba.title) + " " + Quoted(gba.gameCode) + "; fixed byte " +
                    (gba.fixedByteOk ? "ok" : "wrong") + ", header complement " + (gba.complementOk ? "ok" : "wrong"));
}

}  // namespace

void Report::TextLine(const ImageResult& result, std::string& out) const {
  // A check and a dry run write no image, so both are told in the present tense: "saves", not
  // "saved".
  const bool done = m_options.command != Command::Check && !m_options.dryRun;
  const uint64_t before = result.size.value_or(0);
  const uint64_t after = result.after.value_or(0);
  // The sizes are unsigned, so the smaller is taken from the larger. A restore from 100 to 256
  // bytes gives 156, where before - after would wrap to a huge number.
  const uint64_t change = before > after ? before - after : after - before;
  const std::string changed = std::string(WhatChanged(m_options.command, done)) + " " + HumanSize(change);
  // An output not beside its input says where it went.
  // A name of the DAT's is told wherever it went.
  const std::string where = (m_options.outputDir.empty() && !m_options.datNames) || result.output.empty() ? ""
                            : m_options.toStdout                                                          ? " -> stdout"
                                                 : " -> " + PrintablePath(result.output);
  // A copy made whole says why the image was not cut.
  const bool whole = result.action == Action::CopiedWhole || result.action == Action::WouldCopyWhole;
  const std::string why = whole ? ": " + PrintablePath(result.reason) : "";
  // The widths pad short texts but do not cut long ones. The path comes after the columns because
  // its length varies, and where and why are empty strings when there is nothing to tell.
  AppendText(out, "%-16s %10s -> %-10s  %-16s  %s%s%s\n", ActionName(result.action), HumanSize(before).c_str(),
             HumanSize(after).c_str(), changed.c_str(), PrintablePath(result.path).c_str(), where.c_str(), why.c_str());
}

// A refused image has no new size and no saving to show, so a gap stands where the main line has
// those columns, and the reason follows the path.
void Report::RefusedLine(const ImageResult& result, std::string& out) const {
  AppendText(out, "%-16s %10s                                %s: %s\n", ActionName(result.action),
             HumanSize(result.size.value_or(0)).c_str(), PrintablePath(result.path).c_str(),
             PrintablePath(result.reason).c_str());
}

void Report::CheckLines(const ImageResult& result, std::string& out) const {
  const ImageInfo& info = result.check.info;
  // A file that failed is told by its failure alone: no header fields it does not have.
  if (result.action == Action::Failed) return;
  // The header is asked for before the kind, so that a file too short for a header has neither its
  // DS nor its GBA fields printed.
  if (!info.hasHeader)
    Indented(out, "no header: the file is too short to hold one");
  else if (info.kind == ImageKind::Nds)
    DsLines(info.ds, out);
  else
    GbaLines(info.gba, out);
  if (result.after) {
    std::string kept = "keeps " + std::to_string(*result.after) + " bytes";
    // The outer test asks whether the tail was judged at all, the inner one what was found. A tail
    // that was not judged gets no words.
    if (result.check.tailAllFill)
      kept += *result.check.tailAllFill ? "; the tail is all fill" : "; the tail holds data";
    Indented(out, kept + "; " + (result.action == Action::AlreadyTrimmed ? "already trimmed" : "not trimmed"));
  }
  // Trim's refusal heads the image already.
  if (!result.check.trim.empty() && result.action != Action::WouldFail)
    Indented(out, "trim: " + PrintablePath(result.check.trim));
}

void Report::TextLines(const ImageResult& result, std::string& out) const {
  if (m_options.quiet) return;
  // These three outcomes leave no output to measure, so they never get the main line.
  const bool refused =
      result.action == Action::Failed || result.action == Action::Skipped || result.action == Action::WouldFail;
  // As make and rsync do: what is up to date is no news, unless asked for.
  if (result.action == Action::UpToDate && !m_options.verbose) return;
  if (!refused) TextLine(result, out);
  // The facts of a refused image are headed by its name too, not left under the last one.
  if (refused && result.checked && result.size) RefusedLine(result, out);
  // The same two conditions guard the refused line above, so facts are not printed without a line
  // that names their image.
  if (result.checked && result.size) CheckLines(result, out);
  if (!result.note.empty()) Indented(out, "note: " + result.note);
  for (const std::string& warning : result.warnings) Indented(out, "warning: " + warning);
}

void Report::TextSummary(const Tally& tally) {
  if (m_options.quiet) return;
  TextCounts(tally);
  // The dry run is asked before the count, because "would not be" fits one file and many alike.
  if (m_notImages != 0)
    PrintText(Out(), "%u file%s that %s not images %s copied\n", m_notImages, m_notImages == 1 ? "" : "s",
              m_notImages == 1 ? "is" : "are",
              m_options.dryRun   ? "would not be"
              : m_notImages == 1 ? "was not"
                                 : "were not");
}

void Report::TextCounts(const Tally& tally) {
  if (tally.Images() == 0) {
    PutText(Out(), "0 images\n");
    return;
  }
  std::string counts;
  // This walks the actions by number, so it relies on Failed being the last of them. An action
  // placed after Failed would be missing from the counts.
  for (int a = 0; a <= static_cast<int>(Action::Failed); ++a) {
    const unsigned n = tally.Count(static_cast<Action>(a));
    if (n == 0) continue;
    // The comma goes before each part but the first: 3 images of one action and 1 of another give
    // two parts with one ", " between them.
    counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + ActionName(static_cast<Action>(a));
  }
  // No image that failed, was skipped or would fail is in the sizes, nor one already
  // up to date: where there is none, there are none to tell ("0 B -> 0 B" would read as
  // the images' own sizes).
  if (tally.Measured() == 0) {
    PrintText(Out(), "%u image%s (%s)\n", tally.Images(), tally.Images() == 1 ? "" : "s", counts.c_str());
    return;
  }
  // This is the net change over the measured images together, again the larger less the smaller to
  // keep the unsigned subtraction from wrapping.
  const uint64_t change = tally.Size() > tally.After() ? tally.Size() - tally.After() : tally.After() - tally.Size();
  const bool done = m_options.command != Command::Check && !m_options.dryRun;
  PrintText(Out(), "%u image%s (%s): %s -> %s, %s %s\n", tally.Images(), tally.Images() == 1 ? "" : "s", counts.c_str(),
            HumanSize(tally.Size()).c_str(), HumanSize(tally.After()).c_str(), WhatChanged(m_options.command, done),
            HumanSize(change).c_str());
  // The verb agrees with the number of bytes cut and the last plural with the number of images, so
  // the two are tested separately.
  if (tally.DataCutImages() != 0)
    PrintText(Out(), "%s %s that %s not padding from %u image%s\n", done ? "cut" : "would cut",
              HumanSize(tally.DataCut()).c_str(), tally.DataCut() == 1 ? "was" : "were", tally.DataCutImages(),
              tally.DataCutImages() == 1 ? "" : "s");
}
