/*
 * Only the first byte is read; anything but '0' to '3' gives identity 0, that is port 50205 and no
 * login dialog.
 */
#include "Identity.h"

#include <wx/string.h>

#include <cstdio>

int ReadIdentityFile(const wxString& path) {
  FILE* file = std::fopen(path.fn_str(), "rb");
  if (!file) return 0;
  int byte = std::fgetc(file);
  std::fclose(file);
  if (byte >= '0' && byte <= '3') return byte - '0';
  return 0;
}

int PortForIdentity(int identity) { return (identity == 1 || identity == 3) ? 50005 : 50205; }

bool IdentityShowsLoginDialog(int identity) { return identity == 2 || identity == 3; }
