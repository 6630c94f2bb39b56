#pragma once
// Flights shared by the session's reads: a fixed list of requests with one-frame replies, and the
// multi-object fetch whose replies stream over many frames.

#include <cstdint>
#include <functional>
#include <vector>

#include "Link.h"
#include "TicketObject.h"

namespace comgui {

class TicketReads;

// Requests given whole up front; each reply is one frame, handed to `handler` (1 to go on, or a
// negative Code to stop).
class RequestsFlight : public Flight {
 public:
  using Handler = std::function<int(size_t index, const uint8_t* payload, size_t n)>;
  RequestsFlight(std::vector<std::vector<uint8_t>> frames, Handler handler)
      : frames_(std::move(frames)), handler_(std::move(handler)) {}
  bool Next(std::vector<uint8_t>& frame, const uint8_t*&, size_t&) override {
    if (next_ >= frames_.size()) return false;
    frame.insert(frame.end(), frames_[next_].begin(), frames_[next_].end());
    ++next_;
    return true;
  }
  int OnReply(size_t index, const emuproto::FrameHeader&, const uint8_t* payload, size_t n) override {
    const int r = handler_(index, payload, n);
    return r < 0 ? r : 1;
  }
  bool Rewind() override {
    next_ = 0;
    return true;
  }

 private:
  std::vector<std::vector<uint8_t>> frames_;
  Handler handler_;
  size_t next_ = 0;
};

// Objects of one type, kMaxObjectsPerRequest per request, all requests pipelined; every object that
// arrives whole is stored. `all`: one request for every object of the type, whose ids are stored
// too. `tolerant`: a refusal (unknown opcode, not logged in) ends the request's reply without
// failing the flight, as behind a login.
class ObjectsFlight : public Flight {
 public:
  ObjectsFlight(TicketReads& store, Link& link, int32_t type, std::vector<int32_t> ids, bool all, bool tolerant);
  bool Next(std::vector<uint8_t>& frame, const uint8_t*& tail, size_t& tailSize) override;
  int OnReply(size_t index, const emuproto::FrameHeader& header, const uint8_t* payload, size_t n) override;
  bool Rewind() override;
  // The server's answer to the first request: 0, or the Code of its refusal.
  int Result() const { return result_; }

 private:
  TicketReads& store_;
  Link& link_;
  int32_t type_;
  std::vector<int32_t> ids_;
  bool all_;
  bool tolerant_;
  size_t sentIds_ = 0;
  bool sentAny_ = false;
  // Where the replies are: the request being answered, the next id in it, the object arriving.
  size_t request_ = 0;
  size_t position_ = 0;  // index into ids_ of the object arriving
  emuproto::TicketObject partial_;
  uint32_t received_ = 0;
  uint32_t total_ = 0;
  bool inObject_ = false;
  size_t bytes_ = 0;
  int result_ = 0;
};

}  // namespace comgui
