/*
 * Checks KovXmlNode on its own: a new node's fields, appending children and attributes, deleting
 * attributes and the order in which FindElement searches. It also checks that a million-level
 * chain is searched and deleted. The last test builds and frees numbered trees on four threads at
 * once and across threads, so any mixing of storage between trees shows up as a wrong name,
 * attribute or text. Children and attributes are singly linked lists walked with GetNext, and
 * deleting a root frees everything added below it.
 */
#include "KovXmlNode.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using xmltest::Children;
using xmltest::U;

// Lists attributes in stored order as name=value, keeping duplicates, so tests can compare whole
// lists.
std::vector<std::string> AttributeList(const KovXmlNode& node) {
  std::vector<std::string> list;
  for (const KovXmlAttribute* a = node.GetAttributes(); a; a = a->GetNext())
    list.push_back(U(a->GetName()) + "=" + U(a->GetValue()));
  return list;
}

TEST(KovXmlNode, NewNodeIsBare) {
  KovXmlNode node(KovXmlNode::Text, wxS("text"), wxS("body"));
  // The type numbers pinned here are Element 1, Text 3 and Comment 8.
  EXPECT_EQ(node.GetType(), 3u);
  EXPECT_EQ(U(node.GetName()), "text");
  EXPECT_EQ(U(node.GetContent()), "body");
  EXPECT_EQ(node.GetParent(), nullptr);
  EXPECT_EQ(node.GetChildren(), nullptr);
  EXPECT_EQ(node.GetNext(), nullptr);
  EXPECT_EQ(node.GetAttributes(), nullptr);
  node.SetContent(wxS("other"));
  EXPECT_EQ(U(node.GetContent()), "other");
  EXPECT_EQ(KovXmlNode::Element, 1u);
  EXPECT_EQ(KovXmlNode::Comment, 8u);
}

TEST(KovXmlNode, AddChildAppendsAndAdopts) {
  KovXmlNode parent(KovXmlNode::Element, wxS("p"));
  KovXmlNode* a = new KovXmlNode(KovXmlNode::Element, wxS("a"));
  KovXmlNode* b = new KovXmlNode(KovXmlNode::Element, wxS("b"));
  // AddChild appends at the end of the list and sets the parent of the added node.
  parent.AddChild(a);
  parent.AddChild(b);
  auto list = Children(&parent);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], a);
  EXPECT_EQ(list[1], b);
  EXPECT_EQ(a->GetParent(), &parent);
  EXPECT_EQ(b->GetNext(), nullptr);
}

TEST(KovXmlNode, Attributes) {
  KovXmlNode node(KovXmlNode::Element, wxS("e"));
  node.AddAttribute(wxS("x"), wxS("1"));
  node.AddAttribute(wxS("y"), wxS("2"));
  // A second x is appended, not merged: attributes keep insertion order and allow duplicates.
  node.AddAttribute(wxS("x"), wxS("3"));
  EXPECT_EQ(AttributeList(node), (std::vector<std::string>{"x=1", "y=2", "x=3"}));
  // GetAttribute returns the first match. Names compare case-sensitively, and the second argument
  // is returned when nothing matches.
  EXPECT_EQ(U(node.GetAttribute(wxS("x"))), "1");
  EXPECT_EQ(U(node.GetAttribute(wxS("X"), wxS("none"))), "none");
  EXPECT_TRUE(node.HasAttribute(wxS("y")));
  EXPECT_FALSE(node.HasAttribute(wxS("z")));

  // Each step deletes by name and gives the expected result and the remaining list. The first x
  // goes before the second one. An unknown or already removed name returns false and changes
  // nothing, and the last delete empties the list.
  struct Step { const char* name; bool result; std::vector<std::string> after; } steps[] = {
      {"X", false, {"x=1", "y=2", "x=3"}},
      {"x", true, {"y=2", "x=3"}},
      {"x", true, {"y=2"}},
      {"x", false, {"y=2"}},
      {"y", true, {}},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(node.DeleteAttribute(wxString::FromUTF8(s.name)), s.result) << s.name;
    EXPECT_EQ(AttributeList(node), s.after) << s.name;
  }
  // Appending after the last one was deleted must still link from the head.
  node.AddAttribute(wxS("z"), wxS("4"));
  node.AddAttribute(wxS("w"), wxS("5"));
  EXPECT_EQ(AttributeList(node), (std::vector<std::string>{"z=4", "w=5"}));
  // GetAttributes returns the head of the list, here z, and its value can be changed in place.
  node.GetAttributes()->SetValue(wxS("9"));
  EXPECT_EQ(U(node.GetAttribute(wxS("z"))), "9");
}

TEST(KovXmlNode, FindElementSearchesTheFirstLevelFirst) {
  // list > (group > entry#1), entry#2
  KovXmlNode list(KovXmlNode::Element, wxS("list"));
  // The text node comes first; it is named text and holds entry as content, which shows that
  // content is never matched.
  KovXmlNode* group = new KovXmlNode(KovXmlNode::Element, wxS("group"));
  KovXmlNode* inner = new KovXmlNode(KovXmlNode::Element, wxS("entry"));
  KovXmlNode* outer = new KovXmlNode(KovXmlNode::Element, wxS("entry"));
  list.AddChild(new KovXmlNode(KovXmlNode::Text, wxS("text"), wxS("entry")));
  list.AddChild(group);
  group->AddChild(inner);
  list.AddChild(outer);
  // Both searches return outer, the direct child, even though inner comes earlier in document
  // order: direct children are checked before any subtree.
  EXPECT_EQ(list.FindElement(wxS("entry"), false), outer);
  EXPECT_EQ(list.FindElement(wxS("entry"), true), outer);
  // Names must match exactly, in case and in length.
  EXPECT_EQ(list.FindElement(wxS("Entry"), true), nullptr);
  EXPECT_EQ(list.FindElement(wxS("entr"), true), nullptr);
  EXPECT_EQ(list.FindElement(wxS("text"), true), nullptr);  // text nodes are not elements

  KovXmlNode only(KovXmlNode::Element, wxS("list"));
  KovXmlNode* g = new KovXmlNode(KovXmlNode::Element, wxS("group"));
  KovXmlNode* e = new KovXmlNode(KovXmlNode::Element, wxS("entry"));
  only.AddChild(g);
  g->AddChild(e);
  // Without recursion only direct children are checked, so e, one level down, is not found.
  EXPECT_EQ(only.FindElement(wxS("entry"), false), nullptr);
  EXPECT_EQ(only.FindElement(wxS("entry"), true), e);
}

TEST(KovXmlNode, FindElementGoesDepthFirstBelowTheFirstLevel) {
  // r > (a > (b > target#1), c > (target#2)), d
  KovXmlNode r(KovXmlNode::Element, wxS("r"));
  // Creates an element with the given name and appends it to parent.
  auto add = [](KovXmlNode* parent, const char* name) {
    KovXmlNode* n = new KovXmlNode(KovXmlNode::Element, wxString::FromUTF8(name));
    parent->AddChild(n);
    return n;
  };
  KovXmlNode* a = add(&r, "a");
  KovXmlNode* b = add(a, "b");
  KovXmlNode* deep = add(b, "target");
  KovXmlNode* c = add(a, "c");
  add(c, "target");
  add(&r, "d");
  // a's own children (b, c) hold no target, so b's subtree is searched before c's.
  EXPECT_EQ(r.FindElement(wxS("target"), true), deep);
  // Searching from a subtree never leaves it.
  EXPECT_EQ(b->FindElement(wxS("d"), true), nullptr);
  // c's only child is the target.
  EXPECT_EQ(c->FindElement(wxS("target"), true), c->GetChildren());
}

TEST(KovXmlNode, DeepChainIsSearchedAndFreedWithoutRecursion) {
  const int depth = 1000000;
  KovXmlNode* root = new KovXmlNode(KovXmlNode::Element, wxS("n"));
  // tip tracks the newest node, so each new level is appended below the previous one.
  KovXmlNode* tip = root;
  for (int i = 0; i < depth; ++i) {
    KovXmlNode* n = new KovXmlNode(KovXmlNode::Element, wxS("n"));
    tip->AddChild(n);
    tip = n;
  }
  tip->AddChild(new KovXmlNode(KovXmlNode::Element, wxS("leaf")));
  // The leaf sits a million levels down, and the failed search visits every level.
  EXPECT_EQ(root->FindElement(wxS("leaf"), true), tip->GetChildren());
  EXPECT_EQ(root->FindElement(wxS("none"), true), nullptr);
  // Deleting the root frees the whole chain.
  delete root;
}

}  // namespace

namespace {

// A small tree whose every node and attribute carries its own number, so that two trees sharing storage
// would show.
KovXmlNode* NumberedTree(int seed) {
  // The root is named r followed by the seed. It gets 50 children c, each with attribute n set to
  // seed-i and one text child i; seed 3 gives r3 with attributes 3-0 up to 3-49.
  KovXmlNode* root = new KovXmlNode(KovXmlNode::Element, wxString::Format(wxS("r%d"), seed));
  for (int i = 0; i < 50; ++i) {
    KovXmlNode* child = new KovXmlNode(KovXmlNode::Element, wxS("c"));
    child->AddAttribute(wxS("n"), wxString::Format(wxS("%d-%d"), seed, i));
    child->AddChild(new KovXmlNode(KovXmlNode::Text, wxS("text"), wxString::Format(wxS("%d"), i)));
    root->AddChild(child);
  }
  return root;
}

bool TreeIsIntact(const KovXmlNode* root, int seed) {
  // Checks the root name, then each child's attribute and text in order, and finally that exactly
  // 50 children were seen.
  if (root->GetName() != wxString::Format(wxS("r%d"), seed)) return false;
  int i = 0;
  for (const KovXmlNode* c = root->GetChildren(); c; c = c->GetNext(), ++i) {
    if (c->GetAttribute(wxS("n")) != wxString::Format(wxS("%d-%d"), seed, i)) return false;
    if (!c->GetChildren() || c->GetChildren()->GetContent() != wxString::Format(wxS("%d"), i)) return false;
  }
  return i == 50;
}

}  // namespace

// Nodes and attributes share storage between trees: trees built and freed on several threads at once,
// trees freed on another thread than the one that built them, and storage given up and taken again when
// no tree is left, all keep every tree whole.
TEST(KovXmlNode, TreesOnSeveralThreads) {
  // Each thread leaves one tree here for the main thread to check and delete.
  std::vector<KovXmlNode*> handedOver(4, nullptr);
  std::atomic<int> broken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &handedOver, &broken] {
      for (int round = 0; round < 200; ++round) {
        // Rounds stay below 200, so t * 1000 + round plus 500 stays below the next thread's range,
        // and no two live trees carry the same numbers.
        const int seed = t * 1000 + round;
        KovXmlNode* a = NumberedTree(seed);
        KovXmlNode* b = NumberedTree(seed + 500);
        if (!TreeIsIntact(a, seed) || !TreeIsIntact(b, seed + 500)) ++broken;
        // Freeing a while b is alive must leave b whole.
        delete a;
        if (!TreeIsIntact(b, seed + 500)) ++broken;
        delete b;
      }
      // Built last by this thread and freed by the main thread, not by the thread that made it.
      handedOver[t] = NumberedTree(t);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_TRUE(TreeIsIntact(handedOver[t], t));
    delete handedOver[t];
  }
  EXPECT_EQ(broken.load(), 0);

  // Built after every other tree is gone.
  KovXmlNode* again = NumberedTree(7);
  EXPECT_TRUE(TreeIsIntact(again, 7));
  delete again;
}
