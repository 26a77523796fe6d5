#pragma once
// Every rule that goes by a file's name: which names are images and of which kind,
// what an output is named, and the order in which a folder's images are taken.
// Names are byte strings in the system's own encoding, and only the bytes of ASCII
// letters fold case: a lead byte (0x81 and up) never matches a letter, but a trail
// byte of a double-byte code page (0x40 to 0x7E, 0x80 and up in CP936 and Shift-JIS)
// may be one and is then compared as that letter. An ending ".nds" or ".gba" is always
// those characters (no dot is a trail byte, no letter a lead byte); the three bytes of
// the pick rule may end in such a trail byte.
#include <string>

#include "core/ImageKind.h"

namespace romtrim {

// The command line's rule: the name ends in ".nds", ".dsi" or ".srl" (a DS image, as
// its header will tell) or ".gba", in any case.
bool KindOfName(const std::string& name, ImageKind& kind);
// The dialog's rule of its picks: the path's last three bytes are "NDS" or "GBA", in
// any case, whatever comes before them ("RANDS" is a DS image). The user may type
// any name in the chooser; the rule of the program's first version is kept.
bool KindOfPick(const std::string& path, ImageKind& kind);
// The rule of a folder dropped onto the dialog: a file name longer than its
// extension whose last four bytes are ".nds" or ".gba", in any case.
bool IsListedImageName(const std::string& name);

// The outputs beside their input: NAME_Trim.EXT and NAME_Restored.EXT.
extern const char* const TRIM_SUFFIX;
extern const char* const RESTORED_SUFFIX;
// path less its last four bytes (the extension's, for an image), suffix, then those
// four bytes; a path of four bytes or fewer comes after the suffix whole.
std::string SuffixedName(const std::string& path, const char* suffix);
std::string TrimOutputName(const std::string& path);
std::string RestoredOutputName(const std::string& path);

// A folder's images are taken in the order of their names: a before b. fold, when
// given, is the face's own case-folded comparison (the dialog's, as the system
// lists names); names it holds equal, and every name without one, go by their bytes.
using NameFold = int (*)(const char* a, const char* b);
bool NameBefore(const std::string& a, const std::string& b, NameFold fold = nullptr);

}  // namespace romtrim
