/*
 * Checks how KovXmlDocument reads XML from bytes, files and streams. Most tests turn the loaded
 * tree into a one-line string with Describe and compare it, row by row, with an expected string
 * from a table. LoggedLoad points the logger at a temporary data folder through an environment
 * variable. Each failed load can then be checked for exactly one new log line and for a document
 * that keeps its previous root, version and encoding. Other tests push inputs across chunk bounds,
 * up to eight megabytes of text and to a million nesting levels.
 */
#include "CLogger.h"
#include "KovXmlDocument.h"
#include "KovXmlNode.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <memory>

namespace {

using xmltest::Children;
using xmltest::ReadAll;
using xmltest::TempFolder;
using xmltest::U;
using xmltest::W;
using xmltest::WriteAll;

// One-line description of a tree: element(attr=value,...)[children], "text", <!--comment-->.
std::string Describe(const KovXmlNode* node) {
  // Recurses once per level, which suits the shallow trees of the tables; the million-level test
  // never calls it.
  std::string out;
  switch (node->GetType()) {
    case KovXmlNode::Text: return "\"" + U(node->GetContent()) + "\"";
    case KovXmlNode::Comment: return "<!--" + U(node->GetContent()) + "-->";
    default: break;
  }
  out = U(node->GetName());
  if (node->GetAttributes()) {
    out += "(";
    // The comma is left out after the last attribute, so attributes x and y give x=1,y=2.
    for (const KovXmlAttribute* a = node->GetAttributes(); a; a = a->GetNext())
      out += U(a->GetName()) + "=" + U(a->GetValue()) + (a->GetNext() ? "," : "");
    out += ")";
  }
  if (node->GetChildren()) {
    out += "[";
    // Children are joined by single blanks, so a blank inside a text child shows only between its
    // quotes.
    for (const KovXmlNode* c : Children(node)) out += Describe(c) + (c->GetNext() ? " " : "");
    out += "]";
  }
  return out;
}

TEST(KovXmlLoad, TreesAsRead) {
  // Each row names a case and gives the input and the expected Describe string. Whitespace-only
  // text between elements is dropped, while text with other characters keeps its blanks. Adjacent
  // text, CDATA and character references merge into one text node. Comments inside the root become
  // nodes and those outside it are lost. A raw CR and a CR LF both become LF, while a CR written
  // as a reference stays. In attribute values a raw line break becomes a blank.
  struct Case { const char* name; const char* xml; const char* tree; } cases[] = {
      {"indented empty child", "<a>\n  <b x=\"1\" y=\"2\"/>\n</a>", "a[b(x=1,y=2)]"},
      {"entity joins one text", "<a>x &amp; y</a>", "a[\"x & y\"]"},
      {"trailing blanks stay", "<a>hello\n  </a>", "a[\"hello\n  \"]"},
      {"blank after text stays, between elements goes", "<a>t <b/> <c/>\n</a>", "a[\"t \" b c]"},
      {"CDATA and references join", "<a>x<![CDATA[<y>]]>&#65;&#x10000;z</a>",
       "a[\"x<y>A\xF0\x90\x80\x80z\"]"},
      {"comment splits text", "<a>x<!-- c -->y</a>", "a[\"x\" <!-- c --> \"y\"]"},
      {"comments outside the root vanish", "<!--before--><a/><!--after-->", "a"},
      {"processing instruction and doctype ignored",
       "<?xml-stylesheet href=\"s.xsl\"?><!DOCTYPE a><a><?pi data?>v</a>", "a[\"v\"]"},
      {"internal entity expanded", "<!DOCTYPE a [<!ENTITY e 'val'>]><a>[&e;]</a>", "a[\"[val]\"]"},
      {"raw CR LF becomes LF", "<a>1\r\n2\r3</a>", "a[\"1\n2\n3\"]"},
      {"CR reference survives", "<a>1&#13;2</a>", "a[\"1\r2\"]"},
      {"attribute values normalised", "<a v=\"1\n2&#10;3\"/>", "a(v=1 2\n3)"},
      {"duplicate-free attributes in order", "<a z=\"&quot;\" b='&apos;'/>", "a(z=\",b=')"},
      {"non-ASCII", "<\xC3\xA4 \xC3\xB6=\"\xE2\x82\xAC\">\xF0\x9F\x98\x80</\xC3\xA4>",
       "\xC3\xA4(\xC3\xB6=\xE2\x82\xAC)[\"\xF0\x9F\x98\x80\"]"},
      {"nested", "<r><p><q/>t</p><!--c--></r>", "r[p[q \"t\"] <!--c-->]"},
  };
  for (const auto& c : cases) {
    KovXmlDocument doc;
    // strlen gives the right length here because no input holds a zero byte.
    ASSERT_TRUE(doc.LoadFromBytes(c.xml, strlen(c.xml))) << c.name;
    ASSERT_TRUE(doc.IsOk());
    EXPECT_EQ(Describe(doc.GetRoot()), c.tree) << c.name;
    // The root of a loaded document has no parent.
    EXPECT_EQ(doc.GetRoot()->GetParent(), nullptr);
  }
}

TEST(KovXmlLoad, Declaration) {
  // With no declaration the version is empty while the encoding reports UTF-8. A declaration's
  // values keep their own spelling, and blanks, tabs and line breaks around = are accepted. A
  // processing instruction whose name only starts with xml is not taken as a declaration. Latin-1
  // bytes come back as UTF-8 in memory.
  struct Case { const char* xml; const char* version; const char* encoding; const char* text; } cases[] = {
      {"<a>v</a>", "", "UTF-8", "v"},
      {"<?xml version=\"1.0\"?><a>v</a>", "1.0", "UTF-8", "v"},
      {"<?xml version='1.1' encoding='utf-8'?>\n<a>v</a>", "1.1", "utf-8", "v"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>", "1.0", "ISO-8859-1", "caf\xC3\xA9"},
      {"<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?><a>v</a>", "1.0", "US-ASCII", "v"},
      {"<?xml version = '1.0' encoding\n=\t\"ISO-8859-1\"?><a>\xE9</a>", "1.0", "ISO-8859-1", "\xC3\xA9"},
      {"<?xml\tversion='1.0'\r\nencoding='ISO-8859-1'?><a>\xE9</a>", "1.0", "ISO-8859-1", "\xC3\xA9"},
      {"<?xml-stylesheet encoding='x'?><a>v</a>", "", "UTF-8", "v"},
  };
  for (const auto& c : cases) {
    KovXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromBytes(c.xml, strlen(c.xml))) << c.xml;
    EXPECT_EQ(U(doc.GetVersion()), c.version) << c.xml;
    EXPECT_EQ(U(doc.GetFileEncoding()), c.encoding) << c.xml;
    ASSERT_NE(doc.GetRoot()->GetChildren(), nullptr);
    // The root's first child is its single text node.
    EXPECT_EQ(U(doc.GetRoot()->GetChildren()->GetContent()), c.text) << c.xml;
  }
  KovXmlDocument fresh;
  // A document never loaded reports 1.0 and utf-8 and has no logger, unlike a document read from
  // input without a declaration.
  EXPECT_EQ(U(fresh.GetVersion()), "1.0");
  EXPECT_EQ(U(fresh.GetFileEncoding()), "utf-8");
  EXPECT_FALSE(fresh.IsOk());
  EXPECT_EQ(fresh.GetLogger(), nullptr);
}

// A logger writing into a temporary data folder, and the messages it wrote.
class LoggedLoad : public ::testing::Test {
 protected:
  // The variable is set and the log folder tree is created before Init, so that the log file
  // Messages reads lies inside the temporary folder.
  void SetUp() override {
    setenv("TRELLIS_DATA_DIR", data_.Path().c_str(), 1);
    std::string cmd = "mkdir -p '" + data_.Path() + "/KOV/KOV Harbour/Log/Temp'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    logger_.Init(3000, "Trellis", "Trellis");
  }
  // The folder itself is removed later, by data_'s destructor, which runs after TearDown.
  void TearDown() override { unsetenv("TRELLIS_DATA_DIR"); }
  std::vector<std::string> Messages() {
    std::vector<std::string> list;
    std::string all = ReadAll(U(logger_.GetLogPath()));
    size_t start = 0;
    // Lines end in CR LF, and start moves past both bytes of each ending; a last line without an
    // ending is not returned.
    for (size_t end = all.find("\r\n"); end != std::string::npos; end = all.find("\r\n", start)) {
      std::string line = all.substr(start, end - start);
      // time,sequence,level,thread,application,computer,message
      size_t at = 0;
      // Only the first six comma-separated fields are skipped, so a message keeps any commas of
      // its own.
      for (int i = 0; i < 6 && at != std::string::npos; ++i) at = line.find(',', at) + 1;
      list.push_back(line.substr(at));
      start = end + 2;
    }
    return list;
  }

  TempFolder data_;
  CLogger logger_;
};

TEST_F(LoggedLoad, FailuresLeaveTheDocumentAsItWas) {
  // Nine levels of entities, each naming the previous one ten times, would expand to ten to the
  // ninth copies of lol; the load must fail instead.
  const std::string lol =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
      "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
      "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
      "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
      "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
      "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
      "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">"
      "]><lolz>&lol9;</lolz>";
  // 3000 bytes span more than two 1024-byte chunks, so truncated inputs built from it end inside a
  // later chunk.
  const std::string big(3000, 'x');
  // The record names an empty last chunk; that happens for an empty input and for inputs whose
  // size is a multiple of the chunk size.
  const char* kFailed = "KovXmlDocument::Load() Failed";
  const char* kEmpty = "KovXmlDocument::Load() Failed : len == 0";
  // Expected messages follow the rule above. The empty input and the truncated 2048-byte input (3
  // + 2045 bytes, two full 1024-byte chunks) log the len == 0 record. Every other failure logs the
  // plain one, even when its input ends in a partial chunk.
  struct Case { const char* name; std::string xml; const char* message; } cases[] = {
      {"empty", "", kEmpty},
      {"blank only", "  \n", kFailed},
      {"malformed", "<a><b></a>", kFailed},
      {"malformed in a full chunk", "<a><b></a>" + std::string(2000, ' '), kFailed},
      {"truncated", "<a><b>" + big, kFailed},
      {"truncated at a chunk bound", "<a>" + std::string(2045, ' '), kEmpty},
      {"truncated in a tag", "<a>" + big + "<b x=\"", kFailed},
      {"two roots", "<a/><b/>", kFailed},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><a/>", kFailed},
      {"windows-1252 is not known to expat", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>",
       kFailed},
      {"undefined entity", "<a>&nope;</a>", kFailed},
      {"invalid UTF-8", "<a>\xC3(</a>", kFailed},
      {"billion laughs", lol, kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KovXmlDocument doc;
    doc.SetLogger(&logger_);
    // 47 is the length of this literal. Each case therefore starts with root old, version 1.1 and
    // encoding US-ASCII, which the failed load must leave alone.
    ASSERT_TRUE(doc.LoadFromBytes("<?xml version=\"1.1\" encoding=\"US-ASCII\"?><old/>", 47));
    KovXmlNode* old = doc.GetRoot();
    // Counting lines before and after the load lets the test require exactly one new record per
    // failure.
    const size_t before = Messages().size();
    EXPECT_FALSE(doc.LoadFromBytes(c.xml.data(), c.xml.size()));
    // The root pointer itself must be unchanged, not just an equal tree.
    EXPECT_EQ(doc.GetRoot(), old);
    EXPECT_EQ(U(doc.GetVersion()), "1.1");
    EXPECT_EQ(U(doc.GetFileEncoding()), "US-ASCII");
    std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back(), c.message);
  }
}

TEST_F(LoggedLoad, Files) {
  TempFolder files;
  const std::string good = files.File("good.xml");
  WriteAll(good, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ticket><a type=\"int\">5</a></ticket>\n");
  const std::string missing = files.File("missing.xml");
  const std::string empty = files.File("empty.xml");
  WriteAll(empty, "");

  // The constructor loads the file at once and keeps the logger it is given.
  KovXmlDocument fromFile(W(good.c_str()), &logger_, wxS("UTF-8"));
  EXPECT_TRUE(fromFile.IsOk());
  EXPECT_EQ(fromFile.GetLogger(), &logger_);
  EXPECT_EQ(U(fromFile.GetVersion()), "1.0");
  EXPECT_EQ(U(fromFile.GetRoot()->FindElement(wxS("a"), false)->GetAttribute(wxS("type"))), "int");

  // A missing file, an empty file and a folder all fail the same way, as zero bytes read. Unlike a
  // fresh document, they leave version and encoding empty.
  for (const std::string& path : {missing, empty, files.Path()}) {
    KovXmlDocument doc(W(path.c_str()), &logger_, wxS("UTF-8"));
    EXPECT_FALSE(doc.IsOk()) << path;
    EXPECT_TRUE(doc.GetVersion().empty());
    EXPECT_TRUE(doc.GetFileEncoding().empty());
    EXPECT_EQ(Messages().back(), "KovXmlDocument::Load() Failed : len == 0") << path;
    // LoadXmlFile returns no document when the load fails.
    EXPECT_EQ(LoadXmlFile(W(path.c_str()), wxS("UTF-8")), nullptr);
  }

  // On success LoadXmlFile hands over a document that the caller owns and must delete.
  std::unique_ptr<KovXmlDocument> loaded(LoadXmlFile(W(good.c_str()), wxS("UTF-8")));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(U(loaded->GetRoot()->GetName()), "ticket");
}

// Sizes around the chunk size: a file of exactly 1024 bytes ends with an empty final chunk.
TEST(KovXmlLoad, ChunkBoundaries) {
  TempFolder files;
  // Each size puts the end of the file just before, on, or just after a multiple of the chunk
  // size.
  for (size_t size : {1023u, 1024u, 1025u, 2048u, 4097u}) {
    // A text of two-, three- and four-byte characters, cut by the chunk bounds at every offset.
    std::string text;
    const char* pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "&amp;", "x"};
    // One round of the five pieces is 15 bytes, so successive chunk bounds fall at shifting
    // offsets inside the multi-byte characters and the entity. The loop stops once the text
    // reaches size - 30; for 1023 the text ends between 993 and 997 bytes.
    for (size_t i = 0; text.size() + 30 < size; ++i) text += pieces[i % 5];
    std::string xml = "<a>" + text + "</a>";
    // Newlines after the root pad the file to the exact size, and the parser accepts whitespace
    // after the root element.
    xml += std::string(size - xml.size(), '\n');
    ASSERT_EQ(xml.size(), size);
    const std::string path = files.File("chunk.xml");
    WriteAll(path, xml);
    KovXmlDocument doc;
    ASSERT_TRUE(doc.Load(W(path.c_str()))) << size;
    std::string expected = text;
    // Searching on from at + 1 is enough because each replacement is one byte long.
    for (size_t at = expected.find("&amp;"); at != std::string::npos; at = expected.find("&amp;", at + 1))
      expected.replace(at, 5, "&");
    // The whole text must come back as one text node, even though the parser received it in
    // pieces.
    ASSERT_EQ(Children(doc.GetRoot()).size(), 1u);
    EXPECT_EQ(U(doc.GetRoot()->GetChildren()->GetContent()), expected) << size;
  }
}

TEST(KovXmlLoad, EightMegabyteText) {
  std::string text;
  // 8u << 20 is eight mebibytes, and the loop overshoots it by less than one line.
  text.reserve(8u << 20);
  while (text.size() < (8u << 20)) text += "0123456789 \xC3\xA4\xE2\x82\xAC line\n";
  const std::string xml = "<a><b>" + text + "</b></a>";
  KovXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromBytes(xml.data(), xml.size()));
  const KovXmlNode* b = doc.GetRoot()->FindElement(wxS("b"), false);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(Children(b).size(), 1u);
  EXPECT_EQ(U(b->GetChildren()->GetContent()), text);

  std::string saved;
  // Saving and loading again must give back the same text under a and b.
  ASSERT_TRUE(doc.SaveToBytes(saved));
  KovXmlDocument again;
  ASSERT_TRUE(again.LoadFromBytes(saved.data(), saved.size()));
  // The root's first child is b, because no blank text is kept between elements, and b's first
  // child is its text.
  EXPECT_EQ(U(again.GetRoot()->GetChildren()->GetChildren()->GetContent()), text);
}

// Loading, searching and freeing a million levels must not depend on the call stack: all of it runs
// on a 256 KB stack. (Saving such a tree is not tried: its indentation alone grows with the square of
// the depth.)
TEST(KovXmlLoad, MillionDeepNesting) {
  const size_t depth = 1000000;
  std::string open, close;
  // Opening tags take three bytes per level and closing tags four, so reserving up front avoids
  // repeated growth of these multi-megabyte strings.
  open.reserve(depth * 3);
  close.reserve(depth * 4 + 4);
  for (size_t i = 0; i < depth; ++i) open += "<n>";
  for (size_t i = 0; i < depth; ++i) close += "</n>";
  const std::string xml = open + "leaf" + close;

  EXPECT_TRUE(xmltest::RunOnSmallStack([&] {
    // Cut off: fails, and the partial tree of a million nodes is freed.
    KovXmlDocument cut;
    // A fresh document is not ok, so IsOk staying false shows that the failed load left no partial
    // root behind.
    if (cut.LoadFromBytes(open.data(), open.size()) || cut.IsOk()) return false;

    KovXmlDocument doc;
    if (!doc.LoadFromBytes(xml.data(), xml.size())) return false;
    size_t levels = 0;
    const KovXmlNode* node = doc.GetRoot();
    // Follows first children down from the root, which is the first n. A million levels take
    // exactly depth steps, and the last step lands on the text node, which has no children.
    while (node->GetChildren() && node->GetType() == KovXmlNode::Element) {
      node = node->GetChildren();
      ++levels;
    }
    // A search for a missing name visits every level, so this is a second walk that must not
    // recurse.
    return levels == depth && U(node->GetContent()) == "leaf" &&
           doc.GetRoot()->FindElement(wxS("absent"), true) == nullptr;
  }));
}

TEST(KovXmlLoad, StreamAndSetRoot) {
  const char xml[] = "<r><x/></r>";
  // sizeof counts the closing zero byte, hence the minus one.
  wxMemoryInputStream stream(xml, sizeof xml - 1);
  KovXmlDocument doc;
  // The test expects the stream load to succeed whatever encoding text is passed.
  ASSERT_TRUE(doc.Load(stream, wxS("ignored")));
  EXPECT_EQ(U(doc.GetRoot()->GetName()), "r");
  KovXmlNode* replacement = new KovXmlNode(KovXmlNode::Element, wxS("new"));
  doc.SetRoot(replacement);
  EXPECT_EQ(doc.GetRoot(), replacement);
  doc.SetRoot(replacement);  // same tree again: kept, not freed
  EXPECT_EQ(U(doc.GetRoot()->GetName()), "new");
  // Clearing the root leaves a document that is not ok, and loading zero bytes from a null pointer
  // fails.
  doc.SetRoot(nullptr);
  EXPECT_FALSE(doc.IsOk());
  EXPECT_FALSE(doc.LoadFromBytes(nullptr, 0));
}

}  // namespace
