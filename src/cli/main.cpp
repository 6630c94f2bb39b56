// trellis-cli: the printing conditions, profile checks and installs of the Trellis window from a
// script. Usage and exit statuses: trellis-cli --help, and the README.

#include "CLogger.h"
#include "Commands.h"
#include "ControlChars.h"
#include "InstallFiles.h"
#include "LinksCommand.h"
#include "Options.h"
#include "Output.h"
#include "platform.h"

#include <wx/init.h>
#include <wx/log.h>

#include <clocale>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  // Before the password is read, from the environment or the terminal: a core file would hold it.
  platform::ProtectProcessSecrets();
  // Server texts and paths are in the locale's encoding, as in the window.
  std::setlocale(LC_ALL, "");
  wxInitializer initializer;
  if (!initializer.IsOk()) {
    cli::PrintError("cannot initialise the program library");
    return cli::kExitUsage;
  }
  // Library complaints would reach the terminal as extra lines; every failure has its own line.
  wxLog::EnableLogging(false);

  cli::Options options;
  std::string error;
  if (!cli::ParseOptions(argc - 1, argv + 1, options, error)) {
    cli::PrintError(error + " (see trellis-cli --help)");
    return cli::kExitUsage;
  }
  if (options.Has("help")) {
    std::fputs(cli::UsageText(), stdout);
    return cli::kExitOk;
  }
  if (options.command.empty()) {
    std::fputs(cli::UsageText(), stderr);
    return cli::kExitUsage;
  }

  // The window's debug log; the application field tells the command's records apart.
  auto logger = std::make_unique<CLogger>();
  logger->Init(3000, "trellis-cli", "Trellis");
  {
    std::string line = "TrellisCli::Main(): " + options.command;
    for (const auto& option : options.values) {
      line += " --" + option.first;
      if (!option.second.empty()) line += " " + option.second;
    }
    for (const auto& operand : options.operands) line += " " + operand;
    // Operands are file names, which may hold any byte; the log keeps one record a line, in UTF-8.
    logger->Log(wxString::FromUTF8(text::EscapeForDisplay(line)));
  }

  int status = cli::kExitUsage;
  if (options.command == "discover") {
    if (!options.operands.empty()) {
      cli::PrintError("discover takes no operand");
    } else {
      status = cli::RunDiscover(options);
    }
  } else if (options.command == "printers") {
    status = cli::RunPrinters(options, logger.get());
  } else if (options.command == "conditions") {
    status = cli::RunConditions(options, logger.get());
  } else if (options.command == "check") {
    status = cli::RunCheck(options);
  } else if (options.command == "links") {
    status = cli::RunLinks(options, logger.get());
  } else if (options.command == "show") {
    status = cli::RunShow(options, logger.get());
  } else if (options.command == "remove") {
    status = cli::RunRemove(options, logger.get());
  } else if (options.command == "install") {
    // Killed mid-install, the command still leaves no private temporary folder behind.
    platform::CleanUpOnTerminationSignals(&PrivateTempFolder::RemoveLiveFolders);
    status = cli::RunInstall(options, logger.get());
    platform::CleanUpOnTerminationSignals(nullptr);
  } else {
    cli::PrintError("unknown command '" + options.command + "' (see trellis-cli --help)");
  }
  if (status != cli::kExitOk) {
    logger->Log(wxString::Format(wxS("TrellisCli::Main(): %s ended with status %d"),
                                 wxString::FromUTF8(options.command), status));
  }
  std::fflush(stdout);
  return status;
}
