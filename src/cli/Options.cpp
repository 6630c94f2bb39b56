/*
 * Turns the argument vector after the program name into an Options value: the first bare word
 * becomes the command, later bare words and everything after a lone "--" become operands, and
 * "--name" or "--name=value" fills the values map. Each name must be in one of two fixed sets:
 * flags, stored with an empty value, and valued options, whose value is checked for control
 * characters before it is kept. Any other name, a password option, a missing value or a flag given
 * a value stops parsing with false and a message in error; what was filled so far stays in
 * options.
 */
#include "Options.h"

#include "ControlChars.h"

#include <set>

namespace cli {

namespace {

// Options that take no value; giving one with "=" is an error.
const std::set<std::string> kFlags{"json", "help", "remote", "stats"};
// Options that take a value, either inline after "=" or as the next argument.
const std::set<std::string> kValued{"server", "kind",       "user",       "timeout",      "printer",
                                    "ink",    "media-type", "media-name", "resolution",   "print-mode",
                                    "print-direction", "batch", "svg"};

}  // namespace

// A flag is stored as "", so Get returns "" for it rather than the fallback: only an absent name
// selects the fallback.
std::string Options::Get(const std::string& name, const std::string& fallback) const {
  const auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  // Set by a lone "--": from then on every argument, even one that starts with dashes, is an
  // operand.
  bool operandsOnly = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // A word shorter than two characters or without the leading "--" is not an option, so a
    // single-dash word such as "-x" becomes the command or an operand; only "-h" is read as help.
    if (operandsOnly || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (arg == "-h") {
        options.values["help"] = "";
      } else if (options.command.empty() && !operandsOnly) {
        options.command = arg;
      } else {
        options.operands.push_back(arg);
      }
      continue;
    }
    if (arg == "--") {
      operandsOnly = true;
      continue;
    }
    // Example: "--server=host:50205" gives the name "server" and the inline value "host:50205",
    // while "--json" gives "json" and no inline value; only the first "=" splits, so a value may
    // itself hold "=".
    std::string name = arg.substr(2);
    std::string value;
    bool inlineValue = false;
    const size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      inlineValue = true;
    }
    // Named so, but never read: the value would already be in every user's process list.
    if (name == "password" || name == "pass" || name == "passwd") {
      // This test comes before the lookup in the two sets, so each of the three spellings fails,
      // with or without a value.
      error = "--" + name + " is not accepted: a password on the command line is visible to other users; "
              "set TRELLIS_PASSWORD or answer the prompt";
      return false;
    }
    if (kFlags.count(name)) {
      // Even an empty inline value fails, as in "--json=".
      if (inlineValue) {
        error = "--" + name + " takes no value";
        return false;
      }
      options.values[name] = "";
    } else if (kValued.count(name)) {
      if (!inlineValue) {
        // The next argument is taken whatever it looks like, so "--user --json" makes "--json" the
        // user name; only running out of arguments fails.
        if (i + 1 >= argc) {
          error = "--" + name + " needs a value";
          return false;
        }
        value = argv[++i];
      }
      // Names and hosts never hold one; a value that does was pasted wrong or is meant to forge output.
      if (text::HasControlCharacters(value)) {
        // The raw value goes into the message; PrintError escapes it through PrintFields before it
        // reaches the terminal.
        error = "--" + name + ": the value holds a control character (" + value + ")";
        return false;
      }
      // A repeated option replaces the earlier value in the map: the last one given wins.
      options.values[name] = value;
    } else {
      // Unknown names include an empty one: "--=x" splits into the name "" and the value "x" and
      // ends here.
      error = "unknown option --" + name;
      return false;
    }
  }
  return true;
}

// The exit statuses listed at the end match the ExitStatus values of Options.h, 0 to 12.
const char* UsageText() {
  return "usage: trellis-cli COMMAND [OPTIONS]\n"
         "\n"
         "commands:\n"
         "  discover [--kind harbour|vq] [--timeout MS]      colour servers on this computer's subnets\n"
         "  printers --server HOST[:PORT]                     the printers the window lists\n"
         "  conditions --server HOST[:PORT] [--printer NAME]  every printing condition, defaults marked\n"
         "  check PROFILE|FOLDER...                           the window's verdict and the profile's facts\n"
         "  check PROFILE --svg FILE                          also its chromaticity diagram as SVG\n"
         "  links --server HOST[:PORT] [--printer NAME]       the profile links the server holds, each\n"
         "                                                    with its state and its profile's facts\n"
         "  show LINK [--server HOST[:PORT]] [--svg FILE]     one link: an ORV file, or a name of the listing\n"
         "  remove --server HOST[:PORT] LINK...               removes each link and its profile copy\n"
         "  install --server HOST[:PORT] --printer NAME --ink NAME --media-type NAME --media-name TEXT\n"
         "          --resolution TEXT --print-mode NAME --print-direction NAME PROFILE\n"
         "  install --server HOST[:PORT] --batch FILE         one tab-separated record a line:\n"
         "          printer, ink, media type, media name, resolution, print mode, print direction, profile\n"
         "\n"
         "options:\n"
         "  --kind harbour|vq   server kind (default harbour: port 50205; vq: 50005)\n"
         "  --user NAME         login user (default admin); the password comes from TRELLIS_PASSWORD,\n"
         "                      else from a prompt on the terminal, never from the command line\n"
         "  --remote            send the files to the server even when it runs on this computer\n"
         "  --json              listings and results as JSON\n"
         "  --stats             the number of server-library calls, on stderr\n"
         "  --help              this text\n"
         "\n"
         "Names are matched as the window's lists show them; an install option left out takes the\n"
         "list's own choice when it makes one (a list of one item, the default print direction).\n"
         "\n"
         "exit status: 0 success; 1 discovery could not listen or send; 2 wrong command line, unreadable\n"
         "batch file or no password; 3 no server library, no answer or login refused; 4 a name the lists\n"
         "do not admit; 5 a profile the window refuses; 6 install failed; 7 some batch records failed;\n"
         "8 this server cannot list its profile links; 9 no such link, or one that cannot be read;\n"
         "10 a file could not be removed; 11 no profile-link library that reads links; 12 the SVG file\n"
         "could not be written\n";
}

}  // namespace cli
