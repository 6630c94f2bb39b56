#pragma once
// One logged-in session for a command, with the reads the capability rules make through it.

#include "Connection.h"

#include <memory>

class CLogger;

namespace capability {
class SessionTicketReader;
class CachedTicketReader;
class CapabilityModel;
}  // namespace capability

namespace cli {

struct Options;

struct ServerRun {
  explicit ServerRun(CLogger* logger);
  ~ServerRun();
  Connection connection;
  std::unique_ptr<capability::SessionTicketReader> session;
  std::unique_ptr<capability::CachedTicketReader> cache;
  std::unique_ptr<capability::CapabilityModel> model;
  bool stats = false;
};

// The server the options name (--server, --kind); an exit status, the error already printed.
int ServerOption(const Options& options, ServerAddress& address);

// Logs in as the options say; an exit status.
int OpenServer(const Options& options, ServerRun& run);

}  // namespace cli
