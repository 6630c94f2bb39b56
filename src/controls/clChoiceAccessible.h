#pragma once
// What assistive technology (screen readers, through ATK on GTK) sees of clChoice: a combo box
// named after its label, whose value is the selected item's text and whose children are the items
// (list items and separators, with their enabled and selected states); and, while the popup is
// open, its list as an accessible list whose children are the rows, the highlighted one selected.
//
// wxWidgets keeps no accessibility objects on GTK, so these replace the ones GTK would make for the
// control's and the list's own widgets. All toolkit types stay inside the implementation.

class clChoice;
class clChoicePopup;

namespace clChoiceAccessible {

// Gives the control's widget its accessible; call once the widget exists, before items are added.
void Attach(clChoice* choice);
// The control is going away: its accessible answers as defunct from now on.
void Detach(clChoice* choice);

// Items were added, removed or renamed.
void ItemsChanged(clChoice* choice);
// The selected item changed; announced as the new value.
void SelectionChanged(clChoice* choice);

// The popup's list was created / is about to go; its accessible follows it.
void PopupOpened(clChoice* choice, clChoicePopup* list);
void PopupClosing(clChoice* choice, clChoicePopup* list);
// The list's highlighted row changed; announced as its active row.
void HoverChanged(clChoicePopup* list);

}  // namespace clChoiceAccessible
