#pragma once
// The direction windows are laid out in follows the language their texts are shown in: Arabic and
// Hebrew windows are mirrored as GTK mirrors its own (labels right of their fields, the button order
// reversed, the drop-down arrows on the left).

#include <cstdint>

class wxWindow;

namespace ui {

// Whether the dictionary language (a Windows language identifier) is written right to left.
bool IsRightToLeftLanguage(uint32_t dictionaryLanguage);

// Sets the toolkit's default direction for every window, those made already and those to come.
void SetRightToLeftLayout(bool rightToLeft);

// Whether windows are laid out right to left now.
bool IsRightToLeftLayout();

// Gives a top-level window the direction set above; the windows made in it afterwards take it over.
void ApplyLayoutDirection(wxWindow* top);

}  // namespace ui
