#pragma once
// The emulator's network side: one poll loop serving TCP sessions and, when enabled, UDP
// discovery. Single-threaded, so the description needs no locking.

#include <csignal>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <set>
#include <vector>

#include "Description.h"
#include "RootFolder.h"
#include "TicketObject.h"
#include "Transfers.h"

namespace emu {

class DiscoveryResponder;

struct ServerOptions {
  std::string bindAddress = "127.0.0.1";
  int port = 50205;
  bool discovery = false;
  int discoveryPort = 20022;
  int idleTimeoutMs = 120000;
  int maxClients = 64;
  uint64_t maxUploadBytes = 512ull << 20;
  // Each reply is held back this long from its request's arrival, to play a distant or slow
  // server: requests sent together are answered together (the delay is the distance, not a queue);
  // replyDelayByOpcode overrides it for single opcodes.
  int replyDelayMs = 0;
  std::map<int, int> replyDelayByOpcode;
  // False: the whole-object fetch is answered as an unknown opcode, as by a server that predates it.
  bool objectFetch = true;
  // False: the multi-object fetch and the pipelined transfer (opcodes 9 to 11) are answered as
  // unknown opcodes, as by a server that predates them.
  bool pipelining = true;
  // False: the folder requests (opcodes 12 to 14) are answered as unknown opcodes.
  bool folders = true;
  // Test hook: the uploads begun with these numbers (1 = the first this process takes, over all
  // connections) fail with an I/O error and store nothing.
  std::set<uint64_t> failUploads;
};

class Server {
 public:
  Server(const Description& description, RootFolder& root, const ServerOptions& options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the sockets; false with a reason.
  bool Open(std::string& error);
  int Port() const { return port_; }

  // Serves until kWakeStop arrives on wakeFd (the signal handler's pipe); kWakeReport logs how
  // many requests have been answered.
  enum : char { kWakeStop = 1, kWakeReport = 2 };
  void Run(int wakeFd);

 private:
  struct Connection;
  void Accept();
  void ReadFrom(Connection& c);
  void WriteTo(Connection& c);
  void ProcessFrames(Connection& c);
  // Answers one request into `out`, or for a streamed reply sets `stream`.
  void HandleFrame(Connection& c, uint8_t opcode, uint32_t seq, const uint8_t* p, size_t n, std::vector<uint8_t>& out,
                   std::unique_ptr<emuproto::ObjectsCursor>& stream);
  // Replies in request order, each released at its time; fills c.out from the released ones.
  void Release(Connection& c, int64_t now);
  // Whether the connection may take more requests: bounded replies waiting, bounded bytes.
  bool MayRead(const Connection& c) const;
  int ReplyDelayMs(uint8_t opcode) const;
  void Close(size_t index, const char* why);

  const Description& description_;
  RootFolder& root_;
  ServerOptions options_;
  int listenFd_ = -1;
  std::unique_ptr<DiscoveryResponder> responder_;
  int spareFd_ = -1;
  int port_ = 0;
  int32_t nextSession_ = 1000;
  uint64_t answered_ = 0;
  // Requests that reached a connection when it owed its client nothing: the round trips the
  // clients waited for, as the server sees them.
  uint64_t roundTrips_ = 0;
  uint64_t bytesSent_ = 0;
  UploadContext uploads_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

// Timestamped line on stderr, control characters escaped: names and paths come from clients.
void LogLine(const std::string& line);

}  // namespace emu
