#pragma once
// Why a run's DATs were not read, as the core tells a fault: its kind and reason, and
// the file it is about.
#include <string>
#include <utility>

#include "core/ImageFault.h"

//   Cancelled      a stop (told "interrupted", of no file)
//   DatUnreadable  the system's, the library's or our reason (no pipe, too large)
//   ReadError      a folder of DATs that could not be listed (the system's reason)
//   DatInvalid, DatTooLarge, DatMissing: what is wrong, in our words in the reason
struct DatFault {
  romtrim::Fault fault;
  std::string where;  // the DAT, ARCHIVE:ENTRY or the folder; :LINE:COLUMN after it for a fault in its text

  DatFault() = default;
  DatFault(romtrim::Fault ofFault, std::string about = "") : fault(std::move(ofFault)), where(std::move(about)) {}
  bool Failed() const { return fault.Failed(); }
};

// "WHERE: TEXT: REASON" on one line (the command line shows it escaped: an archive's
// entry names may hold anything).
std::string DescribeDatFault(const DatFault& fault);
