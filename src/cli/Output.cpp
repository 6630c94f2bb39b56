/*
 * Every printed line goes through PrintFields, which escapes each field, joins the fields with
 * tabs and writes the whole line with one fputs; PrintError flushes standard output first, so the
 * message follows what was printed before it.
 */
#include "Output.h"

#include "ControlChars.h"

namespace cli {

void PrintFields(std::FILE* out, std::initializer_list<std::string_view> fields) {
  std::string line;
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) line += '\t';
    first = false;
    line += text::EscapeForDisplay(field);
  }
  line += '\n';
  std::fputs(line.c_str(), out);
}

void PrintLine(std::FILE* out, std::string_view text) { PrintFields(out, {text}); }

void PrintError(const std::string& message) {
  std::fflush(stdout);
  PrintLine(stderr, "trellis-cli: " + message);
}

}  // namespace cli
