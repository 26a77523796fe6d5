// libFuzzer over the DAT loader (dat/DatFile): any bytes are a DAT file, read as a run
// reads one (Logiqx XML through pugixml, clrmamepro's text, UTF-16 of either), with
// the catalog kept. DatChecks.cpp tells what is checked.
#include "DatChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckLoadDats(PutTempFile("fuzz.dat", data, size));
  return 0;
}
