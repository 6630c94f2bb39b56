#pragma once
// One server the login dialog can offer.

#include <wx/string.h>

struct ConnectionEntry {
  wxString address;          // dotted IPv4 text
  wxString hostName;         // what the connection choice shows
  wxString serverTypeLabel;  // "Corvo Harbour", "KOV VQ", or empty for either kind
  bool stored = false;       // from the connections file or the built-in local entry; false when discovered

  // Ports follow from the kind; they are never stored.
  int GetPort() const;
};
