#include "Accessibility.h"

#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace ui {
namespace {

// The label text as it is read out: a trailing colon (ASCII or full-width) and blanks around it
// would be spoken as punctuation.
wxString SpokenLabel(wxString text) {
  text.Trim(true);
  while (!text.empty() && (text.Last() == wxUniChar(':') || text.Last() == wxUniChar(0xFF1A))) {
    text.RemoveLast();
    text.Trim(true);
  }
  return text;
}

// The toolkit window whose widget (or a widget inside it) is `widget`.
wxWindow* FindWindowOfWidget(wxWindow* root, GtkWidget* widget) {
  if (!root || !widget) return nullptr;
  GtkWidget* own = static_cast<GtkWidget*>(root->GetHandle());
  if (own && (own == widget || gtk_widget_is_ancestor(widget, own))) {
    for (wxWindow* child : root->GetChildren()) {
      if (wxWindow* found = FindWindowOfWidget(child, widget)) return found;
    }
    return root;
  }
  for (wxWindow* child : root->GetChildren()) {
    if (wxWindow* found = FindWindowOfWidget(child, widget)) return found;
  }
  return nullptr;
}

void Collect(wxWindow* window, int& named) {
  if (auto* label = dynamic_cast<wxStaticText*>(window)) {
    GtkWidget* widget = static_cast<GtkWidget*>(label->GetHandle());
    GtkWidget* target = (widget && GTK_IS_LABEL(widget))
                            ? gtk_label_get_mnemonic_widget(GTK_LABEL(widget))
                            : nullptr;
    const wxString name = SpokenLabel(label->GetLabelText());
    if (target && !name.empty()) {
      if (AtkObject* accessible = gtk_widget_get_accessible(target)) {
        atk_object_set_name(accessible, name.utf8_str());
        ++named;
      }
    }
  }
  for (wxWindow* child : window->GetChildren()) Collect(child, named);
}

}  // namespace

int NameFieldsByTheirLabels(wxWindow* root) {
  int named = 0;
  if (root) Collect(root, named);
  return named;
}

wxString AccessibleName(wxWindow* window) {
  if (!window) return wxString();
  GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
  if (!widget) return wxString();
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
  return name ? wxString::FromUTF8(name) : wxString();
}

wxWindow* AccessibleLabelOf(wxWindow* window) {
  if (!window) return nullptr;
  GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
  if (!widget) return nullptr;
  GList* labels = gtk_widget_list_mnemonic_labels(widget);
  GtkWidget* first = labels ? static_cast<GtkWidget*>(labels->data) : nullptr;
  g_list_free(labels);
  wxWindow* top = wxGetTopLevelParent(window);
  return first ? FindWindowOfWidget(top, first) : nullptr;
}

}  // namespace ui
