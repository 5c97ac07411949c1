/*
 * Turns a progress title into the byte count its full bar stands for, taken from the detected
 * cartridge size, the size of the file, or the smaller of both.
 */
#include "cli/progress_size.h"

#include <sys/stat.h>

#include <algorithm>

#include "cart/cart_state.h"
#include "ops/rom_file.h"

namespace {

unsigned long cartBytes() {
  // Chip sizes are in Mbit: 16 + 0 shifted by 17 gives 2097152 bytes.
  return static_cast<unsigned long>(G_chipSize[0] + G_chipSize[1]) << MBIT_SHIFT;
}

unsigned long fileBytes(const std::string& file) {
  struct stat st;
  return stat(file.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<unsigned long>(st.st_size)
                                                        : 0;
}

}  // namespace

unsigned long progressBytes(const std::string& title, const std::string& file) {
  // The titles are the operations' own; each bar counts towards these sizes.
  if (title == "Backing up a ROM" || title == "Verifying read") return cartBytes();
  // A file that can't be examined counts as 0 bytes, which turns the rate off.
  if (title == "Verifying a ROM" || title == "Writing Cartridge" || title == "Reading back")
    return std::min(fileBytes(file), cartBytes());
  return 0;
}
