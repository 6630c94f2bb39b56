#include "LayoutDirection.h"

#include <wx/window.h>

#include <gtk/gtk.h>

namespace ui {
namespace {

const uint32_t kLanguageArabic = 1025;
const uint32_t kLanguageHebrew = 1037;

}  // namespace

bool IsRightToLeftLanguage(uint32_t dictionaryLanguage) {
  return dictionaryLanguage == kLanguageArabic || dictionaryLanguage == kLanguageHebrew;
}

// GTK's default direction serves the toolkit's own dialogs (message boxes, the file chooser).
void SetRightToLeftLayout(bool rightToLeft) {
  gtk_widget_set_default_direction(rightToLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
}

bool IsRightToLeftLayout() { return gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL; }

// wxWidgets gives every window it makes an explicit direction, taken from its parent or, for a
// top-level window, from a wxLocale, which the program does not use: the GTK default alone would
// never reach them.
void ApplyLayoutDirection(wxWindow* top) {
  if (top) top->SetLayoutDirection(IsRightToLeftLayout() ? wxLayout_RightToLeft : wxLayout_LeftToRight);
}

}  // namespace ui
