// The DAT reader of a build without pugixml (the Windows build: Debian packages no
// pugixml for mingw-w64, nor its source).
#include "cli/DatFile.h"

bool LoadDats(const std::vector<std::string>&, DatIndex&, std::string& error) {
  DatsSupported(error);
  return false;
}

bool DatsSupported(std::string& reason) {
  reason = "this build has no verify: it was made without an XML library to read DAT files";
  return false;
}
