#pragma once
// Choosing and validating the RGB ICC profile to connect. The connector's members of the same
// names call these (as ::ChooseIccProfile and ::ValidateIccProfile, since the members hide them).
// Every box and dialog goes through ui::ShowMessageBox and ui::ChooseFile.

class wxString;
class wxWindow;

// Returns `path` when it names an ICC profile (and an RGB one when `rgbRequired`); otherwise tells
// the user why in a message box and returns an empty string. An empty path comes back unchanged
// without a box.
wxString ValidateIccProfile(const wxString& path, bool rgbRequired);

// Runs the open-file dialog over `parent` and returns the validated choice, or an empty string when
// the dialog is cancelled or the file is refused. The dialog starts in `paperProfilesFolder` (the
// server's paper-profile folder), or in the folder of `currentProfileText` (the text of the profile
// field) when that names an existing file.
wxString ChooseIccProfile(wxWindow* parent, bool rgbRequired, const wxString& paperProfilesFolder,
                          const wxString& currentProfileText);
