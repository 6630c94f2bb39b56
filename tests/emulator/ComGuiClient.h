#pragma once
// The real ComGUI.Dll, loaded with dlopen the way the program loads it, and login records filled
// the way the session manager fills them.

#include <cstdint>
#include <string>
#include <vector>

#include "ComGuiApi.h"

namespace emutest {

// The loaded library's function table; the library stays loaded for the whole test run.
const ComGuiFunctionTable& ComGui();
// Its exported "ComGetInterface", for tests that fill a table of their own.
ComGetInterfaceFn InterfaceEntry();
// The table as this build passes it, with the entries after the specified ones.
const ComGuiFunctionTable& ExtendedComGui();
// Round trips (flights of pipelined requests) the library has waited for in this process.
uint64_t RoundTrips();

std::vector<unsigned char> MakeLoginRecord(const std::string& host, int port, const std::string& user,
                                           const std::string& password);
int32_t RecordSession(const std::vector<unsigned char>& record);

// Initialise and ComLogin; the library's result.
int32_t Login(std::vector<unsigned char>& record);

// A logged-in session with its container, for the read tests.
struct Session {
  int32_t handle = 0;
  ComClientContainer* container = nullptr;
  int32_t loginResult = -1;

  int32_t ReadInt(int type, int id, const char* key, int32_t& out, int index = -1) const;
  int32_t ReadDouble(int type, int id, const char* key, double& out, int index = -1) const;
  int32_t ReadText(int type, int id, const char* key, std::string& out, int index = -1) const;
  int32_t Count(int type, int id, const char* key) const;  // -1 when not delivered
  bool Has(int type, int id, const char* key, int index = -1) const;
  std::vector<int32_t> ObjectIds(int type) const;
};

Session OpenSession(int port, const std::string& user = "admin", const std::string& password = "qorbe");

// Milliseconds from a monotonic clock.
int64_t NowMs();

}  // namespace emutest

namespace emutest {

// A small server: system settings, two printers (one with a partly delivered list), a job.
const char* BasicDescription();

}  // namespace emutest
