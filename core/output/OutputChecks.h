#pragma once
// The checks a trim or a restore makes before it writes anything. The real run and
// its plan (a dry run) call these same functions at the same point, so a plan never
// says "would" where the real run would refuse.
#include <cstdint>
#include <string>

#include "core/FileApi.h"
#include "core/ImageFault.h"
#include "core/OutputTarget.h"

namespace romtrim {

// OutputIsInput when output names input: the same spelling, or one file reached
// through a hard or symbolic link. OutputUnchecked when the system cannot tell.
// absent, where given, is set when the system said nothing is at output.
Fault CheckOutputIsNotInput(FileSystem& files, const std::string& input, const std::string& output,
                            bool* absent = nullptr);

// A new output, before anything is created: OutputUnchecked when the system cannot
// tell whether it is there, NotRegularFile when a FIFO or device is at its name,
// NotRegularFile for a folder there too (when it may be replaced), OutputExists when
// it exists and may not be replaced, OutputOpen when another program holds it, when
// it or its working file's path is too long, or when no file may be made in its
// folder (a read-only mount, a folder the user may not write: the system's reason),
// OutputProtected when it is protected and to be refused. exists tells whether the
// output is there already. knownAbsent: the system said nothing is at output during
// this same trim (CheckOutputIsNotInput), and it is not asked again: an output made
// since is refused by the move, which replaces nothing where exists is false.
Fault CheckNewOutput(FileSystem& files, const std::string& output, bool replaceExisting,
                     ProtectedOutput protectedOutput, bool& exists, bool knownAbsent = false);

// A new output that must be a clone (CloneMode::Always): CannotClone when the
// output's file system cannot clone the open input there, OutputUnchecked when the
// system could not tell. A folder still to be made is asked of where it will be made
// (the nearest folder above it that is there), as a dry run makes none.
Fault CheckClone(FileSystem& files, File& input, const std::string& output, CloneMode mode);

// The input itself, before it is changed in place (and after our own handle on it is
// closed): OutputOpen when another program holds it, OutputProtected when it is
// protected and to be refused.
Fault CheckInPlace(FileSystem& files, const std::string& path, ProtectedOutput protectedOutput);

// Whether the output's path and its working file's both fit the system's limit.
bool WorkingPathFits(FileSystem& files, const std::string& output);

}  // namespace romtrim
