#pragma once
// The names an Install gives its files: printer, resolution, medium and the local time.

#include <wx/string.h>

class wxDateTime;

// "_DDMMYY_HHMMSS" of a local time.
wxString OrvTimeStamp(const wxDateTime& time);

// Printer short name + "_" + resolution text + "_" + media name + time stamp, with every "/"
// turned into "_" and the blanks and "dpi" dropped from the resolution text (720 x 720 dpi gives
// 720x720). A "/" in the short name is turned as well, so that the name never reaches into
// another folder. Control characters in the short name and the resolution text (the server's
// texts) become "_" as well; the media name is the user's and is taken as it is (the install
// refuses one holding a control character).
wxString OrvBaseName(const wxString& printerShortName, const wxString& resolutionText,
                     const wxString& mediaName, const wxString& timeStamp);

// The printer's folder name: "/" and control characters turned into "_". Empty when the result could still name a folder
// other than a child of its parent ("", "." or "..").
wxString OrvPrinterFolderName(const wxString& printerName);
