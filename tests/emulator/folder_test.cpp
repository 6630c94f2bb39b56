// The server's folder requests (list, read, remove) over TCP: one table of paths that must be refused
// or answered, with exact statuses, and nothing outside the paper-profile folder's links changed.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <ftw.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "EmuProtocol.h"
#include "EmulatorProcess.h"
#include "FolderMessages.h"
#include "TempFolder.h"

using trellis::test::EmulatorProcess;
using trellis::test::TempFolder;

namespace {

// A single text value marked root-path. Its text is a folder path under the root given by SetRoot,
// and relative request paths below resolve against that root.
constexpr char kDescription[] =
    "<emulator-description kind=\"corvo\"><object type=\"0\" id=\"0\">"
    "<value key=\"System/Folders/PaperProfiles\" type=\"text\" root-path=\"yes\">System/Folders/PaperProfiles</value>"
    "</object></emulator-description>";
// The links folder inside it: the only place where a removal succeeds in these tests.
constexpr char kLinks[] = "System/Folders/PaperProfiles/My Profiles";

// One request, one reply frame, over a blocking loopback connection.
class Peer {
 public:
  // A blocking connect to loopback. Failure is only recorded in connected_ and the socket is still
  // closed by the destructor.
  explicit Peer(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Peer() { close(fd_); }
  bool Connected() const { return connected_; }
  // Sends the request (none when empty) and takes the next reply frame.
  bool Ask(const std::vector<uint8_t>& request, std::vector<uint8_t>& payload) {
    if (!request.empty() &&
        send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return false;
    uint8_t header[emuproto::kHeaderSize];
    emuproto::FrameHeader h;
    if (!Recv(header, sizeof header) || emuproto::DecodeHeader(header, sizeof header, h) != emuproto::kOk) return false;
    payload.resize(h.length);
    return Recv(payload.data(), payload.size());
  }
  bool LogIn() {
    std::vector<uint8_t> req, rep;
    emuproto::LoginRequest login;
    login.user = "admin";
    login.password = "qorbe";
    // Shares seq_ with Seq(), so the login and the requests after it carry increasing numbers.
    emuproto::EncodeLogin(++seq_, login, req);
    emuproto::LoginReply r;
    return Ask(req, rep) && emuproto::DecodeLoginReply(rep.data(), rep.size(), r) == emuproto::kOk &&
           r.status == emuproto::kStatusOk;
  }
  uint32_t Seq() { return ++seq_; }

 private:
  // Loops because recv may return fewer bytes than asked. Each wait lasts at most five seconds,
  // and a closed connection (0) or an error fails the read.
  bool Recv(uint8_t* p, size_t n) {
    while (n > 0) {
      pollfd pf{fd_, POLLIN, 0};
      if (poll(&pf, 1, 5000) <= 0) return false;
      const ssize_t r = recv(fd_, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }
  int fd_ = -1;
  bool connected_ = false;
  uint32_t seq_ = 0;
};

enum Op { kList, kRead, kRemove };

// Every entry below a folder, links not followed: its path with its kind, size and bytes (files).
std::map<std::string, std::string>* g_snapshot = nullptr;
// The nftw callback gets no user pointer, so the map is reached through g_snapshot, which is set
// only while Snapshot runs. It records the mode and size, plus the contents for regular files.
int Note(const char* path, const struct stat* st, int, FTW*) {
  std::string& entry = (*g_snapshot)[path];
  entry = std::to_string(st->st_mode) + " " + std::to_string(st->st_size);
  if (S_ISREG(st->st_mode)) entry += " " + trellis::test::ReadFile(path);
  return 0;
}
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> all;
  g_snapshot = &all;
  // FTW_PHYS records symlinks as links instead of following them. 16 is the most descriptors nftw
  // may keep open.
  nftw(folder.c_str(), &Note, 16, FTW_PHYS);
  g_snapshot = nullptr;
  return all;
}

// The status of one request; for a read of one path, the file's own status.
int32_t StatusOf(Peer& peer, Op op, const std::string& path, std::string* bytes = nullptr) {
  std::vector<uint8_t> req, rep;
  if (op == kList) emuproto::EncodeList(peer.Seq(), {path, 0}, req);
  if (op == kRead) emuproto::EncodeReadFiles(peer.Seq(), {{path}}, req);
  if (op == kRemove) emuproto::EncodeRemove(peer.Seq(), {path}, req);
  // The negative codes are test-only: -1000 means no reply frame, -1001 an undecodable reply, and
  // -1002 a read reply without exactly one file.
  if (!peer.Ask(req, rep)) return -1000;
  if (op == kList) {
    emuproto::ListReply r;
    return emuproto::DecodeListReply(rep.data(), rep.size(), r) == emuproto::kOk ? r.status : -1001;
  }
  if (op == kRead) {
    emuproto::ReadFilesReply r;
    if (emuproto::DecodeReadFilesReply(rep.data(), rep.size(), r) != emuproto::kOk) return -1001;
    // The whole request's status comes first, and only when it is OK is the one file's own status
    // returned.
    if (r.status != emuproto::kStatusOk) return r.status;
    if (r.files.size() != 1) return -1002;
    if (bytes) *bytes = r.files[0].bytes;
    return r.files[0].status;
  }
  emuproto::StatusReply r;
  return emuproto::DecodeStatusReply(rep.data(), rep.size(), r) == emuproto::kOk ? r.status : -1001;
}

class FolderRequests : public ::testing::Test {
 protected:
  // The tree holds link files, a subfolder, a file over kMaxReadFileBytes, and two files each over
  // half of kMaxReadTotalBytes that together pass it. It also has a file under the root but
  // outside the links, a secret outside the root, a folder named like a link file, and two
  // symlinks.
  void SetUp() override {
    root_ = temp_.File("root");
    links_ = root_ + "/" + kLinks;
    trellis::test::WriteFile(links_ + "/a.orv", "link a");
    trellis::test::WriteFile(links_ + "/a.icc", "profile a");
    trellis::test::WriteFile(links_ + "/notes.txt", "notes");
    trellis::test::WriteFile(links_ + "/Printer/b.orv", "link b");
    trellis::test::WriteFile(links_ + "/big.icc", std::string(emuproto::kMaxReadFileBytes + 1, 'x'));
    trellis::test::WriteFile(links_ + "/half1.icc", std::string(emuproto::kMaxReadTotalBytes / 2 + 1, 'y'));
    trellis::test::WriteFile(links_ + "/half2.icc", std::string(emuproto::kMaxReadTotalBytes / 2 + 1, 'z'));
    trellis::test::WriteFile(root_ + "/outside.orv", "outside the paper-profile folder");
    trellis::test::WriteFile(temp_.File("secret/secret.orv"), "outside the root");
    mkdir((links_ + "/folder.orv").c_str(), 0755);
    // Resolved from My Profiles, four ".." steps reach the root, so linked.orv points at
    // root/outside.orv: inside the root, yet refused below.
    ASSERT_EQ(symlink("../../../../outside.orv", (links_ + "/linked.orv").c_str()), 0);
    ASSERT_EQ(symlink(temp_.File("secret").c_str(), (links_ + "/away").c_str()), 0);
    emu_.SetDescriptionXml(kDescription);
    emu_.SetRoot(root_);
    ASSERT_TRUE(emu_.Start()) << emu_.Error();
  }

  TempFolder temp_{"folders"};
  std::string root_;
  std::string links_;
  EmulatorProcess emu_;
};

TEST_F(FolderRequests, ConfinedAsUploadsAndRemovalToLinkFiles) {
  using namespace emuproto;
  const std::string in = std::string(kLinks) + "/";
  const std::string secret = temp_.File("secret/secret.orv");
  struct Case {
    Op op;
    std::string path;
    int32_t status;
  };
  // Before login even valid paths get NotLoggedIn, for all three operations.
  const std::vector<Case> beforeLogin = {
      {kList, kLinks, kStatusNotLoggedIn},
      {kRead, in + "a.orv", kStatusNotLoggedIn},
      {kRemove, in + "a.orv", kStatusNotLoggedIn},
  };
  // List and read accept paths relative to the root and absolute paths under it, and a read may
  // leave the links folder ("outside.orv"). From in, five ".." steps leave temp/root for temp, so
  // those cases are refused. Removal is refused everywhere but link files inside the links folder,
  // including notes.txt, a trailing slash and a sibling name.
  const std::vector<Case> afterLogin = {
      {kList, kLinks, kStatusOk},
      {kList, root_ + "/" + kLinks, kStatusOk},
      {kList, in + "Printer", kStatusOk},
      {kList, "..", kStatusPathRefused},
      {kList, in + "../../../../..", kStatusPathRefused},
      {kList, temp_.Path(), kStatusPathRefused},
      {kList, in + "away", kStatusPathRefused},
      {kList, in + "none", kStatusNotFound},
      {kList, in + "a.orv", kStatusPathRefused},
      {kRead, in + "a.orv", kStatusOk},
      {kRead, root_ + "/" + in + "a.icc", kStatusOk},
      {kRead, "outside.orv", kStatusOk},
      {kRead, in + "../../../../../secret/secret.orv", kStatusPathRefused},
      {kRead, secret, kStatusPathRefused},
      {kRead, in + "linked.orv", kStatusPathRefused},
      {kRead, in + "away/secret.orv", kStatusPathRefused},
      {kRead, in + "folder.orv", kStatusPathRefused},
      {kRead, in + "none.orv", kStatusNotFound},
      {kRead, in + "big.icc", kStatusTooLarge},
      {kRemove, in + "../../../../outside.orv", kStatusPathRefused},
      {kRemove, "outside.orv", kStatusPathRefused},
      {kRemove, root_ + "/outside.orv", kStatusPathRefused},
      {kRemove, secret, kStatusPathRefused},
      {kRemove, in + "../../../../../secret/secret.orv", kStatusPathRefused},
      {kRemove, in + "linked.orv", kStatusPathRefused},
      {kRemove, in + "away/secret.orv", kStatusPathRefused},
      {kRemove, in + "folder.orv", kStatusPathRefused},
      {kRemove, in + "notes.txt", kStatusPathRefused},
      {kRemove, in + "a.orv/", kStatusPathRefused},
      {kRemove, "System/Folders/PaperProfiles.orv", kStatusPathRefused},
      {kRemove, in + "none.orv", kStatusNotFound},
  };
  Peer peer(emu_.Port());
  ASSERT_TRUE(peer.Connected());
  for (const Case& c : beforeLogin) EXPECT_EQ(StatusOf(peer, c.op, c.path), c.status) << c.op << " " << c.path;
  ASSERT_TRUE(peer.LogIn());
  // Taken after login and compared after the whole table, so no refused, missing or read request
  // may change anything on disk.
  const auto before = Snapshot(temp_.Path());
  for (const Case& c : afterLogin) EXPECT_EQ(StatusOf(peer, c.op, c.path), c.status) << c.op << " " << c.path;
  EXPECT_EQ(Snapshot(temp_.Path()), before);

  std::string bytes;
  EXPECT_EQ(StatusOf(peer, kRead, in + "a.orv", &bytes), kStatusOk);
  EXPECT_EQ(bytes, "link a");
  // The only removals that succeed, one of them in a subfolder. A second removal of the same file
  // gives NotFound.
  EXPECT_EQ(StatusOf(peer, kRemove, in + "a.orv"), kStatusOk);
  EXPECT_EQ(StatusOf(peer, kRemove, in + "Printer/b.orv"), kStatusOk);
  EXPECT_EQ(StatusOf(peer, kRemove, in + "a.orv"), kStatusNotFound);
  auto after = Snapshot(temp_.Path());
  // Exactly those two entries are gone, and every other entry keeps its mode, size and bytes.
  EXPECT_EQ(after.size() + 2, before.size());
  for (const auto& entry : after) EXPECT_EQ(before.at(entry.first), entry.second) << entry.first;
  EXPECT_EQ(after.count(links_ + "/a.orv") + after.count(links_ + "/Printer/b.orv"), 0u);
}

TEST_F(FolderRequests, ListingAndReadsAreWholeOrRefused) {
  using namespace emuproto;
  Peer peer(emu_.Port());
  ASSERT_TRUE(peer.LogIn());
  std::vector<uint8_t> req, rep;
  EncodeList(peer.Seq(), {kLinks, 0}, req);
  ASSERT_TRUE(peer.Ask(req, rep));
  ListReply list;
  ASSERT_EQ(DecodeListReply(rep.data(), rep.size(), list), kOk);
  ASSERT_EQ(list.status, kStatusOk);
  std::map<std::string, std::pair<int, uint64_t>> seen;
  for (const ListEntry& e : list.entries) seen[e.name] = {e.kind, e.size};
  // The ten entries are a.orv, a.icc, notes.txt, Printer, big.icc, half1.icc, half2.icc,
  // folder.orv, linked.orv and away.
  EXPECT_EQ(list.total, 10u);
  EXPECT_EQ(list.entries.size(), 10u);
  // 6 is the length of "link a".
  EXPECT_EQ(seen["a.orv"], std::make_pair(static_cast<int>(kEntryFile), uint64_t{6}));
  EXPECT_EQ(seen["Printer"].first, kEntryFolder);
  // Symlinks are reported as other and not followed, whether they point to a file (linked.orv) or
  // a folder (away).
  EXPECT_EQ(seen["linked.orv"].first, kEntryOther);
  EXPECT_EQ(seen["away"].first, kEntryOther);

  // From an index on: the entries after it in name order.
  req.clear();
  // Starting at index 8 of 10 leaves two entries, while the total still reports all ten.
  EncodeList(peer.Seq(), {kLinks, 8}, req);
  ASSERT_TRUE(peer.Ask(req, rep));
  ASSERT_EQ(DecodeListReply(rep.data(), rep.size(), list), kOk);
  EXPECT_EQ(list.total, 10u);
  ASSERT_EQ(list.entries.size(), 2u);

  // A reply never passes its total: the file after it is refused whole, to be asked for again.
  const std::string in = std::string(kLinks) + "/";
  req.clear();
  // half1 fits, but half2 would push the sum past kMaxReadTotalBytes and comes back as OverTotal
  // with no bytes. a.orv, which is small, is still read after it, and the missing file gets its
  // own NotFound.
  EncodeReadFiles(peer.Seq(), {{in + "half1.icc", in + "half2.icc", in + "a.orv", in + "none.orv"}}, req);
  ASSERT_TRUE(peer.Ask(req, rep));
  ReadFilesReply read;
  ASSERT_EQ(DecodeReadFilesReply(rep.data(), rep.size(), read), kOk);
  ASSERT_EQ(read.files.size(), 4u);
  EXPECT_EQ(read.files[0].status, kStatusOk);
  EXPECT_EQ(read.files[0].bytes.size(), kMaxReadTotalBytes / 2 + 1);
  EXPECT_EQ(read.files[1].status, kStatusOverTotal);
  EXPECT_TRUE(read.files[1].bytes.empty());
  EXPECT_EQ(read.files[2].status, kStatusOk);
  EXPECT_EQ(read.files[2].bytes, "link a");
  EXPECT_EQ(read.files[3].status, kStatusNotFound);
}

// Replies held back with more than the server lets wait (4 MiB): the requests sent together are all
// answered, those behind taken once the first replies have left.
TEST(FolderRequestsPipelined, RequestsBeyondTheWaitingBoundAreAllAnswered) {
  TempFolder temp("folders-pipelined");
  const std::string root = temp.File("root");
  // Seven replies of 900 KiB add up to 6300 KiB, above the 4 MiB bound of 4096 KiB that the
  // comment above names; five would already pass it.
  const std::string big(900 * 1024, 'b');
  trellis::test::WriteFile(root + "/" + kLinks + "/big.icc", big);
  EmulatorProcess emu;
  emu.SetDescriptionXml(kDescription);
  emu.SetRoot(root);
  // Delaying each reply by 20 ms lets the replies pile up on the server side.
  emu.AddArguments({"--reply-delay-ms", "20"});
  ASSERT_TRUE(emu.Start()) << emu.Error();
  Peer peer(emu.Port());
  ASSERT_TRUE(peer.LogIn());
  constexpr int kRequests = 7;
  std::vector<uint8_t> all;
  for (int i = 0; i < kRequests; ++i) {
    emuproto::EncodeReadFiles(peer.Seq(), {{std::string(kLinks) + "/big.icc"}}, all);
  }
  std::vector<uint8_t> first;
  // All seven requests go out in one send with the first Ask, and the remaining replies are
  // collected by Asks that send nothing.
  ASSERT_TRUE(peer.Ask(all, first));
  std::vector<std::vector<uint8_t>> replies{first};
  for (int i = 1; i < kRequests; ++i) {
    replies.emplace_back();
    ASSERT_TRUE(peer.Ask({}, replies.back())) << i;
  }
  for (const auto& payload : replies) {
    emuproto::ReadFilesReply r;
    ASSERT_EQ(emuproto::DecodeReadFilesReply(payload.data(), payload.size(), r), emuproto::kOk);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, emuproto::kStatusOk);
    EXPECT_EQ(r.files[0].bytes.size(), big.size());
  }
}

// Login still works with --no-folders, and each of the three folder requests is answered with
// UnknownOpcode, which StatusOf reads through that request's own reply decoder.
TEST(FolderRequestsOff, AServerWithoutThemAnswersUnknownOpcode) {
  EmulatorProcess emu;
  emu.SetDescriptionXml(kDescription);
  emu.AddArguments({"--no-folders"});
  ASSERT_TRUE(emu.Start()) << emu.Error();
  Peer peer(emu.Port());
  ASSERT_TRUE(peer.LogIn());
  EXPECT_EQ(StatusOf(peer, kList, kLinks), emuproto::kStatusUnknownOpcode);
  EXPECT_EQ(StatusOf(peer, kRead, std::string(kLinks) + "/a.orv"), emuproto::kStatusUnknownOpcode);
  EXPECT_EQ(StatusOf(peer, kRemove, std::string(kLinks) + "/a.orv"), emuproto::kStatusUnknownOpcode);
}

}  // namespace
