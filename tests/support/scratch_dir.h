#pragma once
// A temporary folder of a test's own in the system's temporary folder, removed with everything in
// it (links, never their targets) when the object goes.
#include <string>
#include <vector>

class ScratchDir {
 public:
  ScratchDir();  // a test failure when the folder cannot be made
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// Whole-file reads and writes for tests, by UTF-8 names; a write that fails is
// a test failure.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> readFile(const std::string& path);
// True for anything at `path`, a dangling link included.
bool fileExists(const std::string& path);
