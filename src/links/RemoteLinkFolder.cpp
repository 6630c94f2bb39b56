/*
 * Serves a server's remote "My Profiles" folder through a ComGUIManager session. It lists the
 * folder and its first-level sub-folders, reads many files in one batched call, and removes single
 * files, turning the session's results into the folder result codes. Callers give paths relative
 * to m_folder; IsFolderPath checks each one before ServerPath joins it to the folder with the
 * folder's own separator. RemoteProfilesFolder derives that folder from the capability model's
 * paper-profile folder.
 */
#include "RemoteLinkFolder.h"

#include <wx/string.h>

#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "ComGuiApi.h"
#include "ControlChars.h"

namespace links {

namespace {

// Sub-folders listed below the folder; a remote install makes none, so more is not a link folder.
constexpr size_t kMaxSubFolders = 256;

// Only failed listings reach this function. "Not found" becomes missing, "no folder entries"
// becomes cannot list, and anything else becomes unreadable.
int ListResult(int result) {
  if (result == kComFolderNotFound) return kFolderMissing;
  if (result == ComGUIManager::kErrorNoFolderEntries) return kFolderCannotList;
  return kFolderUnreadable;
}

int FileResult(int result) {
  if (result == 0) return kFolderOk;
  return result == kComFolderNotFound ? kFolderMissing : kFolderUnreadable;
}

}  // namespace

int RemoteLinkFolder::List(std::vector<FolderEntry>& entries) {
  entries.clear();
  // An empty folder, as RemoteProfilesFolder gives for a server naming none, is reported missing
  // without asking the server.
  if (m_folder.empty()) return kFolderMissing;
  std::vector<ComGUIManager::FolderItem> items;
  const int result = m_session.ListFolder(m_folder, items);
  if (result != 0) return ListResult(result);
  std::vector<std::string> folders;
  for (const ComGUIManager::FolderItem& item : items) {
    if (item.kind == 1) entries.push_back(FolderEntry{item.name, item.size});
    // Sub-folders beyond the first 256 are skipped without an error, so their files are not
    // listed.
    if (item.kind == 2 && folders.size() < kMaxSubFolders) folders.push_back(item.name);
  }
  for (const std::string& folder : folders) {
    std::vector<ComGUIManager::FolderItem> below;
    // A sub-folder gone since the first listing holds nothing.
    const int sub = m_session.ListFolder(ServerPath(folder), below);
    if (sub == kComFolderNotFound) continue;
    if (sub != 0) return ListResult(sub);
    for (const ComGUIManager::FolderItem& item : below) {
      // Files below a sub-folder are named relative to the folder. For example, "Jet" and
      // "J_1.orv" give "Jet/J_1.orv".
      if (item.kind == 1) entries.push_back(FolderEntry{folder + "/" + item.name, item.size});
    }
  }
  return kFolderOk;
}

int RemoteLinkFolder::ReadFiles(const std::vector<std::string>& paths, uint64_t maxBytes,
                                std::vector<FileContents>& out) {
  // There is one result per requested path, in the caller's order, each carrying its path, so
  // rejected paths still have their slot.
  out.assign(paths.size(), FileContents());
  std::vector<std::string> serverPaths;
  std::vector<size_t> asked;
  for (size_t i = 0; i < paths.size(); ++i) {
    out[i].path = paths[i];
    if (!IsFolderPath(paths[i])) {
      out[i].result = kFolderBadPath;
      continue;
    }
    serverPaths.push_back(ServerPath(paths[i]));
    asked.push_back(i);
  }
  // When every path was rejected, the server is not called.
  if (serverPaths.empty()) return kFolderOk;
  std::vector<ComGUIManager::FileItem> files;
  const int result = m_session.ReadFiles(serverPaths, maxBytes, files);
  if (result != 0) return ListResult(result);
  // The replies are matched to requests only by position, so a count mismatch fails the whole
  // call.
  if (files.size() != asked.size()) return kFolderUnreadable;
  // For paths {a, bad, c}, `asked` is {0, 2}, and reply 1 goes to out[2].
  for (size_t k = 0; k < asked.size(); ++k) {
    FileContents& file = out[asked[k]];
    file.result = FileResult(files[k].result);
    file.bytes = std::move(files[k].bytes);
  }
  return kFolderOk;
}

int RemoteLinkFolder::Remove(const std::string& path) {
  if (!IsFolderPath(path)) return kFolderBadPath;
  const int result = m_session.RemoveFile(ServerPath(path));
  if (result == 0) return kFolderOk;
  if (result == kComFolderNotFound) return kFolderMissing;
  // Any other failure of the removal is reported as not removed.
  return result == ComGUIManager::kErrorNoFolderEntries ? kFolderCannotList : kFolderNotRemoved;
}

std::string RemoteProfilesFolder(capability::CapabilityModel& model) {
  const wxString paper = model.PaperProfilesFolder();
  const wxScopedCharBuffer utf8 = paper.utf8_str();
  std::string folder(utf8.data(), utf8.length());
  // A folder holding a control character is refused, just like an empty one.
  if (folder.empty() || text::HasControlCharacters(folder)) return std::string();
  // As a remote install takes it: trailing separators dropped, the folder's own separator kept.
  const char separator = folder.find('/') == std::string::npos && folder.find('\\') != std::string::npos ? '\\' : '/';
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  // A root alone survives the loop above. For example, "/" is cleared here, so the result is "/My
  // Profiles" rather than "//My Profiles".
  if (folder.size() == 1 && folder[0] == separator) folder.clear();
  return folder + separator + "My Profiles";
}

}  // namespace links
