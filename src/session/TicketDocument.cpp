/*
 * Keeps a ticket as an XML document whose keys are slash-separated element paths below the root,
 * read and written either as single strings or as lists of same-named sibling elements. Load and
 * LoadFromBytes both go through Adopt, which keeps a document only when it has a root and
 * otherwise puts an empty one in its place, so m_document is non-null after any load. EnsureRoot
 * creates the "ticket" root on the first write into such an empty document. The Save overloads
 * refuse a document without a root; the one with a mode writes through SaveToBytes and
 * WriteFileAtomically.
 */
#include "TicketDocument.h"

#include <sys/stat.h>

#include <string>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>

#include "KovXmlDocument.h"
#include "KovXmlNode.h"
#include "SafeFile.h"

namespace {

const wxString kRootName = wxS("ticket");
const wxString kTypeAttribute = wxS("type");

// Empty components ("a//b", "/a") are kept so that such keys find nothing and create nothing.
wxArrayString SplitKey(const wxString& key) {
  return wxStringTokenize(key, wxS("/"), wxTOKEN_RET_EMPTY_ALL);
}

// Rejects a key with no component or with any empty one; "/a" splits into "" and "a", so SetString
// and SetArray write nothing for it.
bool IsUsableKey(const wxArrayString& components) {
  if (components.IsEmpty()) return false;
  for (const wxString& component : components)
    if (component.empty()) return false;
  return true;
}

bool IsElementNamed(const KovXmlNode* node, const wxString& name) {
  return node->GetType() == KovXmlNode::Element && node->GetName() == name;
}

// Only the first matching element is returned, so later siblings of the same name are never
// reached through it.
KovXmlNode* FindDirectChild(const KovXmlNode* parent, const wxString& name) {
  for (KovXmlNode* child = parent->GetChildren(); child; child = child->GetNext())
    if (IsElementNamed(child, name)) return child;
  return nullptr;
}

// Pre-order walk of everything below parent, without recursion so that any depth is safe.
KovXmlNode* FindDescendant(const KovXmlNode* parent, const wxString& name) {
  KovXmlNode* node = parent->GetChildren();
  while (node) {
    if (IsElementNamed(node, name)) return node;
    if (node->GetChildren()) {
      node = node->GetChildren();
      continue;
    }
    // Climbs until an ancestor has a next sibling; reaching parent means the subtree is done. For
    // root > a > b, after b the walk climbs to a, then to root, and returns null.
    while (node && !node->GetNext()) {
      node = node->GetParent();
      if (node == parent) return nullptr;
    }
    if (node) node = node->GetNext();
  }
  return nullptr;
}

// A value lives in the element's first child node when it has one (as after a load), else in the
// element's own content (as after a write in this run).
wxString ElementText(const KovXmlNode* element) {
  return element->GetChildren() ? element->GetChildren()->GetContent() : element->GetContent();
}

void SetElementText(KovXmlNode* element, const wxString& value) {
  if (element->GetChildren())
    element->GetChildren()->SetContent(value);
  else
    element->SetContent(value);
}

void ReplaceType(KovXmlNode* element, const wxString& type) {
  // Deletes while DeleteAttribute reports a removal, so no duplicate type survives, then adds
  // exactly one.
  while (element->DeleteAttribute(kTypeAttribute)) {
  }
  element->AddAttribute(kTypeAttribute, type);
}

KovXmlNode* AppendElement(KovXmlNode* parent, const wxString& name) {
  auto* element = new KovXmlNode(KovXmlNode::Element, name);
  parent->AddChild(element);
  return element;
}

}  // namespace

TicketDocument::TicketDocument(CLogger* logger) : m_pLogger(logger), m_document(nullptr), m_loaded(false) {}

TicketDocument::~TicketDocument() { delete m_document; }

bool TicketDocument::Load(const wxString& path) {
  // A missing file is handed on as null, so Adopt sets up an empty document and returns false.
  return Adopt(wxFileName::FileExists(path) ? new KovXmlDocument(path, m_pLogger, wxS("UTF-8")) : nullptr);
}

bool TicketDocument::LoadFromBytes(const std::string& bytes) {
  auto* document = new KovXmlDocument();
  document->SetLogger(m_pLogger);
  // The result of the byte load is not checked here; Adopt judges success by the presence of a
  // root.
  document->LoadFromBytes(bytes.data(), bytes.size());
  return Adopt(document);
}

bool TicketDocument::Adopt(KovXmlDocument* document) {
  delete m_document;
  m_loaded = document && document->GetRoot();
  if (m_loaded) {
    m_document = document;
    return true;
  }
  delete document;
  // The empty replacement keeps later writes working: they create the root through EnsureRoot.
  m_document = new KovXmlDocument();
  return false;
}

KovXmlNode* TicketDocument::EnsureRoot() {
  KovXmlNode* root = m_document->GetRoot();
  if (!root) {
    root = new KovXmlNode(KovXmlNode::Element, kRootName);
    m_document->SetRoot(root);
  }
  return root;
}

bool TicketDocument::Save(const wxString& path) {
  if (!m_document || !m_document->GetRoot()) return false;
  return m_document->Save(path);
}

bool TicketDocument::SaveToBytes(std::string& bytes) const {
  return m_document && m_document->GetRoot() && m_document->SaveToBytes(bytes);
}

bool TicketDocument::Save(const wxString& path, int mode) {
  std::string bytes;
  if (!SaveToBytes(bytes)) return false;
  // An existing file keeps its bits through the replacement; narrow them first so that the new
  // content is never readable more widely than asked.
  struct stat st {};
  // An existing file with bits 0644 and mode 0600 is narrowed to 0600 before being replaced; when
  // stat fails, nothing changes here and WriteFileAtomically gets the mode.
  if (::stat(path.fn_str(), &st) == 0 && (st.st_mode & 07777) != static_cast<mode_t>(mode))
    ::chmod(path.fn_str(), static_cast<mode_t>(mode));
  return WriteFileAtomically(path, bytes, mode);
}

// Follows only direct children, one per component, starting at the root, and returns the first
// match at each step.
KovXmlNode* TicketDocument::Find(const wxString& key) const {
  if (!m_document || !m_document->GetRoot()) return nullptr;
  const wxArrayString components = SplitKey(key);
  if (components.IsEmpty()) return nullptr;
  KovXmlNode* node = m_document->GetRoot();
  for (const wxString& component : components) {
    node = FindDirectChild(node, component);
    if (!node) return nullptr;
  }
  return node;
}

bool TicketDocument::GetString(const wxString& key, wxString& out, const wxString& defaultValue) const {
  if (!m_document) return false;
  if (const KovXmlNode* element = Find(key)) {
    out = ElementText(element);
    return true;
  }
  out = defaultValue;
  return false;
}

void TicketDocument::SetString(const wxString& key, const wxString& value) {
  // An empty value is never written, so an existing element keeps its old text.
  if (!m_document || value.empty()) return;
  const wxArrayString components = SplitKey(key);
  if (!IsUsableKey(components)) return;
  if (KovXmlNode* element = Find(key)) {
    // Only the text changes; an existing element keeps its type attribute.
    SetElementText(element, value);
    return;
  }
  KovXmlNode* node = EnsureRoot();
  // A one-component key becomes a new top-level element whose value sits in its own content, where
  // ElementText reads it while it has no children.
  if (components.size() == 1) {
    KovXmlNode* element = AppendElement(node, components[0]);
    element->AddAttribute(kTypeAttribute, wxS("string"));
    element->SetContent(value);
    return;
  }
  // Each component may resolve below the direct path when the direct child is missing: an element of
  // that name further down is reused rather than a second one created.
  for (const wxString& component : components) {
    KovXmlNode* next = FindDirectChild(node, component);
    if (!next) next = FindDescendant(node, component);
    if (!next) next = AppendElement(node, component);
    node = next;
  }
  // Reused elements may carry another type, so it is replaced rather than added.
  ReplaceType(node, wxS("string"));
  SetElementText(node, value);
}

bool TicketDocument::GetArray(const wxString& key, wxArrayString& out, const wxArrayString& defaults) const {
  out.Clear();
  bool found = false;
  const wxArrayString components = SplitKey(key);
  // Items are the children of the element named by all components but the last, each named like
  // the last; "list/item" reads every item element under list.
  KovXmlNode* node = m_document && IsUsableKey(components) ? m_document->GetRoot() : nullptr;
  if (node) {
    for (size_t i = 0; node && i + 1 < components.size(); ++i) node = FindDirectChild(node, components[i]);
    if (node) {
      const wxString& itemName = components.Last();
      for (KovXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
        if (!IsElementNamed(child, itemName)) continue;
        // Items with neither a child node nor content are skipped and do not count as found.
        if (!child->GetChildren() && child->GetContent().empty()) continue;
        out.Add(ElementText(child));
        found = true;
      }
    }
  }
  // Defaults fill only positions past the items found: with 2 items and 5 defaults, out gets the 2
  // items, then defaults[2] to defaults[4].
  for (size_t i = out.size(); i < defaults.size(); ++i) out.Add(defaults[i]);
  return found;
}

void TicketDocument::SetArray(const wxString& key, const wxArrayString& values) {
  if (!m_document) return;
  const wxArrayString components = SplitKey(key);
  if (!IsUsableKey(components)) return;
  KovXmlNode* parent = EnsureRoot();
  // Intermediate components are looked up among direct children only, then created, without the
  // descendant search SetString uses.
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    KovXmlNode* next = FindDirectChild(parent, components[i]);
    parent = next ? next : AppendElement(parent, components[i]);
  }
  const wxString& itemName = components.Last();
  KovXmlNode* position = parent->GetChildren();
  // Existing items are overwritten in order and the rest appended; with 3 items and 2 values, the
  // first two are rewritten and the third stays as it is.
  for (const wxString& value : values) {
    while (position && !IsElementNamed(position, itemName)) position = position->GetNext();
    if (position) {
      // Every item is typed "int", whatever its text.
      ReplaceType(position, wxS("int"));
      SetElementText(position, value);
      position = position->GetNext();
    } else {
      KovXmlNode* item = AppendElement(parent, itemName);
      item->AddAttribute(kTypeAttribute, wxS("int"));
      item->SetContent(value);
    }
  }
}
