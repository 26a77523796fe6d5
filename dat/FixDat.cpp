/*
 * Turns the games no image matched into Logiqx XML DATs, either one for the whole run or one per
 * DAT read. FixDatFiles pairs each output path with the DAT it covers, and WriteFixDat builds that
 * file's text in memory before handing it to the file layer. The catalog, the had flags and the
 * headers are tied by position: a game's place in the catalog is its place in had, and its dat is
 * a place among the headers. Reordering one alone would list the wrong games.
 */
#include "dat/FixDat.h"

#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

#include "core/OutputTarget.h"
#include "files/system/SystemFiles.h"

namespace {

// The names (or versions) of the DATs read, as one: "A, B".
std::string Joined(const std::vector<DatHeader>& headers, bool versions) {
  std::string text;
  for (const DatHeader& header : headers) {
    // A DAT with no name is told by its path, but one with no version is skipped, so the versions
    // joined can be fewer than the names.
    const std::string& part = versions ? header.version : header.name.empty() ? header.path : header.name;
    if (part.empty()) continue;
    text += (text.empty() ? "" : ", ") + part;
  }
  return text;
}

// A field the source DAT left out stays out, rather than being written as an empty attribute.
void SetIfGiven(pugi::xml_node node, const char* name, const std::string& value) {
  if (!value.empty()) node.append_attribute(name).set_value(value.c_str());
}

// A game of the fixdat: one no image had, of its DAT.
bool Missing(const FixDatFile& file, const DatCatalog& games, const std::vector<bool>& had, size_t id) {
  // An id past the end of had counts as not had, so a short or empty had lists those games as
  // missing.
  return !(id < had.size() && had[id]) && (file.dat == ALL_DATS || games[id].dat == file.dat);
}

std::string FixDatText(const FixDatFile& file, const std::vector<DatHeader>& all, const DatCatalog& games,
                       const std::vector<bool>& had) {
  // ALL_DATS is tested first because it is no place in the list; any other value must be below
  // all.size().
  const std::vector<DatHeader> headers =
      file.dat == ALL_DATS ? all : std::vector<DatHeader>(all.begin() + file.dat, all.begin() + file.dat + 1);
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  document.append_child(pugi::node_doctype)
      .set_value(
          "datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
          "\"http://www.logiqx.com/Dats/datafile.dtd\"");
  pugi::xml_node datafile = document.append_child("datafile");
  pugi::xml_node header = datafile.append_child("header");
  // DATs named A and B give "A, B (missing)".
  const std::string name = Joined(headers, false) + " (missing)";
  header.append_child("name").text().set(name.c_str());
  header.append_child("description").text().set(name.c_str());
  header.append_child("version").text().set(Joined(headers, true).c_str());
  for (size_t id = 0; id < games.size(); ++id) {
    if (!Missing(file, games, had, id)) continue;
    const DatGame& game = games[id];
    pugi::xml_node node = datafile.append_child("game");
    node.append_attribute("name").set_value(game.name.c_str());
    node.append_child("description").text().set(game.description.c_str());
    // A missing game is written with all its catalog roms, their sizes and hashes as the source
    // DAT spelled them.
    for (const RomFields& fields : game.roms) {
      pugi::xml_node rom = node.append_child("rom");
      rom.append_attribute("name").set_value(fields.name.c_str());
      SetIfGiven(rom, "size", fields.size);
      SetIfGiven(rom, "crc", fields.crc);
      SetIfGiven(rom, "md5", fields.md5);
      SetIfGiven(rom, "sha1", fields.sha1);
      SetIfGiven(rom, "sha256", fields.sha256);
      SetIfGiven(rom, "status", fields.status);
    }
  }
  std::ostringstream text;
  // The encoding given here must agree with the one the declaration above names.
  document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

}  // namespace

romtrim::Fault CheckFixDat(const std::string& path, bool force) {
  bool exists = false;
  return romtrim::CheckWholeFile(SystemFiles(), path, force, exists);
}

bool FixDatMisses(const FixDatFile& file, const DatCatalog& games, const std::vector<bool>& had) {
  // Uses the same test as the writer, so false means the file would hold no game element.
  for (size_t id = 0; id < games.size(); ++id)
    if (Missing(file, games, had, id)) return true;
  return false;
}

romtrim::Fault WriteFixDat(const FixDatFile& file, bool force, const std::vector<DatHeader>& headers,
                           const DatCatalog& games, const std::vector<bool>& had, romtrim::OutputDone& done) {
  return romtrim::WriteWholeFile(SystemFiles(), file.path, FixDatText(file, headers, games, had), force, done);
}

namespace {

// A DAT's name as a file name any card's file system holds: what FAT and NTFS refuse
// (control characters, <>:"/\|?*) becomes "_", and a name past 200 bytes is cut at a
// character's start (with " (missing).dat" it fits 255).
std::string FileNameOf(const DatHeader& header) {
  std::string name = header.name;
  if (name.empty()) {
    // With no separator, npos + 1 is 0 and the whole path is kept. The colon also parts an archive
    // from its entry: "p.zip:X.dat" gives "X.dat", then "X".
    name = header.path.substr(header.path.find_last_of("/\\:") + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
  }
  // The cast keeps UTF-8 bytes from 0x80 up out of the control range where char is signed.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string("<>:\"/\\|?*").find(c) != std::string::npos) c = '_';
  if (name.size() > 200) {
    // name[200] is the first byte dropped: if a two-byte character fills bytes 199 and 200, cut
    // steps back to 199 and the character goes whole.
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.erase(cut);
  }
  if (name.empty()) name = "_";
  return name;
}

}  // namespace

std::vector<FixDatFile> FixDatFiles(const std::string& path, bool folder, const std::vector<DatHeader>& headers) {
  if (!folder) return {FixDatFile{path, ALL_DATS}};
  romtrim::FileSystem& files = SystemFiles();
  std::vector<FixDatFile> out;
  // Keys of the paths given so far in this call: two DATs both named A get "A (missing).dat" and
  // "A (missing) (2).dat".
  std::vector<std::string> keys;
  for (size_t i = 0; i < headers.size(); ++i) {
    const std::string base = FileNameOf(headers[i]) + " (missing)";
    std::string name = base + ".dat";
    // The file system's own comparison: on Windows two names in different case are one.
    for (unsigned n = 2; std::find(keys.begin(), keys.end(), files.NameKey(files.Join(path, name))) != keys.end(); ++n)
      name = base + " (" + std::to_string(n) + ").dat";
    out.push_back(FixDatFile{files.Join(path, name), i});
    keys.push_back(files.NameKey(out.back().path));
  }
  return out;
}
