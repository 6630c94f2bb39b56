#pragma once
// The one-byte Identity file beside the program: which server kind the login uses and whether the
// login dialog is shown.

class wxString;

// 0 to 3 from a first byte '0' to '3'; 0 for any other byte, an empty file or one that cannot be read.
int ReadIdentityFile(const wxString& path);

// 50005 for identities 1 and 3 (the "KOV VQ" kind), 50205 otherwise.
int PortForIdentity(int identity);

// Identities 2 and 3 ask the user for the server in the login dialog.
bool IdentityShowsLoginDialog(int identity);
