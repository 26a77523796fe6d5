/*
 * Turns the command line into a CliOptions: one function per subcommand declares its options on a
 * CLI11 app, and ParseOptions runs the parse and converts what was kept as text. Most options
 * write straight into the CliOptions, while the fill, the size and the reflink mode go through
 * strings in ParseOptions that are mapped once the parse has succeeded. Each subcommand's callback
 * records which command was chosen. The caller goes on only when ParseOptions returns -1; any
 * other value is the exit status to end with.
 */
#include "cli/Options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <iostream>

#include "core/Restore.h"

using namespace romtrim;

namespace {

// "--size": bytes, or a whole number of KiB, MiB or GiB (any case). KB, MB and GB are
// refused: they are read as powers of 1000 and of 1024 alike.
std::string ParseSize(const std::string& text, uint64_t& size) {
  // Returns an empty text on success and the error otherwise, which is what CLI11 expects of a
  // check. There must be a leading digit, so "-1" and "" are refused as no number.
  size_t digits = 0;
  uint64_t value = 0;
  for (; digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])); ++digits) {
    const uint64_t digit = static_cast<uint64_t>(text[digits] - '0');
    // Tested before multiplying, since the product would wrap silently. With value
    // 1844674407370955161 a next digit 5 just reaches UINT64_MAX and passes; a 6 lowers the bound
    // to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return "the size is past 64 bits: " + text;
    value = value * 10 + digit;
  }
  if (digits == 0) return "the size is no number: " + text;
  // Whatever follows the digits is the unit, spaces and points included: "4 MiB" and "1.5GiB" are
  // refused as unknown units.
  std::string unit = text.substr(digits);
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int shift = -1;
  if (unit.empty() || unit == "b") shift = 0;
  if (unit == "kib" || unit == "k") shift = 10;
  if (unit == "mib" || unit == "m") shift = 20;
  if (unit == "gib" || unit == "g") shift = 30;
  if (unit == "kb" || unit == "mb" || unit == "gb")
    return "the size's unit " + text.substr(digits) + " is ambiguous: say KiB, MiB or GiB";
  if (shift < 0) return "the size's unit is not known: " + text;
  // The bound is shifted down instead of the value up, so nothing is lost before the test: for GiB
  // the largest value that passes is 17179869183. "32MiB" then becomes 32 << 20 = 33554432.
  if (value > (UINT64_MAX >> shift)) return "the size is past 64 bits: " + text;
  size = value << shift;
  if (size == 0) return "the size is 0";
  if (size > RESTORE_LIMIT) return std::string(DescribeImageFault(ImageFault::SizeOverLimit)) + ": " + text;
  return "";
}

const char* const kUsage =
    "usage: romtrim trim    [options] PATH...   trim images\n"
    "       romtrim check   [options] PATH...   tell what each image is and what a trim would keep\n"
    "       romtrim restore [options] PATH...   pad trimmed images back to their cartridge size\n"
    "       romtrim verify --dat FILE [options] PATH...   prove each image against DAT files\n"
    "       romtrim --help | --version          (romtrim COMMAND --help: its options)\n";

// The options every subcommand takes.
void AddCommon(CLI::App& sub, CliOptions& options) {
  // The empty type name, like the empty descriptions of the checks below, keeps CLI11's own
  // wording out of the help.
  sub.add_option("PATH", options.paths, ".nds/.gba files or folders of them")->required()->type_name("");
  sub.add_flag("-r,--recursive", options.recursive, "take the images of subfolders too");
  sub.add_option("-j,--jobs", options.jobs, "images at a time (default 1); output stays in order")
      ->check(CLI::Range(1u, 64u).description(""))
      ->type_name("N");
  sub.add_flag("--json", options.json, "JSON Lines on stdout: one object per image, then a summary");
  sub.add_flag("-q,--quiet", options.quiet, "errors only");
}

// The options of the subcommands that write.
void AddOutput(CLI::App& sub, CliOptions& options, std::string& reflink) {
  // The option is kept in a variable so that -i can exclude it: giving both is a usage error.
  CLI::Option* output = sub.add_option("-o,--output", options.outputDir, "write DIR/NAME.EXT");
  output->type_name("DIR")->check(
      [](const std::string& dir) { return dir.empty() ? std::string("the output folder is empty") : std::string(); },
      "");
  sub.add_flag("-i,--in-place", options.inPlace, "replace the input")->excludes(output);
  sub.add_flag("-f,--force", options.force, "replace an existing output");
  sub.add_flag("-n,--dry-run", options.dryRun, "say what would be done, change nothing");
  sub.add_option("--reflink", reflink, "a new file shares the input's blocks where it can (auto), always, never")
      ->check(CLI::IsMember({"auto", "always", "never"}).description(""))
      ->type_name("WHEN");
}

// A vector option of CLI11 takes all the values that follow it. With extra arguments off, "--dat
// a.dat game.nds" takes a.dat alone and leaves game.nds as a PATH; more DATs need --dat again.
CLI::Option* AddDat(CLI::App& sub, CliOptions& options, bool required, const char* what) {
  CLI::Option* dat = sub.add_option("--dat", options.datFiles, what)->type_name("FILE")->allow_extra_args(false);
  if (required) dat->required();
  return dat;
}

// The callback and the options hold references, so options and reflink must outlive the parse.
// Restore binds the same reflink string, which is harmless as only one subcommand is accepted.
void AddTrim(CLI::App& app, CliOptions& options, std::string& reflink) {
  CLI::App* sub = app.add_subcommand("trim", "trim images (NAME_Trim.EXT beside each, unless -o or -i)");
  sub->callback([&options] { options.command = Command::Trim; });
  AddCommon(*sub, options);
  AddOutput(*sub, options, reflink);
  sub->add_flag("--no-verify", options.noVerify, "DS: cut without reading that the tail is all fill");
  AddDat(*sub, options, false, "cut only an image that is this DAT's and restores to it (again for more)");
  sub->footer("-f also cuts a DS image whose tail holds data.");
}

void AddCheck(CLI::App& app, CliOptions& options) {
  CLI::App* sub = app.add_subcommand("check", "tell what each image is and what a trim would keep");
  sub->callback([&options] { options.command = Command::Check; });
  AddCommon(*sub, options);
  sub->add_flag("--no-verify", options.noVerify, "DS: do not read whether the tail is all fill");
}

// fill and size stay text here and are converted after the parse.
void AddRestore(CLI::App& app, CliOptions& options, std::string& fill, std::string& size, std::string& reflink) {
  CLI::App* sub = app.add_subcommand("restore", "pad images to their cartridge size (NAME_Restored.EXT)");
  sub->callback([&options] { options.command = Command::Restore; });
  AddCommon(*sub, options);
  AddOutput(*sub, options, reflink);
  sub->add_option("--fill", fill, "the padding byte: ff (default) or 00")
      ->check(CLI::IsMember({"ff", "00"}, CLI::ignore_case).description(""))
      ->type_name("ff|00");
  sub->add_option("--size", size, "GBA: pad to this size (default: the next power of two), at most 1 GiB")
      ->check(
          [](const std::string& text) {
            // Only the error text matters here and the number is dropped; ParseOptions converts
            // the accepted text again.
            uint64_t value = 0;
            return ParseSize(text, value);
          },
          "")
      ->type_name("SIZE");
  sub->footer("SIZE is bytes or a whole number of KiB, MiB or GiB; KB, MB and GB are refused as ambiguous.");
  AddDat(*sub, options, false, "pad to the size and with the fill of the DAT's rom (not with --fill, --size)");
}

void AddVerify(CLI::App& app, CliOptions& options) {
  CLI::App* sub = app.add_subcommand("verify", "tell which DAT rom each image is, as it is or as a trimmed image");
  sub->callback([&options] { options.command = Command::Verify; });
  AddCommon(*sub, options);
  AddDat(*sub, options, true, "a Logiqx XML DAT of full dumps (again for more)");
}

}  // namespace

int ParseOptions(int argc, const char* const* argv, CliOptions& options) {
  CLI::App app("romtrim: trims Nintendo DS and GBA ROM images, checks and restores them.", "romtrim");
  app.set_version_flag("--version", "romtrim " ROMTRIM_VERSION);
  // Exactly one subcommand: none, or a second one, is a usage error.
  app.require_subcommand(1, 1);
  app.footer(
      "romtrim COMMAND --help tells a command's options. Exit status: 0 done, 1 an image failed or was "
      "skipped, 2 usage error.");
  // The defaults stand when the option is not given; an empty size means that no --size was given.
  std::string fill = "ff";
  std::string size;
  std::string reflink = "auto";
  AddTrim(app, options, reflink);
  AddCheck(app, options);
  AddRestore(app, options, fill, size, reflink);
  AddVerify(app, options);
  try {
    // CLI::Success derives from CLI::ParseError, so its handler has to come first, or --help would
    // end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help or --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The status is 2 for any parse error, in place of CLI11's own code for each kind.
    std::cerr << "romtrim: " << e.what() << "\n" << kUsage;
    return 2;
  }
  // CLI11 would print an exclusion in the help, two lines each: told here instead.
  const CLI::App* restore = app.get_subcommand("restore");
  // The options are counted, not compared with their defaults, so an explicit "--fill ff" is
  // refused with --dat too.
  if (restore->parsed() && !options.datFiles.empty() && (restore->count("--fill") || restore->count("--size"))) {
    std::cerr << "romtrim: --dat takes the size and the fill from the DAT: no --fill or --size with it\n" << kUsage;
    return 2;
  }
  // The check accepts any case, and only "00" is compared: "FF" and "ff" both give 0xFF.
  options.fill = fill == "00" ? 0x00 : 0xFF;
  if (!size.empty()) ParseSize(size, options.size);  // checked while parsing
  // The check let through only the three words, so what is left here is "auto".
  options.reflink = reflink == "always" ? CloneMode::Always : reflink == "never" ? CloneMode::Never : CloneMode::Auto;
  return -1;
}
