#pragma once
// The PATH arguments turned into the list of images to work on, in the order given,
// each folder's images sorted by name (with -r its subfolders' too, each where its
// name sorts).
#include <string>
#include <vector>

#include "cli/inputs/Glob.h"
#include "core/FileApi.h"
#include "core/ImageNames.h"

struct InputEntry {
  enum class Type { Image, Skipped, Failed };
  std::string path;
  Type type = Type::Image;
  romtrim::ImageKind kind = romtrim::ImageKind::Nds;
  std::string reason;   // Skipped or Failed
  bool walked = false;  // met in a folder, not named
  // Its path below the folder named (usa/game.nds); empty for a file named itself.
  std::string below;
  // A .zip or .7z (path), before its entries are listed (ArchiveInputs.h).
  bool isArchive = false;
  // An entry of an archive: path is ARCHIVE:ENTRY, as the reports name it; archive is
  // the archive's own path, entryName the entry's full name in it (UTF-8 where the
  // library gives it), ordinal its place among the archive's entries, entrySize the
  // size it declares, group the archive's place among the archives of the run.
  std::string archive;
  std::string entryName;
  uint64_t ordinal = 0;
  uint64_t entrySize = 0;
  size_t group = 0;
  // --dat-names (DatNames.h): the output's file name, the DAT rom's; empty: its own.
  // datNote tells a name changed to be a file's, or why the image keeps its own.
  std::string datName;
  std::string datNote;
};

// A named file that is no image or archive (.zip, .7z) is Skipped; a folder's other files are left out, and
// a link met in a folder (by an image's name, or to a folder with -r) is Skipped: it
// is never followed. An archive is one entry (isArchive) until ListArchives. A path that is missing or a folder that
// cannot be read is Failed. Every path is looked at and every folder listed through files. Without recursive, a named
// folder whose direct subfolders hold images (at any depth; the search of each stops at its first image) is told once
// in unsearched, where given: "roms/: 3 subfolders not searched (use -r)". The named
// paths are walked on up to threads threads at once (files is asked from each). Once
// cancel is set, each walk ends at its next name (what it holds then is of no use). What
// a walk meets that excludes matches is left out, a folder with all below it; a path
// named is never excluded. notImages, where given, is added the files a walk met that are
// neither images nor archives (not the excluded, nor links): what -o leaves out of a set.
std::vector<InputEntry> ExpandPaths(romtrim::FileSystem& files, const std::vector<std::string>& paths, bool recursive,
                                    std::vector<std::string>* unsearched = nullptr, unsigned threads = 1,
                                    const romtrim::CancelFlag* cancel = nullptr, const Excludes* excludes = nullptr,
                                    unsigned* notImages = nullptr);
