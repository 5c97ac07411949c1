#pragma once
// The check-up's lines: one per check with its verdict, and for each problem
// a line on what to do; the checks that could not run; the summary.
#include <string>
#include <vector>

// What to do, for the problems more than one check finds.
extern const char* const CLEAN_CONTACTS;  // reads that differ from one time to the next
extern const char* const STEADIER_LINK;   // exchanges with the linker that failed

class CheckList {
 public:
  // `names`: every check of this run, in order, for the ones it never reaches.
  explicit CheckList(std::vector<std::string> names) : names_(std::move(names)) {}

  void ok(const std::string& name, const std::string& text);
  void warn(const std::string& name, const std::string& text, const std::string& advice);
  void fail(const std::string& name, const std::string& text, const std::string& advice);
  // A line for every check after the last one given a verdict.
  void skipRest(const char* why);
  // The closing line; true when nothing failed and nothing was left out.
  bool summary();

 private:
  void line(const char* verdict, const std::string& name, const std::string& text);

  std::vector<std::string> names_;
  std::size_t next_ = 0;  // the first name after the last verdict
  int passed_ = 0, warned_ = 0, failed_ = 0, skipped_ = 0;
};
