#pragma once
// install: printing conditions named as the window's lists show them, each checked against what the
// lists admit, then installed by the same sequence as the window's Install.

#include <string>
#include <vector>

class CLogger;
class ComGUIManager;

namespace capability {
class CapabilityModel;
}

namespace cli {

struct Options;

// One condition and its profile. An empty name leaves the choice to the list (its single item, or
// the default print direction); `has` tells which names were given at all.
struct InstallRecord {
  int line = 0;  // in the batch file; 0 for the command line
  std::string names[6];  // printer, ink, media type, resolution, print mode, print direction
  bool has[6] = {false, false, false, false, false, false};
  std::string mediaName;
  bool hasMediaName = false;
  std::string profile;  // file-system bytes
  std::string error;    // a record that could not be read: why
  int code = 0;         // and its error code, when it has one (a control character: -2017)
};

struct InstallSettings {
  bool serverIsLocal = true;
  ComGUIManager* session = nullptr;
  CLogger* logger = nullptr;
};

// Batch file: one record a line, eight fields separated by tabs: printer, ink, media type, media
// name, resolution, print mode, print direction, profile. Blank lines and lines starting with "#"
// are skipped; a line with another number of fields, or with a field that holds NUL or another
// control character, becomes a record with its error set. Lines end at LF; a CR before it is part
// of the line end. false when the file cannot be read.
bool ReadBatchFile(const std::string& path, std::vector<InstallRecord>& records, std::string& error);
InstallRecord RecordFromOptions(const Options& options);

// Installs each record; one result line each on standard output (or one JSON array), one error line
// on standard error per failed record. An exit status.
int RunInstallRecords(const std::vector<InstallRecord>& records, const InstallSettings& settings,
                      capability::CapabilityModel& model, bool json, bool batch);

}  // namespace cli
