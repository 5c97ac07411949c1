/*
 * Turns the command line into a CliArgs, and that into the OperationOptions a run takes.
 * parseCliArgs walks the arguments once, storing options and collecting the rest as positional.
 * Only after the last argument does takeOperands look up the command and check operands and
 * options against it, so options may stand before or after the command. The first fault ends the
 * parse with its reason in *error, and *out may by then be partly filled. The usage lists its
 * commands from the same operations table and operandsOf, so the two stay in step.
 */
#include "cli/args.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/version.h"
#include "cart/settings.h"
#include "ops/backup_rom.h"
#include "ops/dump_report.h"
#include "ops/number_text.h"
#include "ops/operations.h"
#include "ops/save_formats.h"
#include "platform/console.h"

namespace {

// What a command takes after its name, as the operation's questions need it.
struct Operands {
  const char* usage;  // as the usage names them
  int files;
  int numbers;
};

// Each kind takes files or numbers, not both: takeOperands reads either from positional[1] on, so
// a mix would read a file name as a number. The switch has no default, which lets a compiler warn
// about a kind left out.
Operands operandsOf(Asks asks) {
  switch (asks) {
    case Asks::Nothing: break;
    case Asks::FileToRead:
    case Asks::FileToWrite: return {"FILE", 1, 0};
    case Asks::Address: return {"ADDR", 0, 1};
    case Asks::AddressAndValue: return {"ADDR VALUE", 0, 2};
    case Asks::FileToReadThenFileToWrite: return {"IN OUT", 2, 0};
  }
  // Reached for Asks::Nothing. The usage is an empty string rather than null because commandLines
  // looks at its first character.
  return {"", 0, 0};
}

// The numbers a command takes, in order, and the largest each may be.
struct NumberOperand {
  const char* name;
  unsigned long long most;
};

// Indexed by position among a command's numbers: the first is held to ADDR's limit and the second
// to VALUE's. An operation asking for a third would need an entry here.
constexpr NumberOperand NUMBERS[] = {{"ADDR", 0xFFFFFFFFull}, {"VALUE", 0xFFull}};

// A day: a script that waits longer for its cable waits in a loop of its own.
constexpr unsigned long WAIT_MOST_SECONDS = 86400;

// Plain decimal digits only: no sign, no blanks, nothing after.
bool parseDecimal(const std::string& text, unsigned long* out) {
  // Nine digits reach 999999999 at most, which fits a 32-bit unsigned long, so strtoul cannot
  // overflow. Leading zeros count too: 0000000001 has ten digits and is refused.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  *out = std::strtoul(text.c_str(), nullptr, 10);
  return true;
}

// The values the Preferences window offers: 1 to 32, 64 to 1024 in steps of 64.
bool isWriteN(unsigned long n) {
  // 33 to 63 fall between the two ranges. 96 is refused because 96 % 64 is 32, while 128 passes.
  return (n >= 1 && n <= 32) || (n >= 64 && n <= 1024 && n % 64 == 0);
}

// Stores one option's value, or returns false when the value is bad. The name must have passed
// takesValue, because whatever matches no test here is handled as --skip-chip. When an option is
// repeated the last value wins, except for --dat, which collects them.
bool applyOption(const std::string& name, const std::string& value, CliArgs* out) {
  if (name == "--turbo") {
    if (value == "off") out->turbo = TURBO_OFF;
    else if (value == "on") out->turbo = TURBO_ON;
    else if (value == "auto") out->turbo = TURBO_AUTO;
    else return false;
    return true;
  }
  if (name == "--to") {
    out->saveFormat = value;
    return findSaveLayout(value) != nullptr;
  }
  if (name == "--rom") {
    out->baseRom = value;
    // An empty baseRom counts as not given in saveConvertOptionsFit, so `--rom=` is refused here
    // instead of passing for an absent option.
    return !value.empty();
  }
  if (name == "--trace") {
    out->trace = value;
    return !value.empty();
  }
  if (name == "--report") {
    out->reportFile = value;
    return !value.empty();
  }
  if (name == "--dat") {
    if (value.empty()) return false;
    out->dumpLists.push_back(value);
    return true;
  }
  unsigned long n = 0;
  // The remaining options all take a number, so they share this parse; the text options had to be
  // dealt with above it.
  if (!parseDecimal(value, &n)) return false;
  if (name == "--write-n") {
    if (!isWriteN(n)) return false;
    out->writeN = static_cast<unsigned int>(n);
    return true;
  }
  if (name == "--passes") {
    if (n < 1 || n > BACKUP_MOST_PASSES) return false;
    out->passes = static_cast<unsigned int>(n);
    return true;
  }
  if (name == "--wait") {
    if (n < 1 || n > WAIT_MOST_SECONDS) return false;
    out->waitSeconds = static_cast<unsigned int>(n);
    return true;
  }
  // A "-1" has already failed in parseDecimal, so the setting for both chips can be had only by
  // leaving the option out.
  if (n > 1) return false;  // --skip-chip
  out->skipChip = static_cast<int>(n);
  return true;
}

// A name listed here needs its own branch in applyOption. Options without a value are matched
// earlier in parseCliArgs by their whole text, so `--force=1` gets this far, is not in the list
// and is reported as unknown.
bool takesValue(const std::string& name) {
  return name == "--turbo" || name == "--write-n" || name == "--skip-chip" || name == "--dat" ||
         name == "--passes" || name == "--to" || name == "--rom" || name == "--wait" ||
         name == "--trace" || name == "--report";
}

// "-1" is an operand, not an option: a number may be negative.
bool looksLikeOption(const std::string& arg) {
  // A lone "-" is an operand too, by the size test. A file called "-game.bin" needs "--" before
  // it, whereas "-2.bin" does not.
  return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
}

// Read as the number dialog reads it; text that is no number, or a number
// that does not fit the operand, which the dialog would cut down to its low
// bits, is refused.
bool takeNumber(const std::string& text, const NumberOperand& operand, CliArgs* out,
                std::string* error) {
  long long value = 0;
  if (!readNumberText(text.c_str(), &value) || value < 0 ||
      static_cast<unsigned long long>(value) > operand.most) {
    // The limit is printed in hexadecimal, as in: VALUE '256' is not a number from 0 to 0xFF.
    char most[32];
    std::snprintf(most, sizeof most, "0x%llX", operand.most);
    *error = std::string(operand.name) + " '" + text + "' is not a number from 0 to " + most;
    return false;
  }
  // The check above keeps the value within 0xFFFFFFFF, so a 32-bit unsigned int holds it without
  // loss.
  out->numbers.push_back(static_cast<unsigned int>(value));
  return true;
}

// save-convert needs the layout to write; its options mean nothing elsewhere.
bool saveConvertOptionsFit(const CliArgs& args, std::string* error) {
  // A save-convert without --rom passes here, since the need for it depends on the layouts
  // involved. Just one fault is reported: if another command has both --to and --rom, the message
  // names --to.
  const bool converts = args.command == OperationId::SaveConvert;
  const char* fault = nullptr;
  if (converts && args.saveFormat.empty()) fault = "save-convert needs --to FORMAT";
  else if (!converts && !args.saveFormat.empty()) fault = "--to applies to save-convert only";
  else if (!converts && !args.baseRom.empty()) fault = "--rom applies to save-convert only";
  if (fault) *error = fault;
  return fault == nullptr;
}

// Checks in a fixed order: the command's name, the number of operands, whether the options fit the
// command, and last the operands' own values. Later steps rely on earlier ones, as op and the
// operand count must be settled before positional is indexed.
bool takeOperands(const std::vector<std::string>& positional, CliArgs* out, std::string* error) {
  if (positional.empty()) {
    *error = "no command given";
    return false;
  }
  const Operation* op = findOperation(positional[0]);
  if (!op) {
    *error = "unknown command '" + positional[0] + "'";
    return false;
  }
  const Operands operands = operandsOf(op->asks);
  const std::size_t wanted = static_cast<std::size_t>(operands.files + operands.numbers);
  // positional[0] is the command itself, hence the minus one. Demanding the exact count keeps the
  // reads of positional[1] and positional[2] below within bounds.
  if (positional.size() - 1 != wanted) {
    *error = std::string(op->name) + (wanted ? " takes " + std::string(operands.usage)
                                             : std::string(" takes no arguments"));
    return false;
  }
  out->command = op->id;
  // Tests whether the option was given, not its value: `--passes 1` is refused for another command
  // even though 1 is the default.
  if (out->passes && out->command != OperationId::Backup) {
    *error = "--passes applies to backup only";
    return false;
  }
  if (out->noVerify && out->command != OperationId::Flash) {
    *error = "--no-verify applies to flash only";
    return false;
  }
  if (out->changedOnly && out->command != OperationId::Flash) {
    *error = "--changed-only applies to flash only";
    return false;
  }
  if (out->noReport && out->command != OperationId::Backup) {
    *error = "--no-report applies to backup only";
    return false;
  }
  // Goes by the table's cart use instead of a list of command ids, so a new operation is covered
  // by its own table entry.
  if (out->waitSeconds && op->cart == CartUse::None) {
    *error =
        std::string("--wait applies to commands that use the linker; ") + op->name + " does not";
    return false;
  }
  if ((out->full || !out->reportFile.empty()) && out->command != OperationId::Doctor) {
    *error = std::string(out->full ? "--full" : "--report") + " applies to doctor only";
    return false;
  }
  if (!saveConvertOptionsFit(*out, error)) return false;
  if (operands.files > 0) {
    out->file = positional[1];
    if (operands.files > 1) out->outFile = positional[2];
    // An empty argument is no option to looksLikeOption, so it was counted as an operand and has
    // to be caught here.
    if (out->file.empty() || (operands.files > 1 && out->outFile.empty())) {
      *error = "empty file name";
      return false;
    }
  }
  // Numbers are appended in operand order, so numbers[0] is ADDR and numbers[1], if asked for, is
  // VALUE.
  for (int i = 0; i < operands.numbers; ++i)
    if (!takeNumber(positional[1 + static_cast<std::size_t>(i)], NUMBERS[i], out, error))
      return false;
  return true;
}

// The usage around its list of commands.
constexpr const char* USAGE_HEAD =
    "Usage: vanterra-cli [options] COMMAND [ARGS]\n"
    "Reads, verifies and programs cartridges through the Brindle linker.\n"
    "\n"
    "Commands:\n";
// Breaks off in mid-sentence: stopLines carries on with "a terminal.", so the two must stay next
// to each other in cliUsage.
constexpr const char* USAGE_TAIL =
    "ADDR and VALUE are hexadecimal when they start with 0x, decimal otherwise,\n"
    "with nothing but spaces after their digits; ADDR must fit in 32 bits and\n"
    "VALUE in 0 to 0xFF. peek and poke need the cartridge that start-up found.\n"
    "\n"
    "Options:\n"
    "  --turbo off|on|auto  Turbo Mode for flash writes (default auto)\n"
    "  --write-n N          bytes per flash write request: 1 to 32, or 64 to 1024\n"
    "                       in steps of 64 (default 512)\n"
    "  --skip-chip 0|1      flash: leave that chip alone (default: both chips)\n"
    "  --force              flash a ROM whose header has no licence string (a console\n"
    "                       will not start it); refused otherwise\n"
    "  --no-verify          flash: do not read the cartridge back afterwards to\n"
    "                       compare it with FILE (by default a difference fails)\n"
    "  --changed-only       flash: read the cartridge first and erase and write only\n"
    "                       the blocks that differ from FILE; blocks past its end\n"
    "                       are left as they are\n"
    "  --dat FILE           also compare backups and identified files with this list\n"
    "                       of known dumps (Logiqx XML); may be given more than once\n"
    "  --passes N           backup: read the cartridge N times, 1 to 9 (default 1),\n"
    "                       and fail, keeping no file, naming the first address\n"
    "                       that read differently (clean the contacts then)\n"
    "  --no-report          backup: write no dump report (FILE.txt: the cartridge,\n"
    "                       header, CRC32, MD5, SHA-1, SHA-256, verdict, time, rate)\n"
    "  --to FORMAT          save-convert: the layout to write: vanterra (our .ngf),\n"
    "                       race, neopop (NeoPop, mednafen) or raw (ares)\n"
    "  --rom BASE           save-convert: the game's ROM image, needed into and out\n"
    "                       of neopop and raw\n"
    "  --wait SECONDS       with no linker plugged in, wait up to SECONDS (1 to\n"
    "                       86400) for one to come, then go on as without this\n"
    "                       option; Ctrl-C ends the wait (exit 130)\n"
    "  --trace FILE         record every packet to and from the linker in FILE\n"
    "                       (gzip when FILE ends in .gz), with the program, system\n"
    "                       and USB library versions, the command line and the\n"
    "                       result, for a bug report; the environment variable\n"
    "                       VANTERRA_TRACE=FILE does the same for both programs.\n"
    "                       A trace never replaces a file of the command, and one\n"
    "                       that cannot be written stops nothing\n"
    "  --full               doctor: read the whole cartridge twice, not its first\n"
    "                       64 KiB\n"
    "  --report FILE        doctor: also write its lines into FILE, with the\n"
    "                       program's, the system's and the USB library's versions,\n"
    "                       for a bug report (written as a backup is)\n"
    "  --help               this text\n"
    "  --version            the program's version\n"
    "\n"
    "The log goes to standard output, a progress bar to standard error when it is\n";

// How the console stops a run, in the system's own words, and the statuses
// that follow.
std::string stopLines() {
  // Completes USAGE_TAIL's last sentence. The platform's wording must then serve as the subject of
  // "stops the running operation".
  return std::string("a terminal. ") + stopRequestsWording() +
         " stops the running\n"
         "operation at its next safe point (between requests or blocks), as the Cancel\n"
         "button does. A backup is written beside FILE and takes its name only when\n"
         "complete: a failed or stopped backup leaves no file and an older FILE as it was;\n"
         "a complete one replaces an older FILE (the log says so), and one that writes no\n"
         "report removes an older report of ours, FILE.txt.\n"
         "Exit status: 0 success, 1 the operation failed or was cancelled, or a transfer\n"
         "failed on the way, 2 usage error,\n" +
         stopStatusesWording() + "\n";
}

constexpr const char* USAGE_END =
    "flash and save-restore exit 0 after a failed transfer when the cartridge read\n"
    "back as it should (a line counts the failures).\n"
    "verify exits 0 only when the cartridge holds FILE (a shorter FILE: as far as it\n"
    "goes), 3 when only the unprotected (save) blocks of a cartridge with protected\n"
    "blocks differ, 1 on any other difference (on a flash cartridge every difference\n"
    "counts), a FILE larger than the cartridge, failure or cancel; flash exits 1 for\n"
    "a FILE larger than the cartridge, whose first part it writes. Bytes of FILE past\n"
    "the cartridge's end that are all 0xFF are padding: FILE fits;\n"
    "identify: 0 only when FILE is a known dump, played or not.\n"
    "doctor reads only (it never erases or programs) and exits 0 when every check\n"
    "ran and none failed (a warning passes), 1 otherwise.\n"
    "identify also lists the blocks of a save file of any layout save-convert\n"
    "knows (an ares image named *.sav), and exits 0 for it. save-convert reads the\n"
    "layout of IN from its contents, refuses OUT when it is IN or BASE, and writes\n"
    "OUT as a backup is written.\n";

// The usage's list of commands, from the table of operations: the command
// and its operands in a column of 19, then the summary, whose second line
// (if any) lines up under its first; a longer command has it on the line after.
std::string commandLines() {
  // With the two leading blanks, summaries start at offset 21. A command of 10 characters gets 9
  // spaces after it; one of 19 already moves its summary to the next line, as no space would be
  // left between them.
  constexpr std::size_t COLUMN = 19;
  std::string text;
  for (const Operation& op : operations()) {
    std::string command = op.name;
    const char* usage = operandsOf(op.asks).usage;
    // Added only when there are operands, so that the width measured below has no trailing space
    // in it.
    if (*usage) command += std::string(" ") + usage;
    std::string summary = op.summary;
    // The search resumes just past the newline found, among the blanks inserted there, so each
    // newline is indented once and the loop ends.
    for (std::size_t nl = summary.find('\n'); nl != std::string::npos;
         nl = summary.find('\n', nl + 1))
      summary.insert(nl + 1, 2 + COLUMN, ' ');
    // A command too long for its column has its summary on the next line.
    const std::string gap = command.size() < COLUMN ? std::string(COLUMN - command.size(), ' ')
                                                    : "\n" + std::string(2 + COLUMN, ' ');
    text += "  " + command + gap + summary + "\n";
  }
  return text;
}

}  // namespace

// *out is added to, never cleared: pass a fresh CliArgs, or numbers and dumpLists keep their
// earlier entries.
CliParse parseCliArgs(const std::vector<std::string>& args, CliArgs* out, std::string* error) {
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After the first "--" every argument is an operand, a second "--" included.
    if (optionsEnded || !looksLikeOption(arg)) {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // What comes first decides: `--help --bogus` gives Help, while `--bogus --help` is a usage
    // error.
    if (arg == "--help" || arg == "-h") return CliParse::Help;
    if (arg == "--version") return CliParse::Version;
    if (arg == "--force") {
      out->force = true;
      continue;
    }
    if (arg == "--no-verify") {
      out->noVerify = true;
      continue;
    }
    if (arg == "--changed-only") {
      out->changedOnly = true;
      continue;
    }
    if (arg == "--no-report") {
      out->noReport = true;
      continue;
    }
    if (arg == "--full") {
      out->full = true;
      continue;
    }
    const std::size_t eq = arg.find('=');
    // Without '=' eq is npos and substr returns the whole argument, so the name is right in both
    // spellings.
    const std::string name = arg.substr(0, eq);
    if (!takesValue(name)) {
      *error = "unknown option '" + arg + "'";
      return CliParse::UsageError;
    }
    // Must come before the value is fetched, where ++i would otherwise step past the end of args.
    if (eq == std::string::npos && i + 1 >= args.size()) {
      *error = name + " needs a value";
      return CliParse::UsageError;
    }
    // The next argument is taken whatever it looks like: `--rom --force` makes "--force" the file
    // name. Only the first '=' splits, so `--rom=a=b` gives "a=b".
    const std::string value = eq == std::string::npos ? args[++i] : arg.substr(eq + 1);
    if (!applyOption(name, value, out)) {
      *error = "bad value for " + name + ": '" + value + "'";
      return CliParse::UsageError;
    }
  }
  return takeOperands(positional, out, error) ? CliParse::Run : CliParse::UsageError;
}

const char* cliUsage() {
  // Static, so the returned pointer stays valid after the call; the text is put together once, on
  // the first call.
  static const std::string usage =
      USAGE_HEAD + commandLines() + USAGE_TAIL + stopLines() + USAGE_END;
  return usage.c_str();
}

std::vector<std::string> commandFiles(const CliArgs& args) {
  std::vector<std::string> files = args.dumpLists;
  for (const std::string* file : {&args.file, &args.outFile, &args.baseRom}) {
    // Fields the command does not use are empty and are left out, so the result holds no empty
    // names from them.
    if (!file->empty()) files.push_back(*file);
  }
  // The user never types this path: it is derived from the backup's file name, so it has to be
  // added separately.
  if (args.command == OperationId::Backup && !args.file.empty() && !args.noReport) {
    files.push_back(dumpReportPath(args.file));
  }
  return files;
}

// The flags that switch a check off are inverted here, so a run without options refuses an
// unlicensed ROM and reads back. turbo, writeN, skipChip, waitSeconds and trace are not carried
// over; the caller has to handle them from CliArgs.
OperationOptions operationOptions(const CliArgs& args) {
  OperationOptions options;
  options.passes = args.passes.value_or(1);
  options.refuseUnlicensedRom = !args.force;
  options.readBack = !args.noVerify;
  options.changedOnly = args.changedOnly;
  options.dumpLists = args.dumpLists;
  options.saveFormat = args.saveFormat;
  options.baseRom = args.baseRom;
  options.fullRead = args.full;
  options.checkUpReport = args.reportFile;
  // Filled in for any command unless --no-report was given; with it, the field keeps its default.
  if (!args.noReport) options.reportProgram = programVersion("vanterra-cli");
  return options;
}
