/*
 * Implements the command-line verbs. discover broadcasts over UDP, and check reads only local
 * files. printers, conditions and install log in through OpenServer into a ServerRun and read the
 * ticket through its model. Each verb writes plain lines through PrintFields or JSON through
 * JsonWriter, chosen by --json, and returns an exit status. The condition tree is streamed through
 * visitors as WalkConditions goes, so it is never held whole.
 */
#include "Commands.h"

#include "CachedTicketReader.h"
#include "CapabilityModel.h"
#include "Conditions.h"
#include "Connection.h"
#include "Discovery.h"
#include "IccFacts.h"
#include "InstallCommand.h"
#include "JsonWriter.h"
#include "LinksCommand.h"
#include "Options.h"
#include "Output.h"
#include "ServerRun.h"
#include "TicketReader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace cli {

namespace {

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Indents two spaces per level below the printer: a media type line (level 3) starts with four
// spaces. Leave does nothing because the indent comes from the level alone.
class TextTree : public capability::ConditionVisitor {
 public:
  void Enter(int level, const capability::Item& item, bool isDefault) override {
    PrintLine(stdout, std::string(static_cast<size_t>(level - 1) * 2, ' ') + capability::LevelName(level) + ": " +
                          Utf8(item.text) + (isDefault ? " [default]" : ""));
  }
  void Leave(int) override {}
};

// Enter opens an object and, above print direction, a "children" array that Leave closes before
// the object. Print-direction nodes are leaves with no children key. The caller supplies the outer
// array around the printers.
class JsonTree : public capability::ConditionVisitor {
 public:
  explicit JsonTree(JsonWriter& json) : m_json(json) {}
  void Enter(int level, const capability::Item& item, bool isDefault) override {
    m_json.BeginObject();
    m_json.Key("level");
    m_json.String(capability::LevelName(level));
    m_json.Key("name");
    m_json.String(Utf8(item.text));
    m_json.Key("value");
    m_json.Number(static_cast<long long>(item.data));
    m_json.Key("default");
    m_json.Bool(isDefault);
    if (level < capability::kLevelPrintDirection) {
      m_json.Key("children");
      m_json.BeginArray();
    }
  }
  void Leave(int level) override {
    if (level < capability::kLevelPrintDirection) m_json.EndArray();
    m_json.EndObject();
  }

 private:
  JsonWriter& m_json;
};

// The files of a folder operand, sorted by name; regular files only, not recursive.
std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      // The separator is added only when the operand lacks a trailing slash: "a/" and "a" both
      // give "a/x.icc".
      const std::string path = folder + (folder.back() == '/' ? "" : "/") + entry->d_name;
      struct stat st {};
      if (entry->d_name[0] != '.' && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
    }
    ::closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int RunDiscover(const Options& options) {
  const int type = ServerTypeOfKind(options.Get("kind"));
  if (type < 0) {
    PrintError("--kind must be harbour or vq, not '" + options.Get("kind") + "'");
    return kExitUsage;
  }
  uint32_t timeoutMs = discovery::kDefaultTimeoutMs;
  if (options.Has("timeout")) {
    const std::string text = options.Get("timeout");
    char* end = nullptr;
    const unsigned long n = std::strtoul(text.c_str(), &end, 10);
    // strtoul accepts a leading minus by negating, hence the explicit '-' test. "250ms" fails
    // because `end` stops before the end.
    if (text.empty() || *end != '\0' || text[0] == '-' || n > 60000) {
      PrintError("--timeout must be 0 to 60000 milliseconds");
      return kExitUsage;
    }
    timeoutMs = static_cast<uint32_t>(n);
  }
  // Type 1 is vq; the reply arrives on the request port plus one, as the message below states.
  const uint16_t port = type == 1 ? discovery::kVqRequestPort : discovery::kCorvoRequestPort;
  std::vector<discovery::DiscoveredServer> servers;
  const discovery::DiscoveryStatus status = discovery::RunDiscovery(port, timeoutMs, servers);
  // Whatever servers answered are written before a discovery failure is reported, so partial
  // results still reach standard output.
  if (options.Has("json")) {
    JsonWriter json(stdout);
    json.BeginArray();
    for (const auto& s : servers) {
      json.BeginObject();
      json.Key("address");
      json.String(s.address);
      json.Key("host");
      json.String(s.hostName);
      json.Key("kind");
      json.String(s.typeLabel);
      json.EndObject();
    }
    json.EndArray();
    json.Finish();
  } else {
    for (const auto& s : servers) {
      PrintFields(stdout, {s.address, s.hostName, s.typeLabel});
    }
  }
  if (status == discovery::kDiscoveryNoReplyPort) {
    PrintError("cannot listen on UDP port " + std::to_string(port + 1) + " (in use?)");
    return kExitDiscoveryFailed;
  }
  if (status == discovery::kDiscoverySendFailed) {
    PrintError("could not broadcast the request to UDP port " + std::to_string(port));
    return kExitDiscoveryFailed;
  }
  return kExitOk;
}

int RunPrinters(const Options& options, CLogger* logger) {
  ServerRun run(logger);
  const int status = OpenServer(options, run);
  if (status != kExitOk) return status;
  std::vector<capability::Item> printers = run.model->Printers();
  // With 1005 printers, this reports 5 more and keeps the first 1000 of the sorted offer.
  if (printers.size() > capability::kMaxListedPrinters) {
    PrintError("the server describes " + std::to_string(printers.size() - capability::kMaxListedPrinters) +
               " more printers than the " + std::to_string(capability::kMaxListedPrinters) +
               " the window lists; they are left out");
    printers.resize(capability::kMaxListedPrinters);
  }
  if (options.Has("json")) {
    JsonWriter json(stdout);
    json.BeginArray();
    for (const auto& p : printers) {
      json.BeginObject();
      json.Key("name");
      json.String(Utf8(p.text));
      json.Key("prnId");
      json.Number(static_cast<long long>(p.data));
      json.Key("shortName");
      // Each printer costs a further ticket read for its short name.
      json.String(Utf8(run.model->PrinterShortName(p.data)));
      json.EndObject();
    }
    json.EndArray();
    json.Finish();
  } else {
    for (const auto& p : printers) {
      PrintFields(stdout, {Utf8(p.text), std::to_string(p.data), Utf8(run.model->PrinterShortName(p.data))});
    }
  }
  return kExitOk;
}

int RunConditions(const Options& options, CLogger* logger) {
  ServerRun run(logger);
  const int status = OpenServer(options, run);
  if (status != kExitOk) return status;
  wxString printer;
  // An unknown printer is refused before the walk, with every listed name quoted. The exact-text
  // test is the one WalkConditions applies, so a name passing here visits at least one printer.
  if (options.Has("printer")) {
    printer = wxString::FromUTF8(options.Get("printer"));
    bool listed = false;
    wxString admitted;
    for (const auto& p : run.model->Printers()) {
      listed = listed || p.text == printer;
      admitted += (admitted.empty() ? wxS("\"") : wxS(", \"")) + p.text + wxS("\"");
    }
    if (!listed) {
      PrintError("printer \"" + options.Get("printer") + "\" is not listed; listed: " + Utf8(admitted));
      return kExitNotAdmitted;
    }
  }
  if (options.Has("json")) {
    JsonWriter json(stdout);
    JsonTree tree(json);
    // WalkConditions writes one object per printer into this array.
    json.BeginArray();
    capability::WalkConditions(*run.model, tree, options.Has("printer") ? &printer : nullptr);
    json.EndArray();
    json.Finish();
  } else {
    TextTree tree;
    capability::WalkConditions(*run.model, tree, options.Has("printer") ? &printer : nullptr);
  }
  return kExitOk;
}

int RunCheck(const Options& options) {
  if (options.operands.empty()) {
    PrintError("check needs at least one profile or folder");
    return kExitUsage;
  }
  std::vector<std::string> files;
  for (const std::string& operand : options.operands) {
    struct stat st {};
    // A folder expands to its regular files. Any other operand, including a path that does not
    // exist, goes to ReadIccFacts, whose verdict reports it.
    if (::stat(operand.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      const std::vector<std::string> inFolder = FolderFiles(operand);
      files.insert(files.end(), inFolder.begin(), inFolder.end());
    } else {
      files.push_back(operand);
    }
  }
  // The count is taken after folder expansion, so a folder holding one profile also qualifies.
  if (options.Has("svg") && files.size() != 1) {
    PrintError("check --svg FILE takes exactly one profile");
    return kExitUsage;
  }
  bool allAccepted = true;
  JsonWriter json(stdout);
  const bool asJson = options.Has("json");
  if (asJson) json.BeginArray();
  for (const std::string& file : files) {
    const IccFacts facts = ReadIccFacts(file);
    // Every file is still reported after a refusal; only the exit status carries the overall
    // result.
    allAccepted = allAccepted && facts.verdict == IccVerdict::kAccepted;
    if (asJson) {
      json.BeginObject();
      json.Key("file");
      json.String(file);
      json.Key("verdict");
      json.String(VerdictText(facts.verdict));
      json.Key("accepted");
      json.Bool(facts.verdict == IccVerdict::kAccepted);
      // The descriptive fields appear only when the profile could be read; otherwise only file,
      // verdict and accepted are given.
      if (facts.read) {
        const std::pair<const char*, const std::string*> fields[] = {
            {"description", &facts.description}, {"deviceClass", &facts.deviceClass},
            {"colorSpace", &facts.colorSpace},   {"version", &facts.version},
            {"creator", &facts.creator},         {"date", &facts.date}};
        for (const auto& f : fields) {
          json.Key(f.first);
          json.String(*f.second);
        }
      }
      json.EndObject();
    } else if (facts.read) {
      PrintFields(stdout, {file, VerdictText(facts.verdict), facts.description, facts.deviceClass, facts.colorSpace,
                           facts.version, facts.creator, facts.date});
    } else {
      PrintFields(stdout, {file, VerdictText(facts.verdict)});
    }
  }
  if (asJson) {
    json.EndArray();
    json.Finish();
  }
  // The diagram is written only when the single profile was accepted.
  if (!allAccepted) return kExitProfileRefused;
  return options.Has("svg") ? WriteProfileDiagram(files.front(), options.Get("svg")) : kExitOk;
}

int RunInstall(const Options& options, CLogger* logger) {
  const bool batch = options.Has("batch");
  // Refuses --batch together with an operand, neither of the two, and more than one operand.
  // --batch with no operand passes.
  if (batch == !options.operands.empty() || options.operands.size() > 1) {
    PrintError(batch ? "install --batch FILE takes no profile operand"
                     : "install needs exactly one profile (or --batch FILE)");
    return kExitUsage;
  }
  std::vector<InstallRecord> records;
  if (batch) {
    std::string error;
    // The batch file is read before logging in, so a malformed file costs no session.
    if (!ReadBatchFile(options.Get("batch"), records, error)) {
      PrintError(error);
      return kExitUsage;
    }
  } else {
    records.push_back(RecordFromOptions(options));
  }
  ServerRun run(logger);
  const int status = OpenServer(options, run);
  if (status != kExitOk) return status;
  ServerAddress address;
  std::string ignored;
  // --server is parsed again only to learn whether the host is local; --remote turns local
  // installing off.
  ParseServer(options.Get("server"), options.Get("kind"), address, ignored);
  InstallSettings settings;
  settings.serverIsLocal = address.IsLocal() && !options.Has("remote");
  settings.session = run.connection.Manager();
  settings.logger = logger;
  // An install changes nothing the rules read, so a batch reads each of them once.
  return RunInstallRecords(records, settings, *run.model, options.Has("json"), batch);
}

}  // namespace cli
