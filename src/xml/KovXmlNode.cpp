/*
 * Gives tree nodes and attributes their memory from two slot pools and keeps the tree's singly
 * linked lists. A node keeps both its children and its attributes as lists with a tail pointer, so
 * appending costs the same at any length, while removals and lookups walk from the head.
 * Destruction and recursive search both walk iteratively, so the depth of the tree never grows the
 * call stack. Under AddressSanitizer the pools are compiled out: NodePool and AttributePool return
 * null, and PoolNew and PoolDelete then use the ordinary heap.
 */
#include "KovXmlNode.h"

#include "KovXmlPool.h"

#include <new>

// Under AddressSanitizer every object keeps its own heap block, so that misuse of a freed node is still
// caught.
#if defined(__SANITIZE_ADDRESS__)
#define KOVXML_POOLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVXML_POOLED 0
#endif
#endif
#ifndef KOVXML_POOLED
#define KOVXML_POOLED 1
#endif

namespace {

#if KOVXML_POOLED
// SlotPool rounds each slot up to the alignment and to at least pointer size.
kovxml::SlotPool nodePool(sizeof(KovXmlNode), alignof(KovXmlNode));
kovxml::SlotPool attributePool(sizeof(KovXmlAttribute), alignof(KovXmlAttribute));
#endif

// A class derived from these would not fit the slots; it gets ordinary heap blocks.
void* PoolNew(kovxml::SlotPool* pool, size_t size, size_t slotSize) {
  // The size handed to operator new is that of the object actually created, so only an exact match
  // draws a slot.
  if (pool && size == slotSize) return pool->Allocate();
  return ::operator new(size);
}

void PoolDelete(kovxml::SlotPool* pool, void* p, size_t size, size_t slotSize) {
  // Sized delete receives the same size, so each block goes back to where it came from.
  if (pool && size == slotSize) {
    pool->Free(p);
  } else {
    ::operator delete(p);
  }
}

#if KOVXML_POOLED
kovxml::SlotPool* NodePool() { return &nodePool; }
kovxml::SlotPool* AttributePool() { return &attributePool; }
#else
kovxml::SlotPool* NodePool() { return nullptr; }
kovxml::SlotPool* AttributePool() { return nullptr; }
#endif

}  // namespace

void* KovXmlAttribute::operator new(size_t size) {
  return PoolNew(AttributePool(), size, sizeof(KovXmlAttribute));
}

void KovXmlAttribute::operator delete(void* p, size_t size) {
  PoolDelete(AttributePool(), p, size, sizeof(KovXmlAttribute));
}

void* KovXmlNode::operator new(size_t size) { return PoolNew(NodePool(), size, sizeof(KovXmlNode)); }

void KovXmlNode::operator delete(void* p, size_t size) { PoolDelete(NodePool(), p, size, sizeof(KovXmlNode)); }

KovXmlAttribute::KovXmlAttribute(const wxString& name, const wxString& value)
    : m_name(name), m_value(value) {}

KovXmlNode::KovXmlNode(uint32_t type, const wxString& name, const wxString& content)
    : m_type(type), m_name(name), m_content(content) {}

// Example: children A(a1, a2) and B. Pending starts as A, B. When A is taken, a2 is linked to B
// and pending becomes a1, a2, B, so the order freed is A, a1, a2, B.
KovXmlNode::~KovXmlNode() {
  // Descendants are moved onto one pending list and freed one by one: each node handed to delete has
  // no children left, so the destructor never nests.
  KovXmlNode* pending = m_children;
  // The node is left childless before the loop, so its subtree is no longer reachable through it
  // while it is being freed.
  m_children = m_lastChild = nullptr;
  while (pending) {
    KovXmlNode* node = pending;
    pending = node->m_next;
    if (node->m_children) {
      // Its children go first, so nodes are freed in document order.
      node->m_lastChild->m_next = pending;
      pending = node->m_children;
      node->m_children = node->m_lastChild = nullptr;
    }
    // The node is delinked before delete, so its own destructor finds no children and no siblings
    // to follow.
    node->m_next = nullptr;
    delete node;
  }

  // Attributes are freed only after the child nodes.
  KovXmlAttribute* attribute = m_attributes;
  while (attribute) {
    KovXmlAttribute* next = attribute->m_next;
    delete attribute;
    attribute = next;
  }
}

void KovXmlNode::AddChild(KovXmlNode* child) {
  if (!child) return;
  // The child's old sibling link is dropped; its previous parent, if it had one, is not touched.
  child->m_next = nullptr;
  child->m_parent = this;
  if (m_lastChild) {
    m_lastChild->m_next = child;
  } else {
    m_children = child;
  }
  m_lastChild = child;
}

void KovXmlNode::AddAttribute(const wxString& name, const wxString& value) {
  KovXmlAttribute* attribute = AppendAttribute();
  attribute->m_name = name;
  attribute->m_value = value;
}

KovXmlAttribute* KovXmlNode::AppendAttribute() {
  KovXmlAttribute* attribute = new KovXmlAttribute(wxString(), wxString());
  if (m_lastAttribute) {
    m_lastAttribute->m_next = attribute;
  } else {
    m_attributes = attribute;
  }
  m_lastAttribute = attribute;
  return attribute;
}

bool KovXmlNode::DeleteAttribute(const wxString& name) {
  KovXmlAttribute* previous = nullptr;
  // previous trails a by one, so the attribute can be unlinked without a back pointer.
  for (KovXmlAttribute* a = m_attributes; a; previous = a, a = a->m_next) {
    if (a->m_name != name) continue;
    if (previous) {
      previous->m_next = a->m_next;
    } else {
      m_attributes = a->m_next;
    }
    // When the tail is removed, the tail moves to previous; for a sole attribute both head and
    // tail become null.
    if (m_lastAttribute == a) m_lastAttribute = previous;
    delete a;
    return true;
  }
  return false;
}

const KovXmlAttribute* KovXmlNode::FindAttribute(const wxString& name) const {
  for (const KovXmlAttribute* a = m_attributes; a; a = a->m_next) {
    if (a->m_name == name) return a;
  }
  return nullptr;
}

wxString KovXmlNode::GetAttribute(const wxString& name, const wxString& def) const {
  const KovXmlAttribute* a = FindAttribute(name);
  return a ? a->m_value : def;
}

bool KovXmlNode::HasAttribute(const wxString& name) const { return FindAttribute(name) != nullptr; }

// Looks only at direct children, and skips text and comment nodes even when their names match.
KovXmlNode* KovXmlNode::FindChildElement(const wxString& name) const {
  for (KovXmlNode* child = m_children; child; child = child->m_next) {
    if (child->m_type == Element && child->m_name == name) return child;
  }
  return nullptr;
}

namespace {

KovXmlNode* NextElementSibling(KovXmlNode* node) {
  for (node = node->GetNext(); node; node = node->GetNext()) {
    if (node->GetType() == KovXmlNode::Element) return node;
  }
  return nullptr;
}

// Skips any leading text or comment children to reach the first element child.
KovXmlNode* FirstChildElement(const KovXmlNode* node) {
  KovXmlNode* child = node->GetChildren();
  if (child && child->GetType() != KovXmlNode::Element) child = NextElementSibling(child);
  return child;
}

}  // namespace

// Example: this holds X(Y) and Z. The order searched is this's children, then X's, Y's and Z's
// children. Coming up from Y finds no sibling, so the walk moves to X and then on to Z; when it
// climbs back to this, the search is over.
KovXmlNode* KovXmlNode::FindElement(const wxString& name, bool recursive) const {
  if (KovXmlNode* hit = FindChildElement(name)) return hit;
  if (!recursive) return nullptr;
  // Pre-order walk over the element descendants along parent links instead of the call stack; at each
  // element its own children are looked at before its subtree is entered.
  const KovXmlNode* current = this;
  for (;;) {
    KovXmlNode* step = FirstChildElement(current);
    while (!step) {
      // The climb has returned to the start node, so every element below it has been visited.
      if (current == this) return nullptr;
      step = NextElementSibling(const_cast<KovXmlNode*>(current));
      // With no next sibling, the walk climbs one level and tries the parent's next sibling on the
      // following pass.
      if (!step) current = current->m_parent;
    }
    current = step;
    // Each element's children are searched on arrival, so hits come in the pre-order of their
    // parents.
    if (KovXmlNode* hit = current->FindChildElement(name)) return hit;
  }
}
