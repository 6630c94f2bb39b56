#pragma once
// The single-instance rule: one running program per user.

class wxSingleInstanceChecker;
class wxString;

// "Trellis-<user id>": the name of the lock the instances of one user share.
wxString InstanceName();

// Creates the checker into `checker` (the caller owns it). True when another instance of this user
// runs; the user has then been told, and the caller ends.
bool RefuseSecondInstance(wxSingleInstanceChecker*& checker);
