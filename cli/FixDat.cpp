/*
 * Builds the DAT of missing games in memory as one XML document, then hands the finished text to
 * WriteWholeFile. WriteFixDat does not check its path against the DATs read: FixDatPathFree must
 * be asked first, or one of them could be replaced. The catalog and had run in parallel, a game's
 * index in one being its index in the other.
 */
#include "cli/FixDat.h"

#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

#include "cli/FaultText.h"
#include "cli/SystemFiles.h"
#include "core/OutputTarget.h"

namespace {

// The names (or versions) of the DATs read, as one: "A, B".
std::string Joined(const std::vector<DatHeader>& headers, bool versions) {
  std::string text;
  for (const DatHeader& header : headers) {
    // A DAT without a name is listed by its path, but one without a version is left out: versions
    // "1", "" and "3" give "1, 3".
    const std::string& part = versions ? header.version : header.name.empty() ? header.path : header.name;
    if (part.empty()) continue;
    text += (text.empty() ? "" : ", ") + part;
  }
  return text;
}

// An empty value adds no attribute, so a rom whose DAT gave no md5 has none here, rather than an
// empty one.
void SetIfGiven(pugi::xml_node node, const char* name, const std::string& value) {
  if (!value.empty()) node.append_attribute(name).set_value(value.c_str());
}

std::string FixDatText(const std::vector<DatHeader>& headers, const DatCatalog& games, const std::vector<bool>& had) {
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
  const std::string name = Joined(headers, false) + " (missing)";
  header.append_child("name").text().set(name.c_str());
  header.append_child("description").text().set(name.c_str());
  header.append_child("version").text().set(Joined(headers, true).c_str());
  for (size_t id = 0; id < games.size(); ++id) {
    // An id past the end of had counts as missing: with three games and had holding one true,
    // games 1 and 2 are written.
    if (id < had.size() && had[id]) continue;
    const DatGame& game = games[id];
    pugi::xml_node node = datafile.append_child("game");
    node.append_attribute("name").set_value(game.name.c_str());
    node.append_child("description").text().set(game.description.c_str());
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
  document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

}  // namespace

bool FixDatPathFree(const std::string& path, const std::vector<DatHeader>& headers, std::string& error) {
  for (const DatHeader& header : headers) {
    romtrim::SystemError reason;
    const std::string& read = header.file.empty() ? header.path : header.file;
    // Equal spellings are settled without asking the system; SameFile then finds a DAT reached by
    // another path. An answer other than Yes does not refuse the path.
    if (path == read || SystemFiles().SameFile(path, read, reason) == romtrim::Answer::Yes) {
      error = path + ": --fixdat would write over a DAT it reads";
      return false;
    }
  }
  return true;
}

bool WriteFixDat(const std::string& path, const std::vector<DatHeader>& headers, const DatCatalog& games,
                 const std::vector<bool>& had, std::string& error) {
  const std::string text = FixDatText(headers, games, had);
  romtrim::OutputDone done;
  const romtrim::Fault fault = romtrim::WriteWholeFile(SystemFiles(), path, text, done);
  if (!fault.Failed()) {
    // The fixdat is already written here, so a folder that was not flushed gets a note on stderr
    // and the result stays true.
    if (done.folderNotFlushed)
      std::fprintf(stderr, "romtrim: %s: %s\n", path.c_str(),
                   romtrim::WithReason(romtrim::FOLDER_NOT_FLUSHED_NOTE, done.folderReason).c_str());
    return true;
  }
  error = path + ": the fixdat could not be written: " + DescribeWriteFault(SystemFiles(), fault, path, false);
  return false;
}
