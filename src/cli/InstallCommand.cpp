/*
 * Turns install records, built from command-line options or read from a tab-separated batch file,
 * into installed links. RecordFromOptions and ReadBatchFile produce InstallRecord values, and
 * RunInstallRecords passes each one to InstallOne. InstallOne walks the six capability levels in
 * order, matching each given name against what the model lists under the choices made so far. It
 * then checks the profile's verdict, fills an InstallCondition and calls InstallOrv. A set of base
 * names written during the run is shared across records, so a later record waits for a new second
 * rather than reuse a link's names. Results go to standard output as fields or one JSON array, and
 * errors go to standard error.
 */
#include "InstallCommand.h"

#include "ProgressBar.h"

#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "Conditions.h"
#include "ControlChars.h"
#include "IccFacts.h"
#include "IccProfile.h"
#include "JsonWriter.h"
#include "Options.h"
#include "OrvInstaller.h"
#include "OrvNames.h"
#include "Output.h"
#include "platform.h"

#include <wx/datetime.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace cli {

namespace {

// Long option names of the six capability levels, in level order: index i pairs with
// capability::kLevelPrinter + i and with InstallRecord::names[i], and InstallOne uses them in its
// "--name is needed" message.
const char* const kOptionNames[6] = {"printer", "ink", "media-type", "resolution", "print-mode",
                                     "print-direction"};
// The fields of a batch line, in file order.
const char* const kFieldNames[8] = {"printer", "ink",        "media type",      "media name",
                                    "resolution", "print mode", "print direction", "profile"};

// The UTF-8 bytes of a wxString, for messages and output.
std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Joins the item texts for an error message, each in double quotes and separated by ", "; items A
// and B give "A", "B" with the quotes, and an empty list gives none.
std::string Quoted(const std::vector<capability::Item>& items) {
  if (items.empty()) return "none";
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "\"" : ", \"") + Utf8(item.text) + "\"";
  return out;
}

// What one record's install came to: status is the exit status the run reports, and the two paths
// are set only from an install that ran.
struct Outcome {
  int status = kExitOk;
  int code = 0;  // the install sequence's result
  std::string error;
  wxString orvPath;
  wxString iccCopyPath;
};

// The window's reason for a code that it shows in a box, else empty.
std::string BoxText(const InstallResult& result) {
  // Only these three codes carry a box text; any other failure is reported by InstallOne as "Error
  // n" alone.
  switch (result.code) {
    case kInstallMediaNameEmpty: return "Media name is empty.";
    case kInstallProfileMissing: return "ICC Profile is not accessible";
    case kInstallOrvLibraryMissing: return "File was not found: '" + Utf8(result.libraryPath) + "'";
    default: return std::string();
  }
}

// Files are named by the second of their install. A record that would take the names of a link
// this run has already written waits for the next second, so that it never replaces that link.
wxDateTime StampNotYetUsed(const InstallCondition& c, const std::set<wxString>& used) {
  wxDateTime now = wxDateTime::Now();
  // The base name depends on the second of now, so it is rebuilt after each wait until no earlier
  // link of this run owns it.
  while (used.count(OrvBaseName(c.printerShortName, c.resolutionText, c.mediaName, OrvTimeStamp(now)))) {
    // Truncating to whole seconds makes the wait end at the next second boundary: at 12:00:05.3 it
    // sleeps until 12:00:06.0.
    const auto second = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    std::this_thread::sleep_until(second + std::chrono::seconds(1));
    now = wxDateTime::Now();
  }
  return now;
}

// Resolves one record to a condition and installs it. It returns at the first refusal: a record
// read error, a name the lists do not admit, a level with nothing chosen, or a refused profile.
// Nothing is written before all six levels and the profile pass.
Outcome InstallOne(const InstallRecord& record, const InstallSettings& settings, capability::CapabilityModel& model,
                   std::set<wxString>& namesWritten) {
  Outcome outcome;
  // A batch line that could not be read fails as a usage error, carrying the code the reader gave
  // it, and the model is never consulted.
  if (!record.error.empty()) {
    outcome.status = kExitUsage;
    outcome.code = record.code;
    outcome.error = record.error;
    return outcome;
  }
  // selection gathers the choices made so far, and each ListAt call lists a level under them, so
  // the levels must be walked in this order.
  capability::Selection selection;
  capability::Item chosen[6];
  std::string context;
  for (int i = 0; i < 6; ++i) {
    const int level = capability::kLevelPrinter + i;
    capability::LevelList list = capability::ListAt(model, level, selection);
    // The printer list is cut to kMaxListedPrinters before matching, so a printer beyond that
    // count is refused as not admitted.
    if (level == capability::kLevelPrinter && list.items.size() > capability::kMaxListedPrinters) {
      list.items.resize(capability::kMaxListedPrinters);
    }
    const capability::Item* pick = nullptr;
    // A name given and not empty must equal an item's text exactly; an empty name falls through to
    // the list's own choice.
    if (record.has[i] && !record.names[i].empty()) {
      const wxString wanted = wxString::FromUTF8(record.names[i]);
      for (const auto& item : list.items) {
        if (item.text == wanted) {
          pick = &item;
          break;
        }
      }
      if (!pick) {
        outcome.status = kExitNotAdmitted;
        // context names the choices already made, so the message reads like: ink "X" is not
        // admitted for printer "P"; admitted: followed by the quoted list.
        outcome.error = std::string(capability::LevelName(level)) + " \"" + record.names[i] + "\" is not admitted" +
                        context + "; admitted: " + Quoted(list.items);
        return outcome;
      }
    } else if (level == capability::kLevelPrintDirection && list.items.empty()) {
      // A printer without a print-direction option: its link carries none, as the window's does.
      chosen[i] = capability::Item{wxString(), -1};
      // Print direction is the last level, so breaking leaves only the Choose call for it unmade;
      // the -1 becomes the condition's print-direction value.
      break;
    } else {
      // With no name, the list's selection is used; a leading placeholder counts in selected, so
      // it is subtracted. With a placeholder, selected 1 gives items[0] and selected 0 gives -1,
      // which means nothing is chosen.
      const int index = list.selected - (list.placeholder ? 1 : 0);
      if (index < 0 || index >= static_cast<int>(list.items.size())) {
        outcome.status = kExitNotAdmitted;
        outcome.error = std::string("--") + kOptionNames[i] + " is needed" + context + "; admitted: " +
                        Quoted(list.items);
        return outcome;
      }
      // pick points into list, which ends with this iteration; chosen[i] takes a copy of the item
      // below.
      pick = &list.items[index];
    }
    chosen[i] = *pick;
    // Recording the pick is what makes the next level's ListAt list under it.
    capability::Choose(selection, level, *pick, list.items.size());
    context += std::string(context.empty() ? " for " : ", ") + capability::LevelName(level) + " \"" +
               Utf8(pick->text) + "\"";
  }

  // The window's verdict on the profile comes before anything is written.
  const IccFacts facts = ReadIccFacts(record.profile);
  if (facts.verdict != IccVerdict::kAccepted) {
    outcome.status = kExitProfileRefused;
    outcome.error = "profile '" + record.profile + "': " + VerdictText(facts.verdict);
    return outcome;
  }

  // chosen indices follow level order: 0 printer, 1 ink, 2 media type, 3 resolution, 4 print mode,
  // 5 print direction. Resolution dots come from the selection rather than from the item.
  InstallCondition condition;
  condition.printerId = chosen[0].data;
  condition.printerName = chosen[0].text;
  condition.printerShortName = model.PrinterShortName(condition.printerId);
  condition.halftoneVersions = model.HalftoneVersions(condition.printerId);
  condition.inkValue = chosen[1].data;
  condition.inkName = chosen[1].text;
  condition.mediaTypeName = chosen[2].text;
  const capability::MediaIdentity identity =
      model.ResolveMediaIdentity(condition.printerId, chosen[2].data, chosen[2].text);
  condition.mediaTypeId = identity.mediaTypeId;
  // The donor and unique ids are set only when the model's identity carries them; otherwise they
  // keep the condition's defaults.
  if (identity.hasDonorId) condition.donorId = identity.donorId;
  if (identity.hasUniqueId) condition.uniqueId = identity.uniqueId;
  condition.mediaName = wxString::FromUTF8(record.mediaName);
  condition.resolutionX = selection.resolutionX;
  condition.resolutionY = selection.resolutionY;
  condition.resolutionText = chosen[3].text;
  condition.printModeValue = chosen[4].data;
  condition.printModeName = chosen[4].text;
  condition.printDirectionValue = chosen[5].data;
  // The profile path is file-system bytes, so it is converted with the file-name conversion rather
  // than as UTF-8.
  condition.iccProfilePath = wxString(record.profile.c_str(), *wxConvFileName);

  InstallTarget target;
  std::string folder = platform::ProgramFolder();
  // Makes sure the program folder ends with one separator before it is handed on.
  if (folder.empty() || folder.back() != platform::PathSeparator()) folder += platform::PathSeparator();
  target.programFolder = wxString(folder.c_str(), *wxConvFileName);
  target.serverIsLocal = settings.serverIsLocal;
  target.session = settings.session;
  target.logger = settings.logger;

  // A remote transfer shows its progress on a terminal, and nothing when standard error is piped.
  ProgressBar bar;
  // The callback holds bar by reference; bar outlives InstallOrv, and Finish runs whether the
  // install succeeds or not.
  if (!target.serverIsLocal) target.progress = [&bar](uint64_t done, uint64_t total) { return bar.Update(done, total); };

  // The same now is passed to InstallOrv and used for the name recorded below.
  const wxDateTime now = StampNotYetUsed(condition, namesWritten);
  const InstallResult result = InstallOrv(condition, target, model, now);
  bar.Finish();
  // Only a successful install claims its name, so a failed record leaves its second free.
  if (result.code == 0) {
    namesWritten.insert(OrvBaseName(condition.printerShortName, condition.resolutionText, condition.mediaName,
                                    OrvTimeStamp(now)));
  }
  outcome.code = result.code;
  outcome.orvPath = result.orvPath;
  outcome.iccCopyPath = result.iccCopyPath;
  if (result.code != 0) {
    outcome.status = kExitInstallFailed;
    // The message reads "Could not connect profile. Error <code>", with ": " and the box text
    // appended when BoxText has one.
    outcome.error = "Could not connect profile. Error " + std::to_string(result.code);
    const std::string box = BoxText(result);
    if (!box.empty()) outcome.error += ": " + box;
  }
  return outcome;
}

// Splits at tabs, keeping empty fields.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

}  // namespace

bool ReadBatchFile(const std::string& path, std::vector<InstallRecord>& records, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the batch file '" + path + "'";
    return false;
  }
  // Raw bytes: a NUL is a byte like any other here, and is refused below rather than ending a field.
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Only bad() counts here, because reading to the end leaves eof and fail set as expected.
  if (in.bad()) {
    error = "cannot read the batch file '" + path + "'";
    return false;
  }
  int number = 0;
  for (size_t start = 0; start < bytes.size();) {
    // A last line with no LF is taken to the end of the bytes; start then moves past the end, and
    // the loop stops.
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    // Every line is counted, skipped ones included, so messages name the file's own line number.
    ++number;
    // CRLF line ends, as an editor on another system writes them; a carriage return elsewhere is a
    // control character like the others.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only a "#" in the first byte makes a comment; " #x" is read as a record and fails its field
    // count.
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    InstallRecord record;
    record.line = number;
    const std::vector<std::string> fields = Fields(line);
    int withControl = 0;
    // The control-character check comes before the count check, and withControl holds the 1-based
    // number of the first offending field.
    for (size_t i = 0; i < fields.size() && withControl == 0; ++i) {
      if (text::HasControlCharacters(fields[i])) withControl = static_cast<int>(i) + 1;
    }
    if (withControl != 0) {
      record.code = ComGUIManager::kErrorControlCharacter;
      // A field name is added only when there are 8 fields, since only then does the position map
      // to kFieldNames.
      record.error = "line " + std::to_string(number) + ": field " + std::to_string(withControl) +
                     (fields.size() == 8 ? std::string(" (") + kFieldNames[withControl - 1] + ")" : std::string()) +
                     " holds a control character. Error " + std::to_string(record.code);
    } else if (fields.size() != 8) {
      record.error = "line " + std::to_string(number) + " has " + std::to_string(fields.size()) +
                     " fields, not 8 (printer, ink, media type, media name, resolution, print mode, "
                     "print direction, profile, separated by tabs)";
    } else {
      // Fields in file order: the media name sits between media type and resolution.
      const int levelField[6] = {0, 1, 2, 4, 5, 6};
      for (int i = 0; i < 6; ++i) {
        record.names[i] = fields[levelField[i]];
        // An empty batch field counts as not given, which leaves that level's choice to its list.
        record.has[i] = !record.names[i].empty();
      }
      record.mediaName = fields[3];
      // A batch line always supplies a media name, even an empty one.
      record.hasMediaName = true;
      record.profile = fields[7];
      if (record.profile.empty()) record.error = "line " + std::to_string(number) + " names no profile";
    }
    // Records with errors are kept so that the run reports each one against its line.
    records.push_back(record);
  }
  // A file holding only blank and comment lines is refused as a whole.
  if (records.empty()) {
    error = "the batch file '" + path + "' holds no record";
    return false;
  }
  return true;
}

InstallRecord RecordFromOptions(const Options& options) {
  InstallRecord record;
  for (int i = 0; i < 6; ++i) {
    record.has[i] = options.Has(kOptionNames[i]);
    record.names[i] = options.Get(kOptionNames[i]);
  }
  record.hasMediaName = options.Has("media-name");
  record.mediaName = options.Get("media-name");
  if (!options.operands.empty()) record.profile = options.operands.front();
  return record;
}

int RunInstallRecords(const std::vector<InstallRecord>& records, const InstallSettings& settings,
                      capability::CapabilityModel& model, bool json, bool batch) {
  JsonWriter writer(stdout);
  if (json) writer.BeginArray();
  int failures = 0;
  int lastStatus = kExitOk;
  // Shared by every record of the run, so that two records with the same condition in one second
  // get different names.
  std::set<wxString> namesWritten;
  for (const InstallRecord& record : records) {
    const Outcome outcome = InstallOne(record, settings, model, namesWritten);
    const std::string where = batch ? "line " + std::to_string(record.line) + ": " : std::string();
    if (outcome.status != kExitOk) {
      ++failures;
      lastStatus = outcome.status;
      // A record's own error already names its line.
      PrintError((record.error.empty() ? where : std::string()) + outcome.error);
    }
    // Each record gets one object, with its line only in batch mode, and its paths or its error
    // depending on the outcome.
    if (json) {
      writer.BeginObject();
      if (batch) {
        writer.Key("line");
        writer.Number(static_cast<long long>(record.line));
      }
      writer.Key("installed");
      writer.Bool(outcome.status == kExitOk);
      writer.Key("code");
      writer.Number(static_cast<long long>(outcome.code));
      if (outcome.status == kExitOk) {
        writer.Key("orv");
        writer.String(Utf8(outcome.orvPath));
        writer.Key("icc");
        writer.String(Utf8(outcome.iccCopyPath));
      } else {
        writer.Key("error");
        writer.String(outcome.error);
      }
      writer.EndObject();
    } else if (outcome.status == kExitOk) {
      if (batch) {
        PrintFields(stdout, {"line " + std::to_string(record.line), "installed", Utf8(outcome.orvPath),
                             Utf8(outcome.iccCopyPath)});
      } else {
        PrintFields(stdout, {"installed", Utf8(outcome.orvPath), Utf8(outcome.iccCopyPath)});
      }
    }
  }
  if (json) {
    writer.EndArray();
    writer.Finish();
  }
  // A batch with any failure returns kExitBatchPartial, even when every record failed; a single
  // record returns its own failure status.
  if (failures == 0) return kExitOk;
  return batch ? kExitBatchPartial : lastStatus;
}

}  // namespace cli
