/*
 * Fits the program's own save-game format to the common parse, blocks and write steps. Parsing
 * first tests the header, then hands the file to the general reader while its log lines are
 * caught, so that a refusal becomes a reason instead of output. Writing builds the file header
 * from the block count and sizes, then appends each block behind its own header.
 */
#include "ops/save_vanterra.h"

#include "link/log.h"
#include "ops/little_endian.h"
#include "ops/savegame_file.h"

namespace {

// The emulators' layouts share our version word but keep their length in
// bytes 4-7, which ours leaves zero.
bool headerIsOurs(const std::vector<unsigned char>& file, std::string* whyNot) {
  // The size test must come first, as the others read the header's bytes. The stored length has to
  // match exactly, so a file cut short or with bytes added is refused.
  if (file.size() < SAVEGAME_HEADER_SIZE || getLE(file.data(), 2) != SAVEGAME_VERSION ||
      getLE(file.data() + 4, 4) != 0 || getLE(file.data() + 8, 8) != file.size()) {
    *whyNot = "no 16-byte header with version 0x0053 and the file's length";
    return false;
  }
  return true;
}

// The reader's first line, without the name of the function that logged it.
std::string withoutPrefix(const std::string& line) {
  // Only the first ": " counts: "reader: bad block: 3" becomes "bad block: 3".
  const std::string::size_type colon = line.find(": ");
  return colon == std::string::npos ? line : line.substr(colon + 2);
}

}  // namespace

bool parseVanterraSave(const std::vector<unsigned char>& file, SaveData* records,
                       std::string* whyNot) {
  if (!headerIsOurs(file, whyNot)) return false;
  // The reader logs its reason; recognition is silent and keeps it instead.
  std::string first;
  // The sink refers to the local `first`, so the old sink must be back before this function
  // returns, whether or not the read succeeds.
  const LogSink before = setLogSink([&first](const std::string& line) {
    if (first.empty()) first = withoutPrefix(line);
  });
  SaveGame save;
  const bool read = parseSaveGame(file, "", &save);
  setLogSink(before);
  if (!read) {
    *whyNot = first;
    return false;
  }
  records->blocks.clear();
  // Each block's bytes are copied into a vector of their own, so `records` does not depend on
  // `save`.
  for (const SaveBlock& b : save.blocks)
    records->blocks.push_back({b.cartAddr, std::vector<unsigned char>(b.data, b.data + b.len)});
  return true;
}

bool vanterraSaveBlocks(const SaveData& records, const std::vector<unsigned char>&,
                        SaveData* blocks) {
  *blocks = records;
  return true;
}

bool writeVanterraSave(const SaveData& blocks, const std::vector<unsigned char>&,
                       std::vector<unsigned char>* file, std::size_t* records) {
  // Must precede the narrowing of the count to 16 bits below.
  if (blocks.blocks.size() > SAVEGAME_MAX_BLOCKS) {
    printWindow("Our save-game file holds at most %u blocks; this save has %lu.",
                SAVEGAME_MAX_BLOCKS, static_cast<unsigned long>(blocks.blocks.size()));
    return false;
  }
  SaveGameHeader header;
  header.numBlocks = static_cast<std::uint16_t>(blocks.blocks.size());
  // Each block adds its header and its data: two blocks of 0x2000 bytes add 2 * (16 + 0x2000) =
  // 0x4020. The sum has to be ready before the header is encoded.
  for (const SaveDataBlock& b : blocks.blocks) header.len += SAVEGAME_HEADER_SIZE + b.bytes.size();
  file->assign(SAVEGAME_HEADER_SIZE, 0);
  encodeFileHeader(header, file->data());
  for (const SaveDataBlock& b : blocks.blocks) {
    unsigned char raw[SAVEGAME_HEADER_SIZE];
    encodeBlockHeader({cartToConsoleAddr(b.cartAddr), b.bytes.size()}, raw);
    file->insert(file->end(), raw, raw + sizeof raw);
    file->insert(file->end(), b.bytes.begin(), b.bytes.end());
  }
  *records = blocks.blocks.size();
  return true;
}
