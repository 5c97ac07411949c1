#pragma once
// A backup file written whole or not at all. The bytes go into a new
// temporary file beside the target, which takes the target's name only once
// every byte is written and on the disk; a backup that fails or is cancelled
// removes its temporary file and leaves an older file of that name as it was.
//
// A target that exists and is not a regular file (a device, a pipe) cannot be
// replaced: it is written directly, and nothing is removed from it.
#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Whatever was not committed is discarded.
  ~OutputFile() { discard(); }

  // False when nothing could be opened for `target`: an existing regular
  // file the user may not write, a directory, a missing folder or one that
  // refuses the temporary file, a pipe with no reader; *reason then says why,
  // ready for the log. A pipe never blocks the open.
  bool open(const std::string& target, std::string* reason);
  std::FILE* stream() const { return file_; }
  // Flushes, syncs and closes, then puts the file in the target's place.
  // False, with the temporary file gone and errno from the step that failed,
  // when any step failed; *reason, when given, then says why, ready for the log.
  bool commit(std::string* reason = nullptr);
  // After a commit: "Replaced the older file '...'." when the target's name
  // held a regular file that the commit replaced. Only the caller knows
  // whether the user is to hear of it (a backup), or not (its report).
  void sayIfReplaced() const;
  // Closes and removes the temporary file; the target stays as it was.
  void discard();

 private:
  bool openFile(const std::string& target);

  std::string named_;  // as the caller named it, for the log
  std::string target_;
  std::string temp_;  // empty when writing the target directly
  std::FILE* file_ = nullptr;
  bool replaced_ = false;
};
