#pragma once
// The in-memory XML tree: elements, texts and comments, each owning its attributes and children.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class KovXmlAttribute {
 public:
  KovXmlAttribute(const wxString& name, const wxString& value);

  // Drawn from a pool of equal slots: a loaded tree holds very many of them.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  const wxString& GetName() const { return m_name; }
  const wxString& GetValue() const { return m_value; }
  void SetValue(const wxString& value) { m_value = value; }
  KovXmlAttribute* GetNext() const { return m_next; }

 private:
  friend class KovXmlNode;
  friend class KovXmlLoader;

  wxString m_name;
  wxString m_value;
  KovXmlAttribute* m_next = nullptr;
};

class KovXmlNode {
 public:
  enum : uint32_t { Element = 1, Text = 3, Comment = 8 };

  KovXmlNode(uint32_t type, const wxString& name, const wxString& content = wxString());
  // Frees the whole subtree without recursion, so any depth is safe.
  ~KovXmlNode();
  KovXmlNode(const KovXmlNode&) = delete;
  KovXmlNode& operator=(const KovXmlNode&) = delete;

  // Drawn from a pool of equal slots: a loaded tree holds very many of them.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  uint32_t GetType() const { return m_type; }
  const wxString& GetName() const { return m_name; }
  const wxString& GetContent() const { return m_content; }
  void SetContent(const wxString& content) { m_content = content; }
  KovXmlNode* GetParent() const { return m_parent; }
  KovXmlNode* GetChildren() const { return m_children; }
  KovXmlNode* GetNext() const { return m_next; }
  KovXmlAttribute* GetAttributes() const { return m_attributes; }

  // Appends the child and takes ownership of it.
  void AddChild(KovXmlNode* child);
  // Appends an attribute; an older one of the same name stays in place.
  void AddAttribute(const wxString& name, const wxString& value);
  // Removes the first attribute of that name (case-sensitive); false when there is none.
  bool DeleteAttribute(const wxString& name);

  // The value of the first attribute of that name, or def.
  wxString GetAttribute(const wxString& name, const wxString& def = wxString()) const;
  bool HasAttribute(const wxString& name) const;

  // First child element of that name; with recursive, the whole first level is searched before any
  // deeper level, then each child element's subtree in document order.
  KovXmlNode* FindElement(const wxString& name, bool recursive) const;

 private:
  friend class KovXmlLoader;

  const KovXmlAttribute* FindAttribute(const wxString& name) const;
  // Appends an attribute with empty name and value, for the loader to fill in place.
  KovXmlAttribute* AppendAttribute();
  KovXmlNode* FindChildElement(const wxString& name) const;

  uint32_t m_type;
  wxString m_name;
  wxString m_content;
  KovXmlAttribute* m_attributes = nullptr;
  KovXmlAttribute* m_lastAttribute = nullptr;
  KovXmlNode* m_parent = nullptr;
  KovXmlNode* m_children = nullptr;
  KovXmlNode* m_lastChild = nullptr;
  KovXmlNode* m_next = nullptr;
};
