/*
 * Loads a server description from XML in two passes. Expat callbacks first build a tree of Node
 * elements, capped at 64 levels of nesting. DescriptionBuilder then walks that tree into the
 * Description's objects, logins and root-path list, stopping at the first structural error with a
 * line-numbered message. LoadText clears the previous content before parsing and drops what the
 * builder gathered if building fails. ResolveRootPaths rewrites the marked text values afterwards,
 * and the lookup methods only read the maps.
 */
#include "Description.h"

#include <expat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace emu {
namespace {

// 256u << 20 is 256 MiB, the size named in both error messages.
constexpr size_t kMaxDescriptionBytes = 256u << 20;
constexpr int kMaxDepth = 64;

struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<std::unique_ptr<Node>> children;
  int line = 0;

  // A linear search where the first attribute with that name wins; null when it is absent.
  const std::string* Attribute(const char* key) const {
    for (const auto& a : attributes)
      if (a.first == key) return &a.second;
    return nullptr;
  }
};

// stack holds the open elements from the root down to the innermost one; root owns the whole tree.
struct ParseState {
  XML_Parser parser = nullptr;
  std::unique_ptr<Node> root;
  std::vector<Node*> stack;
  bool tooDeep = false;
};

// Opening a 65th nested element sets tooDeep and stops expat, which makes XML_Parse fail. LoadText
// uses tooDeep to choose its message.
void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** atts) {
  auto* s = static_cast<ParseState*>(user);
  if (s->stack.size() >= static_cast<size_t>(kMaxDepth)) {
    s->tooDeep = true;
    XML_StopParser(s->parser, XML_FALSE);
    return;
  }
  auto node = std::make_unique<Node>();
  node->name = name;
  node->line = static_cast<int>(XML_GetCurrentLineNumber(s->parser));
  // Expat passes attributes as a null-terminated array of alternating names and values.
  for (int i = 0; atts[i]; i += 2) node->attributes.emplace_back(atts[i], atts[i + 1]);
  Node* raw = node.get();
  // An empty stack means this is the document element, which becomes the root.
  if (s->stack.empty()) {
    s->root = std::move(node);
  } else {
    s->stack.back()->children.push_back(std::move(node));
  }
  s->stack.push_back(raw);
}

void XMLCALL OnEnd(void* user, const XML_Char*) {
  auto* s = static_cast<ParseState*>(user);
  if (!s->stack.empty()) s->stack.pop_back();
}

// Expat may deliver one text run in several pieces, and text on either side of child elements is
// concatenated into the same string, including whitespace.
void XMLCALL OnText(void* user, const XML_Char* text, int len) {
  auto* s = static_cast<ParseState*>(user);
  if (!s->stack.empty()) s->stack.back()->text.append(text, static_cast<size_t>(len));
}

// windows-1252 is common in files written on the original platform and expat lacks it.
int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  // Encoding names are compared in lower case, so "Windows-1252" and "CP1252" are accepted too.
  std::string n;
  for (const char* p = name; *p; ++p) n.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  if (n != "windows-1252" && n != "cp1252") return XML_STATUS_ERROR;
  static const int kHigh[32] = {0x20AC, -1,     0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, -1,     0x017D, -1,
                                -1,     0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, -1,     0x017E, 0x0178};
  // Bytes 0x80–0x9F take their code point from kHigh; every other byte maps to itself.
  for (int i = 0; i < 256; ++i) info->map[i] = (i >= 0x80 && i < 0xA0) ? kHigh[i - 0x80] : i;
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Accepts decimal or 0x hexadecimal with an optional sign. "-0x10" gives -16, and "0xFFFFFFFF" is
// read as the bit pattern -1.
bool ParseInt(const std::string& raw, int32_t& out) {
  std::string s = Trim(raw);
  if (s.empty()) return false;
  const char* b = s.c_str();
  char* end = nullptr;
  errno = 0;
  bool negative = b[0] == '-';
  const char* digits = (b[0] == '-' || b[0] == '+') ? b + 1 : b;
  long long v;
  // The test against 'x' is only reached when digits[0] is '0', so digits[1] is always inside the
  // string.
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    unsigned long long u = std::strtoull(digits + 2, &end, 16);
    // "0x" with no digits is refused, as is any value wider than 32 bits.
    if (digits[2] == '\0' || u > 0xFFFFFFFFull) return false;
    v = static_cast<long long>(static_cast<int32_t>(static_cast<uint32_t>(u)));
    if (negative) v = -v;
  } else {
    v = std::strtoll(b, &end, 10);
  }
  if (errno != 0 || *end != '\0') return false;
  // Catches out-of-range decimal values and negated hex. For example, "-0x80000000" becomes
  // 2147483648, which is above the int32 maximum and is refused.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Refuses overflow (errno), trailing garbage, and inf or nan even when strtod accepts them.
bool ParseDouble(const std::string& raw, double& out) {
  std::string s = Trim(raw);
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Returns the runs between blanks and never an empty part, so "  1 2\n3 " gives "1", "2", "3".
std::vector<std::string> SplitBlank(const std::string& s) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::strchr(" \t\r\n", s[i])) ++i;
    size_t b = i;
    while (i < s.size() && !std::strchr(" \t\r\n", s[i])) ++i;
    if (i > b) parts.push_back(s.substr(b, i - b));
  }
  return parts;
}

// An empty side is dropped: ("a", "b") gives "a/b", ("", "b") gives "b".
std::string JoinKey(const std::string& prefix, const std::string& key) {
  if (prefix.empty()) return key;
  if (key.empty()) return prefix;
  return prefix + "/" + key;
}

}  // namespace

class DescriptionBuilder {
 public:
  DescriptionBuilder(Description& d, std::string& error) : d_(d), error_(error) {}

  // Only login and object elements may sit under the root, and the first bad child aborts the
  // build.
  int Build(const Node& root) {
    if (root.name != "emulator-description") return Fail(root, "the root element must be emulator-description");
    if (const std::string* kind = root.Attribute("kind")) d_.kind_ = *kind;
    for (const auto& child : root.children) {
      if (child->name == "login") {
        const std::string* user = child->Attribute("user");
        const std::string* password = child->Attribute("password");
        if (!user || !password) return Fail(*child, "login needs user and password");
        // A login without a container attribute gets a ticket container.
        bool ticketContainer = true;
        if (const std::string* container = child->Attribute("container")) {
          if (*container != "yes" && *container != "no") return Fail(*child, "container is yes or no");
          ticketContainer = *container == "yes";
        }
        d_.logins_.push_back({*user, *password, ticketContainer});
      } else if (child->name == "object") {
        int r = BuildObject(*child);
        if (r != kDescriptionOk) return r;
      } else {
        return Fail(*child, "unknown element " + child->name);
      }
    }
    // With no login declared, a single default login is added so the server still accepts one.
    if (d_.logins_.empty()) d_.logins_.push_back({"admin", "qorbe"});
    return kDescriptionOk;
  }

 private:
  // Always returns kDescriptionBadStructure, so callers can return it straight away.
  int Fail(const Node& n, const std::string& what) {
    error_ = "line " + std::to_string(n.line) + ": " + what;
    return kDescriptionBadStructure;
  }

  int BuildObject(const Node& n) {
    int32_t type = 0, id = 0;
    const std::string* t = n.Attribute("type");
    const std::string* i = n.Attribute("id");
    // Both attributes are required and must parse as int32, hex included.
    if (!t || !i || !ParseInt(*t, type) || !ParseInt(*i, id)) return Fail(n, "object needs integer type and id");
    auto key = std::make_pair(type, id);
    if (d_.objects_.count(key)) return Fail(n, "object " + *t + "/" + *i + " declared twice");
    // The entry is inserted before its children are checked; on failure LoadText clears objects_.
    ObjectEntry& obj = d_.objects_[key];
    return BuildChildren(n, key, obj, std::string());
  }

  // Groups nest by recursion, each adding its path to the key prefix. Depth is bounded by the XML
  // nesting limit.
  int BuildChildren(const Node& n, std::pair<int32_t, int32_t> objKey, ObjectEntry& obj,
                    const std::string& prefix) {
    for (const auto& c : n.children) {
      int r = kDescriptionOk;
      if (c->name == "group") {
        const std::string* path = c->Attribute("path");
        if (!path || path->empty()) return Fail(*c, "group needs a path");
        r = BuildChildren(*c, objKey, obj, JoinKey(prefix, *path));
      } else if (c->name == "value" || c->name == "list") {
        r = BuildKey(*c, objKey, obj, prefix);
      } else {
        return Fail(*c, "unknown element " + c->name);
      }
      if (r != kDescriptionOk) return r;
    }
    return kDescriptionOk;
  }

  // An int value also fills d with the same number. A text value is stored even when it is too
  // long, but the false result makes BuildKey fail.
  bool ParseValue(const std::string& text, ValueKind kind, StoredValue& v) {
    switch (kind) {
      case ValueKind::kInt:
        if (!ParseInt(text, v.i)) return false;
        v.d = v.i;
        return true;
      case ValueKind::kDouble:
        return ParseDouble(text, v.d);
      case ValueKind::kText:
        v.text = text;
        return text.size() <= emuproto::kMaxTextBytes;
    }
    return false;
  }

  // The full key is the group prefix joined to the key attribute, and both the length limit and
  // the duplicate check apply to that joined form.
  int BuildKey(const Node& n, std::pair<int32_t, int32_t> objKey, ObjectEntry& obj,
               const std::string& prefix) {
    const std::string* keyAttr = n.Attribute("key");
    const std::string* typeAttr = n.Attribute("type");
    if (!keyAttr || keyAttr->empty()) return Fail(n, n.name + " needs a key");
    std::string key = JoinKey(prefix, *keyAttr);
    if (key.size() > emuproto::kMaxKeyBytes) return Fail(n, "key path too long");
    if (obj.keys.count(key)) return Fail(n, "key " + key + " declared twice");
    // A missing type attribute means text.
    std::string type = typeAttr ? *typeAttr : "text";
    KeyEntry entry;
    if (type == "int") {
      entry.kind = ValueKind::kInt;
    } else if (type == "double") {
      entry.kind = ValueKind::kDouble;
    } else if (type == "text") {
      entry.kind = ValueKind::kText;
    } else {
      return Fail(n, "unknown value type " + type);
    }

    // A single value is stored at index 0 with count 1. Only a text value may carry
    // root-path="yes".
    if (n.name == "value") {
      StoredValue v;
      if (!ParseValue(n.text, entry.kind, v)) return Fail(n, "bad " + type + " value for " + key);
      entry.values[0] = v;
      entry.count = 1;
      const std::string* rootPath = n.Attribute("root-path");
      if (rootPath && *rootPath == "yes") {
        if (entry.kind != ValueKind::kText) return Fail(n, "root-path needs a text value");
        d_.rootPathKeys_.push_back({objKey, key});
      }
    } else {
      // Items without an index take the next slot. An explicit index may skip ahead but not go
      // back, so items (none, index 3, none) land at 0, 3 and 4 with count 5.
      int32_t next = 0;
      bool hasItems = false;
      for (const auto& item : n.children) {
        if (item->name != "item") return Fail(*item, "a list holds only item elements");
        hasItems = true;
        int32_t index = next;
        if (const std::string* ix = item->Attribute("index")) {
          if (!ParseInt(*ix, index) || index < next) return Fail(*item, "item index must rise");
        }
        StoredValue v;
        if (!ParseValue(item->text, entry.kind, v)) return Fail(*item, "bad " + type + " item in " + key);
        entry.values[index] = v;
        // The check comes after storing because next = index + 1 would overflow at the int32
        // maximum.
        if (index == std::numeric_limits<int32_t>::max()) return Fail(*item, "item index too large");
        next = index + 1;
      }
      // Without item children, an int or double list is read from its own text, split on blanks. A
      // text list then stays empty with count 0.
      if (!hasItems && entry.kind != ValueKind::kText) {
        for (const std::string& word : SplitBlank(n.text)) {
          StoredValue v;
          if (!ParseValue(word, entry.kind, v)) return Fail(n, "bad " + type + " item in " + key);
          entry.values[next++] = v;
        }
      }
      entry.count = next;
      // A declared count may exceed the items present, which leaves the higher indices without
      // stored values; a count smaller than next is refused.
      if (const std::string* countAttr = n.Attribute("count")) {
        int32_t declared = 0;
        if (!ParseInt(*countAttr, declared) || declared < next)
          return Fail(n, "count must be at least the number of items");
        entry.count = declared;
      }
    }
    obj.AddFolders(key);
    obj.keys.emplace(key, std::move(entry));
    return kDescriptionOk;
  }

  Description& d_;
  std::string& error_;
};

// Clears every field first, so a failed load never leaves a mix of old and new content.
int Description::LoadText(const std::string& xml, std::string& error) {
  objects_.clear();
  logins_.clear();
  kind_.clear();
  rootPathKeys_.clear();
  rootFolders_.clear();
  error.clear();
  if (xml.size() > kMaxDescriptionBytes) {
    error = "description larger than 256 MiB";
    return kDescriptionTooLarge;
  }
  ParseState state;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) {
    error = "out of memory";
    return kDescriptionParseError;
  }
  state.parser = parser;
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);
  XML_SetUnknownEncodingHandler(parser, OnUnknownEncoding, nullptr);
  // The input is fed in 64 KiB pieces, and only the last piece is flagged final. 150000 bytes
  // gives pieces of 65536, 65536 and 18928; empty input makes a single final call with 0 bytes.
  const size_t chunk = 1 << 16;
  bool ok = true;
  for (size_t pos = 0; ok; pos += chunk) {
    size_t n = xml.size() - pos < chunk ? xml.size() - pos : chunk;
    bool last = pos + n >= xml.size();
    ok = XML_Parse(parser, xml.data() + pos, static_cast<int>(n), last) == XML_STATUS_OK;
    if (last) break;
  }
  // A missing root together with ok means the text held no element at all, which is reported as a
  // parse error.
  if (!ok || !state.root) {
    if (state.tooDeep) {
      error = "elements nested deeper than 64 levels";
    } else {
      error = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
              XML_ErrorString(XML_GetErrorCode(parser));
    }
    XML_ParserFree(parser);
    return kDescriptionParseError;
  }
  XML_ParserFree(parser);
  DescriptionBuilder builder(*this, error);
  int r = builder.Build(*state.root);
  // Objects, logins and root-path keys gathered before the failing element are dropped.
  if (r != kDescriptionOk) {
    objects_.clear();
    logins_.clear();
    rootPathKeys_.clear();
  }
  return r;
}

// Reads in 64 KiB blocks and stops as soon as the size limit is passed, so an oversize file is
// never read to its end.
int Description::LoadFile(const std::string& path, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return kDescriptionNoFile;
  }
  std::string xml;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    xml.append(buf, n);
    if (xml.size() > kMaxDescriptionBytes) {
      std::fclose(f);
      error = "description larger than 256 MiB";
      return kDescriptionTooLarge;
    }
  }
  std::fclose(f);
  return LoadText(xml, error);
}

// Strips leading slashes and prefixes root. With root "/srv", "/data/x" becomes "/srv/data/x", and
// "data/x" is kept in rootFolders_. An empty path becomes root itself. The stored text is
// rewritten in place, and entries whose object or key has no value are skipped.
void Description::ResolveRootPaths(const std::string& root) {
  rootFolders_.clear();
  for (const auto& entry : rootPathKeys_) {
    auto obj = objects_.find(entry.first);
    if (obj == objects_.end()) continue;
    auto key = obj->second.keys.find(entry.second);
    if (key == obj->second.keys.end() || key->second.values.empty()) continue;
    // The first element, meaning the lowest stored index.
    StoredValue& v = key->second.values.begin()->second;
    std::string relative = v.text;
    while (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
    rootFolders_.push_back(relative);
    v.text = relative.empty() ? root : root + "/" + relative;
  }
}

bool Description::Read(int32_t type, int32_t id, const std::string& key, int32_t valueType,
                       int32_t index, emuproto::Value& out) const {
  const ObjectEntry* object = Find(type, id);
  return object && object->Read(key, valueType, index, out);
}

const ObjectEntry* Description::Find(int32_t type, int32_t id) const {
  auto obj = objects_.find({type, id});
  return obj == objects_.end() ? nullptr : &obj->second;
}

// The map is ordered by (type, id), so starting at the smallest id of the type yields its ids in
// ascending order.
std::vector<int32_t> Description::ObjectIds(int32_t type) const {
  std::vector<int32_t> ids;
  for (auto it = objects_.lower_bound({type, std::numeric_limits<int32_t>::min()});
       it != objects_.end() && it->first.first == type; ++it) {
    ids.push_back(it->first.second);
  }
  return ids;
}

bool Description::CheckLogin(const std::string& user, const std::string& password) const {
  return FindLogin(user, password) != nullptr;
}

// Duplicate credentials are allowed; the one declared first decides ticketContainer.
const Credentials* Description::FindLogin(const std::string& user, const std::string& password) const {
  for (const Credentials& c : logins_)
    if (c.user == user && c.password == password) return &c;
  return nullptr;
}

}  // namespace emu
