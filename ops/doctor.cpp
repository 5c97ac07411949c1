/*
 * Runs a chain of checks from the USB library up to the cartridge, where each stage runs only if
 * the one before let it go on. checkSighting looks for the linker on the bus, checkOpening opens
 * it, reads its firmware version and tries the LED command, and checkCartridge does the rest.
 * Verdicts go into one CheckList, which knows the names beforehand so that unreached checks can be
 * listed as skipped. A LogCopy gathers the log lines during the run, and the report is a head
 * followed by that text.
 */
#include "ops/doctor.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "link/access_hint.h"
#include "link/connection.h"
#include "link/firmware.h"
#include "link/log.h"
#include "link/usb_identity.h"
#include "link/usb_link.h"
#include "ops/doctor_cart.h"
#include "ops/doctor_checks.h"
#include "ops/output_file.h"
#include "ops/path_names.h"
#include "platform/system.h"

namespace {

const char* const LIBRARY = "USB library";
const char* const ON_THE_BUS = "Linker on the bus";
const char* const ACCESS = "Access";
const char* const FIRMWARE = "Firmware";
const char* const LED = "LED command";

// The one LED value the program knows the linker takes: the one it sends at
// shutdown.
constexpr unsigned char LED_VALUE_CHECK = LED_VALUE_SHUTDOWN;

std::string linkerId() {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", LINKER_VID, LINKER_PID);
  return text;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  // The hint becomes one line because CheckList prints an advice as a single log line.
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

// What the library sees before the program opens the linker.
bool checkSighting(CheckList& list) {
  const LinkerSighting seen = lookForLinker();
  const std::string library = "libusb " + usbLibraryVersion();
  if (!seen.libraryStarted) {
    list.fail(LIBRARY, library + " could not be set up",
              "Reinstall the program, which brings the library; in a container or a virtual "
              "machine, give it the host's USB devices.");
    return false;
  }
  list.ok(LIBRARY, library);
  if (seen.attached == 0) {
    list.fail(ON_THE_BUS, "none with the USB ID " + linkerId(),
              "Plug the linker straight into the computer with a cable that carries data (some "
              "carry power only), then run doctor again.");
    return false;
  }
  // Several linkers are only a warning: the run goes on with the first one.
  if (seen.attached > 1) {
    list.warn(ON_THE_BUS, std::to_string(seen.attached) + " found: the first one is checked",
              "Unplug all linkers but one: the program uses the first the library lists.");
  } else {
    list.ok(ON_THE_BUS, "found (USB ID " + linkerId() + ")");
  }
  // refusalHint may have nothing to say about this error; the general advice to replug then takes
  // its place.
  if (seen.openResult != 0) {
    const std::vector<std::string> hint = refusalHint(seen.openResult);
    list.fail(
        ACCESS, "the system refused to open it (" + usbErrorName(seen.openResult) + ")",
        hint.empty() ? "Unplug the linker, plug it in again and run doctor again." : joined(hint));
    return false;
  }
  list.ok(ACCESS, "this user may open it");
  return true;
}

// The opening as every command makes it (its own lines come first), then
// the LED command.
bool checkOpening(CheckList& list) {
  // The result is kept and judged only after the version is read, because a linker that reports an
  // unexpected version needs another advice than one that reports none.
  const bool opened = openLinker();
  unsigned char major = 0, minor = 0;
  if (!linkerFirmware(&major, &minor)) {
    list.fail(FIRMWARE, "the linker did not open or gave no version (see the lines above)",
              STEADIER_LINK);
    return false;
  }
  char version[16];
  // The minor number is padded to two digits: 1 and 5 give "v1.05". Even 255 and 255 fit the
  // buffer.
  std::snprintf(version, sizeof version, "v%d.%02d", major, minor);
  if (!opened) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "v%d.%02d", EXPECTED_FW_MAJOR, EXPECTED_FW_MINOR);
    list.fail(FIRMWARE, std::string(version) + ", and this program works with " + expected,
              std::string("Put firmware ") + expected +
                  " on the linker, or send the report so that we learn this one.");
    return false;
  }
  list.ok(FIRMWARE, version);
  if (build_brindle_led(LED_VALUE_CHECK)) {
    list.ok(LED, "the linker answered");
    return true;
  }
  list.fail(LED, "no good answer (see the lines above)", STEADIER_LINK);
  return false;
}

std::string dateText() {
  const std::tm local = localTime(std::time(nullptr));
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string reportHead(const OperationOptions& options) {
  return "Vanterra check-up\nProgram: " + options.reportProgram +
         "\nSystem: " + systemDescription() + "\nUSB library: libusb " + usbLibraryVersion() +
         "\nDate: " + dateText() + "\n\n";
}

// Every line logged while it lives, as well as where lines go anyway.
class LogCopy {
 public:
  LogCopy() {
    // The lambda holds `this`, so the object must stay where it is, which is why copying is
    // deleted. It passes each line on to the earlier sink, if there was one, so the log still
    // shows while it is being collected.
    previous_ = setLogSink([this](const std::string& line) {
      lines_ += line + "\n";
      if (previous_) previous_(line);
    });
  }
  // Putting the earlier sink back is required: the installed lambda would otherwise point at a
  // destroyed object.
  ~LogCopy() { setLogSink(previous_); }
  LogCopy(const LogCopy&) = delete;
  LogCopy& operator=(const LogCopy&) = delete;
  const std::string& text() const { return lines_; }

 private:
  LogSink previous_;
  std::string lines_;
};

bool writeReport(OutputFile& out, const std::string& path, const std::string& text) {
  const char* name = displayName(path.c_str());
  // A short write skips the commit, so an incomplete text is never committed as the report.
  if (std::fwrite(text.data(), 1, text.size(), out.stream()) == text.size() && out.commit()) {
    printWindow("Check-up report written to '%s'.", name);
    return true;
  }
  printWindow("Could not write the check-up report '%s'.", name);
  out.discard();
  return false;
}

bool runChecks(Frontend& fe, bool full) {
  // The order here must be the order in which the checks give their verdicts, since the list uses
  // it to tell which ones were not reached.
  std::vector<std::string> names = {LIBRARY, ON_THE_BUS, ACCESS, FIRMWARE, LED};
  for (const std::string& name : cartCheckNames(full)) names.push_back(name);
  CheckList list(names);
  printWindow("Check-up of the linker and the cartridge: it reads only, nothing is erased or "
              "written.");
  // The && chain stops at the first stage that cannot go on. The stop requests are polled between
  // stages, so a user's stop takes effect before the next one touches the linker.
  const bool reached = checkSighting(list) && !fe.stopRequested() && checkOpening(list) &&
                       !fe.stopRequested() && checkCartridge(fe, list, full);
  if (!reached) list.skipRest(fe.stopRequested() ? "stopped" : "needs the checks above");
  // Reached on every path, also when the linker was never opened.
  closeLinker();
  return list.summary();
}

}  // namespace

Outcome checkUpLinker(Frontend& fe, const OperationOptions& options) {
  OutputFile report;
  const std::string& path = options.checkUpReport;
  std::string reason;
  // The report file is opened before any check, so a path that cannot be written ends the command
  // at once instead of after a long read.
  if (!path.empty() && !report.open(path, &reason)) {
    printWindow("Could not create the check-up report '%s'.", path.c_str());
    printWindow("%s", reason.c_str());
    return Outcome::Failed;
  }
  LogCopy copy;
  bool well = runChecks(fe, options.fullRead);
  // writeReport stands before `well` in the && so that a run with failures still gets its report,
  // and a report that fails to write turns a good run into a failed one. The text is taken before
  // the call, so the line announcing the report is not in it.
  if (!path.empty()) well = writeReport(report, path, reportHead(options) + copy.text()) && well;
  return doneIf(well);
}
