/*
 * Answers discovery datagrams on the request port. Open resolves the interface that holds the bind
 * address and binds the port on all addresses with IP_PKTINFO enabled. Each AnswerPending call
 * then drains a bounded batch of datagrams and drops any that arrived elsewhere, are cut short or
 * malformed, or exceed the sender's rate. Qualifying requests get an AdapterRecord naming this
 * host's address and mask, sent back from that same address.
 */
#include "DiscoveryResponder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "AdapterRecord.h"
#include "Server.h"
#include "platform.h"

namespace emu {
namespace {

// A steady clock, so rate-limit windows do not jump when the wall clock is changed.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string AddressText(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {0};
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

bool FindListeningInterface(uint32_t address, ListeningInterface& out) {
  out = ListeningInterface();
  // htonl(INADDR_ANY) is 0. out keeps its defaults (any true), so every interface counts.
  if (address == htonl(INADDR_ANY)) return true;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  // Takes the first IPv4 entry whose address matches exactly. Entries without a netmask or with no
  // interface index are skipped.
  for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_netmask) continue;
    if (reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr != address) continue;
    const unsigned index = if_nametoindex(a->ifa_name);
    if (index == 0) continue;
    out.any = false;
    out.index = static_cast<int>(index);
    out.address = address;
    out.mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr;
    found = true;
  }
  freeifaddrs(list);
  return found;
}

DiscoveryResponder::DiscoveryResponder(const std::string& bindAddress, int requestPort)
    : bindAddress_(bindAddress), requestPort_(requestPort) {}

DiscoveryResponder::~DiscoveryResponder() {
  if (fd_ >= 0) close(fd_);
}

// Calls must come in order: Open before Fd or AnswerPending, because fd_ stays -1 until the socket
// is created.
bool DiscoveryResponder::Open(std::string& error) {
  in_addr bind4{};
  if (inet_pton(AF_INET, bindAddress_.c_str(), &bind4) != 1) {
    error = "not an IPv4 address: " + bindAddress_;
    return false;
  }
  if (!FindListeningInterface(bind4.s_addr, ours_)) {
    error = "no interface holds " + bindAddress_ + " for discovery";
    return false;
  }
  sockaddr_in u{};
  u.sin_family = AF_INET;
  u.sin_addr.s_addr = htonl(INADDR_ANY);
  u.sin_port = htons(static_cast<uint16_t>(requestPort_));
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int one = 1;
  // IP_PKTINFO is required: AnswerPending drops every datagram that lacks arrival information, so
  // without it nothing would be answered.
  if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &one, sizeof one) != 0 ||
      bind(fd_, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0) {
    error = "cannot bind discovery port " + std::to_string(requestPort_) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void DiscoveryResponder::AnswerPending() {
  // At most 64 datagrams per call keep a flood from holding the caller. The non-blocking socket
  // makes recvmsg fail once nothing is left, which ends the call.
  for (int round = 0; round < 64; ++round) {
    uint8_t buf[512];
    sockaddr_in from{};
    iovec iov{buf, sizeof buf};
    // Room for exactly one in_pktinfo. Any extra control data sets MSG_CTRUNC, and the datagram is
    // then dropped.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd_, &msg, 0);
    if (n < 0) return;
    const in_pktinfo* arrival = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
        arrival = reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c));
    }
    // Where it arrived decides first, so that nothing from another interface is even counted.
    if (!arrival || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || from.sin_family != AF_INET ||
        !ArrivedForUs(ours_, arrival->ipi_ifindex, arrival->ipi_addr.s_addr))
      continue;
    // Parsing comes before the rate check, so malformed datagrams use up no sender's allowance.
    if (discovery::ParseRequest(buf, static_cast<size_t>(n)) != discovery::kRecordOk) continue;
    if (!limit_.Allow(from.sin_addr.s_addr, NowMs())) continue;

    discovery::AdapterRecord reply;
    reply.magic = discovery::kReplyMagic;
    // Bound to every address, the reply lists a mask and address pair for each adapter; otherwise
    // it lists only the bind address.
    if (ours_.any) {
      for (const platform::NetworkAdapter& a : platform::ListNetworkAdapters()) {
        discovery::AddPair(reply, a.netmask, a.address);
      }
    } else {
      discovery::AddPair(reply, ours_.mask, ours_.address);
    }
    char host[256] = {0};
    // The buffer is zeroed and gethostname gets one byte less, so the name always ends in a
    // terminator.
    if (gethostname(host, sizeof host - 1) == 0) reply.hostName = host;
    const std::array<uint8_t, discovery::kRecordSize> datagram = discovery::EncodeRecord(reply);

    // Sent from the address the reply names: a client lists a server only from that address.
    sockaddr_in to = from;
    // The reply goes to the sender's address but on the request port plus one, whatever port the
    // request came from. With request port 5000 the reply goes to port 5001.
    to.sin_port = htons(static_cast<uint16_t>(requestPort_ + 1));
    in_pktinfo source{};
    // When bound to every address, the source comes from the arrival's ipi_spec_dst, the local
    // address the request was addressed to. The interface index stays 0, so routing picks the
    // outgoing interface.
    source.ipi_spec_dst.s_addr = ours_.any ? arrival->ipi_spec_dst.s_addr : ours_.address;
    iovec out{const_cast<uint8_t*>(datagram.data()), datagram.size()};
    alignas(cmsghdr) char sourceControl[CMSG_SPACE(sizeof(in_pktinfo))] = {0};
    msghdr reply_msg{};
    reply_msg.msg_name = &to;
    reply_msg.msg_namelen = sizeof to;
    reply_msg.msg_iov = &out;
    reply_msg.msg_iovlen = 1;
    reply_msg.msg_control = sourceControl;
    reply_msg.msg_controllen = sizeof sourceControl;
    cmsghdr* c = CMSG_FIRSTHDR(&reply_msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof source);
    std::memcpy(CMSG_DATA(c), &source, sizeof source);
    // MSG_NOSIGNAL suppresses SIGPIPE; a failed send ends only this one reply.
    sendmsg(fd_, &reply_msg, MSG_NOSIGNAL);
    LogLine("discovery request from " + AddressText(from.sin_addr.s_addr) + ":" + std::to_string(ntohs(from.sin_port)) +
            " answered on port " + std::to_string(requestPort_ + 1));
  }
}

}  // namespace emu
