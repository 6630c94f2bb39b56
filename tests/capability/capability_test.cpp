// The list rules without a window, on the shipped sample description served by the real emulator
// through the real server library: what each list holds, what a fresh list selects, the media
// identity, and the same answers through the reader that asks each distinct question once.

#include "CachedTicketReader.h"
#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "Conditions.h"
#include "EmulatorProcess.h"
#include "TicketReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace capability;
using Items = std::vector<std::pair<std::string, int>>;
// Media type data the sample gives its custom canvas entry; MediaIdentity expects this id to
// resolve to the listed medium 12, with a unique id of its own.
constexpr int kCustomCanvas = 0x1000000C;

// Flattens model items into UTF-8 text and data pairs, so whole lists compare with one EXPECT_EQ
// and print readably when they differ.
Items Plain(const std::vector<Item>& items) {
  Items out;
  for (const Item& i : items) out.emplace_back(std::string(i.text.utf8_str()), i.data);
  return out;
}

class SampleModel : public ::testing::Test {
 protected:
  // One emulator and one logged-in manager serve every test of the suite. Each server step runs
  // only while result is still 0, so result ends as the first failing code, or 0 after IsAlive,
  // Initialize and Login all succeed.
  static void SetUpTestSuite() {
    emulator = new trellis::test::EmulatorProcess;
    emulator->SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    ASSERT_TRUE(emulator->Start()) << emulator->Error();
    manager = new ComGUIManager(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false);
    const wxString host = wxS("127.0.0.1");
    int result = manager->IsAlive(host, emulator->Port(), 0);
    if (result == 0) result = manager->Initialize(0, wxS("admin"), wxS("qorbe"), host, emulator->Port(), 0);
    if (result == 0) result = manager->Login(0, wxS("admin"), wxS("qorbe"), host, emulator->Port(), 0, 0);
    ASSERT_EQ(result, 0);
  }
  // The manager is logged out and deleted before the emulator it talks to is stopped; both
  // pointers go back to null.
  static void TearDownTestSuite() {
    if (manager) manager->Logout(0);
    delete manager;
    manager = nullptr;
    delete emulator;
    emulator = nullptr;
  }
  // Guards each test against a suite setup that left the manager null or not logged in, since an
  // ASSERT inside SetUpTestSuite returns only from that function.
  void SetUp() override { ASSERT_TRUE(manager && manager->IsLoggedIn()); }

  static trellis::test::EmulatorProcess* emulator;
  static ComGUIManager* manager;
  // reads is declared before model, so it is built first and model is constructed on it; the
  // cached test also uses its CallCount as the uncached baseline.
  SessionTicketReader reads{manager};
  CapabilityModel model{reads};
};

trellis::test::EmulatorProcess* SampleModel::emulator = nullptr;
ComGUIManager* SampleModel::manager = nullptr;

TEST_F(SampleModel, PrintersAsTheWindowListsThem) {
  const Items expected{{"Canvas RGB 44", 150}, {"Harbour Jet 1600 RGB", 120}, {"Harbour Jet 2400 RGB", 121},
                       {"Photo Lab 24", 160}};
  EXPECT_EQ(Plain(model.Printers()), expected);
  EXPECT_EQ(std::string(model.PrinterShortName(120).utf8_str()), "HJ1600");
  EXPECT_EQ(model.HalftoneVersions(120), (std::vector<int>{4, 5}));
}

// Each list call takes the picks above it as arguments. Resolutions(120, 12) asks with media 12,
// the id the custom canvas resolves to, and PrintModes takes the resolution as its two numbers,
// 1440 by 1440.
TEST_F(SampleModel, EachLevelAsAPickAboveFillsIt) {
  EXPECT_EQ(Plain(model.InkTypes(120)), (Items{{"CMYK", 1}, {"CMYK Lc Lm", 2}}));
  EXPECT_EQ(Plain(model.MediaTypes(120, 1)),
            (Items{{"Glossy Photo Paper 260g", 10}, {"Matte Coated Paper 180g", 11},
                   {"Canvas Satin (custom)", kCustomCanvas}, {"Self-adhesive Vinyl", 14}}));
  EXPECT_EQ(Plain(model.Resolutions(120, 12)),
            (Items{{"360 x 360 dpi", 3600360}, {"720 x 720 dpi", 7200720}, {"720 x 1440 dpi", 7201440},
                   {"1440 x 1440 dpi", 14401440}}));
  EXPECT_EQ(Plain(model.PrintModes(120, 10, 1440, 1440)), (Items{{"Max Quality 16 pass", 4}, {"Quality 12 pass", 3}}));
  const PrintDirections directions = model.Directions(120);
  EXPECT_EQ(Plain(directions.values), (Items{{"Unidirectional", 0}, {"Bidirectional", 1}}));
  // 2 is the second value, Bidirectional, because index 0 of the shown list is the placeholder, as
  // PrintDirectionDefault shows.
  EXPECT_EQ(directions.ShownSelection(), 2);
}

// A list is empty until every level above it is chosen. The 2400's single ink comes preselected
// without a placeholder, and Choose stores its data, 3, as inkValue; the media list that follows
// does carry a placeholder.
TEST_F(SampleModel, ListAtFollowsTheSelectionRule) {
  Selection s;
  EXPECT_TRUE(ListAt(model, kLevelInk, s).items.empty()) << "no printer chosen";
  s.printerId = 121;
  const LevelList inks = ListAt(model, kLevelInk, s);
  EXPECT_FALSE(inks.placeholder);
  EXPECT_EQ(inks.selected, 0);
  Choose(s, kLevelInk, inks.items.at(0), inks.items.size());
  EXPECT_EQ(s.inkValue, 3);
  const LevelList media = ListAt(model, kLevelMediaType, s);
  EXPECT_TRUE(media.placeholder);
  EXPECT_EQ(media.items.size(), 3u);
  EXPECT_TRUE(ListAt(model, kLevelResolution, s).items.empty()) << "no media type chosen";
}

TEST_F(SampleModel, MediaIdentity) {
  struct Case {
    int printer;
    int chosen;
    const char* name;
    int resolved;
    const char* donor;
    const char* unique;
  };
  // Each case gives the shown id and name, the media type id to send on, and whether a donor and a
  // unique id are set.
  const Case cases[] = {
      {120, 10, "Glossy Photo Paper 260g", 10, "10", "HJ1600-GL260"},
      {120, kCustomCanvas, "Canvas Satin (custom)", 12, "12", "HJ1600-CUST-0001"},
      // Not among the names: the chosen id stays and nothing else is set.
      {120, 77, "No such medium", 77, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MediaIdentity identity = model.ResolveMediaIdentity(c.printer, c.chosen, wxString::FromUTF8(c.name));
    EXPECT_EQ(identity.mediaTypeId, c.resolved);
    EXPECT_EQ(identity.hasDonorId, c.donor != nullptr);
    EXPECT_EQ(identity.hasUniqueId, c.unique != nullptr);
    if (c.donor) {
      EXPECT_EQ(std::string(identity.donorId.utf8_str()), c.donor);
    }
    if (c.unique) {
      EXPECT_EQ(std::string(identity.uniqueId.utf8_str()), c.unique);
    }
  }
}

// Compares two trees node by node in order: item, default flag and children recursively. Sizes are
// checked first, so index i is valid in both.
bool SameTree(const std::vector<ConditionNode>& a, const std::vector<ConditionNode>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].item == b[i].item) || a[i].isDefault != b[i].isDefault || !SameTree(a[i].children, b[i].children)) {
      return false;
    }
  }
  return true;
}

// A node with no children counts as one condition; otherwise its subtree's leaves are summed.
size_t Leaves(const std::vector<ConditionNode>& nodes) {
  size_t n = 0;
  for (const auto& node : nodes) n += node.children.empty() ? 1 : Leaves(node.children);
  return n;
}

// The direct tree is built first and its calls are read from the fixture's reader; the cached
// model sits on a fresh reader of its own, so its count starts at zero.
TEST_F(SampleModel, CachedReadsGiveTheSameTreeWithFewerCalls) {
  const std::vector<ConditionNode> direct = ConditionTree(model);
  const uint64_t directCalls = reads.CallCount();

  SessionTicketReader below(manager);
  CachedTicketReader cached(below);
  CapabilityModel cachedModel(cached);
  const std::vector<ConditionNode> fromCache = ConditionTree(cachedModel);
  EXPECT_TRUE(SameTree(direct, fromCache));
  EXPECT_LT(below.CallCount(), directCalls);
  // The sample's printing conditions (the command-line test holds each of them against the window).
  EXPECT_EQ(Leaves(direct), 94u);
  ASSERT_EQ(direct.size(), 4u);

  // The 2400's single ink is its default; a print mode list of one is marked, a longer one is not.
  const ConditionNode& jet2400 = direct[2];
  ASSERT_EQ(jet2400.children.size(), 1u);
  EXPECT_TRUE(jet2400.children[0].isDefault);
  const wxString only = wxS("Harbour Jet 2400 RGB");
  const std::vector<ConditionNode> one = ConditionTree(cachedModel, &only);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(SameTree(one[0].children, jet2400.children));
}

// Each selection adds one level to the one before. A negative media id leaves resolution
// incomplete unless singleMediaType is set, and a zero resolutionY leaves print mode incomplete.
TEST(SelectionRule, EachLevelNeedsTheOnesAbove) {
  struct Case {
    Selection s;
    int level;
    bool complete;
  };
  Selection none;
  Selection printer;
  printer.printerId = 120;
  Selection ink = printer;
  ink.inkValue = 1;
  Selection negativeMedia = ink;
  negativeMedia.mediaTypeId = -5;
  Selection singleMedia = negativeMedia;
  singleMedia.singleMediaType = true;
  Selection resolution = singleMedia;
  resolution.resolutionX = 720;
  resolution.resolutionY = 0;
  const Case cases[] = {
      {none, kLevelPrinter, true},          {none, kLevelInk, false},
      {printer, kLevelInk, true},           {printer, kLevelMediaType, false},
      {ink, kLevelMediaType, true},         {negativeMedia, kLevelResolution, false},
      {singleMedia, kLevelResolution, true}, {resolution, kLevelPrintMode, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSelectionComplete(c.s, c.level), c.complete) << c.level;
}

// With two values the shown index is defaultIndex + 1, so 1 shows 2 and 0 shows 1. A one-value
// list shows 0 whatever the default, and so does an empty list.
TEST(PrintDirectionDefault, IndexIntoTheShownList) {
  const Item a{wxS("Unidirectional"), 0};
  const Item b{wxS("Bidirectional"), 1};
  struct Case {
    std::vector<Item> values;
    long long defaultIndex;
    int shown;
  };
  const Case cases[] = {
      {{a, b}, 1, 2},        {{a, b}, 0, 1},  {{a, b}, -1, 0},  // -1: the placeholder
      {{a, b}, 2, 0},        {{a, b}, INT_MAX, 0},                // beyond the list: the first item
      {{a}, 0, 0},           {{a}, 5, 0},     {{}, 0, 0},
  };
  for (const Case& c : cases) {
    PrintDirections d;
    d.values = c.values;
    d.defaultIndex = c.defaultIndex;
    EXPECT_EQ(d.ShownSelection(), c.shown) << c.values.size() << " values, default " << c.defaultIndex;
  }
}

// 7201440 splits into x 720 and y 1440, the packing the resolution list data uses; the placeholder
// data gives x 0 and y -9999.
TEST(Resolution, DecodesItsClientData) {
  double x = 0;
  double y = 0;
  DecodeResolution(7201440, x, y);
  EXPECT_EQ(x, 720);
  EXPECT_EQ(y, 1440);
  DecodeResolution(kPlaceholderData, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -9999);
}

}  // namespace
