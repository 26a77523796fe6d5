/*
 * Turns one input entry into one ImageResult. Run hands an image to the method of the chosen
 * command, and Trim and Restore then take the same steps: build the request, ask the DAT guard,
 * make the output's folder, call the core, and translate its report. Each step that fails ends the
 * method with the reason already in the result. Check instead measures the image and plans a trim
 * side by side, keeping the failures of the two apart.
 */
#include "cli/run/Worker.h"

#include "cli/run/CheckWarnings.h"
#include "cli/run/CommandResult.h"
#include "cli/run/FaultText.h"
#include "cli/run/Requests.h"

using namespace romtrim;

ImageResult Worker::Run(const InputEntry& entry) {
  // An entry that is no image was settled when the inputs were gathered: its reason is passed on
  // and no file is touched.
  if (entry.type != InputEntry::Type::Image) {
    ImageResult result;
    result.path = entry.path;
    result.archive = entry.archive;
    result.entry = entry.entryName;
    result.action = entry.type == InputEntry::Type::Skipped ? Action::Skipped : Action::Failed;
    result.reason = entry.reason;
    return result;
  }
  return Guarded(entry, [&] {
    switch (m_options.command) {
      case Command::Trim:
        return Noted(Trim(entry), entry);
      case Command::Check:
        return Noted(Check(entry), entry);
      case Command::Restore:
        return Noted(Restore(entry), entry);
      case Command::Verify:
        return Noted(Verify(entry), entry);
    }
    return Unexpected(entry);
  });
}

bool Worker::TrimRequestFor(const InputEntry& entry, TrimRequest& request, ImageResult& result) {
  std::string reason;
  // The leading :: picks the free function of Requests.h; without it the member of the same name
  // would hide it.
  if (::TrimRequestFor(m_files, m_options, entry, request, reason)) return true;
  Fail(result, reason);
  return false;
}

bool Worker::RestoreRequestFor(const InputEntry& entry, RestoreRequest& request, ImageResult& result) {
  std::string reason;
  if (::RestoreRequestFor(m_files, m_options, entry, request, reason)) return true;
  Fail(result, reason);
  return false;
}

bool Worker::MakeOutputFolder(const std::string& output, ImageResult& result) {
  if (m_options.outputDir.empty() || m_options.inPlace || m_options.dryRun) return true;
  const std::string folder = m_files.FolderOf(output);
  SystemError error;
  // Any answer but Yes, a failed look-up included, leads on to making the folder, and the error
  // told is then that of the making.
  if (m_files.IsFolder(folder, error) == Answer::Yes) return true;
  error = m_files.MakeFolder(folder);
  if (!error.Failed()) return true;
  Fail(result, WithReason("the folder " + folder + " could not be made", error.text));
  return false;
}

ImageResult Worker::Trim(const InputEntry& entry) {
  ImageResult result = ResultFor(entry);
  TrimRequest request;
  if (!TrimRequestFor(entry, request, result)) return result;
  // The guard comes before the folder is made, so a refused image leaves no new folder behind.
  if (m_options.dat && !DatAllowsTrim(entry, result)) return result;
  if (!MakeOutputFolder(request.output, result)) return result;
  TrimReport report;
  const Fault fault = m_trimmer.Trim(request, report, m_options.dryRun);
  // Set before the fault is looked at, so that a failed result can carry a size too.
  SetSize(m_files, result, fault.kind, report.length);
  if (fault != ImageFault::None) return FailWrite(m_files, m_options, result, fault, request.output, request.inPlace);
  return TrimResult(result, m_options, request, report);
}

ImageResult Worker::Check(const InputEntry& entry) {
  ImageResult result = ResultFor(entry);
  // Set ahead of every return, so that a failed check is still reported with check's fields.
  result.checked = true;
  // What the rule measures: the header and, unless --no-verify, the tail.
  TrimRequest request;
  // Filled by hand rather than by TrimRequestFor, so the image can be measured even when its
  // output can go nowhere.
  request.kind = entry.kind;
  request.input = entry.path;
  request.checkTail = !m_options.noVerify;
  request.cancel = m_options.cancel;
  // trim's own request: where its output cannot go, trim would fail for that reason.
  ImageResult planned = ResultFor(entry);
  TrimRequest plan;
  // A failure lands in planned, not in result: only its reason is used, further down, as what trim
  // would say.
  const bool hasPlan = TrimRequestFor(entry, plan, planned);
  // check --no-verify reads no tail, not even for trim's plan.
  if (m_options.noVerify) plan.checkTail = false;
  CheckReport check;
  m_trimmer.Check(request, hasPlan ? &plan : nullptr, check);
  result.check.info = check.info;
  Fault fault = check.infoFault;
  SetSize(m_files, result, fault.kind, result.check.info.length);
  // An image whose info cannot be read ends here, while a failed measurement below still goes on
  // to the warnings and the plan.
  if (fault.Failed()) return Fail(result, fault);
  fault = check.measureFault;
  if (!CheckMeasured(entry, request.checkTail, fault, check.measured, result)) Fail(result, fault);
  AddCheckWarnings(result);
  CheckPlanned(m_files, m_options, entry, hasPlan ? &plan : nullptr, check.planFault, check.planned, planned.reason,
               result);
  if (m_options.datNames && hasPlan) result.output = plan.output;  // the name trim would give it
  return result;
}

ImageResult Worker::Restore(const InputEntry& entry) {
  ImageResult result = ResultFor(entry);
  RestoreRequest request;
  if (!RestoreRequestFor(entry, request, result)) return result;
  // The guard gets the request itself and may alter it, so it has to run before the restorer reads
  // it.
  if (m_options.dat && !DatRestore(entry, request, result)) return result;
  if (!MakeOutputFolder(request.output, result)) return result;
  RestoreReport report;
  const Fault fault = m_restorer.Restore(request, report, m_options.dryRun);
  SetSize(m_files, result, fault.kind, report.length);
  // The sizes too are taken from the report before the fault is handled, so a failure keeps them.
  RestoreSizes(result, report);
  if (fault.Failed()) return FailWrite(m_files, m_options, result, fault, request.output, request.inPlace);
  return RestoreResult(result, m_options, request, report);
}
