#include "ops/known_dumps.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "link/log.h"
#include "ops/input_file.h"
#include "ops/xml_tag_scan.h"
#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;

// The piece of a list read between two stop tests.
constexpr std::size_t LIST_CHUNK_BYTES = 64 << 10;
// The library's messages logged for one list: enough to find the fault, and a
// list with one on every line cannot flood the log.
constexpr int MAX_LIBRARY_MESSAGES = 5;

// Control characters would move the cursor, start a terminal's escape
// sequence or split the log line: C0 (U+0000..U+001F), DEL and C1
// (U+0080..U+009F, in UTF-8 C2 80..C2 9F) are shown as \uXXXX. The parser
// hands over UTF-8.
std::string shown(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned int code = static_cast<unsigned char>(text[i]);
    const unsigned int next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const bool c1 = code == 0xC2 && next >= 0x80 && next <= 0x9F;
    if (c1) code = next;
    if (code >= 0x20 && code != 0x7F && !c1) {
      out += text[i];
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
    out += escaped;
    if (c1) ++i;
  }
  return out;
}

// The attributes of an element as SAX2 hands them over: name, prefix, URI,
// value and its end for each.
struct Attributes {
  int count;
  const xmlChar** values;

  std::string operator[](const char* name) const {
    for (const xmlChar** a = values; a < values + 5 * count; a += 5)
      if (xmlStrEqual(a[0], reinterpret_cast<const xmlChar*>(name)))
        return std::string(reinterpret_cast<const char*>(a[3]), a[4] - a[3]);
    return {};
  }
};

// Size and sums of one rom element; false when it lacks a number it needs.
bool readRom(const Attributes& rom, KnownDump* dump) {
  const std::string size = rom["size"], crc = rom["crc"];
  if (size.empty() || crc.empty()) return false;
  char* end = nullptr;
  dump->size = std::strtoul(size.c_str(), &end, 0);
  if (*end != '\0') return false;
  dump->crc32 = std::strtoul(crc.c_str(), &end, 16);
  if (*end != '\0') return false;
  dump->sha1 = rom["sha1"];
  std::transform(dump->sha1.begin(), dump->sha1.end(), dump->sha1.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return true;
}

// A serial "NeoPdddd0" names the game ID dddd.
std::string gameIdOfSerial(const std::string& serial) {
  if (serial.size() != 9 || serial.compare(0, 4, "NeoP") != 0 || serial[8] != '0') return {};
  return "NEOP" + serial.substr(4, 4);
}

// The known dumps of a list, gathered element by element as the parser meets
// them, so no tree of the whole list is ever built.
//   softwarelist > software > description, info[serial], part > dataarea > rom
//   datafile > game[name] (or machine) > description?, rom
struct ListReader {
  bool softwareList = false, datafile = false;  // by the root element
  std::vector<std::string> open;                // the open elements, the root first
  KnownDump entry;                              // the software or game being read
  std::vector<KnownDump> roms;                  // its roms
  bool inDescription = false, described = false;
  std::vector<KnownDump> dumps;

  bool inEntry() const {
    if (open.size() < 2) return false;
    return (softwareList && open[1] == "software") ||
           (datafile && (open[1] == "game" || open[1] == "machine"));
  }

  bool atRom() const {
    if (softwareList) return open.size() == 5 && open[2] == "part" && open[3] == "dataarea";
    return open.size() == 3;
  }

  void start(const std::string& name, const Attributes& attributes) {
    open.push_back(name);
    if (open.size() == 1) {
      softwareList = name == "softwarelist";
      datafile = name == "datafile";
    } else if (open.size() == 2 && inEntry()) {
      entry = {};
      roms.clear();
      described = false;
      if (datafile) entry.description = attributes["name"];
    } else if (inEntry()) {
      inEntryElement(name, attributes);
    }
  }

  void inEntryElement(const std::string& name, const Attributes& attributes) {
    // A software list's last description counts, a datafile's first.
    if (open.size() == 3 && name == "description" && (softwareList || !described)) {
      inDescription = true;
      entry.description.clear();
    }
    if (open.size() == 3 && softwareList && name == "info" && attributes["name"] == "serial")
      entry.gameId = gameIdOfSerial(attributes["value"]);
    KnownDump rom;
    if (name == "rom" && atRom() && readRom(attributes, &rom)) roms.push_back(rom);
  }

  void text(const char* bytes, int length) {
    if (inDescription) entry.description.append(bytes, static_cast<std::size_t>(length));
  }

  void end() {
    const bool entryEnds = open.size() == 2 && inEntry();
    if (open.size() == 3 && inDescription) {
      inDescription = false;
      described = true;
    }
    open.pop_back();
    if (!entryEnds) return;
    for (KnownDump& rom : roms) {
      rom.description = shown(entry.description);
      rom.gameId = entry.gameId;
      dumps.push_back(rom);
    }
  }
};

// One list being read: the parser's private data.
struct ListLoad {
  std::string path;
  xmlParserCtxtPtr parser = nullptr;
  ListReader reader;
  std::string refusal;  // the reason line once the list is refused
  int messages = 0;
  bool failed = false;             // the library found an error that ends the parse
  std::vector<std::string> lines;  // what the parse logged, to be said again

  void say(const std::string& line) {
    printWindow("%s", line.c_str());
    lines.push_back(line);
  }
};

ListLoad* loadOf(void* parser) {
  return static_cast<ListLoad*>(static_cast<xmlParserCtxtPtr>(parser)->_private);
}

void refuse(ListLoad* load, const std::string& reason) {
  if (load->refusal.empty()) load->refusal = reason;
  xmlStopParser(load->parser);
}

const char* const DECLARES =
    "Reason: it declares entities or attribute defaults of its own, as no list of known dumps "
    "does.";
const std::string TOO_LARGE = "Reason: it is larger than " +
                              std::to_string(MAX_DUMP_LIST_BYTES >> 20) +
                              " MiB, more than any list of known dumps.";
const std::string TOO_MANY_ATTRIBUTES = "Reason: an element has more than " +
                                        std::to_string(MAX_DUMP_LIST_ATTRIBUTES) +
                                        " attributes, more than any list of known dumps.";

// An entity could be referenced thousands of times, and attribute defaults
// add attributes to every element the scan of start tags counted: a list of
// known dumps needs neither.
void onEntityDecl(void* parser, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  refuse(loadOf(parser), DECLARES);
}

void onUnparsedEntityDecl(void* parser, const xmlChar*, const xmlChar*, const xmlChar*,
                          const xmlChar*) {
  refuse(loadOf(parser), DECLARES);
}

void onAttributeDecl(void* parser, const xmlChar*, const xmlChar*, int, int,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree) {
  xmlFreeEnumeration(tree);  // ours to free, as the library's own handler does
  if (defaultValue) refuse(loadOf(parser), DECLARES);
}

void onStartElement(void* parser, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
                    const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
  loadOf(parser)->reader.start(reinterpret_cast<const char*>(localName),
                               {attributeCount, attributes});
}

void onEndElement(void* parser, const xmlChar*, const xmlChar*, const xmlChar*) {
  loadOf(parser)->reader.end();
}

void onText(void* parser, const xmlChar* text, int length) {
  loadOf(parser)->reader.text(reinterpret_cast<const char*>(text), length);
}

// Every message of the library while a list is read; the parse stops at the
// first error (a namespace's excepted, which leaves the list readable), so
// the scan of start tags and the parser never read the text differently.
void onMessage(void* data, xmlErrorPtr error) {
  ListLoad* load = static_cast<ListLoad*>(data);
  if (++load->messages <= MAX_LIBRARY_MESSAGES) {
    std::string message = error->message ? error->message : "";
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back())))
      message.pop_back();
    load->say("List of known dumps '" + load->path + "', line " + std::to_string(error->line) +
              ": " + shown(message));
  }
  const bool fatal = error->level == XML_ERR_FATAL ||
                     (error->level == XML_ERR_ERROR && error->domain != XML_FROM_NAMESPACE);
  if (!fatal) return;
  load->failed = true;
  if (load->parser) xmlStopParser(load->parser);
}

xmlSAXHandler listHandler() {
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = onStartElement;
  sax.endElementNs = onEndElement;
  sax.characters = onText;
  sax.cdataBlock = onText;
  sax.entityDecl = onEntityDecl;
  sax.unparsedEntityDecl = onUnparsedEntityDecl;
  sax.attributeDecl = onAttributeDecl;
  return sax;
}

const char* const OTHER_ENCODING =
    "Reason: it is in an encoding other than UTF-8, ASCII or ISO-8859; lists of known dumps are "
    "not.";

// What the first bytes tell of the encoding, before the library is given
// them: a start in UTF-16, UCS-4 or EBCDIC is no list of known dumps, and the
// library's switch to UCS-4 reads through a null pointer.
bool asciiBasedStart(const char* bytes, std::size_t length) {
  const xmlCharEncoding found =
      xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes),
                            static_cast<int>(std::min<std::size_t>(length, 4)));
  return found == XML_CHAR_ENCODING_NONE || found == XML_CHAR_ENCODING_UTF8;
}

// The scan of start tags reads bytes below 0x80 as ASCII: so must the list's
// encoding. No converter means UTF-8.
bool asciiBased(xmlParserCtxtPtr parser) {
  const xmlParserInputBufferPtr input = parser->input ? parser->input->buf : nullptr;
  if (!input || !input->encoder) return true;
  std::string name = input->encoder->name ? input->encoder->name : "";
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name == "ASCII" || name == "US-ASCII" || name.compare(0, 9, "ISO-8859-") == 0;
}

// The library's messages go to `load` while this lives, none to stderr.
class LibraryMessages {
 public:
  explicit LibraryMessages(ListLoad* load)
      : saved_(xmlStructuredError), savedData_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(load, onMessage);
  }
  ~LibraryMessages() { xmlSetStructuredErrorFunc(savedData_, saved_); }
  LibraryMessages(const LibraryMessages&) = delete;
  LibraryMessages& operator=(const LibraryMessages&) = delete;

 private:
  xmlStructuredErrorFunc saved_;
  void* savedData_;
};

enum class Parse { Done, Refused, Stopped };

// Feeds the open file to the parser piece by piece, each scanned first.
Parse feed(Frontend& fe, std::FILE* file, ListLoad* load) {
  StartTagScanner scanner(MAX_DUMP_LIST_ATTRIBUTES);
  std::vector<char> piece(LIST_CHUNK_BYTES);
  unsigned long total = 0;
  for (;;) {
    if (fe.stopRequested()) return Parse::Stopped;
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), file);
    total += got;
    // The file may have grown since its size was checked.
    if (total > MAX_DUMP_LIST_BYTES) {
      refuse(load, TOO_LARGE);
      return Parse::Refused;
    }
    if (total == got && !asciiBasedStart(piece.data(), got)) refuse(load, OTHER_ENCODING);
    if (!scanner.feed(piece.data(), got)) refuse(load, TOO_MANY_ATTRIBUTES);
    if (!load->refusal.empty()) return Parse::Refused;
    xmlParseChunk(load->parser, piece.data(), static_cast<int>(got), got == 0);
    if (!asciiBased(load->parser)) refuse(load, OTHER_ENCODING);
    if (!load->refusal.empty() || load->failed || std::ferror(file)) return Parse::Refused;
    if (got == 0) return Parse::Done;
  }
}

bool couldNotRead(const std::string& path, const std::string& reason) {
  printWindow("Could not read the list of known dumps '%s'.", path.c_str());
  if (!reason.empty()) printWindow("%s", reason.c_str());
  return false;
}

// Parses the open regular file into load->reader. Refused: not well-formed
// XML, or beyond the limits (load->refusal says which, when it is known).
Parse parseList(Frontend& fe, std::FILE* file, ListLoad* load) {
  if (inputFileSize(file) > MAX_DUMP_LIST_BYTES) {
    load->refusal = TOO_LARGE;
    return Parse::Refused;
  }
  xmlSAXHandler sax = listHandler();
  LibraryMessages messages(load);
  load->parser = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, load->path.c_str());
  if (!load->parser) return Parse::Refused;
  load->parser->_private = load;
  // No network, and no DTD loaded; entities are never substituted.
  xmlCtxtUseOptions(load->parser, XML_PARSE_NONET);
  Parse parse = feed(fe, file, load);
  if (parse == Parse::Done && !load->parser->wellFormed) parse = Parse::Refused;
  // The library's own handlers start a document for a DTD; the context does
  // not free it.
  if (load->parser->myDoc) xmlFreeDoc(load->parser->myDoc);
  xmlFreeParserCtxt(load->parser);
  load->parser = nullptr;
  if (load->messages > MAX_LIBRARY_MESSAGES)
    load->say("List of known dumps '" + load->path + "': " +
              std::to_string(load->messages - MAX_LIBRARY_MESSAGES) + " more messages left out.");
  return parse;
}

// Reads the list at load->path into load->reader; as loadDumpList.
bool readList(Frontend& fe, ListLoad* load) {
  const std::string& path = load->path;
  std::string reason;
  // Only a regular file is opened, and opening never waits for a FIFO's writer.
  std::FILE* file = openInputFile(path.c_str(), &reason);
  if (!file) return couldNotRead(path, reason);
  const Parse parse = parseList(fe, file, load);
  std::fclose(file);
  if (parse == Parse::Stopped) return false;
  const bool known = parse == Parse::Done && (load->reader.softwareList || load->reader.datafile);
  return known || couldNotRead(path, load->refusal);
}

// A list read whole: what it gave, and what its file was then. Every
// operation looks the lists up, and a GUI runs many in one process. Kept by
// the path as given, which its lines name.
struct ParsedList {
  std::uintmax_t size = 0;
  fs::file_time_type modified{};
  std::vector<KnownDump> dumps;
  std::vector<std::string> lines;  // the library's messages, said again at each look-up
};

std::map<std::string, ParsedList>& parsedLists() {
  static std::map<std::string, ParsedList> lists;
  return lists;
}

// False for a file without them (gone, a FIFO): such a list is read again.
bool stampOf(const fs::path& path, ParsedList* list) {
  std::error_code ec;
  list->size = fs::file_size(path, ec);
  if (ec) return false;
  list->modified = fs::last_write_time(path, ec);
  return !ec;
}

// A file written in the last moments may be written again within the same
// time stamp (a coarse clock; seconds on some file systems) and the same size
// unseen: such a list is not kept, and the next look-up reads it again.
bool settled(fs::file_time_type modified) {
  return modified < fs::file_time_type::clock::now() - std::chrono::seconds(2);
}

// The list parsed once per process and again when its size or modification
// time changed. A list that fails is not kept: it fails, with its lines,
// each time it is asked for.
bool loadDumpListOnce(Frontend& fe, const std::string& path, std::vector<KnownDump>* out) {
  ParsedList now;
  const bool stamped = stampOf(fs::u8path(path), &now);
  auto& lists = parsedLists();
  const auto kept = lists.find(path);
  if (stamped && kept != lists.end() && kept->second.size == now.size &&
      kept->second.modified == now.modified) {
    for (const std::string& line : kept->second.lines) printWindow("%s", line.c_str());
    out->insert(out->end(), kept->second.dumps.begin(), kept->second.dumps.end());
    return true;
  }
  if (kept != lists.end()) lists.erase(kept);
  ListLoad load;
  load.path = path;
  if (!readList(fe, &load)) return false;
  out->insert(out->end(), load.reader.dumps.begin(), load.reader.dumps.end());
  if (!stamped || !settled(now.modified)) return true;
  now.dumps = std::move(load.reader.dumps);
  now.lines = std::move(load.lines);
  lists[path] = std::move(now);
  return true;
}

}  // namespace

bool loadDumpList(Frontend& fe, const std::string& path, std::vector<KnownDump>* out) {
  ListLoad load;
  load.path = path;
  if (!readList(fe, &load)) return false;
  out->insert(out->end(), load.reader.dumps.begin(), load.reader.dumps.end());
  return true;
}

void forgetDumpLists() { parsedLists().clear(); }

std::string shippedDumpListDir() {
  const std::string dir = programFolder();
  if (dir.empty()) return {};
  // Installed under a prefix, or beside the program (a build, Windows).
  const fs::path program = fs::u8path(dir);
  for (const fs::path& candidate :
       {program / ".." / "share" / "vanterra" / "known-dumps", program / "known-dumps"}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return candidate.lexically_normal().u8string();
  }
  return {};
}

bool loadKnownDumps(Frontend& fe, const std::vector<std::string>& userLists,
                    std::vector<KnownDump>* dumps) {
  std::vector<std::string> files;
  const std::string dir = shippedDumpListDir();
  std::error_code ec;
  if (!dir.empty())
    for (const fs::directory_entry& e : fs::directory_iterator(fs::u8path(dir), ec))
      if (e.path().extension() == ".xml") files.push_back(e.path().u8string());
  std::sort(files.begin(), files.end());
  files.insert(files.end(), userLists.begin(), userLists.end());
  for (const std::string& file : files) {
    loadDumpListOnce(fe, file, dumps);
    if (fe.stopRequested()) {
      printWindow("Known dumps: stopped while reading the lists; no verdict.");
      return false;
    }
  }
  return true;
}
