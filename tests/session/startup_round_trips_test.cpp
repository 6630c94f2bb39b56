// Round trips from the login to the filled printer list, for servers of every size and distance:
// the sample, 1,000 and 10,000 printers, each reply held back 0 and 50 ms. The library fetches all a
// start-up reads in a few exchanges whatever the number of printers, and the list it fills is the
// one the uncached path (every read one round trip) gives.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "EmulatorProcess.h"
#include "TempFolder.h"
#include "TicketReader.h"

namespace {

using trellis::test::EmulatorProcess;

long LibraryRoundTrips() {
  void* lib = dlopen(TRELLIS_BIN_DIR "/ComGUI.Dll", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return -1;
  auto fn = reinterpret_cast<uint64_t (*)()>(dlsym(lib, "ComGuiRoundTrips"));
  dlclose(lib);
  return fn ? static_cast<long>(fn()) : -1;
}

std::unique_ptr<ComGUIManager> LogIn(int port) {
  std::unique_ptr<ComGUIManager> manager(new ComGUIManager(nullptr, TRELLIS_BIN_DIR "/", false));
  const wxString host = wxS("127.0.0.1");
  int r = manager->IsAlive(host, port, 0);
  if (r == 0) r = manager->Initialize(0, wxS("admin"), wxS("qorbe"), host, port, 0);
  if (r == 0) r = manager->Login(0, wxS("admin"), wxS("qorbe"), host, port, 0, 0);
  if (r != 0) manager.reset();
  return manager;
}

// What the window reads up to its filled printer list: the attached job's printer and its model,
// then the printers.
std::vector<capability::Item> FillPrinterList(ComGUIManager& manager) {
  const int connected = manager.GetTicketInt(2, 1, "Workflow/ConnectedPrinter/ID", 0);
  manager.GetTicketInt(7, connected, "Output/Prn/Printer/Model", 0);
  capability::SessionTicketReader reads(&manager);
  capability::CapabilityModel model(reads);
  return model.Printers();
}

struct Server {
  const char* name;
  int printers;  // 0: the sample description
};

class StartupRoundTrips : public ::testing::TestWithParam<Server> {
 protected:
  static void SetUpTestSuite() {
    static wxInitializer init;
    folder_ = new trellis::test::TempFolder("startup-round-trips");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  std::string Description() const {
    if (GetParam().printers == 0) return TRELLIS_SOURCE_DIR "/data/sample-server.xml";
    const std::string path = folder_->File("printers-" + std::to_string(GetParam().printers) + ".xml");
    if (access(path.c_str(), R_OK) != 0) {
      const std::string write = EmulatorProcess::EmulatorPath() + " --write-large-description " + path +
                                " --printers " + std::to_string(GetParam().printers) + " --media 4 --resolutions 2";
      EXPECT_EQ(std::system(write.c_str()), 0);
    }
    return path;
  }
  static trellis::test::TempFolder* folder_;
};
trellis::test::TempFolder* StartupRoundTrips::folder_ = nullptr;

TEST_P(StartupRoundTrips, AFewRoundTripsWhateverTheSizeAndTheSameList) {
  const std::string description = Description();
  std::vector<capability::Item> uncached;
  {
    // The reference: every read its own round trip, at loopback.
    EmulatorProcess emu;
    emu.SetDescriptionFile(description);
    ASSERT_TRUE(emu.Start(60000)) << emu.Error();
    setenv("TRELLIS_COMGUI_NO_CACHE", "1", 1);
    std::unique_ptr<ComGUIManager> manager = LogIn(emu.Port());
    unsetenv("TRELLIS_COMGUI_NO_CACHE");
    ASSERT_TRUE(manager);
    uncached = FillPrinterList(*manager);
    manager->Logout(0);
  }
  ASSERT_FALSE(uncached.empty());
  for (int delay : {0, 50}) {
    SCOPED_TRACE("reply delay " + std::to_string(delay) + " ms");
    EmulatorProcess emu;
    emu.SetDescriptionFile(description);
    emu.AddArguments({"--reply-delay-ms", std::to_string(delay)});
    ASSERT_TRUE(emu.Start(60000)) << emu.Error();
    const long before = LibraryRoundTrips();
    ASSERT_GE(before, 0) << "the library counts its round trips";
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<ComGUIManager> manager = LogIn(emu.Port());
    ASSERT_TRUE(manager);
    const std::vector<capability::Item> listed = FillPrinterList(*manager);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long trips = LibraryRoundTrips() - before;
    EXPECT_LE(trips, 5);
    EXPECT_EQ(listed, uncached);
    // The server saw the same round trips, whatever their number of requests.
    EXPECT_LE(emu.ServerCounts().roundTrips, 5);
    if (delay > 0) EXPECT_LT(ms, 3000.0);
    std::printf("%s, %d ms per reply: %ld round trips, %.0f ms, %zu listed\n", GetParam().name, delay, trips, ms,
                listed.size());
    manager->Logout(0);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, StartupRoundTrips,
                         ::testing::Values(Server{"sample", 0}, Server{"1000 printers", 1000},
                                           Server{"10000 printers", 10000}),
                         [](const ::testing::TestParamInfo<Server>& info) {
                           return info.param.printers == 0 ? std::string("Sample")
                                                           : "Printers" + std::to_string(info.param.printers);
                         });

}  // namespace
