#pragma once
// Names that assistive technology (screen readers) reads for the program's controls.
//
// On GTK the toolkit ties a static text to the control created right after it (the label's
// mnemonic widget), which gives the control a "labelled by" relation but no name of its own: a
// choice then reports its selected item as its name, a text field nothing. These helpers give each
// such control its label's text as its accessible name.

class wxString;
class wxWindow;

namespace ui {

// For every static text below `root` (the root included) that labels a control, names that control
// after the label, without a trailing colon. Call again after the labels change (translation).
// Returns the number of controls named.
int NameFieldsByTheirLabels(wxWindow* root);

// Names a field that has no label of its own; `label`, when given, is the static text that labels
// the field's row (it keeps naming the control right after it).
void NameField(wxWindow* field, const wxString& name, wxWindow* label = nullptr);

// Tells assistive technology that the window is a separator line, not a pane to visit.
void MarkAsSeparator(wxWindow* window);

// The name assistive technology reads for the window; empty when it has none or the toolkit keeps
// no accessibility object.
wxString AccessibleName(wxWindow* window);

// The window whose static text labels `window` for assistive technology, or null.
wxWindow* AccessibleLabelOf(wxWindow* window);

}  // namespace ui
