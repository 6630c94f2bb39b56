// ComGUI.Dll stand-in: the exported "ComGetInterface" and the C entries of its function table.

#include <arpa/inet.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "ClientSession.h"
#include "ComGuiApi.h"
#include "ComGuiCodes.h"
#include "EmuProtocol.h"
#include "NetIo.h"

namespace comgui {
namespace {

// Sessions live until the library is unloaded, so a container pointer that the program still holds
// after logout never dangles; its entries then answer "not delivered".
struct Registry {
  // Guards sessions, handles and nextHandle, but not the sessions themselves, which each have
  // their own mutex.
  std::mutex mutex;
  std::map<int32_t, std::unique_ptr<ClientSession>> sessions;
  // Session pointers, stored as the container handles that callers pass back.
  std::set<const void*> handles;
  // Handles start at 1 and increase; a failed login still uses up its number.
  int32_t nextHandle = 1;
};

Registry& Sessions() {
  static Registry registry;
  return registry;
}

ClientSession* FindByHandle(void* handle) {
  Registry& r = Sessions();
  std::lock_guard<std::mutex> lock(r.mutex);
  // The pointer is compared against the registered set before it is cast, so an unknown pointer
  // gives null without being dereferenced.
  return r.handles.count(handle) ? static_cast<ClientSession*>(handle) : nullptr;
}

ClientSession* FindById(int32_t id) {
  Registry& r = Sessions();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.sessions.find(id);
  return it == r.sessions.end() ? nullptr : it->second.get();
}

// Reads at most kLoginTextField bytes and stops at the first NUL; a field with no NUL gives
// exactly kLoginTextField characters.
std::string RecordText(const unsigned char* record, uint32_t offset) {
  const char* p = reinterpret_cast<const char*>(record + offset);
  return std::string(p, strnlen(p, kLoginTextField));
}

// memcpy reads a value that may sit at an unaligned offset, in host byte order.
int32_t RecordInt(const unsigned char* record, uint32_t offset) {
  int32_t v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}

// Only the size and magic fields are checked.
bool RecordValid(const unsigned char* record) {
  if (!record) return false;
  uint32_t size, magic;
  std::memcpy(&size, record + kLoginOffsetSize, 4);
  std::memcpy(&magic, record + kLoginOffsetMagic, 4);
  return size == kLoginRecordSize && magic == kLoginMagic;
}

int32_t Initialize(unsigned char* record) { return RecordValid(record) ? 0 : kErrBadRecord; }

// Checks reachability with a single TCP connect within the call budget and closes the socket at
// once; a negative result is ConnectTcp's code.
int32_t Alive(const char* host, int32_t port) {
  if (!host) return kErrArgument;
  Deadline deadline(kCallBudgetMs);
  int fd = ConnectTcp(host, port, deadline);
  if (fd < 0) return fd;
  close(fd);
  return 0;
}

int32_t Login(unsigned char* record) {
  if (!RecordValid(record)) return kErrBadRecord;
  LoginData login;
  login.host = RecordText(record, kLoginOffsetHost);
  // The host text is preferred; when it is empty, the address field is used instead.
  if (login.host.empty()) login.host = RecordText(record, kLoginOffsetAddress);
  login.port = RecordInt(record, kLoginOffsetPort);
  login.user = RecordText(record, kLoginOffsetUser);
  login.password = RecordText(record, kLoginOffsetPassword);
  login.requestNumber = RecordInt(record, kLoginOffsetRequest);
  login.option = RecordInt(record, kLoginOffsetOption);
  Registry& reg = Sessions();
  int32_t handle;
  {
    std::lock_guard<std::mutex> lock(reg.mutex);
    // The handle is taken under the registry lock so that concurrent logins get distinct numbers;
    // Open then runs without that lock, so a slow login holds up no other entry.
    handle = reg.nextHandle++;
  }
  auto session = std::make_unique<ClientSession>(handle, login);
  // Wipes the password held in the local LoginData once the session has been built from it.
  if (!login.password.empty()) explicit_bzero(&login.password[0], login.password.size());
  int r = session->Open();
  // When Open fails, the session is destroyed and never registered, and the record is left
  // unchanged.
  if (r != 0) return r;
  {
    std::lock_guard<std::mutex> lock(reg.mutex);
    // The session is registered only after a successful login; the map owns it, and the set makes
    // its pointer valid as a container handle.
    reg.handles.insert(session.get());
    reg.sessions[handle] = std::move(session);
  }
  // The new handle is written back into the caller's record only on success.
  std::memcpy(record + kLoginOffsetSession, &handle, sizeof handle);
  return 0;
}

int32_t Logout(int32_t id) {
  ClientSession* s = FindById(id);
  if (!s) return kErrNoSession;
  // The registry lock is already released here; the session's own mutex serialises its calls, and
  // the session is never erased.
  std::lock_guard<std::mutex> lock(s->Mutex());
  return s->Logout();
}

int32_t SendFile(int32_t id, const char* localPath, const char* serverPath) {
  if (!localPath || !serverPath || !*serverPath) return kErrArgument;
  ClientSession* s = FindById(id);
  if (!s) return kErrNoSession;
  // strnlen is bounded one byte past the limit, so an over-long path is found without reading all
  // of it: with a limit of N, N bytes pass and N+1 are refused.
  const size_t pathLen = strnlen(serverPath, emuproto::kMaxKeyBytes + 1);
  if (pathLen > emuproto::kMaxKeyBytes) return kErrArgument;
  std::lock_guard<std::mutex> lock(s->Mutex());
  return s->Upload({{localPath, std::string(serverPath, pathLen)}});
}

int32_t SendFiles(int32_t id, int32_t count, const char* const* locals, const char* const* remotes) {
  // All arguments are checked before the session is looked up, so a bad argument is reported ahead
  // of an unknown session.
  if (count < 1 || count > static_cast<int32_t>(emuproto::kMaxTransferFiles) || !locals || !remotes)
    return kErrArgument;
  std::vector<std::pair<std::string, std::string>> files;
  for (int32_t i = 0; i < count; ++i) {
    if (!locals[i] || !remotes[i] || !*remotes[i]) return kErrArgument;
    const size_t pathLen = strnlen(remotes[i], emuproto::kMaxKeyBytes + 1);
    if (pathLen > emuproto::kMaxKeyBytes) return kErrArgument;
    files.emplace_back(locals[i], std::string(remotes[i], pathLen));
  }
  ClientSession* s = FindById(id);
  if (!s) return kErrNoSession;
  std::lock_guard<std::mutex> lock(s->Mutex());
  return s->Upload(files);
}

int32_t SetProgress(int32_t id, ComProgressFn callback, void* userData) {
  ClientSession* s = FindById(id);
  if (!s) return kErrNoSession;
  std::lock_guard<std::mutex> lock(s->Mutex());
  s->SetProgress(callback, userData);
  return 0;
}

// A server path as uploads take it: present, within the wire's limit.
bool ServerPathFits(const char* path) {
  return path && *path && strnlen(path, emuproto::kMaxKeyBytes + 1) <= emuproto::kMaxKeyBytes;
}

// entries and count are output parameters; Folders::List fills them.
int32_t ListFolder(int32_t id, const char* serverPath, const ComFolderEntry** entries, int32_t* count) {
  if (!ServerPathFits(serverPath) || !entries || !count) return kErrArgument;
  ClientSession* s = FindById(id);
  if (!s) return kErrNoSession;
  std::lock_guard<std::mutex> lock(s->Mutex());
  return s->FolderCalls().List(serverPath, *entries, *count);
}

int32_t ReadFiles(int32_t id, int32_t count, const char* const* serverPaths, const ComFileData** files) {
  // The paths are copied into strings before the session lock is taken.
  if (count < 1 || !serverPaths || !files) return kErrArgument;
  std::vector<std::string> paths;
  for (int32_t i = 0; i < count; ++i) {
    if (!ServerPathFits(serverPaths[i])) return kErrArgument;
    paths.emplace_back(serverPaths[i]);
  }
  ClientSession* s = FindById(id);
  if (!s) return kErrNoSession;
  std::lock_guard<std::mutex> lock(s->Mutex());
  return s->FolderCalls().Read(paths, *files);
}

int32_t RemoveFile(int32_t id, const char* serverPath) {
  if (!ServerPathFits(serverPath)) return kErrArgument;
  ClientSession* s = FindById(id);
  if (!s) return kErrNoSession;
  std::lock_guard<std::mutex> lock(s->Mutex());
  return s->FolderCalls().Remove(serverPath);
}

// The port is unused; the address comes back in host byte order, and 0 means a null host or a
// failed lookup.
uint32_t AddressLookup(const char* host, int32_t /*port*/) {
  if (!host) return 0;
  uint32_t address = 0;
  if (ResolveIPv4(host, Deadline(kCallBudgetMs), address) != 0) return 0;
  return ntohl(address);
}

// Container entries identify the session by its pointer, not by its id.
int32_t ContainerRead(void* handle, int32_t type, int32_t id, const char* key, int32_t valueType, void* out,
                      int32_t index) {
  ClientSession* s = FindByHandle(handle);
  // An unknown handle gives 0, which the read rule counts as not delivered.
  if (!s) return 0;
  std::lock_guard<std::mutex> lock(s->Mutex());
  return s->Read(type, id, key, valueType, out, index);
}

int32_t ContainerBatchRead(void* handle, int32_t type, int32_t id, ComBatchRecord* records) {
  ClientSession* s = FindByHandle(handle);
  if (!s) return kErrNoSession;
  std::lock_guard<std::mutex> lock(s->Mutex());
  return s->BatchRead(type, id, records);
}

int32_t ContainerEnumerate(void* handle, ComEnumCallback callback, void* userData, int32_t type) {
  ClientSession* s = FindByHandle(handle);
  if (!s) return kErrNoSession;
  std::lock_guard<std::mutex> lock(s->Mutex());
  return s->Enumerate(callback, userData, type);
}

// Null for an unknown or logged-out session, or when the login reply offered no ticket container;
// the function pointers are set anew on each call.
ComClientContainer* GetClientContainer(int32_t id) {
  ClientSession* s = FindById(id);
  if (!s) return nullptr;
  std::lock_guard<std::mutex> lock(s->Mutex());
  if (!s->IsOpen() || !s->HasTicketContainer()) return nullptr;
  ComClientContainer* c = s->Container();
  c->read = &ContainerRead;
  c->batchRead = &ContainerBatchRead;
  c->enumerate = &ContainerEnumerate;
  return c;
}

// Stands for the ticket service; only its address matters to callers.
int g_ticketService = 1;

// Test hook: TRELLIS_COMGUI_NO_TICKET_SERVICE set (and not "0") leaves the ticket service out of the
// table, as a library without one would.
bool TicketServiceWithheld() {
  // The variable is read each time ComGetInterface fills a table.
  const char* value = std::getenv("TRELLIS_COMGUI_NO_TICKET_SERVICE");
  return value && *value && std::strcmp(value, "0") != 0;
}

// Test hook: TRELLIS_COMGUI_NO_FOLDERS set (and not "0") leaves the folder entries out of the table,
// as a library without them would.
bool FoldersWithheld() {
  const char* value = std::getenv("TRELLIS_COMGUI_NO_FOLDERS");
  return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace
}  // namespace comgui

// Entries up to the ticket container are always filled; entries placed after it are written only
// when table->size covers them. For example, a table whose size ends just past sendFiles gets
// setProgress and sendFiles but no folder entries.
extern "C" __attribute__((visibility("default"))) int32_t ComGetInterface(ComGuiFunctionTable* table) {
  using namespace comgui;
  if (!table) return kErrArgument;
  table->initialize = &Initialize;
  table->alive = &Alive;
  table->ComLogin = &Login;
  table->logout = &Logout;
  table->textPairA = &SendFile;
  table->addressLookup = &AddressLookup;
  table->pSTicketInstance = TicketServiceWithheld() ? nullptr : &g_ticketService;
  table->ComGetClientContainer = &GetClientContainer;
  // Second text pair: the same upload; the program does not use it.
  table->textPairB = &SendFile;
  // Entries after the specified table, only into a table that has room for them.
  if (table->size >= offsetof(ComGuiFunctionTable, setProgress) + sizeof table->setProgress)
    table->setProgress = &SetProgress;
  if (table->size >= offsetof(ComGuiFunctionTable, sendFiles) + sizeof table->sendFiles) table->sendFiles = &SendFiles;
  // The three folder entries are set together, checked against the end of removeFile, and left
  // untouched when withheld.
  if (table->size >= offsetof(ComGuiFunctionTable, removeFile) + sizeof table->removeFile && !FoldersWithheld()) {
    table->listFolder = &ListFolder;
    table->readFiles = &ReadFiles;
    table->removeFile = &RemoveFile;
  }
  return 0;
}

// Test and benchmark hook, not part of the table: the round trips (flights of pipelined requests)
// this process has waited for, over all sessions.
extern "C" __attribute__((visibility("default"))) uint64_t ComGuiRoundTrips() {
  // A single counter covering all sessions in this process.
  return comgui::Link::RoundTrips();
}
