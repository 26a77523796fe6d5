#pragma once
// --dat-names: each output named after the DAT rom its image is proved to be. The name
// is known only once the image is looked up, and the run's claims need every output
// before any work: so the images are looked up in a pass of their own, before the
// claims (the digest cache then answers the workers' own look-ups).
#include <string>
#include <vector>

#include "cli/inputs/Inputs.h"
#include "cli/options/Options.h"
#include "core/FileApi.h"

// The file name a rom's name gives (its last component, after / or \), each character
// no file name may hold on some system replaced by '_', a trailing dot or space too, a
// Windows device name led by '_'. False when nothing usable is left ("", "..").
bool DatFileName(const std::string& romName, std::string& file);

// Sets each image entry's datName (and datNote where the name was changed or none is
// proved): with trim and check, the rom trim --dat proves it restores to; with restore,
// the rom restore --dat pads it to; an archive's entry, the rom it is. Works on up to
// options.jobs threads; once options.cancel is set, the entries not yet looked up keep
// their names.
void NameByDat(romtrim::FileSystem& files, const CliOptions& options, std::vector<InputEntry>& entries);
