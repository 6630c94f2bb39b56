/*
 * Owns the server-communication library's function table and two session slots, and turns wxString
 * input into the fixed fields of each slot's login record. Construct loads the library and lets it
 * fill the zeroed table; every later call tests its table entry first, so a missing library or
 * entry ends in kErrorSlot rather than a call. A slot goes through IsAlive (prepared), Initialize
 * and Login (logged in, becomes current); transfers then work on the current slot's session id,
 * read from its record. Texts are checked whole before anything is written, so a refused call
 * leaves the record as it was.
 */
#include "ComGUIManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <wx/string.h>

#include "CLogger.h"
#include "ControlChars.h"
#include "ComGuiLibrary.h"
#include "platform.h"

// Set from the library's table in Construct and cleared in the destructor; stays null when loading
// fails.
void* hSTicketInstance = nullptr;

namespace {

// Request numbers of the login record; every Initialize that reaches the library takes the next one.
int32_t s_nextRequestNumber = 50206;

// Slots below 0 count as slot 0; out-of-range values stay as they are for the callers to refuse.
int NormaliseSlot(int slot) { return slot < 0 ? 0 : slot; }

// Any type other than 1 gets the Harbour port, so a type of -1 gives 50205; IsAlive instead picks
// a default only for types 0 and 1.
int DefaultPort(int serverType) {
  return serverType == 1 ? ComGUIManager::kDefaultPortKov : ComGUIManager::kDefaultPortHarbour;
}

// Field sizes of the library's texts, their NUL excluded. A text that does not fit is refused, never
// cut: a cut path names another file, and a cut name another account.
constexpr size_t kLoginTextBytes = kLoginTextField - 1;
// Host limit for the alive test, which takes the text directly rather than from a login-record
// field.
constexpr size_t kHostBytes = 255;
constexpr size_t kTextPairBytes = 1023;

// 0, or the code refusing a text for a NUL-terminated field of maxBytes. A NUL would end the text
// early; other controls are refused unless allowed (a password may hold them).
int CheckFieldText(const std::string& utf8, size_t maxBytes, bool allowControls = false) {
  // Checks run NUL, controls, then length, so a text both too long and holding a control gets
  // kErrorControlCharacter. With maxBytes npos the length can never be refused, which lets callers
  // check controls alone.
  if (utf8.find('\0') != std::string::npos) return ComGUIManager::kErrorControlCharacter;
  if (!allowControls && text::HasControlCharacters(utf8)) return ComGUIManager::kErrorControlCharacter;
  if (utf8.size() > maxBytes) return ComGUIManager::kErrorPathTooLong;
  return 0;
}

// Takes the buffer's length instead of stopping at a NUL, so an embedded NUL reaches
// CheckFieldText and is refused there rather than silently ending the text.
std::string ToUtf8(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

// The text has passed CheckFieldText for kLoginTextBytes.
void WriteText(unsigned char* record, uint32_t offset, const std::string& text) {
  // The whole field is cleared first, so a shorter text leaves no tail of the previous one, such
  // as an older password.
  std::memset(record + offset, 0, kLoginTextField);
  std::memcpy(record + offset, text.data(), std::min(text.size(), kLoginTextBytes));
}

// The bytes the file system knows a local path by, for the library that opens it; UTF-8 when the
// file-name encoding cannot name it (the library then reports the file unreadable).
std::string LocalPathBytes(const wxString& path) {
  // An empty conversion result, whether from an empty path or from a failed conversion, falls back
  // to the UTF-8 form.
  const wxCharBuffer bytes = path.fn_str();
  if (bytes.data() && bytes.length() > 0) return std::string(bytes.data(), bytes.length());
  return ToUtf8(path);
}

// memcpy because record offsets need not be aligned for int32_t; the value is stored in native
// byte order.
void WriteInt(unsigned char* record, uint32_t offset, int32_t value) {
  std::memcpy(record + offset, &value, sizeof value);
}

int32_t ReadInt(const unsigned char* record, uint32_t offset) {
  int32_t value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// strnlen bounds the read, so a field the library left unterminated yields at most kLoginTextField
// - 1 bytes.
std::string ReadText(const unsigned char* record, uint32_t offset) {
  const char* text = reinterpret_cast<const char*>(record + offset);
  return std::string(text, strnlen(text, kLoginTextField - 1));
}

// The first refusal wins, in the order user, password, host; the password may hold controls but
// still no NUL.
int CheckLoginTexts(const std::string& user, const std::string& password, const std::string& host) {
  if (const int refused = CheckFieldText(user, kLoginTextBytes)) return refused;
  if (const int refused = CheckFieldText(password, kLoginTextBytes, true)) return refused;
  return CheckFieldText(host, kLoginTextBytes);
}

}  // namespace

ComGUIManager::ComGUIManager(CLogger* logger) : m_pLogger(logger) {
  Construct(platform::ProgramFolder(), true);
}

ComGUIManager::ComGUIManager(CLogger* logger, const std::string& libraryFolder, bool systemSearch)
    : m_pLogger(logger) {
  Construct(libraryFolder, systemSearch);
}

// Both constructors share this, so the table is zeroed and each record allocated before any load
// attempt; a failed load returns with every entry null.
void ComGUIManager::Construct(const std::string& libraryFolder, bool systemSearch) {
  m_initialised = false;
  m_serverType = -1;
  m_currentSlot = 0;
  hSTicketInstance = nullptr;
  std::memset(&m_pComGUIInterface, 0, sizeof m_pComGUIInterface);
  // The size word tells the library how large this build's table is; the original 156 bytes are the
  // same 39 entries at 32 bits each.
  // The entries after the specified 39 are filled only by a library that knows them.
  m_pComGUIInterface.size = sizeof m_pComGUIInterface;

  for (Slot& slot : m_slots) {
    // Zero-initialised, then stamped with its own size at kLoginOffsetSize.
    slot.loginRecord = new unsigned char[kLoginRecordSize]();
    WriteInt(slot.loginRecord, kLoginOffsetSize, static_cast<int32_t>(kLoginRecordSize));
    slot.container = nullptr;
    slot.prepared = false;
    slot.loggedIn = false;
  }

  m_pComGUILibrary = new ComGuiLibrary;
  if (m_pComGUILibrary->Load(libraryFolder, systemSearch) != ComGuiLibrary::Loaded) {
    Log(wxS("ComGUIManager::ComGUIManager(): m_pComGUILibrary->IsLoaded() returned false\n"));
    return;
  }
  // The library fills the zeroed table; any entry it leaves null stays null and is tested before
  // each use below.
  m_pComGUILibrary->GetInterfaceEntry()(&m_pComGUIInterface);
  hSTicketInstance = m_pComGUIInterface.pSTicketInstance;
  if (!hSTicketInstance)
    Log(wxS("ComGUIManager::ComGUIManager(): m_pComGUIInterface.pSTicketInstance is NULL\n"));
  if (!CanListFolders()) {
    // Taken as a whole: a library with only some of them cannot serve a listing.
    m_pComGUIInterface.listFolder = nullptr;
    m_pComGUIInterface.readFiles = nullptr;
    m_pComGUIInterface.removeFile = nullptr;
    Log(wxS("ComGUIManager::ComGUIManager(): the library has no folder entries (list, read, remove)\n"));
  }
}

// Records are wiped before they are freed, and the table is zeroed before the library is deleted,
// so no entry outlives the code it points into.
ComGUIManager::~ComGUIManager() {
  hSTicketInstance = nullptr;
  for (Slot& slot : m_slots) {
    // The record holds the password in clear text.
    platform::WipeMemory(slot.loginRecord, kLoginRecordSize);
    delete[] slot.loginRecord;
    slot.loginRecord = nullptr;
    slot.loggedIn = false;
    slot.container = nullptr;
  }
  m_serverType = -1;
  // Unloading invalidates every entry; the table must not be used past this point.
  std::memset(&m_pComGUIInterface, 0, sizeof m_pComGUIInterface);
  delete m_pComGUILibrary;
  m_pComGUILibrary = nullptr;
}

void ComGUIManager::Log(const wxString& message) const {
  if (m_pLogger) m_pLogger->Log(message);
}

bool ComGUIManager::IsLibraryLoaded() const {
  return m_pComGUILibrary && m_pComGUILibrary->GetStatus() == ComGuiLibrary::Loaded;
}

std::string ComGUIManager::GetLibraryError() const {
  return m_pComGUILibrary ? m_pComGUILibrary->GetError() : std::string("unloaded");
}

// -1 is read as slot 0, while 2 or more gives false.
bool ComGUIManager::IsSlotPrepared(int slot) const {
  slot = NormaliseSlot(slot);
  return slot < kSlotCount && m_slots[slot].prepared;
}

const unsigned char* ComGUIManager::GetLoginRecord(int slot) const {
  slot = NormaliseSlot(slot);
  return slot < kSlotCount ? m_slots[slot].loginRecord : nullptr;
}

// m_serverType is set only by Initialize, so before the first Initialize a port below 1 reaches
// the library unchanged.
int ComGUIManager::IsAlive(const wxString& host, int port, int slot) {
  if (port < 1) {
    if (m_serverType == 1)
      port = kDefaultPortKov;
    else if (m_serverType == 0)
      port = kDefaultPortHarbour;
  }
  slot = NormaliseSlot(slot);
  if (slot >= kSlotCount) return kErrorSlot;
  Slot& s = m_slots[slot];

  std::string hostText = ToUtf8(host);
  // A refused host also resets the slot, as a failed alive test does.
  if (const int refused = CheckFieldText(hostText, kHostBytes)) {
    s.prepared = false;
    s.loggedIn = false;
    s.container = nullptr;
    return refused;
  }
  // An empty host falls back to the one stored in the record by an earlier Initialize or Login.
  if (hostText.empty()) hostText = ReadText(s.loginRecord, kLoginOffsetHost);

  uint32_t address = 0;
  int32_t alive = -1;
  // Without the library there is nothing to ask: the slot cannot be prepared.
  if (m_pComGUIInterface.alive) {
    alive = m_pComGUIInterface.alive(hostText.c_str(), port);
    if (alive == 0 && m_pComGUIInterface.addressLookup)
      address = m_pComGUIInterface.addressLookup(hostText.c_str(), port);
  }
  if (alive == 0 && address != 0) {
    char dotted[32];
    std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", static_cast<int>((address >> 24) & 0xFF),
                  static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                  static_cast<int>(address & 0xFF));
    WriteText(s.loginRecord, kLoginOffsetAddress, dotted);
    s.prepared = true;
    return 0;
  }
  s.prepared = false;
  s.loggedIn = false;
  s.container = nullptr;
  return kErrorSlot;
}

int ComGUIManager::Initialize(int serverType, const wxString& user, const wxString& password,
                              const wxString& host, int port, int slot) {
  // Stored even when the call is refused below, so IsAlive's port default follows the last type
  // asked for.
  m_serverType = serverType;
  if (port < 1) port = DefaultPort(serverType);
  slot = NormaliseSlot(slot);
  if (slot >= kSlotCount || !m_slots[slot].prepared) return kErrorSlot;
  if (!m_pComGUIInterface.initialize) return kErrorSlot;
  const std::string userText = ToUtf8(user), passwordText = ToUtf8(password), hostText = ToUtf8(host);
  if (const int refused = CheckLoginTexts(userText, passwordText, hostText)) return refused;
  unsigned char* record = m_slots[slot].loginRecord;
  WriteText(record, kLoginOffsetUser, userText);
  WriteText(record, kLoginOffsetPassword, passwordText);
  WriteText(record, kLoginOffsetHost, hostText);
  WriteInt(record, kLoginOffsetPort, port);
  // The counter advances only once all checks have passed, immediately before the library is
  // called.
  WriteInt(record, kLoginOffsetRequest, s_nextRequestNumber++);
  WriteInt(record, kLoginOffsetMagic, static_cast<int32_t>(kLoginMagic));
  const int32_t result = m_pComGUIInterface.initialize(record);
  // Reflects only the most recent call, so a later failure clears an earlier success.
  m_initialised = (result == 0);
  return result;
}

// serverType only chooses the default port here and is not stored. Empty texts keep the values
// Initialize wrote, and the port, always positive after defaulting, is always written.
int ComGUIManager::Login(int serverType, const wxString& user, const wxString& password,
                         const wxString& host, int port, int slot, int option) {
  if (port < 1) port = DefaultPort(serverType);
  slot = NormaliseSlot(slot);
  if (slot >= kSlotCount || !m_slots[slot].prepared) return kErrorSlot;
  if (!m_pComGUIInterface.ComLogin) return kErrorSlot;
  Slot& s = m_slots[slot];
  const std::string userText = ToUtf8(user), passwordText = ToUtf8(password), hostText = ToUtf8(host);
  if (const int refused = CheckLoginTexts(userText, passwordText, hostText)) return refused;
  if (!userText.empty()) WriteText(s.loginRecord, kLoginOffsetUser, userText);
  if (!passwordText.empty()) WriteText(s.loginRecord, kLoginOffsetPassword, passwordText);
  if (!hostText.empty()) WriteText(s.loginRecord, kLoginOffsetHost, hostText);
  if (port > 0) WriteInt(s.loginRecord, kLoginOffsetPort, port);
  if (option > 0) WriteInt(s.loginRecord, kLoginOffsetOption, option);

  const int32_t result = m_pComGUIInterface.ComLogin(s.loginRecord);
  if (result != 0) {
    Log(wxString::Format(wxS("ComGUIManager::Login(): m_pComGUIInterface.ComLogin() returned error %ld\n"),
                         static_cast<long>(result)));
    return result;
  }
  // A successful login without a container still returns 0, but the slot stays not logged in and
  // does not become current; callers must check IsLoggedIn.
  s.container = GetClientContainerFromServer(slot);
  if (!s.container) {
    Log(wxS("ComGUIManager::Login(): GetClientContainerFromServer() returned NULL\n"));
    s.loggedIn = false;
    return 0;
  }
  s.loggedIn = true;
  m_currentSlot = slot;
  return 0;
}

ComClientContainer* ComGUIManager::GetClientContainerFromServer(int slot) {
  slot = NormaliseSlot(slot);
  if (slot >= kSlotCount || !m_slots[slot].prepared) return nullptr;
  if (!m_pComGUIInterface.ComGetClientContainer) {
    Log(wxS("ComGUIManager::GetClientContainerFromServer(): m_pComGUIInterface.ComGetClientContainer is "
            "NULL, ComGUI has already been unloaded\n"));
    return nullptr;
  }
  // Nothing in this class writes the session field, so it holds whatever the library put into the
  // record.
  ComClientContainer* container =
      m_pComGUIInterface.ComGetClientContainer(ReadInt(m_slots[slot].loginRecord, kLoginOffsetSession));
  if (!container)
    Log(wxS("ComGUIManager::GetClientContainerFromServer(): m_pComGUIInterface.GetClientContainer() "
            "returned NULL\n"));
  return container;
}

int ComGUIManager::Logout(int slot) {
  slot = NormaliseSlot(slot);
  if (slot >= kSlotCount || !m_slots[slot].prepared) return kErrorSlot;
  Slot& s = m_slots[slot];
  if (!s.loggedIn) return kErrorNoSession;
  // Local state is cleared before the library is asked, so the slot counts as logged out even when
  // the entry is missing or the call fails; it stays prepared.
  s.loggedIn = false;
  s.container = nullptr;
  if (!m_pComGUIInterface.logout) return kErrorSlot;
  return m_pComGUIInterface.logout(ReadInt(s.loginRecord, kLoginOffsetSession));
}

int ComGUIManager::SelectSlot(int slot) {
  slot = NormaliseSlot(slot);
  if (slot >= kSlotCount || !m_slots[slot].prepared) return kErrorSlot;
  if (!m_slots[slot].loggedIn) return kErrorNoSession;
  m_currentSlot = slot;
  return 0;
}

// Reads the current slot, which is 0 until a Login succeeds or SelectSlot changes it.
bool ComGUIManager::IsLoggedIn() const { return m_slots[m_currentSlot].loggedIn; }

int ComGUIManager::SendTextPair(const wxString& text1, const wxString& text2, bool flag) {
  const Slot& s = m_slots[m_currentSlot];
  if (!s.prepared) return kErrorSlot;
  if (!s.loggedIn) return kErrorNoSession;
  ComTextPairFn pair = flag ? m_pComGUIInterface.textPairB : m_pComGUIInterface.textPairA;
  if (!pair) return kErrorSlot;
  // Control characters are checked on the text as given, the length on the bytes that are sent.
  if (const int refused = CheckFieldText(ToUtf8(text1), std::string::npos)) return refused;
  const std::string first = LocalPathBytes(text1);
  const std::string second = ToUtf8(text2);
  if (const int refused = CheckFieldText(first, kTextPairBytes, true)) return refused;
  if (const int refused = CheckFieldText(second, kTextPairBytes)) return refused;
  // Armed before every transfer, so a callback set or cleared since the last transfer takes
  // effect.
  ArmProgress();
  return pair(ReadInt(s.loginRecord, kLoginOffsetSession), first.c_str(), second.c_str());
}

bool ComGUIManager::CanSendFiles() const { return m_pComGUIInterface.sendFiles != nullptr; }

int ComGUIManager::SendFiles(const std::vector<std::pair<wxString, wxString>>& files) {
  const Slot& s = m_slots[m_currentSlot];
  if (!s.prepared) return kErrorSlot;
  if (!s.loggedIn) return kErrorNoSession;
  // An empty batch is refused as kErrorSlot without calling the library.
  if (!m_pComGUIInterface.sendFiles || files.empty()) return kErrorSlot;
  std::vector<std::string> locals, remotes;
  // Every pair is checked before the library is called, so one bad path stops the whole batch.
  for (const auto& f : files) {
    if (const int refused = CheckFieldText(ToUtf8(f.first), std::string::npos)) return refused;
    locals.push_back(LocalPathBytes(f.first));
    remotes.push_back(ToUtf8(f.second));
    if (const int refused = CheckFieldText(locals.back(), kTextPairBytes, true)) return refused;
    if (const int refused = CheckFieldText(remotes.back(), kTextPairBytes)) return refused;
  }
  // Pointers are taken only after both vectors are complete, because a later push_back could move
  // the strings they point into.
  std::vector<const char*> localPointers, remotePointers;
  for (size_t i = 0; i < files.size(); ++i) {
    localPointers.push_back(locals[i].c_str());
    remotePointers.push_back(remotes[i].c_str());
  }
  ArmProgress();
  return m_pComGUIInterface.sendFiles(ReadInt(s.loginRecord, kLoginOffsetSession),
                                      static_cast<int32_t>(files.size()), localPointers.data(),
                                      remotePointers.data());
}

void ComGUIManager::SetTransferProgress(TransferProgress progress) { m_progress = std::move(progress); }

void ComGUIManager::ArmProgress() {
  if (!m_pComGUIInterface.setProgress) return;
  const Slot& s = m_slots[m_currentSlot];
  // A null callback is passed when none is set, which replaces any callback armed earlier for this
  // session.
  m_pComGUIInterface.setProgress(ReadInt(s.loginRecord, kLoginOffsetSession),
                                 m_progress ? &ComGUIManager::ProgressTrampoline : nullptr, this);
}

int32_t ComGUIManager::ProgressTrampoline(void* self, uint64_t done, uint64_t total) {
  const ComGUIManager* manager = static_cast<const ComGUIManager*>(self);
  // Returns 0 to cancel only when a callback exists and returns false; with no callback the
  // transfer goes on.
  return manager->m_progress && !manager->m_progress(done, total) ? 0 : 1;
}
