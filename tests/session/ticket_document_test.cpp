// TicketDocument on real files: each case writes a small file, runs one operation, saves, loads the
// result again and compares the tree in a compact form.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include "KovXmlDocument.h"
#include "KovXmlNode.h"
#include "TicketDocument.h"
#include "session_fixture.h"

namespace {

using sessiontest::ReadFile;
using sessiontest::TempFolder;
using sessiontest::WriteFile;

// Decodes the literal as UTF-8, so the non-ASCII bytes in the round-trip test reach wxString as
// the intended characters.
wxString W(const char* text) { return wxString::FromUTF8(text); }

// Used both for SetArray input and for the "stale" array that read cases pre-fill.
wxArrayString Strings(std::initializer_list<const char*> items) {
  wxArrayString out;
  for (const char* item : items) out.Add(W(item));
  return out;
}

// Comma-separated with no trailing comma and "" for an empty array; {"x","y","c"} gives "x,y,c",
// the form the read table's expected values use.
std::string Join(const wxArrayString& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + std::string(items[i].utf8_str());
  return out;
}

// name{attr=value}(children) for elements, "text" for texts, own content as ="content".
std::string Dump(const KovXmlNode* node) {
  // A missing root shows up in the failed comparison as text instead of a crash.
  if (!node) return "<null>";
  // A value held in a text child prints quoted inside its parent's parentheses, as in
  // Type{type=string}("Corvo Harbour").
  if (node->GetType() == KovXmlNode::Text) return "\"" + std::string(node->GetContent().utf8_str()) + "\"";
  if (node->GetType() != KovXmlNode::Element) return "";
  std::string out(node->GetName().utf8_str());
  // Attributes in document order, comma-separated inside braces.
  if (node->GetAttributes()) {
    out += "{";
    for (const KovXmlAttribute* a = node->GetAttributes(); a; a = a->GetNext())
      out += std::string(a->GetName().utf8_str()) + "=" + std::string(a->GetValue().utf8_str()) +
             (a->GetNext() ? "," : "");
    out += "}";
  }
  // Children are space-separated inside parentheses; an element with no children but with own
  // content prints ="content" instead, which tells a value stored as own content apart from one
  // stored in a text child.
  if (node->GetChildren()) {
    out += "(";
    for (const KovXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
      out += Dump(c);
      if (c->GetNext()) out += " ";
    }
    out += ")";
  } else if (!node->GetContent().empty()) {
    out += "=\"" + std::string(node->GetContent().utf8_str()) + "\"";
  }
  return out;
}

// A fresh TicketDocument reloads the file, so the comparison sees what reached disk and not the
// writer's memory; a failed load gives "<not loaded>".
std::string DumpFile(const std::string& path) {
  TicketDocument doc;
  if (!doc.Load(W(path.c_str()))) return "<not loaded>";
  return Dump(doc.GetDocument()->GetRoot());
}

// One row of the write table: optional starting file, the operation, and the dumped tree after
// save and reload.
struct WriteCase {
  const char* name;
  const char* file;  // null: no file before the run
  std::function<void(TicketDocument&)> operation;
  const char* expected;  // tree after save and reload
};

}  // namespace

TEST(TicketDocumentWrite, TableOfCases) {
  const WriteCase cases[] = {
      {"new file gets the root and the path", nullptr,
       [](TicketDocument& d) { d.SetString(W("PrnData/Type"), W("Corvo Harbour")); },
       "ticket(PrnData(Type{type=string}(\"Corvo Harbour\")))"},
      {"empty value changes nothing", "<ticket><A type=\"string\">x</A></ticket>",
       [](TicketDocument& d) { d.SetString(W("A"), W("")); }, "ticket(A{type=string}(\"x\"))"},
      {"existing value is updated in place", "<ticket><A><B type=\"string\">old</B></A></ticket>",
       [](TicketDocument& d) { d.SetString(W("A/B"), W("new")); }, "ticket(A(B{type=string}(\"new\")))"},
      {"deep descendant is reused, nothing created",
       "<ticket><A><X><B type=\"string\">old</B></X></A></ticket>",
       [](TicketDocument& d) { d.SetString(W("A/B"), W("new")); },
       "ticket(A(X(B{type=string}(\"new\"))))"},
      {"key without slash twice: appended once, then updated", "<ticket><Z type=\"string\">z</Z></ticket>",
       [](TicketDocument& d) {
         // The second write must find the element the first one appended, so one Name follows Z,
         // holding the later value.
         d.SetString(W("Name"), W("one"));
         d.SetString(W("Name"), W("two"));
       },
       "ticket(Z{type=string}(\"z\") Name{type=string}(\"two\"))"},
      {"set array over three items changes the first two",
       "<ticket><P><H type=\"string\">a</H><H>b</H><H>c</H></P></ticket>",
       [](TicketDocument& d) { d.SetArray(W("P/H"), Strings({"x", "y"})); },
       "ticket(P(H{type=int}(\"x\") H{type=int}(\"y\") H(\"c\")))"},
      {"set array appends beyond the existing items, skipping other names",
       "<ticket><P><H>a</H><Q>q</Q></P></ticket>",
       [](TicketDocument& d) { d.SetArray(W("P/H"), Strings({"x", "y", "z"})); },
       "ticket(P(H{type=int}(\"x\") Q(\"q\") H{type=int}(\"y\") H{type=int}(\"z\")))"},
      {"set array creates the parent path", nullptr,
       [](TicketDocument& d) { d.SetArray(W("Previous/Host"), Strings({"h1", "h2"})); },
       "ticket(Previous(Host{type=int}(\"h1\") Host{type=int}(\"h2\")))"},
      // Items written earlier in the same run hold their value as own content; a second write must
      // still reach them.
      {"set array twice in one run keeps the second values", nullptr,
       [](TicketDocument& d) {
         d.SetArray(W("P/H"), Strings({"1", "2"}));
         d.SetArray(W("P/H"), Strings({"3", "4"}));
       },
       "ticket(P(H{type=int}(\"3\") H{type=int}(\"4\")))"},
      {"set array on an empty item stores the value", "<ticket><P><H/></P></ticket>",
       [](TicketDocument& d) { d.SetArray(W("P/H"), Strings({"v"})); }, "ticket(P(H{type=int}(\"v\")))"},
      {"key with an empty component writes nothing", "<ticket><A type=\"string\">x</A></ticket>",
       [](TicketDocument& d) {
         // A doubled slash, an empty key and a leading slash: none of them may change the tree.
         d.SetString(W("A//B"), W("v"));
         d.SetString(W(""), W("v"));
         d.SetArray(W("/H"), Strings({"v"}));
       },
       "ticket(A{type=string}(\"x\"))"},
      {"unparsable file starts a new document", "<ticket><A>",
       [](TicketDocument& d) { d.SetString(W("A"), W("v")); }, "ticket(A{type=string}(\"v\"))"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string path = dir.File("t.xml");
    // Rows with a null file start from a path that does not exist.
    if (c.file) WriteFile(path, c.file);
    TicketDocument doc;
    // The result of Load is not checked, because missing and unparsable files are part of the
    // table and writes must still work after them.
    doc.Load(W(path.c_str()));
    c.operation(doc);
    // A failed save ends the test at once, since reloading would then dump a stale or missing
    // file.
    ASSERT_TRUE(doc.Save(W(path.c_str())));
    EXPECT_EQ(DumpFile(path), c.expected);
  }
}

// One row of the read table; non-array rows read only defaults[0], so each of them needs at least
// one default.
struct ReadCase {
  const char* name;
  const char* file;
  const char* key;
  bool array;
  std::initializer_list<const char*> defaults;
  bool found;
  const char* expected;  // joined with ","
};

TEST(TicketDocumentRead, TableOfCases) {
  const ReadCase cases[] = {
      {"string on a missing parent gives the default", "<ticket><Other/></ticket>", "Login/user", false,
       {"dflt"}, false, "dflt"},
      {"string found", "<ticket><Login><user type=\"string\">ann</user></Login></ticket>", "Login/user",
       false, {"dflt"}, true, "ann"},
      {"reads look at direct children only", "<ticket><A><X><B>deep</B></X></A></ticket>", "A/B", false,
       {"dflt"}, false, "dflt"},
      {"names are case-sensitive", "<ticket><login><user>ann</user></login></ticket>", "Login/user", false,
       {"dflt"}, false, "dflt"},
      {"array shorter than the defaults is completed", "<ticket><P><H>x</H><H>y</H></P></ticket>", "P/H",
       true, {"a", "b", "c"}, true, "x,y,c"},
      {"array with a missing parent is the defaults", "<ticket><Q/></ticket>", "P/H", true, {"a", "b", "c"},
       false, "a,b,c"},
      {"empty items add nothing", "<ticket><P><H/><H>y</H><K>k</K></P></ticket>", "P/H", true, {}, true,
       "y"},
      {"items under the root", "<ticket><H>1</H><H>2</H></ticket>", "H", true, {}, true, "1,2"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string path = dir.File("t.xml");
    WriteFile(path, c.file);
    TicketDocument doc;
    // Every read row holds a well-formed file, so a failed load here is a test fault and not a
    // case.
    ASSERT_TRUE(doc.Load(W(path.c_str())));
    wxArrayString defaults;
    for (const char* d : c.defaults) defaults.Add(W(d));
    if (c.array) {
      // Pre-filled so the test shows GetArray replaces the output: in "empty items add nothing"
      // the expected text is "y", not "stale,y".
      wxArrayString out = Strings({"stale"});
      EXPECT_EQ(doc.GetArray(W(c.key), out, defaults), c.found);
      EXPECT_EQ(Join(out), c.expected);
    } else {
      wxString out;
      EXPECT_EQ(doc.GetString(W(c.key), out, defaults[0]), c.found);
      EXPECT_EQ(std::string(out.utf8_str()), c.expected);
    }
  }
}

TEST(TicketDocumentLifecycle, LoadSaveAndWritesWithoutDocument) {
  TempFolder dir;
  TicketDocument doc;
  // Before any Load there is no document: reads leave the output alone, writes do nothing.
  wxString out = W("untouched");
  // Returns false and leaves out unchanged, not even set to the default.
  EXPECT_FALSE(doc.GetString(W("A"), out, W("dflt")));
  EXPECT_EQ(out, W("untouched"));
  doc.SetString(W("A"), W("v"));
  EXPECT_EQ(doc.Find(W("A")), nullptr);
  // Save fails with no document, and the access check confirms no file was created.
  EXPECT_FALSE(doc.Save(W(dir.File("none.xml").c_str())));
  EXPECT_NE(access(dir.File("none.xml").c_str(), F_OK), 0);

  // A missing file loads as an empty document without a root, which Save refuses.
  EXPECT_FALSE(doc.Load(W(dir.File("missing.xml").c_str())));
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_FALSE(doc.Save(W(dir.File("missing.xml").c_str())));
  doc.SetString(W("Login/user"), W("ann"));
  ASSERT_TRUE(doc.Save(W(dir.File("missing.xml").c_str())));

  TicketDocument again;
  ASSERT_TRUE(again.Load(W(dir.File("missing.xml").c_str())));
  EXPECT_TRUE(again.IsLoaded());
  ASSERT_NE(again.Find(W("Login/user")), nullptr);
  // SetString tags the element it writes with type="string".
  EXPECT_EQ(again.Find(W("Login/user"))->GetAttribute(W("type")), W("string"));
  EXPECT_EQ(again.Find(W("Login/nobody")), nullptr);
  // An empty key finds nothing rather than the root.
  EXPECT_EQ(again.Find(W("")), nullptr);
}

TEST(TicketDocumentLifecycle, BytesInMemoryLoadAndSaveAsFilesDo) {
  TempFolder dir;
  TicketDocument fromFile;
  fromFile.Load(W(dir.File("missing.xml").c_str()));
  fromFile.SetString(W("PrnData/Type"), W("KOV VQ"));
  wxArrayString hosts;
  hosts.Add(W("rip"));
  fromFile.SetArray(W("Previous/Host"), hosts);
  ASSERT_TRUE(fromFile.Save(W(dir.File("t.xml").c_str())));
  std::string bytes;
  ASSERT_TRUE(fromFile.SaveToBytes(bytes));
  // SaveToBytes yields exactly the bytes Save writes to a file.
  EXPECT_EQ(bytes, ReadFile(dir.File("t.xml")));

  TicketDocument fromBytes;
  ASSERT_TRUE(fromBytes.LoadFromBytes(bytes));
  wxString type;
  EXPECT_TRUE(fromBytes.GetString(W("PrnData/Type"), type, W("")));
  EXPECT_EQ(type, W("KOV VQ"));
  // Bytes that hold no document leave an empty one for later writes, as a broken file does.
  for (const char* broken : {"", "<ticket>", "\xff\xfe<"}) {
    TicketDocument doc;
    EXPECT_FALSE(doc.LoadFromBytes(broken));
    EXPECT_FALSE(doc.SaveToBytes(bytes));
    doc.SetString(W("Login/user"), W("ann"));
    EXPECT_TRUE(doc.SaveToBytes(bytes));
  }
}

TEST(TicketDocumentLifecycle, SaveWithModeAndFailedSave) {
  TempFolder dir;
  TicketDocument doc;
  doc.Load(W(dir.File("c.xml").c_str()));
  doc.SetString(W("Login/password"), W("secret"));
  const std::string path = dir.File("c.xml");
  // The mode argument sets the file's permission bits; masking st_mode with 0777 drops the
  // file-type bits before the comparison.
  ASSERT_TRUE(doc.Save(W(path.c_str()), 0600));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A file that already exists with wider bits is narrowed as well.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  // Saving over an existing 0644 file still ends with 0600.
  ASSERT_TRUE(doc.Save(W(path.c_str()), 0600));
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A file in a folder that does not exist cannot be written, and that is reported.
  EXPECT_FALSE(doc.Save(W(dir.File("no/such/folder/c.xml").c_str())));
  EXPECT_FALSE(doc.Save(W(dir.File("no/such/folder/c.xml").c_str()), 0600));

  // A failed save leaves the earlier file whole.
  const std::string before = ReadFile(path);
  // With write permission removed from the folder, no new file can be created there while c.xml
  // itself stays owner-writable, so the test passes only if Save fails instead of rewriting the
  // file in place.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0500), 0);
  if (access(dir.Path().c_str(), W_OK) != 0) {  // root ignores the mode
    doc.SetString(W("Login/password"), W("other"));
    EXPECT_FALSE(doc.Save(W(path.c_str()), 0600));
    EXPECT_EQ(ReadFile(path), before);
  }
  // Restores write permission even when the check was skipped, so the TempFolder can be deleted.
  chmod(dir.Path().c_str(), 0700);
}

TEST(TicketDocumentLifecycle, NonAsciiValuesRoundTrip) {
  TempFolder dir;
  const std::string path = dir.File("u.xml");
  TicketDocument doc;
  doc.Load(W(path.c_str()));
  // Non-ASCII letters together with & and <, which the XML must escape and restore on load.
  doc.SetString(W("Srv/Name"), W("Drucker \xC3\xA4\xC3\xB6 & <R\xC3\xA9seau>"));
  ASSERT_TRUE(doc.Save(W(path.c_str())));
  TicketDocument again;
  ASSERT_TRUE(again.Load(W(path.c_str())));
  wxString out;
  EXPECT_TRUE(again.GetString(W("Srv/Name"), out, wxString()));
  EXPECT_EQ(out, W("Drucker \xC3\xA4\xC3\xB6 & <R\xC3\xA9seau>"));
}
