// Lists of known dumps, the save blocks of a game cartridge, and the verdict
// on an image.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "cart/cart_state.h"
#include "cart/detect.h"
#include "ops/checksums.h"
#include "ops/image_report.h"
#include "ops/known_dumps.h"
#include "sim/cartridge.h"
#include "support/emulated_cart_test.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"
#include "support/scripted_frontend.h"
#include "support/test_system.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Lines = std::vector<std::string>;

class ListFiles : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = scratch_.path(name);
    writeFile(path, Bytes(text.begin(), text.end()));
    return path;
  }

  // The list loaded on a thread of its own, waited for at most 20 s: a list
  // that blocks (a FIFO whose writer never ends) fails the test rather than
  // hanging it. `release` runs after the wait and must unblock the load.
  bool loadBounded(const std::string& path, std::vector<KnownDump>* dumps,
                   const std::function<void()>& release = {}) {
    std::future<bool> loaded = std::async(std::launch::async, [&] {
      ScriptedFrontend fe;
      return loadDumpList(fe, path, dumps);
    });
    const bool finished = loaded.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (release) release();
    EXPECT_TRUE(finished) << "reading the list blocked";
    return loaded.get();
  }

  bool load(const std::string& path, std::vector<KnownDump>* dumps) {
    ScriptedFrontend fe;
    return loadDumpList(fe, path, dumps);
  }

  ScratchDir scratch_;
};

std::string hex8(unsigned long crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", crc);
  return text;
}

// One software entry of a list in MAME's format.
std::string software(const std::string& description, const std::string& serial, std::size_t size,
                     const std::string& crc, const std::string& sha1) {
  std::string info = serial.empty() ? "" : "<info name=\"serial\" value=\"" + serial + "\" />";
  return "<software name=\"x\"><description>" + description + "</description>" + info +
         "<part name=\"cart\" interface=\"ngp_cart\"><dataarea name=\"rom\" size=\"" +
         std::to_string(size) + "\"><rom name=\"x.bin\" size=\"" + std::to_string(size) +
         "\" crc=\"" + crc + "\" sha1=\"" + sha1 + "\" offset=\"000000\" /></dataarea></part>" +
         "</software>\n";
}

std::string softwareList(const std::string& entries) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE softwarelist SYSTEM \"softwarelist.dtd\">\n"
         "<softwarelist name=\"t\" description=\"test\">\n" +
         entries + "</softwarelist>\n";
}

TEST_F(ListFiles, ReadsBothFormats) {
  const std::string mame = write(
      "mame.xml", softwareList(software("Baseball &amp; Co (Euro)", "NeoP00070", 1048576,
                                        "4781AE84", "8ECE00F21AE49ED4777A9C990B2782465EF95380") +
                               software("Sample", "", 2097152, "01020304", "")));
  const std::string logiqx = write(
      "own.dat", "<?xml version=\"1.0\"?>\n<datafile><header><name>mine</name></header>"
                 "<game name=\"My Game\"><rom name=\"g.ngc\" size=\"4194304\" crc=\"a0b1c2d3\" "
                 "sha1=\"00112233445566778899aabbccddeeff00112233\"/></game>"
                 "<game name=\"short\"><description>Described</description>"
                 "<rom name=\"s.ngp\" size=\"0x80000\" crc=\"00000001\"/></game></datafile>\n");
  std::vector<KnownDump> dumps;
  LogCapture log;
  ASSERT_TRUE(load(mame, &dumps));
  ASSERT_TRUE(load(logiqx, &dumps));
  EXPECT_TRUE(log.lines().empty());
  ASSERT_EQ(dumps.size(), 4u);
  EXPECT_EQ(dumps[0].description, "Baseball & Co (Euro)");
  EXPECT_EQ(dumps[0].gameId, "NEOP0007");
  EXPECT_EQ(dumps[0].size, 1048576u);
  EXPECT_EQ(dumps[0].crc32, 0x4781ae84u);
  EXPECT_EQ(dumps[0].sha1, "8ece00f21ae49ed4777a9c990b2782465ef95380");
  EXPECT_EQ(dumps[1].gameId, "");
  EXPECT_EQ(dumps[1].sha1, "");
  EXPECT_EQ(dumps[2].description, "My Game");
  EXPECT_EQ(dumps[2].gameId, "");
  EXPECT_EQ(dumps[2].crc32, 0xa0b1c2d3u);
  EXPECT_EQ(dumps[3].description, "Described");
  EXPECT_EQ(dumps[3].size, 0x80000u);
}

// The refusal names the list; the reason, or the library's message, comes
// with it.
TEST_F(ListFiles, UnreadableListsAreSaidAndSkipped) {
  const std::string missing = scratch_.path("missing.xml");
  const std::string broken = write("broken.xml", "<softwarelist><software>");
  const std::string other = write("other.xml", "<?xml version=\"1.0\"?><catalog/>");
  const auto refusal = [](const std::string& file) {
    return "Could not read the list of known dumps '" + file + "'.";
  };
  const std::vector<std::pair<std::string, Lines>> cases = {
      {missing, {refusal(missing), "Reason: No such file or directory."}},
      {broken,
       {"List of known dumps '" + broken + "', line 1: Extra content at the end of the document",
        refusal(broken)}},
      {other, {refusal(other)}},
  };
  for (const auto& [file, lines] : cases) {
    SCOPED_TRACE(file);
    std::vector<KnownDump> dumps;
    LogCapture log;
    EXPECT_FALSE(load(file, &dumps));
    EXPECT_TRUE(dumps.empty());
    EXPECT_EQ(log.lines(), lines);
  }
}

TEST_F(ListFiles, ExternalEntitiesAreNotFetched) {
  const std::string secret = write("secret.txt", "SECRET");
  const std::string list = write(
      "entity.xml", "<?xml version=\"1.0\"?><!DOCTYPE datafile [<!ENTITY e SYSTEM \"" + secret +
                        "\">]><datafile><game name=\"g\"><description>&e;"
                        "</description><rom name=\"r\" size=\"1\" crc=\"00000001\"/>"
                        "</game></datafile>");
  std::vector<KnownDump> dumps;
  LogCapture log;
  load(list, &dumps);
  for (const KnownDump& d : dumps) EXPECT_EQ(d.description.find("SECRET"), std::string::npos);
}

// A Logiqx list of one game holding `rom`, after `prolog` (declarations,
// comments) and with `more` inside the game.
std::string datafile(const std::string& prolog, const std::string& description,
                     const std::string& more = "") {
  return "<?xml version=\"1.0\"?>\n" + prolog + "<datafile><game name=\"g\"><description>" +
         description + "</description>" + more +
         "<rom name=\"r\" size=\"1\" crc=\"00000001\"/></game></datafile>\n";
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// `count` attributes a0="v" a1="v" ...
std::string manyAttributes(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=\"v\"";
  return out;
}

// Lists no real list resembles, each refused at once with the reason, the
// library silent on stderr, and nothing of them kept.
TEST_F(ListFiles, HostileListsAreRefused) {
  int writer = -1;
  const std::string declares =
      "Reason: it declares entities or attribute defaults of its own, as no list of known "
      "dumps does.";
  const std::string attributes =
      "Reason: an element has more than 64 attributes, more than any list of known dumps.";
  struct Case {
    const char* what;
    std::function<std::string()> make;
    std::string reason;
    std::optional<SystemFeature> needs = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"FIFO with a writer that never ends",
       [&] {
         const std::string path = scratch_.path("list.fifo");
         EXPECT_EQ(makeFifo(path), 0);
         writer = open(path.c_str(), O_RDWR);
         return path;
       },
       "Reason: it is a FIFO, not a regular file.", SystemFeature::Fifos},
      {"directory", [&] { return scratch_.dir(); },
       "Reason: it is a directory, not a regular file."},
      {"larger than any list",
       [&] {
         const std::string path = write("huge.xml", datafile("", "Huge"));
         std::filesystem::resize_file(path, MAX_DUMP_LIST_BYTES + 1);
         return path;
       },
       "Reason: it is larger than 64 MiB, more than any list of known dumps."},
      {"entity referenced again and again",
       [&] {
         return write("bomb.xml", datafile("<!DOCTYPE datafile [<!ENTITY e \"" +
                                               repeated("x", 1000) + "\">]>\n",
                                           repeated("&e;", 1000)));
       },
       declares},
      {"attribute defaults",
       [&] {
         return write("defaults.xml",
                      datafile("<!DOCTYPE datafile [<!ATTLIST rom extra CDATA \"x\">]>\n", "D"));
       },
       declares},
      {"element with 1000 attributes",
       [&] {
         return write("attributes.xml",
                      datafile("", "A", "<rom name=\"s\"" + manyAttributes(1000) + "/>"));
       },
       attributes},
      {"65 attributes after a comment holding a quote",
       [&] {
         return write("quoted.xml",
                      datafile("<!-- don't -->\n", "A", "<rom" + manyAttributes(65) + "/>"));
       },
       attributes},
      {"UTF-16",
       [&] {
         const std::string text = datafile("", "U");
         Bytes bytes = {0xFF, 0xFE};
         for (char c : text) bytes.insert(bytes.end(), {static_cast<unsigned char>(c), 0});
         writeFile(scratch_.path("utf16.xml"), bytes);
         return scratch_.path("utf16.xml");
       },
       "Reason: it is in an encoding other than UTF-8, ASCII or ISO-8859; lists of known "
       "dumps are not."},
      // The library would switch to UCS-4 and read through a null pointer.
      {"UCS-4 by its first bytes",
       [&] {
         Bytes bytes = {'<', 0, 0, 0};
         const std::string text = datafile("", "U");
         bytes.insert(bytes.end(), text.begin(), text.end());
         writeFile(scratch_.path("ucs4.xml"), bytes);
         return scratch_.path("ucs4.xml");
       },
       "Reason: it is in an encoding other than UTF-8, ASCII or ISO-8859; lists of known "
       "dumps are not."},
  };
  for (const Case& c : cases) {
    if (c.needs && !caseRunsWith(*c.needs, c.what)) continue;
    SCOPED_TRACE(c.what);
    const std::string path = c.make();
    std::vector<KnownDump> dumps;
    LogCapture log;
    testing::internal::CaptureStderr();
    const bool loaded = loadBounded(path, &dumps, [&] {
      if (writer >= 0) close(writer);
      writer = -1;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(dumps.empty());
    EXPECT_EQ(log.lines(),
              (Lines{"Could not read the list of known dumps '" + path + "'.", c.reason}));
  }
}

// What looks like markup inside comments, CDATA, quoted values and a
// declaration of elements counts for no attributes; ISO-8859-1 is read too.
TEST_F(ListFiles, ListsOfEveryLegalShapeLoad) {
  const std::string equals = repeated("a='b' ", 70);
  const std::string tricky =
      datafile("<!DOCTYPE datafile SYSTEM \"x[1].dtd\" [\n<!-- " + equals +
                   " -->\n<!ELEMENT datafile ANY>\n"
                   "<?pi " +
                   equals + "?>]>\n<!-- <a " + equals + "> ' -->\n",
               "Tricky<![CDATA[ <a " + equals + "> ]]>",
               "<rom name=\"q\" size=\"2\" crc=\"00000002\" note=\"> " + equals + "\"/>");
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<datafile><game name=\"Caf\xE9\">"
      "<rom name=\"r\" size=\"1\" crc=\"00000001\"/></game></datafile>\n";
  std::vector<KnownDump> dumps;
  LogCapture log;
  ASSERT_TRUE(load(write("tricky.xml", tricky), &dumps));
  ASSERT_TRUE(load(write("latin1.xml", latin1), &dumps));
  EXPECT_EQ(log.lines(), Lines{});
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(dumps[0].description, "Tricky <a " + equals + "> ");
  EXPECT_EQ(dumps[0].crc32, 2u);
  EXPECT_EQ(dumps[2].description, "Caf\xC3\xA9");
}

// Control characters in a name would act on the terminal or split the log
// line: they are shown as \uXXXX.
TEST_F(ListFiles, ControlCharactersInNamesAreEscaped) {
  std::vector<KnownDump> dumps;
  LogCapture log;
  ASSERT_TRUE(load(write("c1.xml", datafile("", "A\xC2\x9B"
                                                "31mB\tC\x7F"
                                                "D\xC2\xA0")),
                   &dumps));
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].description, "A\\u009B31mB\\u0009C\\u007FD\xC2\xA0");
}

// The library's messages come into the log, a few per list.
TEST_F(ListFiles, LibraryMessagesAreLoggedAndBounded) {
  const std::string path = write("ns.xml", datafile("", "N", repeated("<x:y/>", 1000)));
  std::vector<KnownDump> dumps;
  LogCapture log;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(load(path, &dumps));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const std::string message =
      "List of known dumps '" + path + "', line 2: Namespace prefix x on y is not defined";
  EXPECT_EQ(log.lines(),
            (Lines{message, message, message, message, message,
                   "List of known dumps '" + path + "': 995 more messages left out."}));
  EXPECT_EQ(dumps.size(), 1u);
}

// Ctrl-C reaches a list being read, between its pieces, and nothing is judged.
TEST_F(ListFiles, AStopEndsTheReading) {
  std::string entries;
  for (int i = 0; i < 2000; ++i)
    entries += software("Game " + std::to_string(i), "", 1, "00000001", "");
  const std::string big = write("big.xml", softwareList(entries));
  ASSERT_GT(readFile(big).size(), 3u * 65536);
  for (long stopAt : {1, 2}) {
    SCOPED_TRACE(stopAt);
    ScriptedFrontend fe;
    fe.stopAtTest(stopAt);
    std::vector<KnownDump> dumps;
    LogCapture log;
    EXPECT_FALSE(loadKnownDumps(fe, {big}, &dumps));
    EXPECT_TRUE(dumps.empty());
    EXPECT_EQ(log.lines(), Lines{"Known dumps: stopped while reading the lists; no verdict."});
  }
}

TEST_F(ListFiles, ShippedListsAreFoundBesideTheBuiltProgram) {
  // The tests run from a folder below the build tree's, where no lists are:
  // only the user's lists count.
  EXPECT_EQ(shippedDumpListDir(), "");
  const std::vector<std::string> userLists = {
      write("a.xml", softwareList(software("A", "", 1, "00000001", "")))};
  LogCapture log;
  ScriptedFrontend fe;
  std::vector<KnownDump> dumps;
  EXPECT_TRUE(loadKnownDumps(fe, userLists, &dumps));
  EXPECT_EQ(dumps.size(), 1u);
}

// A list is parsed at its first look-up and taken as parsed at the next,
// until its size or modification time changes. The file is rewritten behind
// the program's back, its time set back, to show which.
TEST_F(ListFiles, AListIsParsedAgainOnlyOnceItChanged) {
  const std::string path = write("mine.xml", softwareList(software("Game A", "", 1, "01", "")));
  // An hour old: a list written just now is read again at every look-up.
  const auto firstTime = std::filesystem::last_write_time(path) - std::chrono::hours(1);
  std::filesystem::last_write_time(path, firstTime);
  const auto lookUp = [&] {
    ScriptedFrontend fe;
    std::vector<KnownDump> dumps;
    EXPECT_TRUE(loadKnownDumps(fe, {path}, &dumps));
    return dumps.size() == 1 ? dumps[0].description : "";
  };
  const auto rewrite = [&](const std::string& name, std::chrono::seconds later) {
    write("mine.xml", softwareList(software(name, "", 1, "01", "")));
    std::filesystem::last_write_time(path, firstTime + later);
  };
  EXPECT_EQ(lookUp(), "Game A");
  rewrite("Game B", std::chrono::seconds(0));
  EXPECT_EQ(lookUp(), "Game A");
  std::filesystem::last_write_time(path, firstTime + std::chrono::seconds(1));
  EXPECT_EQ(lookUp(), "Game B");
  rewrite("Game CC", std::chrono::seconds(1));
  EXPECT_EQ(lookUp(), "Game CC");
  forgetDumpLists();
  rewrite("Game DD", std::chrono::seconds(1));
  EXPECT_EQ(lookUp(), "Game DD");
}

// A list written just now may be written again within the same time stamp:
// it is read again until it has settled.
TEST_F(ListFiles, AListWrittenJustNowIsReadAgain) {
  const std::string path = write("fresh.xml", softwareList(software("Game A", "", 1, "01", "")));
  const auto written = std::filesystem::last_write_time(path);
  const auto lookUp = [&] {
    ScriptedFrontend fe;
    std::vector<KnownDump> dumps;
    EXPECT_TRUE(loadKnownDumps(fe, {path}, &dumps));
    return dumps.size() == 1 ? dumps[0].description : "";
  };
  EXPECT_EQ(lookUp(), "Game A");
  write("fresh.xml", softwareList(software("Game B", "", 1, "01", "")));
  std::filesystem::last_write_time(path, written);
  EXPECT_EQ(lookUp(), "Game B");
}

// Each look-up says what the list's parse said, whether the list was parsed
// then or before: the library's messages of a list it read, and those and
// the refusal of one it could not.
TEST_F(ListFiles, EveryLookUpSaysTheListsLines) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t dumps;
  };
  const std::vector<Case> cases = {
      {"read, with messages", datafile("", "N", repeated("<x:y/>", 7)), 1},
      {"not well-formed", "<softwarelist><software name=\"x\">", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = write(std::string(c.what) + ".xml", c.text);
    std::vector<Lines> said;
    for (int i = 0; i < 2; ++i) {
      ScriptedFrontend fe;
      std::vector<KnownDump> dumps;
      LogCapture log;
      EXPECT_TRUE(loadKnownDumps(fe, {path}, &dumps));
      EXPECT_EQ(dumps.size(), c.dumps);
      said.push_back(log.lines());
    }
    EXPECT_GE(said[0].size(), 2u);
    EXPECT_EQ(said[1], said[0]);
  }
}

// The image of a 4 Mbit game NEOP0007 whose save block holds a save.
Bytes playedImage() {
  Bytes image(0x80000);
  unsigned int x = 99;
  for (unsigned char& b : image) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  image[0x20] = 0x07;
  image[0x21] = 0x00;
  return image;
}

TEST_F(ListFiles, VerdictOnAnImage) {
  const Bytes played = playedImage();
  Bytes fresh = played;
  blankRanges(&fresh, gameSaveRanges(fresh.size()));
  const ImageSums playedSums = imageSums(played), freshSums = imageSums(fresh);
  const std::string size = std::to_string(played.size());
  const std::string exact =
      software("Exact", "NeoP00070", played.size(), hex8(playedSums.crc32), playedSums.sha1);
  const std::string unplayed =
      software("Unplayed", "NeoP00070", fresh.size(), hex8(freshSums.crc32), freshSums.sha1);
  const std::string otherRev = software("Game (Rev 1)", "NeoP00070", played.size(), "12345678", "");
  const std::string otherGame = software("Other Game", "NeoP00080", played.size(), "87654321", "");
  // The CRC alone does not make a match when the list gives a SHA-1.
  const std::string sameCrc = software("Same CRC", "", played.size(), hex8(playedSums.crc32),
                                       "0000000000000000000000000000000000000000");
  const std::string unplayedSameCrc =
      software("Unplayed Same CRC", "", fresh.size(), hex8(freshSums.crc32),
               "0000000000000000000000000000000000000000");
  struct Case {
    const char* what;
    std::string entries;
    DumpVerdict verdict;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"exact", otherGame + exact, DumpVerdict::Known, {"Known dumps: matches 'Exact'."}},
      {"played",
       otherRev + unplayed,
       DumpVerdict::KnownApartFromSaves,
       {"Known dumps: matches 'Unplayed' once the save blocks are blanked (a played cartridge, "
        "its code intact)."}},
      {"same ID",
       otherGame + otherRev + sameCrc,
       DumpVerdict::Mismatch,
       {"Known dumps: does not match NEOP0007 'Game (Rev 1)' (CRC32 12345678).",
        "Known dumps: this may be a bad read; clean the contacts and read it again."}},
      {"unknown", otherGame, DumpVerdict::Unknown, {"Known dumps: not in the lists."}},
      {"blanked, same CRC only",
       unplayedSameCrc,
       DumpVerdict::Unknown,
       {"Known dumps: not in the lists."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<KnownDump> dumps;
    ASSERT_TRUE(load(write("list.xml", softwareList(c.entries)), &dumps));
    LogCapture log;
    EXPECT_EQ(identifyImage(played, playedSums, gameSaveRanges(played.size()), dumps), c.verdict);
    EXPECT_EQ(log.lines(), c.lines);
  }
  LogCapture log;
  EXPECT_EQ(identifyImage(played, playedSums, {}, {}), DumpVerdict::NoList);
  EXPECT_EQ(log.lines(), Lines{"Known dumps: no list to compare with."});
}

// The program's idea of a game cartridge's save blocks is the emulated game
// cartridges' layout, block for block.
class SaveBlocks : public EmulatedCartTest {};

TEST_F(SaveBlocks, GameLayoutAndTheCartridgesOwnMapAgree) {
  for (const char* preset : {"official-4m", "official-8m", "official-16m", "official-2x16m"}) {
    SCOPED_TRACE(preset);
    ASSERT_TRUE(insert(preset));
    std::vector<std::pair<unsigned long, unsigned long>> unprotected;
    for (int pos = 0; pos < 2 && emu->cart().chip(pos); ++pos) {
      sim::FlashChip& chip = emu->chip(pos);
      for (int b = 0; b < chip.blockCount(); ++b)
        if (!chip.isProtected(b))
          unprotected.push_back({pos * 0x200000ul + chip.blockBase(b), chip.blockSize(b)});
    }
    unsigned long bytes = 0;
    for (int pos = 0; pos < 2 && emu->cart().chip(pos); ++pos) bytes += emu->chip(pos).sizeBytes();

    auto pairs = [](const std::vector<ByteRange>& ranges) {
      std::vector<std::pair<unsigned long, unsigned long>> out;
      for (const ByteRange& r : ranges) out.push_back({r.start, r.size});
      return out;
    };
    EXPECT_EQ(pairs(gameSaveRanges(bytes)), unprotected);
    unsigned char total = 0;
    checkCart(&total, nullptr, nullptr, nullptr, true, false);
    EXPECT_EQ(pairs(cartSaveRanges()), unprotected);
    EXPECT_EQ(G_chipSize[0], emu->chip(0).sizeBytes() >> 17) << "the cartridge state was changed";
  }
  EXPECT_TRUE(gameSaveRanges(0x80001).empty());
  EXPECT_TRUE(gameSaveRanges(0x300000).empty());
}

TEST(BlankRanges, StopsAtTheImagesEnd) {
  Bytes image(0x100, 0);
  blankRanges(&image, {{0x10, 0x10}, {0xF8, 0x100}, {0x200, 0x10}});
  for (std::size_t i = 0; i < image.size(); ++i)
    EXPECT_EQ(image[i], (i >= 0x10 && i < 0x20) || i >= 0xF8 ? 0xFF : 0x00) << i;
}

}  // namespace
