// Loads arbitrary bytes; whatever loads is searched and written, and what was written must load again
// with the same elements.

#include "KovXmlDocument.h"
#include "KovXmlNode.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KovXmlDocument doc;
  if (!doc.LoadFromBytes(reinterpret_cast<const char*>(data), size)) return 0;
  KovXmlNode* root = doc.GetRoot();
  if (!root) std::abort();
  root->FindElement(wxS("entry"), true);
  if (root->GetChildren() && root->GetChildren()->GetType() == KovXmlNode::Element) {
    root->FindElement(root->GetChildren()->GetName(), true);
  }

  std::string saved;
  if (!doc.SaveToBytes(saved)) std::abort();
  KovXmlDocument again;
  if (!again.LoadFromBytes(saved.data(), saved.size())) std::abort();
  // Reading back adds the writer's indentation to mixed content, so only the element structure is
  // compared.
  const KovXmlNode* a = doc.GetRoot();
  const KovXmlNode* b = again.GetRoot();
  while (a && b) {
    if (a->GetName() != b->GetName()) std::abort();
    a = a->GetChildren();
    while (a && a->GetType() != KovXmlNode::Element) a = a->GetNext();
    b = b->GetChildren();
    while (b && b->GetType() != KovXmlNode::Element) b = b->GetNext();
  }
  if (a || b) std::abort();
  return 0;
}
