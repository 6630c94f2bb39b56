/*
 * Runs the links, show and remove commands and writes chromaticity diagrams. OpenLinks checks the
 * server option, loads the profile-link library, connects, chooses the local or remote profiles
 * folder and has a LinkLister fill LinkRun::found. RunLinks prints that listing, RunShow finds one
 * link in it, and RunRemove finds every named link before removing any. Without --server, show
 * reads an ORV file and its .icc sibling from disk instead. Output is plain fields or JSON, and
 * errors go through PrintError with an exit status.
 */
#include "LinksCommand.h"

#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "Chromaticity.h"
#include "Connection.h"
#include "Diagram.h"
#include "JsonWriter.h"
#include "LinkFolder.h"
#include "LinkList.h"
#include "Options.h"
#include "OrvInterface.h"
#include "OrvLibrary.h"
#include "OrvParameterBlock.h"
#include "Output.h"
#include "RemoteLinkFolder.h"
#include "ServerRun.h"
#include "platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace cli {

namespace {

// Width and height passed to LayoutDiagram for every SVG written here.
constexpr double kDiagramSize = 480.0;

// Formats with four decimals unless told otherwise: 0.64 gives "0.6400".
std::string Fixed(double value, const char* format = "%.4f") {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The columns of the listing, in the window's order.
std::vector<std::pair<const char*, std::string>> Columns(const links::Link& l) {
  // The order is relied on: columns[1] is taken as the state, and RunLinks prints positions 0 to
  // 10.
  return {{"link", l.name},
          {"state", links::StateName(l.state)},
          {"printer", l.printer},
          {"ink", l.ink},
          {"mediaType", l.mediaType},
          {"mediaName", l.mediaName},
          {"resolution", l.resolution},
          {"printMode", l.printMode},
          {"printDirection", l.printDirection},
          {"installed", l.installTime},
          {"profile", l.facts.description}};
}

// Beside the columns: what one link's details show.
std::vector<std::pair<const char*, std::string>> Details(const links::Link& l) {
  // Primaries and white are added only when the profile's chromaticity was read, each as "x y".
  std::vector<std::pair<const char*, std::string>> d = {
      {"notOffered", capability::LevelName(l.notOfferedLevel)}, {"orvFile", l.orvPath},
      {"profileFile", l.iccPath},                  {"deviceClass", l.facts.deviceClass},
      {"colorSpace", l.facts.colorSpace},          {"version", l.facts.version},
      {"creator", l.facts.creator},                {"date", l.facts.date}};
  if (l.chromaticity.read) {
    const links::Chromaticity& c = l.chromaticity;
    d.push_back({"red", Fixed(c.red.x) + " " + Fixed(c.red.y)});
    d.push_back({"green", Fixed(c.green.x) + " " + Fixed(c.green.y)});
    d.push_back({"blue", Fixed(c.blue.x) + " " + Fixed(c.blue.y)});
    d.push_back({"white", Fixed(c.white.x) + " " + Fixed(c.white.y)});
    d.push_back({"areaRelativeToSrgb", Fixed(c.areaRelativeToSrgb, "%.3f")});
  }
  return d;
}

void JsonFields(JsonWriter& json, const std::vector<std::pair<const char*, std::string>>& fields) {
  for (const auto& f : fields) {
    json.Key(f.first);
    json.String(f.second);
  }
}

// Creates or truncates the file with mode 0644 and retries writes a signal interrupted. It is true
// only when every byte was written and close succeeds; a write of 0 or an error stops early.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

int WriteDiagram(const links::Chromaticity& c, const std::string& title, const std::string& svgPath) {
  const links::DiagramGeometry g = links::LayoutDiagram(&c, kDiagramSize, kDiagramSize);
  if (!WriteWholeFile(svgPath, links::DiagramSvg(g, title))) {
    PrintError("cannot write the diagram to " + svgPath);
    return kExitFileNotWritten;
  }
  return kExitOk;
}

// The profile-link library beside the command, with its reader; an exit status.
int LoadReader(OrvLibrary& library) {
  // The library is looked for in the program folder, joined with "/".
  const std::string path = platform::ProgramFolder() + "/" ORV_LIBRARY_NAME;
  if (library.Load(path) != OrvLibrary::Loaded) {
    PrintError("cannot load the profile-link library: " + library.GetError());
    return kExitNoLinkReader;
  }
  if (!library.HasReader()) {
    PrintError("the profile-link library cannot read links: " + library.GetReaderError());
    return kExitNoLinkReader;
  }
  return kExitOk;
}

// Maps the lister's result to an exit status, printing the reason for a failure; a missing folder
// is a listing with no links.
int ListingStatus(int result) {
  switch (result) {
    case links::kFolderOk: return kExitOk;
    case links::kLinksNoReader: PrintError("the profile-link library cannot read links"); return kExitNoLinkReader;
    // No install has made the folder yet: no links.
    case links::kFolderMissing: return kExitOk;
    default: PrintError("this server cannot list its profile links"); return kExitCannotList;
  }
}

// The server's links as the window lists them: the address, the login, the folder, the listing.
struct LinkRun {
  explicit LinkRun(CLogger* logger) : server(logger) {}
  ServerRun server;
  OrvLibrary library;
  std::unique_ptr<links::LinkFolderSource> folder;
  std::unique_ptr<links::LinkLister> lister;
  std::vector<links::Link> found;
};

int OpenLinks(const Options& options, LinkRun& run, bool filterPrinter) {
  ServerAddress address;
  int status = ServerOption(options, address);
  if (status != kExitOk) return status;
  status = LoadReader(run.library);
  if (status != kExitOk) return status;
  status = OpenServer(options, run.server);
  if (status != kExitOk) return status;
  // A server on this computer is read in its folder, as the window installs into it; one elsewhere
  // through its library's folder entries, where a remote install puts its files.
  ComGUIManager* manager = run.server.connection.Manager();
  // A local server is read in its profiles folder; a remote one needs a connection manager that
  // can list folders, or the listing is refused.
  const std::string root = address.IsLocal() ? links::LocalProfilesFolder(*run.server.model)
                                             : links::RemoteProfilesFolder(*run.server.model);
  if (root.empty() || (!address.IsLocal() && (!manager || !manager->CanListFolders()))) {
    PrintError("this server cannot list its profile links");
    return kExitCannotList;
  }
  if (address.IsLocal()) {
    run.folder = std::make_unique<links::LocalLinkFolder>(root);
  } else {
    run.folder = std::make_unique<links::RemoteLinkFolder>(*manager, root);
  }
  run.lister = std::make_unique<links::LinkLister>(*run.folder, run.library, *run.server.model);
  const std::string printer = options.Get("printer");
  // The printer filter applies only when filterPrinter is set (the links command) and --printer
  // was given; the pointer to printer stays valid through the call.
  return ListingStatus(run.lister->List(run.found, filterPrinter && options.Has("printer") ? &printer : nullptr));
}

// The listing's link named `name`: its whole name, or its base name when no other link has it.
const links::Link* FindLink(const std::vector<links::Link>& found, const std::string& name) {
  // An exact full name returns at once. Otherwise the name is compared with the part after the
  // first "/", so "abc" finds "P/abc", but with both "P/abc" and "Q/abc" it finds nothing.
  const links::Link* byBase = nullptr;
  int baseMatches = 0;
  for (const links::Link& l : found) {
    if (l.name == name) return &l;
    const size_t slash = l.name.find('/');
    if ((slash == std::string::npos ? l.name : l.name.substr(slash + 1)) == name) {
      byBase = &l;
      ++baseMatches;
    }
  }
  return baseMatches == 1 ? byBase : nullptr;
}

// `state`, when given, stands for the state of the columns.
void PrintLink(const links::Link& l, bool asJson, JsonWriter& json, const char* state = nullptr) {
  auto columns = Columns(l);
  // Replaces only the state column; the details are unchanged.
  if (state) columns[1].second = state;
  if (asJson) {
    json.BeginObject();
    JsonFields(json, columns);
    JsonFields(json, Details(l));
    json.EndObject();
    return;
  }
  // Plain output gives one name-value pair per line, columns first, then details.
  for (const auto& f : columns) PrintFields(stdout, {f.first, f.second});
  for (const auto& f : Details(l)) PrintFields(stdout, {f.first, f.second});
}

// show of an ORV file: its condition as the link holds it, and its profile copy beside it.
int ShowFile(const Options& options, const std::string& path) {
  OrvLibrary library;
  int status = LoadReader(library);
  if (status != kExitOk) return status;
  // No "/" means the current directory. The base drops only the last extension, so "a.b.orv" pairs
  // with "a.b.icc".
  const size_t slash = path.rfind('/');
  links::LocalLinkFolder folder(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = file.rfind('.');
  const std::string base = dot == std::string::npos ? file : file.substr(0, dot);
  std::vector<links::FileContents> files;
  // files[0] is taken as the ORV file and files[1] as its profile copy.
  folder.ReadFiles({file, base + ".icc"}, links::kMaxLinkFileBytes, files);
  OrvParameterBlock block;
  int32_t printerId = -1;
  // A folder read error is reported as is; otherwise the library's result, where nonzero means the
  // link could not be read.
  const int read = files[0].result != links::kFolderOk ? files[0].result
                                                        : library.ReadFile(files[0].bytes, block, printerId);
  if (read != 0) {
    PrintError("cannot read the link " + path + " (" + std::to_string(read) + ")");
    return kExitLinkNotFound;
  }
  links::Link l;
  l.name = base;
  l.orvPath = file;
  l.installTime = links::StampTime(base);
  l.printerId = printerId;
  l.printer = links::LinkTextToUtf8(block.printerNames.empty() ? std::string() : block.printerNames.front());
  l.ink = links::LinkTextToUtf8(block.inkName);
  l.mediaType = links::LinkTextToUtf8(block.mediaTypeName);
  l.mediaName = links::LinkTextToUtf8(block.mediaName);
  // Built from the block's numbers, for example "720 x 720 dpi".
  l.resolution = std::to_string(block.resolutionX) + " x " + std::to_string(block.resolutionY) + " dpi";
  l.printMode = links::LinkTextToUtf8(block.printModeName);
  l.printDirection = std::to_string(block.printDirection);
  if (files[1].result == links::kFolderOk) {
    l.iccPath = base + ".icc";
    l.facts = links::ReadIccFactsFromMemory(files[1].bytes);
    l.chromaticity = links::ReadChromaticity(files[1].bytes);
  }
  // The link is in use only when its profile copy was read beside it.
  l.state = l.iccPath.empty() ? links::LinkState::kProfileMissing : links::LinkState::kInUse;
  JsonWriter json(stdout);
  const bool asJson = options.Has("json");
  // Without a server there are no lists to judge the link by.
  PrintLink(l, asJson, json, l.iccPath.empty() ? nullptr : "not judged (no --server)");
  if (asJson) json.Finish();
  // The diagram is written after the printout, so a write failure still leaves the details on
  // standard output.
  return options.Has("svg") ? WriteDiagram(l.chromaticity, l.name, options.Get("svg")) : kExitOk;
}

}  // namespace

int RunLinks(const Options& options, CLogger* logger) {
  if (!options.operands.empty()) {
    PrintError("links takes no operand");
    return kExitUsage;
  }
  LinkRun run(logger);
  const int status = OpenLinks(options, run, true);
  if (status != kExitOk) return status;
  if (options.Has("json")) {
    JsonWriter json(stdout);
    json.BeginArray();
    for (const links::Link& l : run.found) PrintLink(l, true, json);
    json.EndArray();
    json.Finish();
  } else {
    for (const links::Link& l : run.found) {
      const auto c = Columns(l);
      // One line per link with the eleven column values and no names.
      PrintFields(stdout, {c[0].second, c[1].second, c[2].second, c[3].second, c[4].second, c[5].second,
                           c[6].second, c[7].second, c[8].second, c[9].second, c[10].second});
    }
  }
  return kExitOk;
}

int RunShow(const Options& options, CLogger* logger) {
  if (options.operands.size() != 1) {
    PrintError("show needs exactly one link");
    return kExitUsage;
  }
  // Without --server, the operand is an ORV file path rather than a link name.
  if (!options.Has("server")) return ShowFile(options, options.operands.front());
  LinkRun run(logger);
  const int status = OpenLinks(options, run, false);
  if (status != kExitOk) return status;
  const links::Link* l = FindLink(run.found, options.operands.front());
  if (!l) {
    PrintError("the server holds no link " + options.operands.front());
    return kExitLinkNotFound;
  }
  JsonWriter json(stdout);
  PrintLink(*l, options.Has("json"), json);
  if (options.Has("json")) json.Finish();
  return options.Has("svg") ? WriteDiagram(l->chromaticity, l->name, options.Get("svg")) : kExitOk;
}

int RunRemove(const Options& options, CLogger* logger) {
  if (options.operands.empty()) {
    PrintError("remove needs at least one link");
    return kExitUsage;
  }
  LinkRun run(logger);
  int status = OpenLinks(options, run, false);
  if (status != kExitOk) return status;
  // Every name is found first: a mistyped one removes nothing.
  std::vector<const links::Link*> chosen;
  for (const std::string& name : options.operands) {
    const links::Link* l = FindLink(run.found, name);
    if (!l) {
      PrintError("the server holds no link " + name);
      return kExitLinkNotFound;
    }
    chosen.push_back(l);
  }
  // A failed removal is reported and the rest are still tried; the status is kExitRemoveFailed if
  // any failed.
  for (const links::Link* l : chosen) {
    const int result = run.lister->Remove(*l);
    if (result != links::kFolderOk) {
      PrintError("could not remove " + l->name + " (" + std::to_string(result) + ")");
      status = kExitRemoveFailed;
      continue;
    }
    PrintFields(stdout, {"removed", l->name});
  }
  return status;
}

int WriteProfileDiagram(const std::string& profilePath, const std::string& svgPath) {
  std::vector<links::FileContents> files;
  const size_t slash = profilePath.rfind('/');
  links::LocalLinkFolder folder(slash == std::string::npos ? std::string(".") : profilePath.substr(0, slash));
  // Reads the profile with the same size cap as link files, and the profile path serves as the
  // diagram title.
  folder.ReadFiles({slash == std::string::npos ? profilePath : profilePath.substr(slash + 1)},
                   links::kMaxLinkFileBytes, files);
  const links::Chromaticity c =
      files[0].result == links::kFolderOk ? links::ReadChromaticity(files[0].bytes) : links::Chromaticity{};
  // A profile that could not be read, or gave no chromaticity, is refused with no file written.
  if (!c.read) {
    PrintError("no chromaticity diagram for " + profilePath + ": not an RGB profile lcms2 reads");
    return kExitProfileRefused;
  }
  return WriteDiagram(c, profilePath, svgPath);
}

}  // namespace cli
