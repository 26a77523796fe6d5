#pragma once
// The core fails by result, never by an exception across its face. Nothing in it
// throws of its own; what the standard library may throw below it is caught here.
#include <new>
#include <system_error>

#include "core/ImageFault.h"

namespace romtrim {

// Runs work (which returns a Fault): a failed allocation is OutOfMemory, a failed lock
// of the working names (std::mutex, std::condition_variable) is OutputOpen with the
// system's reason. Nothing else throws below the core's entry points.
template <typename Work>
Fault NoThrow(Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return ImageFault::OutOfMemory;
  } catch (const std::system_error& error) {
    try {
      return Fault(ImageFault::OutputOpen, error.code().message());
    } catch (const std::bad_alloc&) {
      return ImageFault::OutputOpen;
    }
  }
}

}  // namespace romtrim
