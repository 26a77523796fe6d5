// The report's one entry: each image's lines and the summary, in the form the run asks
// for (TextReport.cpp, JsonReport.cpp, VerifyReport.cpp).
#include "cli/report/Report.h"

#include "cli/run/HumanSize.h"
#include "files/system/ConsoleText.h"
#include "files/system/PathText.h"

void Report::MakeLines(const ImageResult& result, ReportLines& lines) const {
  // Set even if both texts stay empty, so that Image does not make the lines a second time.
  lines.made = true;
  if (result.action == Action::Failed || result.action == Action::Skipped) {
    const char* skipped = result.action == Action::Skipped ? "skipped: " : "";
    // failedPath, when set, names the file that the failure is about, which may differ from the
    // image's own path.
    const std::string& about = result.failedPath.empty() ? result.path : result.failedPath;
    AppendText(lines.error, "romtrim: %s: %s%s\n", PrintablePath(about).c_str(), skipped,
               PrintablePath(result.reason).c_str());
  }
  // A cut of data is told wherever the run's lines go, -q and --json too.
  if (result.dataCut != 0)
    AppendText(lines.error, "romtrim: %s: warning: %s %s that %s not padding after the used size\n",
               PrintablePath(result.path).c_str(), result.action == Action::WouldTrim ? "would cut" : "cut",
               HumanSize(result.dataCut).c_str(), result.dataCut == 1 ? "is" : "are");
  std::string& out = lines.out;
  // A failed or skipped image gets here too: its error line does not replace its line in the
  // report.
  if (m_options.command == Command::Verify)
    return m_options.json ? VerifyJsonLine(result, out) : VerifyTextLine(result, out);
  if (m_options.json) return JsonLine(result, out);
  TextLines(result, out);
}

// Runs on the run's own thread. NoteGames is called here and not in MakeLines because it is not
// const, while MakeLines may run on several workers at once.
void Report::Image(const ImageResult& result) {
  if (m_options.command == Command::Verify) NoteGames(result);
  ReportLines made;
  if (!result.lines.made) MakeLines(result, made);
  const ReportLines& lines = result.lines.made ? result.lines : made;
  if (!lines.error.empty()) {
    // stdout is buffered: without this flush the error could show up before lines of earlier
    // images.
    FlushText(stdout);
    PutText(stderr, lines.error);
  }
  // With -c this goes to stderr, so that the report does not mix with the image's bytes on stdout.
  if (!lines.out.empty()) PutText(Out(), lines.out);
}

void Report::Summary(const Tally& tally) {
  if (m_options.command == Command::Verify) return VerifySummary(tally);
  if (!m_options.json) return TextSummary(tally);
  JsonSummary(tally);
}
