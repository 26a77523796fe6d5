// The process the kill test ends: it trims the images named on its command line one
// after the other, over each input or into its "_Trim" file, and sets the named event
// just before the first trim.
//   fault_victim EVENT overwrite|newfile IMAGE...
#include <windows.h>

#include <string>

#include "batch/DialogTrim.h"
#include "batch/JobTable.h"
#include "core/ImageNames.h"
#include "support/OneTrim.h"

using namespace romtrim;

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  const bool overWrite = std::string(argv[2]) == "overwrite";
  if (ready) SetEvent(ready);
  int status = 0;
  for (int i = 3; i < argc; ++i) {
    const CString input = argv[i];
    const CString output = overWrite ? input : MakeTrimOutputName(input);
    RomKind kind = RomKind::Nds;
    KindOfPick(input.GetString(), kind);
    const Fault result = kind == RomKind::Nds ? TrimNdsAlone(input, output) : TrimGbaAlone(input, output);
    if (result.Failed()) status = 1;
  }
  return status;
}
