#pragma once
// The one way every shown text is localised.

class wxString;

// The dictionary's translation of an English text (exact, case-sensitive match of the whole text), or
// the text itself when the dictionary has none. Never fails and never logs.
wxString Translate(const wxString& text);
