/*
 * Turns the command line into a CliOptions, or into an exit status with the reason on stderr.
 * ParseOptions first handles by hand what CLI11 would word badly: the help command, a mistyped
 * command, an option before the command. CLI11 then parses through the Add functions, which bind
 * each option straight to a field of CliOptions or to a text held in ParseOptions. After the parse
 * come the rules between options, and only then are the job count, fill, size and reflink mode
 * worked out, so those fields are not final before -1 is returned. CLI11's own error texts pass
 * through UsageMessage before they are shown.
 */
#include "cli/options/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <regex>
#include <thread>

#include "core/Restore.h"
#include "files/system/SystemFiles.h"

using namespace romtrim;

namespace {

// Shared by ParseSize's two overflow checks: the digits alone, and the digits times their unit.
const std::string kPast64Bits = "the size is past 64 bits: ";

// "--size": bytes, or a whole number of KiB, MiB or GiB (any case). KB, MB and GB are
// refused: they are read as powers of 1000 and of 1024 alike.
std::string ParseSize(const std::string& text, uint64_t& size) {
  // The returned text is the error, empty when the size is good: the form a CLI11 check wants.
  // size is written before the last two checks, so it means nothing unless the result is empty.
  size_t digits = 0;
  uint64_t value = 0;
  for (; digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])); ++digits) {
    const uint64_t digit = static_cast<uint64_t>(text[digits] - '0');
    // Tested before the multiplication, since unsigned arithmetic would wrap silently. With value
    // 1844674407370955161 a digit 5 still passes (it makes UINT64_MAX itself), while a digit 6
    // lowers the bound to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return kPast64Bits + text;
    value = value * 10 + digit;
  }
  // An empty text, a sign or a leading space ends here, as no digit was read: "-5" is refused, not
  // wrapped to a huge size.
  if (digits == 0) return "the size is no number: " + text;
  // Whatever follows the digits is the unit, spaces and points included: "4 MiB" and "1.5MiB" are
  // refused as unknown units.
  std::string unit = text.substr(digits);
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // -1 stays when no unit below matches; 0 cannot mark that, as it is the shift of plain bytes.
  int shift = -1;
  if (unit.empty() || unit == "b") shift = 0;
  if (unit == "kib" || unit == "k") shift = 10;
  if (unit == "mib" || unit == "m") shift = 20;
  if (unit == "gib" || unit == "g") shift = 30;
  if (unit == "kb" || unit == "mb" || unit == "gb")
    return "the size's unit " + text.substr(digits) + " is ambiguous: say KiB, MiB or GiB";
  if (shift < 0) return "the size's unit is not known: " + text;
  // Bits shifted out would be lost without a sign. For GiB the largest value let through is
  // 17179869183, since one more would be 2^64 bytes.
  if (value > (UINT64_MAX >> shift)) return kPast64Bits + text;
  // 32MiB becomes 32 << 20 = 33554432 bytes. The limit below is held against this product, not
  // against the number typed.
  size = value << shift;
  if (size == 0) return "the size is 0";
  if (size > RESTORE_LIMIT) return std::string(DescribeImageFault(ImageFault::SizeOverLimit)) + ": " + text;
  return "";
}

// name is compared with the word typed, so it must be spelled as the subcommand is in its Add
// function.
struct CommandUsage {
  const char* name;
  const char* line;  // as the usage prints it
};

// ParseOptions refuses a command missing from this table before CLI11 sees it. A new command needs
// a line here, its Add function, and a place in UnknownCommand's list to be suggested. The order
// is the one the usage prints.
const CommandUsage kCommands[] = {
    {"trim", "romtrim trim    [options] PATH...   trim images"},
    {"check", "romtrim check   [options] PATH...   tell what each image is and what a trim would keep"},
    {"restore", "romtrim restore [options] PATH...   pad trimmed images back to their cartridge size"},
    {"verify", "romtrim verify --dat FILE [options] PATH...   prove each image against DAT files"},
};

const char* const kExitStatus =
    "Exit status: 0 done, 1 an image failed or was skipped, 2 usage error, 130/143 stopped by SIGINT/SIGTERM.";
const char* const kVerifyExitStatus =
    "Exit status: 0 every image verified, 1 an image failed, was skipped or is in no DAT, 2 usage error, 130/143 "
    "stopped.";

std::string Usage() {
  std::string text;
  // text is empty only on the first turn, so "usage: " is printed once and the later lines are
  // indented by the same seven columns.
  for (const CommandUsage& command : kCommands)
    text += (text.empty() ? "usage: " : "       ") + std::string(command.line) + "\n";
  return text + "       romtrim --help | --version          (romtrim help COMMAND: its options)\n";
}

// The usage of the command a usage error was made in (of all, when none was named).
std::string UsageOf(const std::string& name) {
  for (const CommandUsage& command : kCommands)
    if (name == command.name)
      return "usage: " + std::string(command.line) + "\n       (romtrim help " + name + ": its options)\n";
  // Reached with an empty name too, when the parse failed before a subcommand was known.
  return Usage();
}

// The optimal string alignment distance: edits, a swap of two neighbours counting one.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b; the extra
  // row and column stand for the empty prefix, reached by deletions or insertions alone.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two neighbours swapped cost one edit on top of the prefixes before them. "tirm" against
      // "trim" is thus 1, where two substitutions would make it 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

bool IsCommand(const std::string& word) {
  for (const CommandUsage& command : kCommands)
    if (word == command.name) return true;
  return false;
}

// "romtrim: unknown command 'trimm' (did you mean 'trim'?)": the nearest command when
// it is at most two edits away and nearer than half its length.
int UnknownCommand(const std::string& word) {
  const char* nearest = nullptr;
  // One more than the distance allowed, as the comparison below is strict.
  size_t best = 3;
  // help is listed by hand because kCommands does not hold it: ParseOptions rewrites it before
  // CLI11 parses.
  for (const char* name : {"trim", "check", "restore", "verify", "help"}) {
    const size_t distance = EditDistance(word, name);
    // The second test keeps short names from matching nearly anything: two edits are too many for
    // "trim" (4 < 4 fails) but pass for "check" (4 < 5). On a tie the earlier name stays.
    if (distance < best && distance * 2 < std::strlen(name)) {
      best = distance;
      nearest = name;
    }
  }
  std::cerr << "romtrim: unknown command '" << word << "'";
  if (nearest) std::cerr << " (did you mean '" << nearest << "'?)";
  std::cerr << "\n" << Usage();
  return 2;
}

// A CLI11 parse error in our words: lower case, no full stop, the options by name.
std::string UsageMessage(const CLI::ParseError& error) {
  // The patterns below follow CLI11's English wording. A text that matches none of them is passed
  // on nearly as it is, so a change of wording in the library costs clarity, not the error itself.
  std::string text = error.what();
  const std::string expected = "not expected: ";
  const size_t extras = text.find(expected);
  if (dynamic_cast<const CLI::ExtrasError*>(&error) && extras != std::string::npos) {
    // Where several words were left over they are all in rest, and the first one decides between
    // the two wordings.
    const std::string rest = text.substr(extras + expected.size());
    return (rest[0] == '-' ? "unknown option: " : "unexpected argument: ") + rest;
  }
  if (text == "A subcommand is required") return "no command given";
  const std::string required = " is required";
  // "PATH is required" becomes "no PATH given". The first space must be the one that starts the
  // suffix, so a longer sentence with the same ending is left alone.
  if (text.size() > required.size() && text.compare(text.size() - required.size(), required.size(), required) == 0 &&
      text.find(' ') == text.size() - required.size())
    return "no " + text.substr(0, text.size() - required.size()) + " given";
  // CLI11's own checks: "--jobs: Value abc not in range 0 to 64", "--fill: 11 not in
  // {ff,00}", "--output: 1 required DIR missing", "--jobs: At Most 1 required but
  // received 2", "Could not convert: --json = x".
  static const std::regex range("Value (.*) not in range (\\S+) to (\\S+)");
  static const std::regex member(" (.*) not in \\{(.*)\\}");
  static const std::regex missing(": \\d+ required (\\S+) missing");
  static const std::regex repeated(": At Most (\\d+) required but received (\\d+)");
  static const std::regex conversion("Could not convert: (\\S+) = (.*)");
  text = std::regex_replace(text, range, "$1 is not a number from $2 to $3");
  std::smatch found;
  // "--fill: 11 not in {ff,00}" gives the prefix "--fill:", the value "11" and the list "ff,00",
  // and ends as "--fill: 11 is not ff or 00".
  if (std::regex_search(text, found, member)) {
    std::string values = found[2];
    const size_t last = values.rfind(',');
    // The last comma is replaced first, so that the next step spaces only the others:
    // "auto,always,never" becomes "auto, always or never".
    if (last != std::string::npos) values.replace(last, 1, " or ");
    values = std::regex_replace(values, std::regex(","), ", ");
    // found points into text, so the new sentence is built whole before it is assigned, and found
    // must not be read after this.
    text = found.prefix().str() + " " + found[1].str() + " is not " + values;
  }
  // The pattern takes the colon with it: "--output: 1 required DIR missing" becomes "--output
  // needs its DIR".
  text = std::regex_replace(text, missing, " needs its $1");
  text = std::regex_replace(text, repeated, " is given $2 times (at most $1)");
  text = std::regex_replace(text, conversion, "$1: $2 is no value it takes");
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  // Only a capital followed by a small letter is lowered, so a name in capitals such as PATH keeps
  // its form.
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1])))
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// CLI11's help, but for the blank line it leaves for the options it does not list (the
// second of a pair of opposites, named beside the first), and with the paths told on one
// line under the usage: the help fits a screen.
class HelpFormat : public CLI::Formatter {
 public:
  // A command's options follow its paths under no heading of their own.
  std::string make_group(std::string group, bool is_positional, std::vector<const CLI::Option*> opts) const override {
    std::string text = CLI::Formatter::make_group(group, is_positional, std::move(opts));
    const std::string heading = "\nOptions:\n";
    // The heading is cut only where the text starts with exactly these characters; any other group
    // comes out as CLI11 made it.
    if (!is_positional && group == "Options" && text.compare(0, heading.size(), heading) == 0)
      text.replace(0, heading.size(), "\n");
    return text;
  }
  std::string make_positionals(const CLI::App* app) const override {
    std::string lines;
    for (const CLI::Option* opt : app->get_options([](const CLI::Option* o) { return o->get_positional(); })) {
      std::string name = "  " + opt->get_name() + "...";
      // Pads the name to the column the options' descriptions start in, with at least one space
      // when the name is already wider.
      name.resize(std::max(name.size() + 1, get_column_width()), ' ');
      lines += name + opt->get_description() + "\n";
    }
    return lines;
  }
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    std::string help = CLI::Formatter::make_help(app, std::move(name), mode);
    // Each turn removes one newline from a run of three or more, until no run is longer than two,
    // which is a single blank line.
    for (size_t at; (at = help.find("\n\n\n")) != std::string::npos;) help.erase(at, 1);
    return help;
  }
};

// The options every subcommand takes.
void AddCommon(CLI::App& sub, CliOptions& options) {
  // The fields are bound by reference and written during the parse, so options must outlive it.
  // The four subcommands share them without clashing, as exactly one subcommand is accepted.
  sub.add_option("PATH", options.paths, ".nds, .dsi, .srl and .gba images, .zip/.7z archives of them, or folders")
      ->required()
      ->type_name("");
  // -h is where everyone looks: its line goes, so that the help fits a screen.
  if (CLI::Option* help = sub.get_help_ptr()) help->group("");
  sub.add_flag("-r,--recursive", options.recursive, "take the images of subfolders too");
  // Without allow_extra_args(false) an option bound to a list takes the words after it too, and
  // "--exclude PATTERN roms" would swallow the path.
  sub.add_option("--exclude", options.excludes, "leave out what a walk meets that matches PATTERN (again for more)")
      ->type_name("PATTERN")
      ->allow_extra_args(false);
  sub.add_option("-j,--jobs", options.jobs,
                 "images at a time (default and 0: the cores, at most 16); output stays in order")
      ->check(CLI::Range(0u, 64u).description(""))
      ->type_name("N");
  sub.add_flag("--json", options.json, "JSON Lines on stdout: one object per image, then a summary");
  sub.add_flag("-q,--quiet", options.quiet, "errors only");
  sub.add_flag("-v,--verbose", options.verbose, "a line for each image already up to date too");
  // These two are bound to no field: ParseOptions counts them after the parse, where it can also
  // refuse the pair.
  sub.add_flag("--progress", "the progress line on stderr off a terminal too (a line a second)");
  sub.add_flag("--no-progress", "no progress line, even on a terminal");
}

// The options of the subcommands that write.
void AddOutput(CLI::App& sub, CliOptions& options, std::string& reflink) {
  CLI::Option* output = sub.add_option("-o,--output", options.outputDir,
                                       "write DIR/NAME.EXT (DIR made if missing; with -r the tree below each folder)");
  output->type_name("DIR")->check(
      [](const std::string& dir) {
        if (dir.empty()) return std::string("the output folder is empty");
        // A missing folder is made by the run; a file there is no folder to write in.
        PathFacts facts;
        SystemError error;
        // Only a definite file is refused here. A look that fails lets DIR through, and OutputOf
        // looks again when it places an output.
        if (SystemFiles().Look(dir, facts, error) == Answer::Yes && !facts.isFolder) return dir + " is not a folder";
        return std::string();
      },
      "");
  sub.add_flag("-i,--in-place", options.inPlace, "replace the input");
  sub.add_flag("-c,--stdout", options.toStdout, "write the one image's output to stdout (never a terminal)");
  sub.add_flag("-f,--force", options.force, "replace an existing output");
  sub.add_flag("-n,--dry-run", options.dryRun, "say what would be done, change nothing");
  // Kept as text, which ParseOptions turns into a CloneMode after the parse.
  sub.add_option("--reflink", reflink, "a new file shares the input's blocks where it can (auto), always, never")
      ->check(CLI::IsMember({"auto", "always", "never"}).description(""))
      ->type_name("WHEN");
}

CLI::Option* AddDat(CLI::App& sub, CliOptions& options, bool required, const char* what) {
  CLI::Option* dat = sub.add_option("--dat", options.datFiles, what)->type_name("FILE")->allow_extra_args(false);
  if (required) dat->required();
  return dat;
}

// Told in --dat's line where the help would not fit a screen otherwise.
void AddDatNames(CLI::App& sub, CliOptions& options, bool ownLine = false) {
  CLI::Option* names =
      sub.add_flag("--dat-names", options.datNames, "name each output after the DAT rom its image is proved to be");
  // An empty group hides a flag from the help but leaves it working.
  if (!ownLine) names->group("");
}

// The digest cache of the DAT look-ups.
void AddCache(CLI::App& sub, CliOptions& options) {
  sub.add_option("--cache", options.cacheFile,
                 "keep the DAT look-ups' digests in FILE, not the user's cache; --no-cache: none")
      ->type_name("FILE");
  sub.add_flag("--no-cache", options.noCache, "hash every image again, keep no digests")->group("");
}

void AddTrim(CLI::App& app, CliOptions& options, std::string& reflink) {
  CLI::App* sub = app.add_subcommand("trim", "trim images (NAME_Trim.EXT beside each, unless -o or -i)");
  // CLI11 runs this callback once the subcommand is parsed, so options.command is not to be relied
  // on before that.
  sub->callback([&options] { options.command = Command::Trim; });
  AddCommon(*sub, options);
  AddOutput(*sub, options, reflink);
  sub->add_flag("--cut-data,--no-verify", options.noVerify, "DS: cut a tail even where it holds data (told)");
  AddDat(*sub, options, false,
         "cut only this DAT's images that restore to it (again for more); --dat-names: named by it");
  AddDatNames(*sub, options);
  AddCache(*sub, options);
  sub->footer(std::string("-f only replaces outputs; a DS tail that holds data is cut only with --cut-data.\n") +
              kExitStatus);
}

void AddCheck(CLI::App& app, CliOptions& options) {
  CLI::App* sub = app.add_subcommand("check", "tell what each image is and what a trim would keep");
  sub->callback([&options] { options.command = Command::Check; });
  AddCommon(*sub, options);
  sub->add_flag("--no-verify", options.noVerify, "DS: do not read whether the tail is all fill");
  AddDat(*sub, options, false, "with --dat-names: the DAT whose names trim's outputs take (again for more)");
  AddDatNames(*sub, options, true);
  AddCache(*sub, options);
  sub->footer(kExitStatus);
}

// fill, size and reflink are ParseOptions' own variables, filled by the parse and converted after
// it.
void AddRestore(CLI::App& app, CliOptions& options, std::string& fill, std::string& size, std::string& reflink) {
  CLI::App* sub = app.add_subcommand("restore", "pad images to their cartridge size (NAME_Restored.EXT)");
  sub->callback([&options] { options.command = Command::Restore; });
  AddCommon(*sub, options);
  AddOutput(*sub, options, reflink);
  sub->add_option("--fill", fill, "the padding byte: ff (default) or 00")
      ->check(CLI::IsMember({"ff", "00"}, CLI::ignore_case).description(""))
      ->type_name("ff|00");
  sub->add_option(
         "--size", size,
         "GBA: pad to SIZE (B, KiB, MiB or GiB; default the next power of two), at most " ROMTRIM_RESTORE_LIMIT_TEXT)
      ->check(
          [](const std::string& text) {
            // Only the error counts here; the value is dropped, and ParseOptions parses the text
            // again to keep it.
            uint64_t value = 0;
            return ParseSize(text, value);
          },
          "")
      ->type_name("SIZE");
  sub->footer(kExitStatus);
  AddDat(*sub, options, false,
         "pad to the DAT rom's size and fill (not with --fill, --size); --dat-names: named by it");
  AddDatNames(*sub, options);
  AddCache(*sub, options);
}

void AddVerify(CLI::App& app, CliOptions& options) {
  CLI::App* sub = app.add_subcommand("verify", "tell which DAT rom each image is, as it is or as a trimmed image");
  sub->callback([&options] { options.command = Command::Verify; });
  AddCommon(*sub, options);
  AddDat(*sub, options, true, "a Logiqx XML or clrmamepro DAT of full dumps, or a folder of them (again for more)");
  sub->add_flag("--missing", options.missing, "also list, per DAT, the games no image verified");
  sub->add_option("--fixdat", options.fixDat, "write those games as a Logiqx XML DAT: to FILE, or one per DAT in DIR")
      ->type_name("FILE|DIR")
      ->allow_extra_args(false);
  sub->add_flag("-f,--force", options.force, "replace an existing --fixdat FILE");
  AddCache(*sub, options);
  sub->footer(kVerifyExitStatus);
}

}  // namespace

// Returns -1 when the run should go on with options; any other result is the exit status to end
// with.
int ParseOptions(int argc, const char* const* argv, CliOptions& options) {
  std::vector<std::string> args(argv, argv + argc);
  // "romtrim help [COMMAND]" is --help of the program or of the command.
  if (args.size() >= 2 && args[1] == "help") {
    if (args.size() >= 3 && !IsCommand(args[2])) return UnknownCommand(args[2]);
    // Words after the command are dropped: "help trim x" is parsed as "trim --help".
    args = args.size() >= 3 ? std::vector<std::string>{args[0], args[2], "--help"}
                            : std::vector<std::string>{args[0], "--help"};
  }
  if (args.size() >= 2 && !args[1].empty() && args[1][0] != '-' && !IsCommand(args[1])) return UnknownCommand(args[1]);
  // An option ahead of the command is caught here, so the message can say where it belongs. The
  // four spellings let through are the program's own.
  if (args.size() >= 2 && args[1].size() > 1 && args[1][0] == '-' && args[1] != "-h" && args[1] != "--help" &&
      args[1] != "-V" && args[1] != "--version") {
    std::cerr << "romtrim: unknown option: " << args[1] << " (a command's options follow it)\n" << Usage();
    return 2;
  }
  CLI::App app("romtrim: trims Nintendo DS and GBA ROM images, checks and restores them.", "romtrim");
  app.formatter(std::make_shared<HelpFormat>());
  app.set_version_flag("-V,--version", "romtrim " ROMTRIM_VERSION);
  app.require_subcommand(1, 1);
  app.footer(std::string("romtrim help COMMAND (or romtrim COMMAND --help) tells a command's options.\n") +
             kExitStatus);
  // These hold the defaults for subcommands that lack the option as well, so the conversions at
  // the end work for each of them.
  std::string fill = "ff";
  std::string size;
  std::string reflink = "auto";
  AddTrim(app, options, reflink);
  AddCheck(app, options);
  AddRestore(app, options, fill, size, reflink);
  AddVerify(app, options);
  // The pointers lead into the strings of args, which must stay unchanged until the parse is over.
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  std::string command;
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::Success& e) {  // --help or --version
    // Success is itself a ParseError, so it has to be caught first, or --help would be reported as
    // a usage error. exit prints the text asked for.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Lists only the subcommands met on the command line. When there was none, command stays empty
    // and UsageOf prints the usage of all.
    for (const CLI::App* sub : app.get_subcommands()) command = sub->get_name();
    std::cerr << "romtrim: " << UsageMessage(e) << "\n" << UsageOf(command);
    return 2;
  }
  // There is one to take: require_subcommand(1, 1) has made the parse fail otherwise.
  const CLI::App* sub = app.get_subcommands().front();
  command = sub->get_name();
  // CLI11 would print an exclusion in the help, two lines each: told here instead.
  if (command == "restore" && !options.datFiles.empty() && (sub->count("--fill") || sub->count("--size"))) {
    std::cerr << "romtrim: --dat takes the size and the fill from the DAT: no --fill or --size with it\n"
              << UsageOf(command);
    return 2;
  }
  if (options.datNames && options.datFiles.empty()) {
    std::cerr << "romtrim: --dat-names takes the names from a DAT: give --dat too\n" << UsageOf(command);
    return 2;
  }
  // An in-place output is the input itself, which leaves no new name to give.
  if (options.datNames && options.inPlace) {
    std::cerr << "romtrim: --dat-names and --in-place: one or the other\n" << UsageOf(command);
    return 2;
  }
  if (command == "check" && !options.datFiles.empty() && !options.datNames) {
    std::cerr << "romtrim: check takes --dat only to name trim's outputs: give --dat-names too\n" << UsageOf(command);
    return 2;
  }
  // count throws for an option the subcommand does not define, and check and verify have no
  // --in-place, so its presence is asked first.
  if (sub->get_option_no_throw("--in-place") && sub->count("--in-place") && sub->count("--output")) {
    std::cerr << "romtrim: --in-place and --output: one or the other\n" << UsageOf(command);
    return 2;
  }
  // Only trim and restore define --stdout, and both define the four options counted below, so
  // count cannot throw here.
  if (options.toStdout) {
    // The image's bytes are all stdout holds: one image, and no other output beside it.
    for (const char* other : {"--in-place", "--output", "--json", "--dry-run"})
      if (sub->count(other)) {
        std::cerr << "romtrim: --stdout and " << other << ": one or the other\n" << UsageOf(command);
        return 2;
      }
    // This counts arguments, not images: the one PATH may still be a folder or an archive.
    if (options.paths.size() != 1) {
      std::cerr << "romtrim: --stdout takes exactly one PATH\n" << UsageOf(command);
      return 2;
    }
  }
  if (sub->get_option_no_throw("--cache") && sub->count("--cache") && sub->count("--no-cache")) {
    std::cerr << "romtrim: --cache and --no-cache: one or the other\n" << UsageOf(command);
    return 2;
  }
  if (sub->get_option_no_throw("--cache") && sub->count("--cache") && options.cacheFile.empty()) {
    std::cerr << "romtrim: --cache: no file named\n" << UsageOf(command);
    return 2;
  }
  if (sub->count("--progress") && sub->count("--no-progress")) {
    std::cerr << "romtrim: --progress and --no-progress: one or the other\n" << UsageOf(command);
    return 2;
  }
  options.progress = sub->count("--progress")      ? ProgressMode::Always
                     : sub->count("--no-progress") ? ProgressMode::Never
                                                   : ProgressMode::Auto;
  if (options.jobs == 0) {
    // The standard lets this be 0 when the number of cores is unknown, which becomes one job. The
    // cap holds for the default alone: a larger -j, up to 64, is kept as given.
    const unsigned cores = std::thread::hardware_concurrency();
    options.jobs = cores == 0 ? 1 : cores < MAX_DEFAULT_JOBS ? cores : MAX_DEFAULT_JOBS;
  }
  // Only 00 needs matching, as the check has let nothing through but ff, in any case, and 00.
  options.fill = fill == "00" ? 0x00 : 0xFF;
  // Tells "--fill ff" from the same value by default. The command is tested first because count
  // would throw where --fill is not defined.
  options.fillGiven = options.command == Command::Restore && sub->count("--fill") != 0;
  if (!size.empty()) ParseSize(size, options.size);  // checked while parsing
  options.reflink = reflink == "always" ? CloneMode::Always : reflink == "never" ? CloneMode::Never : CloneMode::Auto;
  return -1;
}
