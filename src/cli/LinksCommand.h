#pragma once
// The link commands of trellis-cli: links, show and remove, and the diagram of check --svg.

#include <string>

class CLogger;

namespace cli {

struct Options;

int RunLinks(const Options& options, CLogger* logger);
int RunShow(const Options& options, CLogger* logger);
int RunRemove(const Options& options, CLogger* logger);

// The chromaticity diagram of the profile at `profilePath` written to `svgPath`; an exit status.
int WriteProfileDiagram(const std::string& profilePath, const std::string& svgPath);

}  // namespace cli
