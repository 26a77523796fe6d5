/*
 * Ends a new output in a later step: the working file stays owned here until Finish flushes it and
 * moves it over the output, or goes with this object if Finish never runs.
 */
#include "core/PendingOutput.h"

#include "core/image/NoThrow.h"
#include "core/output/OutputProcedure.h"
#include "core/output/SafeOutput.h"

namespace romtrim {

PendingOutput::PendingOutput(FileSystem& files, const OutputTarget& target, std::unique_ptr<SafeOutput> output,
                             bool outputExists)
    : m_files(files), m_target(target), m_output(std::move(output)), m_outputExists(outputExists) {}

PendingOutput::~PendingOutput() = default;

Fault PendingOutput::Finish(OutputDone& done) {
  done = OutputDone{};
  if (!m_output) return ImageFault::WriteError;  // finished already: nothing is left to move
  const Fault fault = NoThrow([&] {
    Fault finished = m_output->Finish();
    // A failed flush skips the move, so the output's name is not given bytes the disk may lack.
    if (!finished.Failed()) finished = MoveNewFile(m_files, m_target, *m_output, m_outputExists, done);
    return finished;
  });
  done.written = !fault.Failed();
  m_output.reset();  // a working file not moved goes with it
  return fault;
}

}  // namespace romtrim
