#include "Accessibility.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace ui {
namespace {

// The label text as it is read out: a trailing colon (ASCII or full-width) and the blanks before
// it (French puts a no-break space there) would be spoken as punctuation.
wxString SpokenLabel(wxString text) {
  while (!text.empty()) {
    const wxUniChar last = text.Last();
    if (last != wxUniChar(':') && last != wxUniChar(0xFF1A) && last != wxUniChar(' ') &&
        last != wxUniChar(0xA0) && last != wxUniChar(0x202F)) {
      break;
    }
    text.RemoveLast();
  }
  return text;
}

AtkObject* AccessibleOf(wxWindow* window) {
  GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
  return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

// The control a static text labels: as the toolkit pairs them, the sibling created right after it,
// when that one takes the focus. A button or another text right after it names itself.
wxWindow* LabelledControl(const wxWindowList& siblings, wxWindowList::compatibility_iterator at) {
  auto next = at->GetNext();
  if (!next) return nullptr;
  wxWindow* control = next->GetData();
  if (dynamic_cast<wxStaticText*>(control) || dynamic_cast<wxButton*>(control)) return nullptr;
  if (!control->AcceptsFocus()) return nullptr;
  (void)siblings;
  return control;
}

void Collect(wxWindow* window, int& named) {
  const wxWindowList& children = window->GetChildren();
  for (auto node = children.GetFirst(); node; node = node->GetNext()) {
    auto* label = dynamic_cast<wxStaticText*>(node->GetData());
    if (!label) continue;
    const wxString name = SpokenLabel(label->GetLabelText());
    wxWindow* control = LabelledControl(children, node);
    AtkObject* labelAccessible = AccessibleOf(label);
    AtkObject* controlAccessible = AccessibleOf(control);
    if (name.empty() || !labelAccessible || !controlAccessible) continue;
    atk_object_set_name(controlAccessible, name.utf8_str());
    AtkRelationSet* relations = atk_object_ref_relation_set(controlAccessible);
    const bool related = relations && atk_relation_set_contains_target(
                                          relations, ATK_RELATION_LABELLED_BY, labelAccessible);
    if (relations) g_object_unref(relations);
    if (!related) {
      atk_object_add_relationship(controlAccessible, ATK_RELATION_LABELLED_BY, labelAccessible);
      atk_object_add_relationship(labelAccessible, ATK_RELATION_LABEL_FOR, controlAccessible);
    }
    ++named;
  }
  for (wxWindow* child : children) Collect(child, named);
}

wxWindow* FindWindowOfAccessible(wxWindow* root, AtkObject* accessible) {
  if (!root) return nullptr;
  if (AccessibleOf(root) == accessible) return root;
  for (wxWindow* child : root->GetChildren()) {
    if (wxWindow* found = FindWindowOfAccessible(child, accessible)) return found;
  }
  return nullptr;
}

}  // namespace

int NameFieldsByTheirLabels(wxWindow* root) {
  int named = 0;
  if (root) Collect(root, named);
  return named;
}

wxString AccessibleName(wxWindow* window) {
  AtkObject* accessible = AccessibleOf(window);
  const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
  return name ? wxString::FromUTF8(name) : wxString();
}

wxWindow* AccessibleLabelOf(wxWindow* window) {
  AtkObject* accessible = AccessibleOf(window);
  if (!accessible) return nullptr;
  AtkRelationSet* relations = atk_object_ref_relation_set(accessible);
  AtkRelation* relation =
      relations ? atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY) : nullptr;
  GPtrArray* targets = relation ? atk_relation_get_target(relation) : nullptr;
  AtkObject* label =
      targets && targets->len > 0 ? ATK_OBJECT(g_ptr_array_index(targets, 0)) : nullptr;
  wxWindow* found = label ? FindWindowOfAccessible(wxGetTopLevelParent(window), label) : nullptr;
  if (relations) g_object_unref(relations);
  return found;
}

}  // namespace ui
