#pragma once
// The emulated server's ticket: objects by type and id, each a set of keys holding one value or a
// list of values. Loaded from the XML description format of emulator/README.md.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "EmuProtocol.h"
#include "TicketObject.h"

namespace emu {

// The objects themselves use the wire format's model, which the library's fetched copies share.
using ValueKind = emuproto::ValueKind;
using StoredValue = emuproto::StoredValue;
using KeyEntry = emuproto::KeyEntry;
using ObjectEntry = emuproto::TicketObject;

struct Credentials {
  std::string user;
  std::string password;
  bool ticketContainer = true;  // false: the login succeeds, but the library gets no ticket container
};

enum DescriptionResult : int {
  kDescriptionOk = 0,
  kDescriptionNoFile = -1,
  kDescriptionParseError = -2,
  kDescriptionBadStructure = -3,
  kDescriptionTooLarge = -4,
};

class Description {
 public:
  // Replaces the current content. On failure the content is empty and error says why.
  int LoadFile(const std::string& path, std::string& error);
  int LoadText(const std::string& xml, std::string& error);

  // Prefixes every value marked root-path with root + "/" and lists their folders.
  void ResolveRootPaths(const std::string& root);
  const std::vector<std::string>& RootFolders() const { return rootFolders_; }

  // One value as a ticket read asks for it; false when it is not delivered.
  bool Read(int32_t type, int32_t id, const std::string& key, int32_t valueType, int32_t index,
            emuproto::Value& out) const;
  std::vector<int32_t> ObjectIds(int32_t type) const;
  // The object, or null.
  const ObjectEntry* Find(int32_t type, int32_t id) const;

  bool CheckLogin(const std::string& user, const std::string& password) const;
  // The first login declared with these credentials, or null.
  const Credentials* FindLogin(const std::string& user, const std::string& password) const;
  const std::string& Kind() const { return kind_; }
  size_t ObjectCount() const { return objects_.size(); }

 private:
  friend class DescriptionBuilder;
  std::map<std::pair<int32_t, int32_t>, ObjectEntry> objects_;
  std::vector<Credentials> logins_;
  std::string kind_;
  std::vector<std::pair<std::pair<int32_t, int32_t>, std::string>> rootPathKeys_;
  std::vector<std::string> rootFolders_;
};

// Writes a description with the given number of printers, media types and resolutions, for
// measuring the program against a server of realistic size.
std::string GenerateLargeDescription(int printers, int mediaTypes, int resolutions);

}  // namespace emu
