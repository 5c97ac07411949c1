#include "ops/known_dumps.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "link/log.h"

namespace {

namespace fs = std::filesystem;

// A string the library allocated, as ours; the library's copy is freed.
std::string taken(xmlChar* value) {
  if (!value) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

std::string attribute(const xmlNode* node, const char* name) {
  return taken(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
}

bool named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

std::string text(const xmlNode* node) { return taken(xmlNodeGetContent(node)); }

const xmlNode* firstChild(const xmlNode* parent, const char* name) {
  for (const xmlNode* n = parent->children; n; n = n->next)
    if (named(n, name)) return n;
  return nullptr;
}

// Size and sums of one rom element; false when it lacks a number it needs.
bool readRom(const xmlNode* rom, KnownDump* dump) {
  const std::string size = attribute(rom, "size"), crc = attribute(rom, "crc");
  if (size.empty() || crc.empty()) return false;
  char* end = nullptr;
  dump->size = std::strtoul(size.c_str(), &end, 0);
  if (*end != '\0') return false;
  dump->crc32 = std::strtoul(crc.c_str(), &end, 16);
  if (*end != '\0') return false;
  dump->sha1 = attribute(rom, "sha1");
  std::transform(dump->sha1.begin(), dump->sha1.end(), dump->sha1.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return true;
}

// A serial "NeoPdddd0" names the game ID dddd.
std::string gameIdOfSerial(const std::string& serial) {
  if (serial.size() != 9 || serial.compare(0, 4, "NeoP") != 0 || serial[8] != '0') return {};
  return "NEOP" + serial.substr(4, 4);
}

void addRoms(const xmlNode* parent, const KnownDump& entry, std::vector<KnownDump>* out) {
  for (const xmlNode* n = parent->children; n; n = n->next) {
    if (!named(n, "rom")) continue;
    KnownDump dump = entry;
    if (readRom(n, &dump)) out->push_back(dump);
  }
}

// softwarelist > software > description, info[serial], part > dataarea > rom
void readSoftwareList(const xmlNode* root, std::vector<KnownDump>* out) {
  for (const xmlNode* sw = root->children; sw; sw = sw->next) {
    if (!named(sw, "software")) continue;
    KnownDump entry;
    for (const xmlNode* n = sw->children; n; n = n->next) {
      if (named(n, "description")) entry.description = text(n);
      if (named(n, "info") && attribute(n, "name") == "serial")
        entry.gameId = gameIdOfSerial(attribute(n, "value"));
    }
    for (const xmlNode* part = sw->children; part; part = part->next) {
      if (!named(part, "part")) continue;
      for (const xmlNode* area = part->children; area; area = area->next)
        if (named(area, "dataarea")) addRoms(area, entry, out);
    }
  }
}

// datafile > game[name] > description?, rom
void readDatafile(const xmlNode* root, std::vector<KnownDump>* out) {
  for (const xmlNode* game = root->children; game; game = game->next) {
    if (!named(game, "game") && !named(game, "machine")) continue;
    KnownDump entry;
    const xmlNode* description = firstChild(game, "description");
    entry.description = description ? text(description) : attribute(game, "name");
    addRoms(game, entry, out);
  }
}

std::string programDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

bool loadDumpList(const std::string& path, std::vector<KnownDump>* out) {
  // No network, no external DTD, no messages of the library's own on stderr.
  xmlDoc* doc =
      xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  bool known = root && (named(root, "softwarelist") || named(root, "datafile"));
  if (known && named(root, "softwarelist")) readSoftwareList(root, out);
  if (known && named(root, "datafile")) readDatafile(root, out);
  if (doc) xmlFreeDoc(doc);
  if (!known) printWindow("Could not read the list of known dumps '%s'.", path.c_str());
  return known;
}

std::string shippedDumpListDir() {
  const std::string dir = programDir();
  if (dir.empty()) return {};
  for (const fs::path& candidate : {fs::path(dir) / ".." / "share" / "vanterra" / "known-dumps",
                                    fs::path(dir) / "known-dumps"}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return candidate.lexically_normal().string();
  }
  return {};
}

std::vector<KnownDump> loadKnownDumps(const std::vector<std::string>& userLists) {
  std::vector<std::string> files;
  const std::string dir = shippedDumpListDir();
  std::error_code ec;
  if (!dir.empty())
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".xml") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  files.insert(files.end(), userLists.begin(), userLists.end());
  std::vector<KnownDump> dumps;
  for (const std::string& file : files) loadDumpList(file, &dumps);
  return dumps;
}
