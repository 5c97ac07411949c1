/*
 * Prints each verdict as it is given and keeps the counts for the summary. Every verdict goes
 * through line(), which also moves next_ past the named check, so that skipRest() can list what
 * was not reached; call it before summary(), which counts the skipped ones.
 */
#include "ops/doctor_checks.h"

#include <algorithm>

#include "link/log.h"

const char* const CLEAN_CONTACTS =
    "Clean the cartridge's contacts (isopropyl alcohol on a cotton bud, let it dry), "
    "reseat the cartridge firmly, and run doctor again.";
const char* const STEADIER_LINK =
    "Plug the linker straight into a port of the computer (no hub), try another cable, "
    "and run doctor again.";

void CheckList::line(const char* verdict, const std::string& name, const std::string& text) {
  printWindow("[%s] %s: %s", verdict, name.c_str(), text.c_str());
  // The search starts at next_, so the position only moves forward: a verdict for names_[3] sets
  // it to 4. A name that is not found is still printed and leaves the position alone.
  const auto at = std::find(names_.begin() + static_cast<long>(next_), names_.end(), name);
  if (at != names_.end()) next_ = static_cast<std::size_t>(at - names_.begin()) + 1;
}

void CheckList::ok(const std::string& name, const std::string& text) {
  line(" ok ", name, text);
  ++passed_;
}

void CheckList::warn(const std::string& name, const std::string& text, const std::string& advice) {
  line("warn", name, text);
  printWindow("       What to do: %s", advice.c_str());
  ++warned_;
}

void CheckList::fail(const std::string& name, const std::string& text, const std::string& advice) {
  line("FAIL", name, text);
  printWindow("       What to do: %s", advice.c_str());
  ++failed_;
}

void CheckList::skipRest(const char* why) {
  for (; next_ < names_.size(); ++next_) {
    printWindow("[skip] %s: %s", names_[next_].c_str(), why);
    ++skipped_;
  }
}

bool CheckList::summary() {
  const int total = passed_ + warned_ + failed_ + skipped_;
  // Skipped checks count against the run like failures, while warnings do not. With ten names and
  // a failure at the second, the counts are 1 passed, 1 failed and 8 skipped, and the result is
  // false.
  if (failed_ + skipped_ == 0 && warned_ == 0) {
    printWindow("Summary: all %d checks passed.", total);
  } else if (failed_ + skipped_ == 0) {
    printWindow("Summary: %d of %d checks passed, %d with a warning; nothing failed.", passed_,
                total, warned_);
  } else {
    printWindow("Summary: %d failed, %d not checked, %d with a warning, %d passed: "
                "see the lines marked FAIL.",
                failed_, skipped_, warned_, passed_);
  }
  return failed_ + skipped_ == 0;
}
