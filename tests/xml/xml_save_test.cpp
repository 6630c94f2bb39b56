/*
 * Checks how KovXmlDocument writes XML and how WriteFileAtomically replaces files. Trees are built
 * by hand with the Element and Text helpers, saved to memory through Saved, and compared byte for
 * byte with the expected output or loaded again. The file tests check that a save replaces the
 * target whole, keeps or sets its mode, follows links and leaves no temporary file behind. They
 * also check that a failing save leaves the old file alone and that stale temporary files of
 * earlier saves are removed. A global fchmod replacement and an inotify watcher record the mode of
 * each temporary file before that mode is set.
 */
#include "KovXmlDocument.h"
#include "KovXmlNode.h"
#include "SafeFile.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

using xmltest::ReadAll;
using xmltest::RunUnprivileged;
using xmltest::TempFolder;
using xmltest::U;
using xmltest::W;
using xmltest::WriteAll;

// Creates an element with optional content and appends it to parent when parent is not null; with
// a null parent the caller owns the node.
KovXmlNode* Element(KovXmlNode* parent, const char* name, const char* content = "") {
  KovXmlNode* n = new KovXmlNode(KovXmlNode::Element, W(name), W(content));
  if (parent) parent->AddChild(n);
  return n;
}

// Appends a text node named text.
void Text(KovXmlNode* parent, const wxString& text) {
  parent->AddChild(new KovXmlNode(KovXmlNode::Text, wxS("text"), text));
}

// Writes through the stream overload and returns the bytes. A failed Save is recorded as a test
// failure, but whatever was written is still returned.
std::string Saved(const KovXmlDocument& doc) {
  wxMemoryOutputStream out;
  EXPECT_TRUE(doc.Save(out));
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(&bytes[0], bytes.size());
  return bytes;
}

// The declaration written by a document that was never loaded, taken from its default version and
// encoding.
const char kHeader[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

TEST(KovXmlSave, TicketExample) {
  KovXmlDocument doc;
  KovXmlNode* ticket = Element(nullptr, "ticket");
  // Each nesting level is indented by two more blanks, and an element whose only content is text
  // stays on one line.
  KovXmlNode* host = Element(Element(ticket, "PrnData"), "CrtConectionHost", "localhost");
  host->AddAttribute(wxS("type"), wxS("string"));
  doc.SetRoot(ticket);
  EXPECT_EQ(Saved(doc), std::string(kHeader) +
                            "<ticket>\n"
                            "  <PrnData>\n"
                            "    <CrtConectionHost type=\"string\">localhost</CrtConectionHost>\n"
                            "  </PrnData>\n"
                            "</ticket>\n");
}

TEST(KovXmlSave, Layouts) {
  // Each row builds a root and gives the body expected after the declaration. Text right after a
  // start tag stays on that line, while each element child starts a new indented line. Text after
  // an element follows it directly, and so does the end tag. An element's own content is not
  // written when it has children. Comments are written unescaped, and an unknown node type writes
  // only its indentation and line break.
  struct Case { const char* name; std::function<KovXmlNode*()> build; const char* body; } cases[] = {
      {"self-closing with attributes",
       [] { KovXmlNode* n = Element(nullptr, "Name"); n->AddAttribute(wxS("type"), wxS("string")); return n; },
       "<Name type=\"string\"/>"},
      {"only a text child on one line",
       [] { KovXmlNode* n = Element(nullptr, "a"); Text(n, wxS("t")); return n; }, "<a>t</a>"},
      {"text then element",
       [] { KovXmlNode* n = Element(nullptr, "a"); Text(n, wxS("t")); Element(n, "b"); return n; },
       "<a>t\n  <b/>\n</a>"},
      {"element then text",
       [] { KovXmlNode* n = Element(nullptr, "a"); Element(n, "b"); Text(n, wxS("t")); return n; },
       "<a>\n  <b/>t</a>"},
      {"children win over own content",
       [] { KovXmlNode* n = Element(nullptr, "a", "own"); Element(n, "b"); return n; }, "<a>\n  <b/>\n</a>"},
      {"comment unescaped",
       [] {
         KovXmlNode* n = Element(nullptr, "a");
         n->AddChild(new KovXmlNode(KovXmlNode::Comment, wxS("comment"), wxS(" a<b&c ")));
         return n;
       },
       "<a>\n  <!-- a<b&c -->\n</a>"},
      {"deeper levels",
       [] { KovXmlNode* n = Element(nullptr, "a"); Element(Element(Element(n, "b"), "c"), "d", "v"); return n; },
       "<a>\n  <b>\n    <c>\n      <d>v</d>\n    </c>\n  </b>\n</a>"},
      {"unknown kinds write nothing",
       [] { KovXmlNode* n = Element(nullptr, "a"); n->AddChild(new KovXmlNode(7, wxS("x"), wxS("y"))); return n; },
       "<a>\n  \n</a>"},
  };
  for (const auto& c : cases) {
    KovXmlDocument doc;
    doc.SetRoot(c.build());
    EXPECT_EQ(Saved(doc), std::string(kHeader) + c.body + "\n") << c.name;
  }
}

TEST(KovXmlSave, Escaping) {
  // Each row gives a text and its expected form in text and in an attribute. Both escape <, > and
  // every &, even one that already starts a reference. Only attributes escape double quotes, tab
  // and line feed, while a raw CR becomes a reference in both. Controls, non-characters and a lone
  // surrogate are all replaced by the same three-byte sequence.
  struct Case { const char* name; wxString text; const char* asText; const char* asAttribute; } cases[] = {
      {"markup characters", wxS("a<b>c"), "a&lt;b&gt;c", "a&lt;b&gt;c"},
      {"every ampersand", wxS("x & y &amp; z"), "x &amp; y &amp;amp; z", "x &amp; y &amp;amp; z"},
      {"quotes", wxS("\"it's\""), "\"it's\"", "&quot;it's&quot;"},
      {"white space", wxS("a\tb\nc\rd"), "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d"},
      {"controls replaced", wxString(L"a\x01" L"b\x1F" L"c"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c",
       "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c"},
      {"non-characters replaced", wxString(L"\xFFFE\xFFFF"), "\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"lone surrogate replaced", wxString(1, wxUniChar(0xD800)), "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"non-ASCII as UTF-8", W("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"), "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    KovXmlDocument doc;
    KovXmlNode* a = Element(nullptr, "a");
    // The same string goes into the attribute and the text, so each row checks both forms.
    a->AddAttribute(wxS("v"), c.text);
    Text(a, c.text);
    doc.SetRoot(a);
    EXPECT_EQ(Saved(doc), std::string(kHeader) + "<a v=\"" + c.asAttribute + "\">" + c.asText + "</a>\n") << c.name;
  }
}

TEST(KovXmlSave, RoundTrip) {
  // Each text is stored three ways: as an attribute, as an element's own content and as a text
  // child. It is then saved, loaded and saved again.
  const wxString texts[] = {
      wxS("x & y &amp; z"), wxS("line\r\nbreaks\rand\nmore"), wxS("\t tab  and blanks "),
      wxS("<tag attr=\"v\">'q'</tag>"), W("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"), wxS("]]>"),
  };
  for (const wxString& text : texts) {
    KovXmlDocument doc;
    KovXmlNode* a = Element(nullptr, "a");
    a->AddAttribute(wxS("v"), text);
    Element(a, "own")->SetContent(text);
    KovXmlNode* t = Element(a, "t");
    Text(t, text);
    a->AddChild(new KovXmlNode(KovXmlNode::Comment, wxS("comment"), wxS("c")));
    doc.SetRoot(a);
    const std::string bytes = Saved(doc);
    KovXmlDocument back;
    // Printing the bytes on failure shows what the writer produced.
    ASSERT_TRUE(back.LoadFromBytes(bytes.data(), bytes.size())) << bytes;
    const KovXmlNode* r = back.GetRoot();
    EXPECT_EQ(r->GetAttribute(wxS("v")), text) << bytes;
    // Element content comes back as a text child.
    EXPECT_EQ(r->FindElement(wxS("own"), false)->GetChildren()->GetContent(), text) << bytes;
    EXPECT_EQ(r->FindElement(wxS("t"), false)->GetChildren()->GetContent(), text) << bytes;
    // Saving what was read gives the same bytes again.
    EXPECT_EQ(Saved(back), bytes);
  }
}

TEST(KovXmlSave, CommentsStayLoadable) {
  // Two dashes in a row may not appear inside an XML comment. The writer puts a blank between
  // every pair, so a---b becomes a- - -b, and a trailing dash gets a blank before the closing
  // marker. Markup characters are written as they are.
  struct Case { const char* content; const char* written; } cases[] = {
      {"plain <&>", "<!--plain <&>-->"},
      {"a--b", "<!--a- -b-->"},
      {"a---b", "<!--a- - -b-->"},
      {"ends-", "<!--ends- -->"},
  };
  for (const auto& c : cases) {
    KovXmlDocument doc;
    KovXmlNode* a = Element(nullptr, "a");
    a->AddChild(new KovXmlNode(KovXmlNode::Comment, wxS("comment"), W(c.content)));
    doc.SetRoot(a);
    const std::string bytes = Saved(doc);
    EXPECT_NE(bytes.find(c.written), std::string::npos) << bytes;
    KovXmlDocument back;
    // The written comment must load without error.
    EXPECT_TRUE(back.LoadFromBytes(bytes.data(), bytes.size())) << bytes;
  }
}

// Builds little-endian UTF-16 by putting the byte-order mark first and a zero byte after each
// character, which is right only for ASCII input.
std::string Utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST(KovXmlSave, OtherFileEncodings) {
  // Each document is loaded, given a child e holding two non-ASCII characters, one Latin-1 can
  // hold and one it cannot, then saved and loaded again. Characters the declared encoding cannot
  // hold are written as numeric character references.
  struct Case { const char* name; std::string xml; const char* saved; } cases[] = {
      // The file is written in its declared encoding; references carry what it cannot hold.
      {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xE9\">caf\xE9</a>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a v=\"\xE9\">caf\xE9\n  <e>&#8364; \xE9</e>\n</a>\n"},
      {"ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a v=\"&#233;\">x</a>",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<a v=\"&#233;\">x\n  <e>&#8364; &#233;</e>\n</a>\n"},
      // Not ASCII-based: written and declared as UTF-8.
      {"UTF-16", Utf16le("<?xml version='1.0' encoding='UTF-16'?><a/>"),
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <e>\xE2\x82\xAC \xC3\xA9</e>\n</a>\n"},
  };
  for (const auto& c : cases) {
    KovXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromBytes(c.xml.data(), c.xml.size())) << c.name;
    doc.GetRoot()->AddChild(new KovXmlNode(KovXmlNode::Element, wxS("e"), W("\xE2\x82\xAC \xC3\xA9")));
    const std::string bytes = Saved(doc);
    EXPECT_EQ(bytes, c.saved) << c.name;
    KovXmlDocument back;
    ASSERT_TRUE(back.LoadFromBytes(bytes.data(), bytes.size())) << c.name;
    // Whatever encoding the file used, the text reads back as the same UTF-8.
    EXPECT_EQ(U(back.GetRoot()->FindElement(wxS("e"), false)->GetChildren()->GetContent()),
              "\xE2\x82\xAC \xC3\xA9") << c.name;
  }
}

TEST(KovXmlSave, EmptyDeclarationIsCompleted) {
  TempFolder folder;
  // Loading a missing file leaves version and encoding empty. The save then writes version 1.0 and
  // the encoding named in the constructor, spelled UTF-8, not the default utf-8.
  KovXmlDocument doc(W(folder.File("missing.xml").c_str()), nullptr, wxS("UTF-8"));
  ASSERT_FALSE(doc.IsOk());
  doc.SetRoot(Element(nullptr, "ticket"));
  const std::string bytes = Saved(doc);
  EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ticket/>\n");
  KovXmlDocument back;
  EXPECT_TRUE(back.LoadFromBytes(bytes.data(), bytes.size()));
}

TEST(KovXmlSave, NoRootWritesNothing) {
  TempFolder folder;
  const std::string path = folder.File("keep.xml");
  // The file gets old content so the test can show that a failed save leaves it untouched.
  WriteAll(path, "old");
  KovXmlDocument doc;
  wxMemoryOutputStream out;
  // Without a root both overloads return false and write nothing.
  EXPECT_FALSE(doc.Save(out));
  EXPECT_EQ(out.GetLength(), 0);
  EXPECT_FALSE(doc.Save(W(path.c_str())));
  EXPECT_EQ(ReadAll(path), "old");
}

TEST(KovXmlSave, FailingStreamIsReported) {
  KovXmlDocument doc;
  doc.SetRoot(Element(nullptr, "a"));
  // Writes to /dev/full fail for lack of space, so the save must report false; wxLogNull hides the
  // error messages wx logs meanwhile.
  wxFileOutputStream full(wxS("/dev/full"));
  ASSERT_TRUE(full.IsOk());
  wxLogNull quiet;
  EXPECT_FALSE(doc.Save(full));
}

// Returns sorted entry names other than . and ..; a folder that cannot be opened gives an empty
// list.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> list;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") list.push_back(name);
    }
    closedir(d);
  }
  std::sort(list.begin(), list.end());
  return list;
}

// Returns the permission bits together with setuid, setgid and sticky, or 0 when stat fails.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(KovXmlSave, FileIsReplacedWholeAndKeepsItsMode) {
  TempFolder folder;
  const std::string path = folder.File("Trellis Connections.xml");
  KovXmlDocument doc;
  doc.SetRoot(Element(nullptr, "ticket", "v"));
  const std::string expected = std::string(kHeader) + "<ticket>v</ticket>\n";

  // New file: the umask decides; existing file: its mode stays.
  ASSERT_TRUE(doc.Save(W(path.c_str())));
  EXPECT_EQ(ReadAll(path), expected);
  // Before the second save the existing file gets mode 0640 and other content; the save must
  // replace the content and keep the mode.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  WriteAll(path, "old content");
  ASSERT_TRUE(doc.Save(W(path.c_str())));
  EXPECT_EQ(ReadAll(path), expected);
  EXPECT_EQ(ModeOf(path), 0640u);
  // Only the target remains, so no temporary file is left in the folder.
  EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"Trellis Connections.xml"});

  // A link is followed; the link stays a link.
  const std::string link = folder.File("link.xml");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  doc.GetRoot()->SetContent(wxS("via link"));
  // Saving through the link writes the file it points to and leaves the link itself in place.
  ASSERT_TRUE(doc.Save(W(link.c_str())));
  EXPECT_NE(ReadAll(path).find("via link"), std::string::npos);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(KovXmlSave, UnwritableTargets) {
  TempFolder folder;
  const std::string path = folder.File("old.xml");
  WriteAll(path, "old content");
  KovXmlDocument doc;
  doc.SetRoot(Element(nullptr, "a"));

  // A folder that this user may not write into: false, and the old file is intact.
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  // As an unprivileged user the 0755 folder cannot take a new file, so the save must fail; the
  // body returns true only when Save returned false.
  EXPECT_TRUE(RunUnprivileged([&] { return !doc.Save(W(path.c_str())); }));
  EXPECT_EQ(ReadAll(path), "old content");
  EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"old.xml"});

  struct Case { const char* name; std::string target; } cases[] = {
      {"missing folder", folder.File("no/such/folder/a.xml")},
      {"a file in place of the folder", path + "/a.xml"},
      {"a folder in place of the file", folder.Path()},
      {"empty name", ""},
  };
  // Each target fails: a missing folder, a regular file used as a folder, a folder used as the
  // file, and an empty name.
  for (const auto& c : cases) EXPECT_FALSE(doc.Save(W(c.target.c_str()))) << c.name;
  EXPECT_EQ(ReadAll(path), "old content");
}

TEST(SafeFile, NewFileMode) {
  TempFolder folder;
  // Each row gives the mode asked for a new file and the mode expected; 0 stays 0 and is not
  // replaced by a default.
  struct Case { int mode; mode_t expected; } cases[] = {{0600, 0600}, {0644, 0644}, {0, 0}};
  int i = 0;
  for (const auto& c : cases) {
    const std::string path = folder.File("f" + std::to_string(i++));
    ASSERT_TRUE(WriteFileAtomically(W(path.c_str()), "bytes", c.mode));
    EXPECT_EQ(ModeOf(path), c.expected);
    EXPECT_EQ(ReadAll(path), "bytes");
    // Rewriting without a mode keeps the existing one; with a mode gives exactly that one.
    ASSERT_TRUE(WriteFileAtomically(W(path.c_str()), "", -1));
    EXPECT_EQ(ModeOf(path), c.expected);
    EXPECT_EQ(ReadAll(path), "");
    ASSERT_TRUE(WriteFileAtomically(W(path.c_str()), "again", 0600));
    EXPECT_EQ(ModeOf(path), 0600u);
  }
}

// The mode a file has when its mode is set: for the safe write's temporary file, the mode it was
// created with. This definition takes the place of the C library's for the whole test binary.
std::atomic<bool> g_recordModes{false};
// Filled by fchmod below while g_recordModes is set, and read by the test after the writes finish.
std::vector<mode_t> g_modesBeforeChmod;

}  // namespace

// Calls the system call directly, so this replacement never calls itself and the mode still
// changes as asked; fstat first reads the mode the file has before the change.
extern "C" int fchmod(int fd, mode_t mode) {
  struct stat st;
  if (g_recordModes && fstat(fd, &st) == 0) g_modesBeforeChmod.push_back(st.st_mode & 07777);
  return static_cast<int>(syscall(SYS_fchmod, fd, mode));
}

namespace {

// Watches a folder and records the mode of every temporary file of a save the moment it appears.
class TemporaryModeWatch {
 public:
  // Watches only creations in the folder. The thread starts at once and runs until Modes or the
  // destructor stops it.
  explicit TemporaryModeWatch(const std::string& folder) : folder_(folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
    thread_ = std::thread([this] { Run(); });
  }
  // stop_ is set before join, so Run's loop ends within one poll timeout.
  ~TemporaryModeWatch() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  std::vector<mode_t> Modes() {
    stop_ = true;
    thread_.join();
    // After stopping, a thread that does nothing replaces the joined one, so the destructor's join
    // still has a joinable thread.
    thread_ = std::thread([] {});
    return modes_;
  }

 private:
  // Polls with a 5 ms timeout so stop_ is noticed soon after it is set. Each read may return
  // several events, each sizeof(inotify_event) plus len bytes long.
  void Run() {
    alignas(inotify_event) char buffer[4096];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string name = event->len ? event->name : "";
        struct stat st;
        // Only names ending in .tmp count. If lstat no longer finds the file because it was
        // already renamed, nothing is recorded.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 &&
            lstat((folder_ + "/" + name).c_str(), &st) == 0)
          modes_.push_back(st.st_mode & 07777);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  std::string folder_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::vector<mode_t> modes_;
  std::thread thread_;
};

TEST(SafeFile, TemporaryFileIsNeverWiderThanTheFinalMode) {
  // Under umask 0 a file created 0666 would be readable by everyone until its mode is narrowed.
  const mode_t oldMask = umask(0);
  // Large enough that writing it outlasts the watcher's look at the new file.
  const std::string bytes(16u << 20, 'p');
  struct Case {
    const char* name;
    int existingMode;  // -1: no file yet
    // -1 asks for no particular mode.
    int newFileMode;
    // The mode the file must end with; no temporary file may have a bit outside it.
    mode_t finalMode;
  } cases[] = {
      {"new file, owner only", -1, 0600, 0600},
      {"new file, umask decides", -1, -1, 0666},
      {"existing owner-only file, no mode asked", 0600, -1, 0600},
      {"existing group-readable file, no mode asked", 0640, -1, 0640},
      {"existing group-readable file, owner-only asked", 0640, 0600, 0600},
      {"existing world-readable file, owner-only asked", 0644, 0600, 0600},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder.File("Trellis Connections.xml");
    if (c.existingMode >= 0) {
      WriteAll(path, "old");
      ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.existingMode)), 0);
    }
    TemporaryModeWatch watch(folder.Path());
    ASSERT_TRUE(watch.Ok());
    g_modesBeforeChmod.clear();
    g_recordModes = true;
    // Three saves per case give the watcher more chances to see each temporary file.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteFileAtomically(W(path.c_str()), bytes, c.newFileMode)) << c.name;
    g_recordModes = false;
    std::vector<mode_t> modes = watch.Modes();
    // Modes seen by the watcher and by fchmod are judged together.
    modes.insert(modes.end(), g_modesBeforeChmod.begin(), g_modesBeforeChmod.end());
    EXPECT_FALSE(modes.empty()) << c.name << ": no temporary file seen";
    // Any bit outside the final mode fails the case: for a final mode of 0600, a temporary file at
    // 0644 leaves 0044.
    for (mode_t m : modes) EXPECT_EQ(m & ~c.finalMode, 0u) << c.name << ": temporary file mode 0" << std::oct << m;
    EXPECT_EQ(ModeOf(path), c.finalMode) << c.name;
  }
  // Restores the mask so later tests create files as before.
  umask(oldMask);
}

TEST(SafeFile, StaleTemporaryFilesOfCrashedSavesAreRemoved) {
  TempFolder folder;
  const std::string path = folder.File("Trellis Connections.xml");
  struct Entry {
    std::string name;
    int ageSeconds;
    bool kept;
  } entries[] = {
      {".Trellis Connections.xml.0123abcd.tmp", 3600, false},         // a crashed save's copy
      {".Trellis Connections.xml.89ABCDEF.tmp", kStaleTemporarySeconds + 5, false},
      {".Trellis Connections.xml.00000001.tmp", 0, true},             // a save still under way
      {".Trellis Connections.xml.0123abc.tmp", 3600, true},           // not our name pattern
      {".Trellis Connections.xml.0123abcg.tmp", 3600, true},
      {".other.xml.0123abcd.tmp", 3600, true},                        // another file's save
      {"Trellis Connections.xml.0123abcd.tmp", 3600, true},
  };
  // Every entry gets the same content; its access and modification times are then set ageSeconds
  // into the past.
  for (const Entry& e : entries) {
    const std::string file = folder.File(e.name);
    WriteAll(file, "user=admin password=secret");
    const timespec when[2] = {{time(nullptr) - e.ageSeconds, 0}, {time(nullptr) - e.ageSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), when, 0), 0);
  }
  // A folder of that name is not ours to remove.
  ASSERT_EQ(mkdir(folder.File(".Trellis Connections.xml.aaaaaaaa.tmp").c_str(), 0700), 0);
  // One save of the target must remove only the files that match its name with eight hex digits
  // and are older than kStaleTemporarySeconds. An age of 3600 seconds is expected to count as
  // stale.
  ASSERT_TRUE(WriteFileAtomically(W(path.c_str()), "new", 0600));
  for (const Entry& e : entries) {
    struct stat st;
    EXPECT_EQ(lstat(folder.File(e.name).c_str(), &st) == 0, e.kept) << e.name;
  }
  struct stat st;
  // The folder with a matching name is still there.
  EXPECT_EQ(lstat(folder.File(".Trellis Connections.xml.aaaaaaaa.tmp").c_str(), &st), 0);
  EXPECT_EQ(ReadAll(path), "new");
}

TEST(KovXmlSave, DeepTreeWritesWithoutRecursion) {
  // 5000 levels on the small stack, far fewer than the load test, because the indentation grows
  // with the square of the depth.
  const size_t depth = 5000;
  std::string bytes;
  EXPECT_TRUE(xmltest::RunOnSmallStack([&] {
    KovXmlDocument doc;
    KovXmlNode* tip = Element(nullptr, "n");
    doc.SetRoot(tip);
    for (size_t i = 0; i < depth; ++i) tip = Element(tip, "n");
    return doc.SaveToBytes(bytes);
  }));
  // Level L has 2L blanks before its start tag and, for all but the innermost, before its end tag.
  size_t expected = sizeof kHeader - 1 + 1;
  // Each start tag is 3 bytes; below level 0 it follows a line break and 2L blanks.
  for (size_t level = 0; level <= depth; ++level) expected += 3 + (level ? 1 + 2 * level : 0);
  // Each end tag but the innermost is 4 bytes and follows a line break and 2L blanks.
  for (size_t level = 0; level < depth; ++level) expected += 4 + 1 + 2 * level;
  expected += 1;  // self-closing "<n/>" is one byte longer than "<n>"
  EXPECT_EQ(bytes.size(), expected);
  // The output ends with the root's end tag alone on its line.
  EXPECT_EQ(bytes.compare(bytes.size() - 6, 6, "\n</n>\n"), 0);
}

}  // namespace
