#pragma once
// Results of the ComGUI stand-in's entries, beside 0 for success. Reads follow the container's
// rule instead (non-zero low byte = delivered).

namespace comgui {

enum Code : int {
  kErrConnect = -101,         // connection refused or unreachable
  kErrTimeout = -102,         // no answer within the call's time budget
  kErrProtocol = -103,        // connection lost or a reply that does not decode
  kErrLoginRefused = -104,    // wrong user name or password
  kErrBadRecord = -105,       // login record without its size or magic
  kErrNoSession = -106,       // unknown or logged-out session handle
  kErrPathRefused = -107,     // server path outside the server's folder
  kErrLocalFile = -108,       // the local file of an upload cannot be read
  kErrServerIo = -109,        // the server could not store the file
  kErrHostUnknown = -110,     // host name without an IPv4 address
  kErrArgument = -111,        // null or oversized argument
  kErrTooLarge = -112,        // the server refused the size
  kErrRejected = -113,        // the server checked the file and refused its content
  kErrCancelled = -114,       // the caller's progress callback cancelled the transfer; nothing was kept
};

// Budget of silence: a call that talks to a server fails when no byte moves either way for this
// long, in milliseconds (a long transfer that keeps moving never does).
constexpr int kCallBudgetMs = 2500;

// After a call on a session ran out of its budget, the session's later calls fail at once for this
// long instead of each waiting out its own budget: one pick in the program makes hundreds of reads,
// and a server that stopped answering would otherwise hold the window for many minutes.
constexpr int kUnresponsiveBackoffMs = 5000;

// A server that answers, but slowly, must not hold the window either: the time a session spends
// waiting on answers that each took at least kSlowAnswerMs adds up over a kUnresponsiveBackoffMs
// window, and once it reaches kCallBudgetMs the session counts as unresponsive as after a time-out.
// Prompt answers (a distant server at tens of ms) are not counted.
constexpr int kSlowAnswerMs = 250;

}  // namespace comgui
