/*
 * Routes every lookup to the process-wide dictionary, created on first call.
 */
#include "Translate.h"

#include "LocalizationDictionary.h"

wxString Translate(const wxString& text) { return LocalizationDictionary::Instance().Translate(text); }
