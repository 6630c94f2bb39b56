#pragma once
// The single-instance rule: one running program per user.

class wxSingleInstanceChecker;
class wxString;

// "Trellis-<user id>": the name of the lock the instances of one user share.
wxString InstanceName();

// Creates the checker into `checker` (the caller owns it). True when another instance of this user
// runs; the user has then been told, and the caller ends. A lock that cannot be created (a home
// folder that cannot be written) is told once and lets the program go on.
bool RefuseSecondInstance(wxSingleInstanceChecker*& checker);
