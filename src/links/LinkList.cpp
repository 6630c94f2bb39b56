/*
 * Builds the list of links in the paper-profile folder and judges each one against the printing
 * conditions the model offers today. LinkLister::List lists the folder once and pairs ".orv" and
 * ".icc" files by their path without extension. It reads all their bytes in one ReadFiles call,
 * then parses each link through the library and runs Judge level by level to set its state. lcms2
 * reads each distinct profile content once. Remove deletes the link file first and then the
 * profile, stopping at the first failure.
 */
#include "LinkList.h"

#include "CapabilityModel.h"
#include "ControlChars.h"
#include "LinkFolder.h"
#include "LocalPaths.h"
#include "OrvLibrary.h"
#include "OrvParameterBlock.h"

#include <wx/strconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

namespace links {

namespace {

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// A text the library handed back, in the locale's narrow encoding; bytes it cannot take stay
// visible as replacement characters rather than emptying the field.
wxString FromNarrow(const std::string& bytes) {
  // A failed locale conversion gives an empty string; only then are the bytes repaired into valid
  // UTF-8 and taken as that.
  wxString text(bytes.c_str(), wxConvLibc, bytes.size());
  if (text.empty() && !bytes.empty()) text = wxString::FromUTF8(text::ToValidUtf8(bytes));
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

const capability::Item* Find(const std::vector<capability::Item>& items, int data) {
  for (const auto& item : items) {
    if (item.data == data) return &item;
  }
  return nullptr;
}

// The printer's folder name as an install makes it.
std::string FolderName(const std::string& printer) {
  // Replaces the same characters that OrvPrinterFolderName turns, so a link without a printer name
  // can still be matched to its printer by folder.
  std::string name = text::ReplaceControlCharacters(printer);
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

}  // namespace

const char* StateName(LinkState state) {
  switch (state) {
    case LinkState::kInUse: return "in use";
    case LinkState::kNotOffered: return "no longer offered";
    case LinkState::kProfileMissing: return "profile missing";
    case LinkState::kProfileWithoutLink: return "profile without link";
    case LinkState::kUnreadable: return "unreadable link";
  }
  return "";
}

std::string LinkTextToUtf8(const std::string& narrow) { return Utf8(FromNarrow(narrow)); }

std::string LocalProfilesFolder(capability::CapabilityModel& model) {
  wxString folder = model.PaperProfilesFolder();
  // As an install takes it: an absolute folder without control characters, trailing slashes dropped.
  if (!folder.StartsWith(wxS("/")) || text::HasControlCharacters(Utf8(folder))) return std::string();
  while (folder.length() > 1 && folder.EndsWith(wxS("/"))) folder.RemoveLast();
  // A root of "/" becomes empty so the result is "/My Profiles" and not "//My Profiles"; an empty
  // return means there is no usable folder.
  return FileSystemName((folder == wxS("/") ? wxString() : folder) + wxS("/My Profiles"));
}

std::string StampTime(const std::string& baseName) {
  // The stamp is the last 14 characters, "_DDMMYY_HHMMSS", and it is printed year first with a
  // "20" prefix, so year digits 24 become 2024.
  if (baseName.size() < 14) return std::string();
  const std::string s = baseName.substr(baseName.size() - 14);
  if (s[0] != '_' || s[7] != '_') return std::string();
  int v[6];
  for (int i = 0; i < 6; ++i) {
    // The digit pairs start at 1, 3 and 5, then skip the second underscore to start at 8, 10 and
    // 12.
    const size_t at = 1 + static_cast<size_t>(i) * 2 + (i >= 3 ? 1 : 0);
    if (!std::isdigit(static_cast<unsigned char>(s[at])) || !std::isdigit(static_cast<unsigned char>(s[at + 1]))) {
      return std::string();
    }
    v[i] = (s[at] - '0') * 10 + (s[at + 1] - '0');
  }
  // Any field out of range rejects the stamp; the year is not checked, and a seconds value of 60
  // is let through.
  if (v[0] < 1 || v[0] > 31 || v[1] < 1 || v[1] > 12 || v[3] > 23 || v[4] > 59 || v[5] > 60) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "20%02d-%02d-%02d %02d:%02d:%02d", v[2], v[1], v[0], v[3], v[4], v[5]);
  return text;
}

namespace {

// The link's printing condition against today's lists, level by level; the names the lists give.
void Judge(capability::CapabilityModel& model, const std::vector<capability::Item>& printers,
           const OrvParameterBlock& b, int32_t printerId, Link& link) {
  // The link's own texts are set first; each level the lists still offer replaces its text with
  // the list's name.
  link.printerId = printerId;
  link.printer = Utf8(FromNarrow(b.printerNames.empty() ? std::string() : b.printerNames.front()));
  link.ink = Utf8(FromNarrow(b.inkName));
  link.mediaType = Utf8(FromNarrow(b.mediaTypeName));
  link.mediaName = Utf8(FromNarrow(b.mediaName));
  link.resolution = Utf8(capability::ResolutionText(b.resolutionX, b.resolutionY));
  link.printMode = Utf8(FromNarrow(b.printModeName));
  link.printDirection = b.printDirection == -1 ? std::string() : std::to_string(b.printDirection);

  const capability::Item* printer = Find(printers, printerId);
  // The first level the lists no longer offer is recorded, and the later levels keep the link's
  // own texts.
  if (!printer) {
    link.notOfferedLevel = capability::kLevelPrinter;
    return;
  }
  link.printer = Utf8(printer->text);
  const std::vector<capability::Item> inks = model.InkTypes(printerId);
  const capability::Item* ink = Find(inks, b.inkValue);
  if (!ink) {
    link.notOfferedLevel = capability::kLevelInk;
    return;
  }
  link.ink = Utf8(ink->text);
  // An install may carry a donor's id for its media type: the name tells the type first.
  const std::vector<capability::Item> mediaTypes = model.MediaTypes(printerId, b.inkValue);
  const wxString typeName = FromNarrow(b.mediaTypeName);
  const capability::Item* media = nullptr;
  // The last item whose name matches wins; the stored id is looked up only when no name matches.
  for (const auto& item : mediaTypes) {
    if (item.text == typeName) media = &item;
  }
  if (!media) media = Find(mediaTypes, b.mediaTypeId);
  if (!media) {
    link.notOfferedLevel = capability::kLevelMediaType;
    return;
  }
  link.mediaType = Utf8(media->text);
  const capability::Item* resolution = nullptr;
  for (const auto& item : model.Resolutions(printerId, media->data)) {
    double x = 0;
    double y = 0;
    capability::DecodeResolution(item.data, x, y);
    // Resolutions compare as whole numbers, so a decoded 720.0 matches a stored 720, and the last
    // match gives the text shown.
    if (static_cast<int>(x) == b.resolutionX && static_cast<int>(y) == b.resolutionY) {
      resolution = &item;
      link.resolution = Utf8(item.text);
    }
  }
  if (!resolution) {
    link.notOfferedLevel = capability::kLevelResolution;
    return;
  }
  const std::vector<capability::Item> modes =
      model.PrintModes(printerId, media->data, b.resolutionX, b.resolutionY);
  const capability::Item* mode = Find(modes, b.printModeValue);
  if (!mode) {
    link.notOfferedLevel = capability::kLevelPrintMode;
    return;
  }
  link.printMode = Utf8(mode->text);
  const capability::PrintDirections directions = model.Directions(printerId);
  if (directions.values.empty()) {
    // A printer without print directions installs with -1.
    if (b.printDirection != -1) link.notOfferedLevel = capability::kLevelPrintDirection;
    return;
  }
  const capability::Item* direction = Find(directions.values, b.printDirection);
  if (!direction) {
    link.notOfferedLevel = capability::kLevelPrintDirection;
    return;
  }
  link.printDirection = Utf8(direction->text);
}

}  // namespace

int LinkLister::List(std::vector<Link>& links, const std::string* printer) {
  links.clear();
  if (!m_library.HasReader()) return kLinksNoReader;
  std::vector<FolderEntry> entries;
  const int listed = m_folder.List(entries);
  if (listed != kFolderOk) return listed;

  // Pairs by folder path without extension; other files are not links.
  std::map<std::string, Link> byName;
  for (const FolderEntry& entry : entries) {
    const size_t dot = entry.path.rfind('.');
    const size_t slash = entry.path.find('/');
    // A dot before the slash lies in the folder's name, so such a file has no extension of its
    // own.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) continue;
    // Extensions compare without regard to case, so "Gloss.ICC" pairs with "Gloss.orv".
    const std::string extension = Lower(entry.path.substr(dot));
    if (extension != ".orv" && extension != ".icc") continue;
    const std::string name = entry.path.substr(0, dot);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // An install's file on its way in (".stem.XXXXXXXX.tmp") never ends so; a hidden file is no link.
    if (base.empty() || base[0] == '.') continue;
    // Both files of a pair land on one Link keyed by "sub/name" without extension, and std::map
    // keeps the links sorted by that key.
    Link& link = byName[name];
    link.name = name;
    link.folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
    (extension == ".orv" ? link.orvPath : link.iccPath) = entry.path;
    link.installTime = StampTime(base);
  }

  // Every file of every pair goes into one request, so a remote server can answer in one round
  // trip.
  std::vector<std::string> paths;
  for (const auto& pair : byName) {
    if (!pair.second.orvPath.empty()) paths.push_back(pair.second.orvPath);
    if (!pair.second.iccPath.empty()) paths.push_back(pair.second.iccPath);
  }
  std::vector<FileContents> files;
  const int read = m_folder.ReadFiles(paths, kMaxLinkFileBytes, files);
  // Only a failure of the whole request fails the list; a single file's failure shows later in
  // that file's result.
  if (read != kFolderOk) return read;
  std::map<std::string, const FileContents*> byPath;
  // The pointers into files stay valid because files is not changed after this point.
  for (const FileContents& file : files) byPath[file.path] = &file;

  const std::vector<capability::Item> printers = m_model.Printers();
  std::unordered_map<std::string, std::pair<IccFacts, Chromaticity>> profiles;
  for (auto& pair : byName) {
    Link& link = pair.second;
    if (!link.iccPath.empty()) {
      const auto it = byPath.find(link.iccPath);
      if (it != byPath.end() && it->second->result == kFolderOk) {
        // Links of one profile carry copies of the same bytes: lcms2 reads each distinct profile once.
        auto known = profiles.find(it->second->bytes);
        if (known == profiles.end()) {
          known = profiles.emplace(it->second->bytes, std::make_pair(ReadIccFactsFromMemory(it->second->bytes),
                                                                      ReadChromaticity(it->second->bytes))).first;
        }
        link.facts = known->second.first;
        link.chromaticity = known->second.second;
      }
    }
    if (link.orvPath.empty()) {
      link.state = LinkState::kProfileWithoutLink;
    } else {
      const auto it = byPath.find(link.orvPath);
      OrvParameterBlock block;
      int32_t printerId = -1;
      // A file missing from the reply counts as unreadable, a file error keeps its own code, and
      // only bytes that were read go to the library.
      link.readResult = it == byPath.end() ? kFolderUnreadable
                        : it->second->result != kFolderOk ? it->second->result
                                                          : m_library.ReadFile(it->second->bytes, block, printerId);
      if (link.readResult != 0) {
        link.state = LinkState::kUnreadable;
      } else {
        Judge(m_model, printers, block, printerId, link);
        // A condition no longer offered outranks a missing profile, which outranks in use.
        link.state = link.notOfferedLevel != 0 ? LinkState::kNotOffered
                     : link.iccPath.empty()    ? LinkState::kProfileMissing
                                               : LinkState::kInUse;
      }
    }
    // With a printer filter, a link is kept when its printer name matches, or when it has no
    // printer name and lies in that printer's folder.
    if (printer && link.printer != *printer && !(link.printer.empty() && link.folder == FolderName(*printer))) {
      continue;
    }
    links.push_back(std::move(link));
  }
  return kFolderOk;
}

int LinkLister::Remove(const Link& link) {
  // The link goes before the profile, so a failure on the profile leaves that profile in the
  // folder without its link.
  for (const std::string* path : {&link.orvPath, &link.iccPath}) {
    if (path->empty()) continue;
    const int result = m_folder.Remove(*path);
    if (result != kFolderOk) return result;
  }
  return kFolderOk;
}

}  // namespace links
