#pragma once
// The commands of trellis-cli. Each writes its result to standard output, each failure as one line
// on standard error (both through Output.h), and returns an exit status of Options.h.

#include <string>

class CLogger;

namespace cli {

struct Options;

int RunDiscover(const Options& options);
int RunPrinters(const Options& options, CLogger* logger);
int RunConditions(const Options& options, CLogger* logger);
int RunCheck(const Options& options);
int RunInstall(const Options& options, CLogger* logger);

}  // namespace cli
