#pragma once
// The "My Profiles" folder of a server on another computer, reached through its library's folder
// entries (ComGUIManager): one listing of the folder (and one per sub-folder, which a remote install
// does not make), all files read in one call the library pipelines, one removal per file.

#include <string>
#include <vector>

#include "LinkFolder.h"

class ComGUIManager;

namespace capability {
class CapabilityModel;
}

namespace links {

class RemoteLinkFolder : public LinkFolderSource {
 public:
  // folder: the server path of the folder, UTF-8, as RemoteProfilesFolder gives it.
  RemoteLinkFolder(ComGUIManager& session, std::string folder)
      : m_session(session), m_folder(std::move(folder)),
        m_separator(m_folder.find('/') == std::string::npos && m_folder.find('\\') != std::string::npos ? "\\" : "/") {}
  int List(std::vector<FolderEntry>& entries) override;
  int ReadFiles(const std::vector<std::string>& paths, uint64_t maxBytes, std::vector<FileContents>& out) override;
  int Remove(const std::string& path) override;
  std::string LocalPath(const std::string&) const override { return std::string(); }
  const std::string& Folder() const { return m_folder; }

 private:
  std::string ServerPath(const std::string& path) const { return m_folder + m_separator + path; }

  ComGUIManager& m_session;
  std::string m_folder;
  std::string m_separator;
};

// The server's "My Profiles" folder as a remote install writes into it (directly below the
// paper-profile folder), UTF-8; empty when the server names no folder or one holding a control
// character.
std::string RemoteProfilesFolder(capability::CapabilityModel& model);

}  // namespace links
