/*
 * Opens the logged-in session a command works through and stacks its readers on it: a session
 * reader on the connection's manager, a cache over that reader and the capability model over the
 * cache, each built from the one below, so they are made in this order. The destructor reports the
 * call count when --stats was given.
 */
#include "ServerRun.h"

#include "CachedTicketReader.h"
#include "CapabilityModel.h"
#include "Options.h"
#include "Output.h"
#include "TicketReader.h"

namespace cli {

ServerRun::ServerRun(CLogger* logger) : connection(logger) {}

ServerRun::~ServerRun() {
  if (stats && session) {
    // Runs when the command ends, after its own output; a run that never logged in has no session
    // and prints nothing.
    PrintError(std::to_string(session->CallCount()) + " server-library calls");
  }
}

int ServerOption(const Options& options, ServerAddress& address) {
  if (!options.Has("server")) {
    PrintError(options.command + " needs --server HOST[:PORT]");
    return kExitUsage;
  }
  std::string error;
  if (!ParseServer(options.Get("server"), options.Get("kind"), address, error)) {
    PrintError(error);
    return kExitUsage;
  }
  return kExitOk;
}

int OpenServer(const Options& options, ServerRun& run) {
  ServerAddress address;
  if (const int status = ServerOption(options, address); status != kExitOk) return status;
  std::string error;
  std::string password;
  // The password is read only once --server and --kind parse, so a wrong server option never
  // prompts.
  if (!ReadPassword(password, error)) {
    PrintError(error);
    return kExitUsage;
  }
  // Without --user the login name is "admin".
  const int status = run.connection.Open(address, options.Get("user", "admin"), password, error);
  if (status != kExitOk) {
    PrintError(error);
    return status;
  }
  run.session = std::make_unique<capability::SessionTicketReader>(run.connection.Manager());
  // One pass over the lists: every distinct read is made once.
  run.cache = std::make_unique<capability::CachedTicketReader>(*run.session);
  run.model = std::make_unique<capability::CapabilityModel>(*run.cache);
  run.stats = options.Has("stats");
  return kExitOk;
}

}  // namespace cli
