#pragma once
// The connection of one ComGUI stand-in session to the emulator: connecting and logging in (again,
// when the server dropped an idle connection), and flights: requests sent one after the other
// without waiting (pipelined), their replies, possibly each of several frames, taken in order. One
// flight is one round trip, whatever the number of its requests and frames.
//
// Waiting guards silence, not work: a flight fails with kErrTimeout only when no byte moves either
// way for kCallBudgetMs, never because its bytes take long. A session whose server let a flight
// time out is marked unresponsive: for kUnresponsiveBackoffMs its calls fail at once without the
// network; then one call may try again, and an answer clears the mark. Answers that are slow to
// begin (kSlowAnswerMs or more before a flight's first reply) add up like a time-out: once they
// reach kCallBudgetMs within kUnresponsiveBackoffMs the session is marked too. Transfers of files
// do not count there: their first reply waits for their first piece's bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "EmuProtocol.h"
#include "NetIo.h"

namespace comgui {

struct LoginData {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  int32_t requestNumber = 0;
  int32_t option = 0;
};

// What a flight sends and what it does with the replies. The engine asks for requests while it can
// send, and hands every reply frame to the flight in request order.
class Flight {
 public:
  virtual ~Flight() = default;
  // Appends the next request's frame (or its head, with `tail` and `tailSize` naming the bytes that
  // follow it, sent without a copy, valid until Next is asked again); false when there is none for
  // now (the engine asks again after each reply; the flight ends when nothing is sent or awaited).
  virtual bool Next(std::vector<uint8_t>& frame, const uint8_t*& tail, size_t& tailSize) = 0;
  // One reply frame of the request at `index` (0 = the flight's first): 1 when the request's reply is
  // complete, 0 when more frames of it follow, or a negative Code that ends the flight.
  virtual int OnReply(size_t index, const emuproto::FrameHeader& header, const uint8_t* payload, size_t n) = 0;
  // Called at least every 100 ms while the flight waits; a flight that wants to stop says so by what
  // Next sends from then on.
  virtual void Tick() {}
  // Whether the flight may start again on a fresh connection (the old one was found dropped before
  // any reply); it is then rewound.
  virtual bool Rewind() { return false; }
  // Whether its first reply's wait counts toward the slow-answer account.
  virtual bool CountsSlowAnswers() const { return true; }
};

class Link {
 public:
  explicit Link(const LoginData& login);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Connects and logs in, with `alongside` (may be null) pipelined behind the login request.
  // 0 or a Code.
  int Open(Flight* alongside);
  bool IsOpen() const { return open_; }
  bool TicketContainer() const { return ticketContainer_; }

  // One flight on the session: kErrNoSession when closed, kErrTimeout at once while the server counts
  // as unresponsive; a connection found dropped is reopened (with a new login) once, when the flight
  // can be rewound.
  int Run(Flight& flight);
  // Logs out (briefly, and not at all when the server is not answering) and closes.
  void Close();
  bool InBackoff() const;

  uint32_t NextSeq() { return ++seq_; }

  // Flights waited for by this process, over all sessions (tests and benchmarks count round trips).
  static uint64_t RoundTrips();

 private:
  int Connect(Flight* alongside);
  void Disconnect();
  // The engine: sends, receives and dispatches until the flight is done or fails.
  int Fly(Flight& flight, int idleBudgetMs, int64_t* firstReplyMs, bool* answered);
  void NoteOutcome(int result);

  LoginData login_;
  int fd_ = -1;
  bool open_ = false;
  bool ticketContainer_ = true;
  uint32_t seq_ = 0;
  int64_t unresponsiveUntilMs_ = 0;
  int64_t slowWindowStartMs_ = 0;
  int64_t slowWaitedMs_ = 0;
};

// Maps a reply status to the library's result.
int StatusToCode(int32_t status);

}  // namespace comgui
