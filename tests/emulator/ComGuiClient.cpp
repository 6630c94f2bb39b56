/*
 * Opens the ComGui shared library once, resolves its interface entry, and builds function tables
 * from it, all as function-local statics filled on first call. A session comes from a login
 * record: Login runs initialize and then ComLogin on it, OpenSession reads the session handle back
 * out of the record and fetches a client container, and the Session methods wrap that container's
 * read and enumerate callbacks. A throw from any lazy initializer leaves its static unset, so the
 * next call tries again.
 */
#include "ComGuiClient.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "EmulatorProcess.h"

namespace emutest {

namespace {

void* Library() {
  static void* lib = [] {
    // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
    // with dlerror's text rather than at a later call.
    void* handle = dlopen(trellis::test::EmulatorProcess::ComGuiPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    return handle;
  }();
  return lib;
}

}  // namespace

ComGetInterfaceFn InterfaceEntry() {
  static ComGetInterfaceFn entry = [] {
    auto found = reinterpret_cast<ComGetInterfaceFn>(dlsym(Library(), COMGUI_ENTRY_NAME));
    if (!found) throw std::runtime_error("ComGetInterface missing");
    return found;
  }();
  return entry;
}

const ComGuiFunctionTable& ExtendedComGui() {
  static ComGuiFunctionTable table = [] {
    ComGuiFunctionTable t;
    // Zeroing first leaves any member the entry does not fill as a null pointer.
    std::memset(&t, 0, sizeof t);
    t.size = sizeof t;
    InterfaceEntry()(&t);
    return t;
  }();
  return table;
}

uint64_t RoundTrips() {
  using Fn = uint64_t (*)();
  // Looked up only once; when the symbol is absent the cached pointer stays null and every call
  // reports 0.
  static Fn fn = reinterpret_cast<Fn>(dlsym(Library(), "ComGuiRoundTrips"));
  return fn ? fn() : 0;
}

const ComGuiFunctionTable& ComGui() {
  static ComGuiFunctionTable table = [] {
    ComGuiFunctionTable t;
    std::memset(&t, 0, sizeof t);
    // Differs from ExtendedComGui only in the size passed to the entry: 156 instead of the whole
    // table's size.
    t.size = 156;
    InterfaceEntry()(&t);
    return t;
  }();
  return table;
}

std::vector<unsigned char> MakeLoginRecord(const std::string& host, int port, const std::string& user,
                                           const std::string& password) {
  // The vector starts zero-filled, which supplies the terminator after each string that strncpy
  // copies; strings longer than 127 characters are cut at 127.
  std::vector<unsigned char> r(kLoginRecordSize, 0);
  uint32_t size = kLoginRecordSize, magic = kLoginMagic;
  int32_t request = 50206, p = port;
  std::memcpy(&r[kLoginOffsetSize], &size, 4);
  std::strncpy(reinterpret_cast<char*>(&r[kLoginOffsetUser]), user.c_str(), 127);
  std::strncpy(reinterpret_cast<char*>(&r[kLoginOffsetPassword]), password.c_str(), 127);
  std::strncpy(reinterpret_cast<char*>(&r[kLoginOffsetAddress]), "127.0.0.1", 127);
  std::memcpy(&r[kLoginOffsetRequest], &request, 4);
  std::strncpy(reinterpret_cast<char*>(&r[kLoginOffsetHost]), host.c_str(), 127);
  std::memcpy(&r[kLoginOffsetPort], &p, 4);
  std::memcpy(&r[kLoginOffsetMagic], &magic, 4);
  return r;
}

int32_t RecordSession(const std::vector<unsigned char>& record) {
  int32_t s;
  // The session field is copied out with memcpy, which avoids an unaligned int32 read at that
  // offset.
  std::memcpy(&s, &record[kLoginOffsetSession], 4);
  return s;
}

int32_t Login(std::vector<unsigned char>& record) {
  int32_t r = ComGui().initialize(record.data());
  // A nonzero result from initialize is returned as is and ComLogin is never called.
  if (r != 0) return r;
  return ComGui().ComLogin(record.data());
}

Session OpenSession(int port, const std::string& user, const std::string& password) {
  Session s;
  auto record = MakeLoginRecord("127.0.0.1", port, user, password);
  s.loginResult = Login(record);
  if (s.loginResult == 0) {
    // The handle is read from the record, and a container fetched, only after a login that
    // returned 0; otherwise handle and container keep their defaults.
    s.handle = RecordSession(record);
    s.container = ComGui().ComGetClientContainer(s.handle);
  }
  return s;
}

int32_t Session::ReadInt(int type, int id, const char* key, int32_t& out, int index) const {
  return container->read(container->handle, type, id, key, kTicketInt, &out, index);
}

int32_t Session::ReadDouble(int type, int id, const char* key, double& out, int index) const {
  return container->read(container->handle, type, id, key, kTicketDouble, &out, index);
}

int32_t Session::ReadText(int type, int id, const char* key, std::string& out, int index) const {
  const char* text = nullptr;
  int32_t r = container->read(container->handle, type, id, key, kTicketText, &text, index);
  // Only the low byte of the result is tested; out changes only when it is nonzero and the library
  // returned a text pointer, and is otherwise left as the caller had it.
  if ((r & 0xFF) && text) out = text;
  return r;
}

int32_t Session::Count(int type, int id, const char* key) const {
  int32_t n = 0;
  // Index -1 is passed for a count; a zero low byte makes the result -1, so -1 cannot be told
  // apart from a failed read.
  return (container->read(container->handle, type, id, key, kTicketCount, &n, -1) & 0xFF) ? n : -1;
}

bool Session::Has(int type, int id, const char* key, int index) const {
  return (container->read(container->handle, type, id, key, kTicketPresence, nullptr, index) & 0xFF) != 0;
}

static int Collect(void* user, int32_t, int32_t id) {
  static_cast<std::vector<int32_t>*>(user)->push_back(id);
  // Returns 1 after each id, and every enumerated id is appended in the order enumerate delivers
  // them.
  return 1;
}

std::vector<int32_t> Session::ObjectIds(int type) const {
  std::vector<int32_t> ids;
  container->enumerate(container->handle, &Collect, &ids, type);
  return ids;
}

int64_t NowMs() {
  // Uses the steady clock, whose epoch is arbitrary, so these values are only meaningful as
  // differences.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace emutest

namespace emutest {

const char* BasicDescription() {
  // A raw string literal lives for the whole program, so callers may keep the returned pointer; it
  // describes one type 0 object, three type 5 objects and one type 7 object.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<emulator-description kind="corvo">
  <login user="admin" password="qorbe"/>
  <object type="0" id="0">
    <value key="System/ServerName" type="text">Test RIP</value>
    <value key="System/OEMID" type="int">21</value>
    <value key="System/Folders/PaperProfiles" type="text" root-path="yes">System/Folders/PaperProfiles</value>
  </object>
  <object type="5" id="120">
    <group path="Output/Prn/Info">
      <value key="Manufacturer/PrnID" type="int">120</value>
      <value key="Manufacturer/PrnName" type="text">Jet 1600 RGB</value>
      <value key="Gamma" type="double">2.25</value>
      <list key="Ink/Value" type="int">1 2 -3</list>
      <list key="Ink/Name" type="text" count="4"><item>Cyan</item><item index="2">Yellow</item></list>
      <list key="Resolution/X" type="double">360 720.5</list>
      <list key="Media/Spec/TypeID" type="int">12 0x1000000C</list>
      <list key="Media/Spec/TypeID12/0" type="int"></list>
      <list key="Media/Spec/TypeID12/1" type="int">2 3</list>
    </group>
  </object>
  <object type="5" id="121">
    <value key="Output/Prn/Info/Manufacturer/PrnID" type="int">121</value>
  </object>
  <object type="5" id="99">
    <value key="Output/Prn/Info/Manufacturer/PrnID" type="int">99</value>
  </object>
  <object type="7" id="120">
    <value key="Output/Prn/Printer/Model" type="int">1600</value>
  </object>
</emulator-description>
)";
}

}  // namespace emutest
