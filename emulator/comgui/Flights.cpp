/*
 * ObjectsFlight asks the server for one type's objects, either as a list of ids sent in chunks of
 * kMaxObjectsPerRequest or as one request for all of them, and reassembles the replies. Next
 * produces one request frame per call. OnReply must see the replies in request order, and each
 * reply carries parts of objects, each part a run of keys. An object is handed to
 * TicketReads::Store once its key count reaches the total announced in its first part. Rewind
 * resets the sending and receiving state so the flight can be sent again.
 */
#include "Flights.h"

#include "ComGuiCodes.h"
#include "TicketReads.h"

namespace comgui {

ObjectsFlight::ObjectsFlight(TicketReads& store, Link& link, int32_t type, std::vector<int32_t> ids, bool all,
                             bool tolerant)
    : store_(store), link_(link), type_(type), ids_(std::move(ids)), all_(all), tolerant_(tolerant) {
  // When asking for all, the ids are learned from the replies instead.
  if (all_) ids_.clear();
}

bool ObjectsFlight::Next(std::vector<uint8_t>& frame, const uint8_t*&, size_t&) {
  // An empty list is sent too: the probe behind a login.
  if (sentAny_ && sentIds_ >= ids_.size()) return false;
  emuproto::ObjectsRequest req;
  req.objectType = type_;
  if (all_) {
    if (sentAny_) return false;
    sentAny_ = true;
    req.all = true;
    emuproto::EncodeObjectsRequest(link_.NextSeq(), req, frame);
    return true;
  }
  // Each call takes the next chunk of ids: the first call covers [0, max), the next [max, 2·max),
  // and so on; an empty list is sent once with no ids.
  const size_t end = std::min(ids_.size(), sentIds_ + emuproto::kMaxObjectsPerRequest);
  req.ids.assign(ids_.begin() + static_cast<std::ptrdiff_t>(sentIds_), ids_.begin() + static_cast<std::ptrdiff_t>(end));
  emuproto::EncodeObjectsRequest(link_.NextSeq(), req, frame);
  sentIds_ = end;
  sentAny_ = true;
  return true;
}

bool ObjectsFlight::Rewind() {
  sentIds_ = 0;
  sentAny_ = false;
  if (all_) ids_.clear();
  request_ = position_ = 0;
  partial_ = emuproto::TicketObject();
  received_ = total_ = 0;
  inObject_ = false;
  bytes_ = 0;
  return true;
}

int ObjectsFlight::OnReply(size_t index, const emuproto::FrameHeader&, const uint8_t* payload, size_t n) {
  emuproto::ObjectsFrame frame;
  if (emuproto::DecodeObjectsFrame(payload, n, frame) != emuproto::kOk || index != request_) return kErrProtocol;
  // The end of the current request's ids: request 1 covers ids from kMaxObjectsPerRequest up to
  // the smaller of the list size and twice that number.
  size_t requestEnd = std::min(ids_.size(), (request_ + 1) * emuproto::kMaxObjectsPerRequest);
  if (frame.status != emuproto::kStatusOk) {
    // An unknown-opcode status tells the store that pipelining is not served, while a successful
    // first reply says that it is.
    if (frame.status == emuproto::kStatusUnknownOpcode) store_.NotePipelining(false);
    if (index == 0) result_ = StatusToCode(frame.status);
    // The objects of this request did not come; those of the others may.
    position_ = requestEnd;
    inObject_ = false;
    ++request_;
    // When tolerant, 1 moves the flight on to the next request; otherwise the status ends it.
    return tolerant_ ? 1 : StatusToCode(frame.status);
  }
  if (index == 0) store_.NotePipelining(true);
  bytes_ += n;
  for (emuproto::ObjectPart& part : frame.parts) {
    // Asked for all, the ids come with the objects.
    if (all_ && !inObject_) {
      if (ids_.size() >= emuproto::kMaxEnumIds) return kErrProtocol;
      ids_.push_back(part.objectId);
      requestEnd = ids_.size();
    }
    if (position_ >= requestEnd || part.objectId != ids_[position_]) return kErrProtocol;
    if (!inObject_) {
      if (part.firstKey != 0) return kErrProtocol;
      partial_ = emuproto::TicketObject();
      partial_.DeferFolders();
      // The reserve is capped at 100000 keys, whatever total the frame claims.
      partial_.keys.reserve(part.totalKeys < 100000 ? part.totalKeys : 100000);
      total_ = part.totalKeys;
      received_ = 0;
      inObject_ = true;
    } else if (part.firstKey != received_ || part.totalKeys != total_) {
      return kErrProtocol;
    }
    for (auto& key : part.keys) partial_.keys[std::move(key.first)] = std::move(key.second);
    received_ += static_cast<uint32_t>(part.keys.size());
    if (received_ > total_) return kErrProtocol;
    if (received_ == total_) {
      // bytes_ is the payload size accumulated since the last stored object; the last argument is
      // true only for a request of a single id.
      store_.Store(type_, ids_[position_], std::move(partial_), bytes_, !all_ && ids_.size() == 1);
      bytes_ = 0;
      inObject_ = false;
      ++position_;
    } else if (part.keys.empty()) {
      return kErrProtocol;  // an object that does not move on would never end
    }
  }
  // 0 means that more frames follow for this request; 1 means the request ended with every one of
  // its ids complete.
  if (!frame.last) return 0;
  if (position_ != requestEnd || inObject_) return kErrProtocol;
  // When asking for all, the collected id list is stored once, at the end of the request.
  if (all_) store_.StoreIds(type_, ids_);
  ++request_;
  return 1;
}

}  // namespace comgui
