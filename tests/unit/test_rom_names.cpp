// Names for ROM files: the backup name proposed from the cartridge's ROM
// name, the name and folder of a safety copy, and the display name of a
// chosen path.
#include <gtest/gtest.h>

#include <time.h>

#include <cstring>
#include <string>

#include "ops/path_names.h"
#include "ops/save_safety_copy.h"
#include "support/test_system.h"

namespace {

struct NameCase {
  const char* what;
  const char* bytes;  // exactly the 12 header bytes, NULs spelled out
  const char* proposed;
};

const NameCase kNameCases[] = {
    {"trailing blanks go, the inner one stays", "MY GAME     ", "MY GAME.ngp"},
    {"blanks then NULs", "GAME    \0\0\0\0", "GAME.ngp"},
    {"twelve blanks keep the first", "            ", " .ngp"},
    {"twelve NULs", "\0\0\0\0\0\0\0\0\0\0\0\0", ".ngp"},
    {"twelve letters", "ABCDEFGHIJKL", "ABCDEFGHIJKL.ngp"},
    {"every white-space class trails", "X\t\n\v\f\r \0 \0\t\0", "X.ngp"},
    {"an inner NUL ends the name", "AB\0CD       ", "AB.ngp"},
    {"a byte above 0x7F is no blank", "NAME\xA0       ", "NAME\xA0.ngp"},
};

TEST(BackupRomName, ProposedNameTrimsTheEndOnly) {
  for (const NameCase& c : kNameCases) {
    char romName[ROM_NAME_LENGTH + 1];
    std::memcpy(romName, c.bytes, ROM_NAME_LENGTH);
    romName[ROM_NAME_LENGTH] = '\0';
    EXPECT_EQ(proposedBackupName(romName), c.proposed) << c.what;
  }
}

// The name goes into a path: nothing in it may climb out of the folder, hide
// the file or trouble a shell.
TEST(SafetyCopyName, RomNameMadeSafeThenDateAndTime) {
  const struct {
    const char* bytes;
    unsigned int attempt;
    const char* name;
  } cases[] = {
      {"MY GAME     ", 1, "MY_GAME-20270115-080000.ngf"},
      {"../../etc/pw", 1, "_._.._etc_pw-20270115-080000.ngf"},
      {"A*B?C:D\\E\"F\x01", 1, "A_B_C_D_E_F_-20270115-080000.ngf"},
      {"\0\0\0\0\0\0\0\0\0\0\0\0", 1, "save-20270115-080000.ngf"},
      {"NAME\xA0       ", 2, "NAME_-20270115-080000-2.ngf"},
      {"GAME-1_v.2   ", 12, "GAME-1_v.2-20270115-080000-12.ngf"},
  };
  setVariable("TZ", "UTC");
  tzset();
  for (const auto& c : cases) {
    char romName[ROM_NAME_LENGTH + 1];
    std::memcpy(romName, c.bytes, ROM_NAME_LENGTH);
    romName[ROM_NAME_LENGTH] = '\0';
    EXPECT_EQ(safetyCopyName(romName, 1800000000, c.attempt), c.name) << c.bytes;
  }
}

TEST(BackupRomName, DisplayNameOfAChosenPath) {
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/home/user/roms/game.ngp", "game.ngp"},
      {"C:\\roms\\game.ngp", "game.ngp"},
      {"game.ngp", "game.ngp"},
      {"/roms\\odd/game.ngp", "game.ngp"},  // the slash wins over a later backslash
      {"/roms/odd\\game.ngp", "odd\\game.ngp"},
      {"/roms/", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(displayName(c.path), c.shown) << c.path;
}

}  // namespace
