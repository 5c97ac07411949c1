#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

ScratchDir::ScratchDir() {
  // A new folder of a random name: creating one that exists fails, so no
  // two tests share one.
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  std::random_device random;
  for (int attempt = 0; attempt < 100 && !error; ++attempt) {
    const std::filesystem::path dir = temp / ("vt-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(dir, error)) {
      dir_ = dir.generic_string();
      return;
    }
  }
  ADD_FAILURE() << "no temporary folder";
}

ScratchDir::~ScratchDir() {
  if (dir_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// Names are UTF-8, as the program's own: a narrow name would be read in the
// code page on Windows.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << path;
}

std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool fileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(
      std::filesystem::symlink_status(std::filesystem::u8path(path), ignored));
}
