#include "core/trim/TrimOrder.h"

namespace romtrim {

Fault TrimOrder(const TrimRequest& request, const Fault& target, const Fault& image, TrimReport& report, bool& write) {
  write = false;
  if (target.Failed()) return target;
  if (request.copyWhole && !request.inPlace && MayCopyWhole(image.kind)) {
    report.copiedWhole = image.kind;
    report.kept = report.length;
    report.dataCut = 0;
    write = true;
    return Fault();
  }
  if (image.Failed()) return image;
  // Nothing to write is no reason to refuse: an existing output is only in the way of a write.
  write = report.kept != report.length || request.writeWhenUnchanged;
  return Fault();
}

}  // namespace romtrim
