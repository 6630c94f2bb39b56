#pragma once
// Owner of the server-communication library and of up to two server sessions (slots 0 and 1). A slot
// is taken by IsAlive, Initialize and Login in that order; every server-ticket read then works on the
// current slot and falls back to its default when the slot has no session.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ComGuiApi.h"

class CLogger;
class ComGuiLibrary;
class wxString;
class wxArrayString;

// Copy of the library's ticket-service value: non-null while a manager with a working library exists.
// Process-wide and unlocked; only the GUI thread touches it.
extern void* hSTicketInstance;

class ComGUIManager {
 public:
  enum : int {
    kErrorSlot = -2005,      // slot out of range, not prepared, alive test failed, library entry absent
    kErrorNoSession = -2015,  // slot not logged in, or no client container
    // A path or name that does not fit the wire field or the file system: refused, never cut.
    kErrorPathTooLong = -2016,
    // A name, path or batch field holding NUL or another control character.
    kErrorControlCharacter = -2017,
    // The library or the server has no folder entries (list, read, remove).
    kErrorNoFolderEntries = -2018,
    // A folder reply that breaks the entry's rules (a count, size or name out of bounds).
    kErrorBadFolderReply = -2019
  };
  enum : int { kSlotCount = 2, kDefaultPortKov = 50005, kDefaultPortHarbour = 50205 };

  // Loads ComGUI.Dll from the program folder, then through the system search.
  explicit ComGUIManager(CLogger* logger);
  // Same with the folder given (ending in a separator); systemSearch false never looks elsewhere.
  ComGUIManager(CLogger* logger, const std::string& libraryFolder, bool systemSearch);
  ~ComGUIManager();
  ComGUIManager(const ComGUIManager&) = delete;
  ComGUIManager& operator=(const ComGUIManager&) = delete;

  // Texts go to the library whole or not at all: a host above 255 bytes (UTF-8), a user, password or
  // host above 127 in the login record gives kErrorPathTooLong; a NUL anywhere, or another control
  // character in a user or host, kErrorControlCharacter. Nothing is written or called then.
  int IsAlive(const wxString& host, int port, int slot);
  int Initialize(int serverType, const wxString& user, const wxString& password, const wxString& host,
                 int port, int slot);
  int Login(int serverType, const wxString& user, const wxString& password, const wxString& host,
            int port, int slot, int option);
  int Logout(int slot);
  ComClientContainer* GetClientContainerFromServer(int slot);
  int SelectSlot(int slot);
  bool IsLoggedIn() const;
  // flag false: hand the local file (text1) to the server path (text2); true: the library's other pair
  // operation. text1 goes in the file-name encoding (the bytes the file is opened by), text2 in
  // UTF-8. Either holding a control character gives kErrorControlCharacter, either above the field's
  // 1023 bytes kErrorPathTooLong, before the library is called.
  int SendTextPair(const wxString& text1, const wxString& text2, bool flag);

  // Beyond the specified table: entries the library may have after it (found by the table's size;
  // a library without them still works through SendTextPair).
  // Whether the library sends several files as one transfer (all or none stored, in their order,
  // in one round trip).
  bool CanSendFiles() const;
  // files: (local path, server path) pairs, checked as SendTextPair checks its texts; the library's
  // result, or kErrorSlot when it has no such entry.
  int SendFiles(const std::vector<std::pair<wxString, wxString>>& files);
  // Progress of the transfers that follow (SendTextPair, SendFiles): bytes the server has taken of
  // the total; returning false cancels the transfer (the library then removes what it sent). Empty:
  // none. A library without the entry never calls it.
  using TransferProgress = std::function<bool(uint64_t done, uint64_t total)>;
  void SetTransferProgress(TransferProgress progress);

  // The server's own folder through the entries after the specified table (found by its size), on
  // the current slot's session. Paths are UTF-8 server paths, checked as SendTextPair checks text2.
  // kErrorNoFolderEntries when the library has no such entries or the server does not offer them.
  bool CanListFolders() const;
  struct FolderItem {
    std::string name;  // one component: not empty, ".", ".." nor holding '/'
    int kind = 0;      // 1 regular file, 2 folder, 0 other
    uint64_t size = 0;
    int64_t modified = 0;
  };
  // Every entry of the folder; the library's result (kComFolderNotFound for a missing folder).
  int ListFolder(const std::string& serverPath, std::vector<FolderItem>& out);
  struct FileItem {
    int result = 0;  // 0, or the library's code for this file
    std::string bytes;
  };
  // The files whole, one item per path in order; files above maxBytes are refused by result
  // kErrorBadFolderReply rather than taken.
  int ReadFiles(const std::vector<std::string>& serverPaths, uint64_t maxBytes, std::vector<FileItem>& out);
  // 0 only when the server found the file gone.
  int RemoveFile(const std::string& serverPath);

  // Server-ticket reads on the current slot. Keys are narrow UTF-8 paths such as "System/ServerName".
  int GetTicketInt(int objectType, int objectId, const std::string& key, int defaultValue);
  wxString GetTicketString(int objectType, int objectId, const std::string& key,
                           const wxString& defaultValue);
  int GetTicketValueCount(int objectType, int objectId, const std::string& key);
  bool HasTicketKey(int objectType, int objectId, const std::string& key, int index);
  // True when values remain in out; on a failed count out is untouched, otherwise it is replaced.
  bool GetTicketIntArray(int objectType, int objectId, const std::string& key, std::vector<int>& out);
  // Appends to out; true when at least one value was delivered.
  bool GetTicketDoubleArray(int objectType, int objectId, const std::string& key,
                            std::vector<double>& out);
  bool GetTicketStringArray(int objectType, int objectId, const std::string& key, wxArrayString& out);
  // 0, or kErrorNoSession when the current slot has no session. Types outside 0..49 give no ids.
  int GetTicketObjectIds(int objectType, std::vector<int>& out);

  // State, for the start-up checks and for diagnostics.
  bool IsLibraryLoaded() const;
  // Why the library is not usable ("<path>: not loaded", "<path>: entry ... missing"); empty when it is.
  std::string GetLibraryError() const;
  bool IsInitialized() const { return m_initialised; }
  int GetServerType() const { return m_serverType; }
  int GetCurrentSlot() const { return m_currentSlot; }
  bool IsSlotPrepared(int slot) const;
  // The slot's 1800-byte login record (null for a slot out of range).
  const unsigned char* GetLoginRecord(int slot) const;

 private:
  struct Slot {
    unsigned char* loginRecord;
    ComClientContainer* container;
    bool prepared;
    bool loggedIn;
  };

  void Construct(const std::string& libraryFolder, bool systemSearch);
  void Log(const wxString& message) const;
  // The current slot's container when it may be read, else null.
  ComClientContainer* ReadableContainer() const;
  // Value type 6 read of a multi-valued key; 0 when absent or unreadable.
  int ReadCount(ComClientContainer* container, int objectType, int objectId, const std::string& key);
  // Batch read of n values; found[i] tells which ones arrived.
  void BatchRead(ComClientContainer* container, int objectType, int objectId, const std::string& key,
                 int valueType, int n, void* storage, size_t elementSize, std::vector<bool>& found);

  // Hands the progress callback to the library for the current slot's session, before a transfer.
  void ArmProgress();
  static int32_t ProgressTrampoline(void* self, uint64_t done, uint64_t total);

  bool m_initialised;
  int m_serverType;
  CLogger* m_pLogger;
  ComGuiFunctionTable m_pComGUIInterface;
  ComGuiLibrary* m_pComGUILibrary;
  int m_currentSlot;
  Slot m_slots[kSlotCount];
  TransferProgress m_progress;
};
