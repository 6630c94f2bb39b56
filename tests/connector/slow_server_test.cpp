// A server that answers, but slowly: a printer pick keeps the window busy no longer than the call
// budget and fills its lists whenever the answers come within it; later picks wait on nothing.

#include "ConnectorTestSupport.h"
#include "PropertiesConnector.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using C = clPropertyConnector;
using Clock = std::chrono::steady_clock;

constexpr int kCallBudgetMs = 2500;
// Room for a loaded machine; the exact speed is the benchmark's business.
constexpr int kMarginMs = 1500;

struct SlowCase {
  int replyDelayMs;
  bool firstPickFills;
  bool secondPickFills;
  int secondPickAtMostMs;  // beside the margin
};

class SlowServerTest : public ::testing::TestWithParam<SlowCase> {};

// True when the ink list holds a real ink: the printer's capabilities arrived.
bool InksListed(wxWindow* panel) {
  for (const auto& item : ReadList(panel, C::kIdInk).items) {
    if (item.second != C::kPlaceholderData) return true;
  }
  return false;
}

double TimedPick(wxWindow* panel, const char* printer) {
  const Clock::time_point start = Clock::now();
  PickText(panel, C::kIdPrinter, wxString::FromUTF8(printer));
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST_P(SlowServerTest, PickStaysWithinTheBudget) {
  const SlowCase& c = GetParam();
  const std::string sample = Source("data/sample-server.xml");
  // The printer list comes from a server that answers at once; the picks then ask a slow one whose
  // answers the library has not seen yet, so each pick waits on the server.
  auto prompt = EmulatorSession::FromFile(sample);
  auto slow = EmulatorSession::FromFile(
      sample, {"--reply-delay-ms", std::to_string(c.replyDelayMs), "--reply-delay", "login=0"});
  ASSERT_TRUE(prompt->LoggedIn() && slow->LoggedIn());
  ConnectorFrame* frame = new ConnectorFrame;
  frame->connector->SetTicketSource(prompt->Manager());
  ASSERT_EQ(frame->connector->SetObject(1), 0);
  frame->connector->SetTicketSource(slow->Manager());

  const double first = TimedPick(frame->panel, "Harbour Jet 1600 RGB");
  EXPECT_LE(first, kCallBudgetMs + kMarginMs);
  EXPECT_EQ(InksListed(frame->panel), c.firstPickFills) << "first pick, " << first << " ms";

  const double second = TimedPick(frame->panel, "Canvas RGB 44");
  EXPECT_LE(second, c.secondPickAtMostMs + kMarginMs);
  EXPECT_EQ(InksListed(frame->panel), c.secondPickFills) << "second pick, " << second << " ms";
  frame->Destroy();
  PumpEvents(10);
}

// The first pick's one exchange brings every printer's capabilities, so the second needs no server
// however slow it is. (Answers slower than the budget fail the login itself; the library's tests
// cover reads cut off at the budget.)
INSTANTIATE_TEST_SUITE_P(ReplyDelays, SlowServerTest,
                         ::testing::Values(SlowCase{0, true, true, 0}, SlowCase{1000, true, true, 0},
                                           SlowCase{2000, true, true, 0}),
                         [](const ::testing::TestParamInfo<SlowCase>& info) {
                           return "Delay" + std::to_string(info.param.replyDelayMs) + "ms";
                         });

}  // namespace
