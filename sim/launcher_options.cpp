/*
 * Turns a launcher's arguments into LauncherOptions and builds the usage text.
 * parseLauncherOptions walks the arguments up to the command, asks takesValue whether an option
 * needs a value, and has applyValue check and store it; modeFits then judges the whole set, since
 * what a replay or a check accepts depends on the other options given. The option names appear in
 * several places that have to agree: takesValue, applyValue or kTextOptions,
 * describesCheckedLinker and the help table. On failure the options may be partly filled, so the
 * caller should use only the error text.
 */
#include "sim/launcher_options.h"

#include <cerrno>
#include <cstdlib>

#include "link/chip_address.h"

namespace sim {
namespace {

// Far past any run, and within a long of 32 bits, as Windows has.
constexpr long kMaxPackets = 1L << 30;
// One hour in milliseconds.
constexpr long kMaxPlugAfterMs = 3600000;

// Digits only, no sign or space; `base` as strtol takes it.
bool parseNumber(const std::string& text, long max, long* out, int base = 10) {
  // strtol itself would skip leading blanks and take a sign, so the first character is checked
  // here. That also refuses empty text and, with it, negative numbers.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, base);
  // Refuses a number too big for long (errno), trailing characters as in "12x", and anything above
  // `max`. *out is written only after all three tests pass.
  if (errno != 0 || *end != '\0' || value > max) return false;
  *out = value;
  return true;
}

bool parseFirmware(const std::string& text, LauncherOptions* options) {
  // Splits at the first dot: "0.13" gives major 0 and minor 13. "1.2.3" leaves "2.3" for the minor
  // number, which parseNumber refuses at its dot.
  const std::size_t dot = text.find('.');
  long major = 0, minor = 0;
  // The limit of 255 makes the casts to unsigned char below lossless. Nothing is stored unless
  // both halves are valid.
  if (dot == std::string::npos || !parseNumber(text.substr(0, dot), 255, &major) ||
      !parseNumber(text.substr(dot + 1), 255, &minor)) {
    return false;
  }
  options->firmwareMajor = static_cast<unsigned char>(major);
  options->firmwareMinor = static_cast<unsigned char>(minor);
  return true;
}

// "N" or "N@ADDR": N programs fail silently from cartridge address ADDR
// (hexadecimal with 0x, decimal otherwise; default 0) on.
bool parseFailPrograms(const std::string& text, LauncherOptions* options) {
  const std::size_t at = text.find('@');
  // Without an '@', `at` is npos and substr takes the whole text. "3@0x100" stores 3 in
  // failPrograms and 256 in failFrom; "3" alone leaves failFrom at its default.
  if (!parseNumber(text.substr(0, at), 1L << 30, &options->failPrograms)) return false;
  return at == std::string::npos ||
         parseNumber(text.substr(at + 1), LAST_CART_ADDRESS, &options->failFrom, 0);
}

// Options whose value is kept as text; a list given more than once is joined.
struct TextOption {
  const char* name;
  // Pointer to the member that takes the value, so that one loop in applyValue serves the whole
  // table.
  std::string LauncherOptions::*field;
  bool list;
};
// An entry here is enough for an option to be recognised and stored; its help row and its place in
// describesCheckedLinker are separate.
const TextOption kTextOptions[] = {
    {"--trace", &LauncherOptions::tracePath, false},
    {"--replay", &LauncherOptions::replayPath, false},
    {"--check-trace", &LauncherOptions::checkTracePath, false},
    {"--cart", &LauncherOptions::cart, false},
    {"--rom", &LauncherOptions::romPath, false},
    {"--dump", &LauncherOptions::dumpPath, false},
    {"--protect", &LauncherOptions::protect, true},
    {"--unprotect", &LauncherOptions::unprotect, true},
};

// Decides whether the parser takes the following argument as a value. A name listed here but
// handled neither by a branch of applyValue nor by kTextOptions would be accepted and its value
// dropped.
bool takesValue(const std::string& name) {
  if (name == "--firmware" || name == "--unplug-after" || name == "--plug-after" ||
      name == "--late-reply" || name == "--packet-delay" || name == "--fail-programs" ||
      name == "--flaky-reads")
    return true;
  for (const TextOption& t : kTextOptions) {
    if (name == t.name) return true;
  }
  return false;
}

// Takes the option's value into place; false when the value is not valid.
bool applyValue(const std::string& name, const std::string& value, LauncherOptions* o) {
  if (name == "--firmware") return parseFirmware(value, o);
  if (name == "--unplug-after") return parseNumber(value, kMaxPackets, &o->unplugAfter);
  if (name == "--plug-after") return parseNumber(value, kMaxPlugAfterMs, &o->plugAfterMs);
  if (name == "--late-reply") {
    // Command packets are counted from 1, so 0 would match none and is refused.
    return parseNumber(value, kMaxPackets, &o->lateReply) && o->lateReply >= 1;
  }
  if (name == "--packet-delay") return parseNumber(value, 1000000, &o->packetDelayUs);
  if (name == "--fail-programs") return parseFailPrograms(value, o);
  if (name == "--flaky-reads") return parseFlakyReads(value, &o->flakyReads);
  // An empty path stands for "not given" in modeFits and in the launcher, so "--replay=" must not
  // pass as a replay.
  if (value.empty()) return false;
  for (const TextOption& t : kTextOptions) {
    if (name != t.name) continue;
    std::string& field = o->*t.field;
    // For a list, "--protect 0:1 --protect 1:2" ends as "0:1,1:2". For the other options the last
    // value given replaces the earlier ones.
    field = t.list && !field.empty() ? field + "," + value : value;
  }
  return true;
}

// Needs real time to pass between the host's transfers, which it does only on
// the virtual bus.
bool virtualBusOnly(const std::string& name) { return name == "--late-reply"; }

// What a check may be given besides its trace: the cartridge and linker it
// holds against it, and where the cartridge goes after.
bool describesCheckedLinker(const std::string& name) {
  // An option missing from this list is refused together with --check-trace, so a new option that
  // affects the checked linker has to be added here.
  for (const char* allowed : {"--cart", "--rom", "--protect", "--unprotect", "--firmware",
                              "--fail-programs", "--dump", "--check-trace"}) {
    if (name == allowed) return true;
  }
  return false;
}

// A replay has no emulated linker or cartridge to set up, and a check runs
// no command: an option that would be lost is refused rather than ignored.
bool modeFits(const LauncherOptions& o, std::string* error) {
  const bool replay = !o.replayPath.empty();
  const bool check = !o.checkTracePath.empty();
  if (!replay && !check) return true;
  if (replay && check) {
    *error = "--replay and --check-trace do not go together";
    return false;
  }
  // Goes by the names given rather than by the values, so an option that merely repeats its
  // default, such as "--cart flash-2x16m", is refused with --replay too.
  for (const std::string& name : o.given) {
    if (name == "--help" || name == "-h") continue;
    // With --replay any other option is refused; with --check-trace any option that is not on its
    // list. The first misfit in the order given is the one reported.
    if (replay ? name != "--replay" : !describesCheckedLinker(name)) {
      *error = name + " does not go with " + (replay ? "--replay" : "--check-trace");
      return false;
    }
  }
  if (check && !o.command.empty()) {
    *error = "--check-trace runs no command";
    return false;
  }
  return true;
}

struct OptionHelp {
  const char* name;
  const char* lines;  // its rows of the usage text
};
// Rows are printed in this order. The name is used only to leave out rows that do not apply to a
// launcher, while the lines are printed as they stand, so each needs its own indentation and final
// line break.
const OptionHelp kOptionHelp[] = {
    {"--firmware",
     "  --firmware MAJOR.MINOR  firmware version the linker reports (default 0.13)\n"},
    {"--no-linker", "  --no-linker             no linker on the bus\n"},
    {"--plug-after",
     "  --plug-after MS         the linker comes on the bus MS milliseconds after the\n"
     "                          start (at most 3600000); before then none is there\n"},
    {"--unplug-after",
     "  --unplug-after N        the linker leaves the bus after N packets (either way)\n"},
    {"--late-reply",
     "  --late-reply N          the reply to the N-th command packet (from 1; a flash\n"
     "                          write's data packets do not count) comes 2500 ms\n"
     "                          after the command, past the program's time-out\n"},
    {"--packet-delay",
     "  --packet-delay US       the linker takes US microseconds over each packet\n"
     "                          (at most 1000000), so a run can be caught under way\n"},
    {"--trace", "  --trace FILE            write every packet to FILE, one line each:\n"
                "                          direction, length, bytes in hex (gzip when FILE\n"
                "                          ends in .gz)\n"},
    {"--replay", "  --replay TRACE          answer from TRACE (plain or .gz) instead of the\n"
                 "                          emulator: each packet the command sends must be the\n"
                 "                          trace's next one, and the trace's replies come back.\n"
                 "                          At the first difference the report goes to stderr\n"
                 "                          and the linker falls silent (the command times\n"
                 "                          out). Takes no other option\n"},
    {"--check-trace",
     "  --check-trace TRACE     send TRACE's packets to the emulated linker and\n"
     "                          compare its replies with the trace's: the first 20\n"
     "                          differences, then counts by kind; exit 0 when all\n"
     "                          match, 1 otherwise. No command; takes --cart, --rom,\n"
     "                          --protect, --unprotect, --firmware, --fail-programs\n"
     "                          and --dump\n"},
    {"--cart", "  --cart PRESET           cartridge in the linker (default flash-2x16m)\n"},
    {"--rom", "  --rom FILE              cartridge contents from a ROM image\n"},
    {"--protect", "  --protect LIST          protect blocks, LIST = chip:block,chip:block,...\n"},
    {"--unprotect", "  --unprotect LIST        unprotect blocks (applied after --protect)\n"},
    {"--dump", "  --dump FILE             write the cartridge's contents to FILE at exit\n"},
    {"--fail-programs",
     "  --fail-programs N[@ADDR]  the first N byte programs from cartridge address\n"
     "                          ADDR on (default 0; 0x for hexadecimal) report\n"
     "                          success but leave the byte as it was\n"},
    {"--flaky-reads",
     "  --flaky-reads RATE[@SEED]  dirty contacts: each byte read from the cartridge\n"
     "                          comes back with one bit flipped with chance RATE\n"
     "                          (0 to 1; 0.001 = one byte in a thousand), the same\n"
     "                          on every run with the same SEED (default 1)\n"},
    {"--help", "  --help                  this text\n"},
};

constexpr const char* kVirtualBusHead =
    "Usage: vanterra-sim [options] -- COMMAND [ARGS...]\n"
    "Runs COMMAND against an emulated Brindle linker on a virtual USB bus\n"
    "(umockdev) and exits with its status (128+N when signal N ended it).\n";
constexpr const char* kVirtualBusStatus =
    "Exit status: the command's; 2 for bad usage; 1 when the launcher itself\n"
    "fails (virtual bus, trace or dump file); 127 when COMMAND cannot be run;\n"
    "128+N, with a line on stderr naming the signal, when signal N ended it;\n"
    "with --replay, 4 when the command did not follow the trace to its end;\n"
    "with --check-trace, 0 when every reply matches, 1 otherwise.\n";
constexpr const char* kInProcessHead =
    "Usage: vanterra-cli-sim [options] -- [vanterra-cli ARGS...]\n"
    "Runs the command line (vanterra-cli ARGS) in this process against an\n"
    "emulated Brindle linker linked in, with no USB device and no umockdev,\n"
    "and exits with its status. Ctrl-C goes to the command line itself.\n";
// Takes the place of the --late-reply row, which launcherUsage leaves out for the in-process
// launcher.
constexpr const char* kInProcessRefused =
    "\n--late-reply is refused: here a transfer that finds no reply times out\n"
    "at once, so no reply can come after its time-out.\n";
constexpr const char* kInProcessStatus =
    "Exit status: the command line's (2 for its bad usage); 2 for bad usage\n"
    "of the options before --; 1 when the trace or dump file cannot be\n"
    "written or read; with --replay, 4 when the command line did not follow\n"
    "the trace to its end; with --check-trace, 0 when every reply matches,\n"
    "1 otherwise.\n";

// "Presets: a, b, ..." wrapped under 80 columns.
std::string presetList(const std::vector<std::string>& presets) {
  std::string names = "Presets:";
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const std::string item = " " + presets[i] + (i + 1 < presets.size() ? "," : "");
    // Each item carries its leading space and its comma, so the sum is the exact length the line
    // would have. A line may reach 78 columns; an item that would make it longer starts the next
    // one.
    if (names.size() - lineStart + item.size() > 78) {
      names += "\n        ";
      // Points just after the line break, so the eight spaces of indentation, as wide as
      // "Presets:", count towards the new line's length.
      lineStart = names.size() - 8;
    }
    names += item;
  }
  return names;
}

}  // namespace

// Expects a fresh LauncherOptions: `given` and the protect lists are added to, not replaced.
// Asking for help does not stop the parsing, so a bad option after --help still fails.
bool parseLauncherOptions(const std::vector<std::string>& args, LauncherOptions* options,
                          std::string* error, LauncherKind kind) {
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // The first argument without a leading dash starts the command, so "--" is needed only when
    // the command's own first word begins with a dash. An empty argument ends the options too.
    if (arg.compare(0, 1, "-") != 0) break;  // the command itself
    const std::size_t eq = arg.find('=');
    // Cut at the first '=': "--rom=a=b" is the option --rom with the value "a=b". Without an '='
    // the name is the whole argument.
    const std::string name = arg.substr(0, eq);
    options->given.push_back(name);
    // Compares the whole argument, not the name, so "--help=x" and "--no-linker=1" fall through to
    // the unknown-option error.
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--no-linker") {
      options->noLinker = true;
    } else if (!takesValue(name)) {
      *error = "unknown option " + arg;
      return false;
    } else if (kind == LauncherKind::InProcess && virtualBusOnly(name)) {
      *error = name + " needs the virtual bus of vanterra-sim: in-process no reply comes late";
      return false;
    } else {
      const bool inline_value = eq != std::string::npos;
      if (!inline_value && i + 1 >= args.size()) {
        *error = name + " needs a value";
        return false;
      }
      // The separate form takes the next argument whatever it looks like, even "--" or another
      // option, and steps over it.
      const std::string value = inline_value ? arg.substr(eq + 1) : args[++i];
      if (!applyValue(name, value, options)) {
        *error = "bad value for " + name + ": '" + value + "'";
        return false;
      }
    }
  }
  // `i` is now at the command's first word, or at the end of the arguments when there is none.
  // modeFits looks at the command, so this has to come first.
  options->command.assign(args.begin() + static_cast<long>(i), args.end());
  if (!modeFits(*options, error)) return false;
  // The in-process launcher may be run with no arguments for its command line, and a check runs no
  // command.
  const bool needsCommand = kind == LauncherKind::VirtualBus && options->checkTracePath.empty();
  if (needsCommand && options->command.empty() && !options->help) {
    *error = "no command given";
    return false;
  }
  return true;
}

// Puts together the head, the option rows, the presets and the exit statuses for one launcher.
// Rows are filtered with virtualBusOnly, the same test the parser uses to refuse an option, so
// help and parser agree.
std::string launcherUsage(const std::vector<std::string>& presets, LauncherKind kind) {
  const bool inProcess = kind == LauncherKind::InProcess;
  std::string text = inProcess ? kInProcessHead : kVirtualBusHead;
  text += "\nOptions:\n";
  for (const OptionHelp& o : kOptionHelp) {
    if (!inProcess || !virtualBusOnly(o.name)) text += o.lines;
  }
  if (inProcess) text += kInProcessRefused;
  return text + "\n" + presetList(presets) + "\n\n" +
         (inProcess ? kInProcessStatus : kVirtualBusStatus);
}

}  // namespace sim
