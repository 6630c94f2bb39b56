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

void Relate(AtkObject* control, AtkObject* label) {
  AtkRelationSet* relations = atk_object_ref_relation_set(control);
  const bool related =
      relations && atk_relation_set_contains_target(relations, ATK_RELATION_LABELLED_BY, label);
  if (relations) g_object_unref(relations);
  if (!related) {
    atk_object_add_relationship(control, ATK_RELATION_LABELLED_BY, label);
    atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, control);
  }
}

void CollectToggles(GtkWidget* widget, gpointer toggles) {
  if (GTK_IS_TOGGLE_BUTTON(widget)) {
    g_ptr_array_add(static_cast<GPtrArray*>(toggles), widget);
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), CollectToggles, toggles);
  }
}

gboolean AnnounceComboFocus(gpointer data) {
  GtkWidget* toggle = static_cast<GtkWidget*>(data);
  GtkWidget* combo = gtk_widget_get_ancestor(toggle, GTK_TYPE_COMBO_BOX);
  if (combo && gtk_widget_has_focus(toggle)) {
    atk_object_notify_state_change(gtk_widget_get_accessible(combo), ATK_STATE_FOCUSED, TRUE);
  }
  return G_SOURCE_REMOVE;
}

gboolean OnToggleFocusIn(GtkWidget* toggle, GdkEvent*, gpointer) {
  // GTK announces the toggle at idle time; this comes after it.
  g_idle_add_full(G_PRIORITY_LOW, AnnounceComboFocus, g_object_ref(toggle), g_object_unref);
  return FALSE;
}

// GTK gives a combo box's focus to the toggle button inside it and tells assistive technology that
// this unnamed button took it, so a screen reader would say "toggle button" and neither the list's
// name nor its value. The button is named too, and the combo box itself is announced right after.
void NameInnerToggles(GtkWidget* combo, AtkObject* labelAccessible, const wxString& name) {
  GPtrArray* toggles = g_ptr_array_new();
  gtk_container_forall(GTK_CONTAINER(combo), CollectToggles, toggles);
  for (guint i = 0; i < toggles->len; ++i) {
    GtkWidget* toggle = static_cast<GtkWidget*>(g_ptr_array_index(toggles, i));
    AtkObject* accessible = gtk_widget_get_accessible(toggle);
    atk_object_set_name(accessible, name.utf8_str());
    Relate(accessible, labelAccessible);
    if (!g_object_get_data(G_OBJECT(toggle), "trellis-announces-combo")) {
      g_object_set_data(G_OBJECT(toggle), "trellis-announces-combo", toggle);
      g_signal_connect(toggle, "focus-in-event", G_CALLBACK(OnToggleFocusIn), nullptr);
    }
  }
  g_ptr_array_free(toggles, TRUE);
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
    Relate(controlAccessible, labelAccessible);
    GtkWidget* widget = static_cast<GtkWidget*>(control->GetHandle());
    if (GTK_IS_COMBO_BOX(widget)) NameInnerToggles(widget, labelAccessible, name);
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

void NameField(wxWindow* field, const wxString& name, wxWindow* label) {
  AtkObject* fieldAccessible = AccessibleOf(field);
  if (!fieldAccessible) return;
  atk_object_set_name(fieldAccessible, name.utf8_str());
  AtkObject* labelAccessible = AccessibleOf(label);
  if (labelAccessible) Relate(fieldAccessible, labelAccessible);
}

void MarkAsSeparator(wxWindow* window) {
  if (AtkObject* accessible = AccessibleOf(window)) atk_object_set_role(accessible, ATK_ROLE_SEPARATOR);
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
