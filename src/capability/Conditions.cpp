/*
 * Builds the condition tree by replaying the cascade a window performs. ListAt fills one level
 * from the model once the selection above it is complete, and Choose records a pick into a
 * selection. Grow recurses level by level on a fresh copy of the selection for each item, handing
 * every item to a ConditionVisitor as Enter, then its subtree, then Leave. WalkConditions starts
 * this from each offered printer, or only the one named. ConditionTree collects the same walk into
 * nested ConditionNode values through TreeBuilder.
 */
#include "Conditions.h"

namespace capability {

LevelList ListAt(CapabilityModel& model, int level, const Selection& s) {
  LevelList list;
  // An incomplete selection above, or an unknown level, gives an empty list that still claims a
  // placeholder with index 0 selected.
  if (!IsSelectionComplete(s, level)) return list;
  switch (level) {
    case kLevelPrinter:
      list.items = model.Printers();
      break;
    case kLevelInk:
      list.items = model.InkTypes(s.printerId);
      break;
    case kLevelMediaType:
      list.items = model.MediaTypes(s.printerId, s.inkValue);
      break;
    case kLevelResolution:
      list.items = model.Resolutions(s.printerId, s.mediaTypeId);
      break;
    case kLevelPrintMode:
      list.items = model.PrintModes(s.printerId, s.mediaTypeId, s.resolutionX, s.resolutionY);
      break;
    // Print direction depends only on the printer, and its selection is the ticket's default
    // rather than 0, so it returns before the shared rule below.
    case kLevelPrintDirection: {
      const PrintDirections directions = model.Directions(s.printerId);
      list.items = directions.values;
      list.placeholder = ShowsPlaceholder(list.items.size());
      list.selected = directions.ShownSelection();
      return list;
    }
    default:
      return list;
  }
  // The printer list always starts with its placeholder.
  list.placeholder = level == kLevelPrinter || ShowsPlaceholder(list.items.size());
  // Index 0 is the placeholder when there is one, or else the single item, which is why Grow marks
  // a lone item as the default.
  list.selected = 0;
  return list;
}

// The list size matters only for media type and print mode: a one-item list sets the single flag,
// which counts that level as chosen whatever its value. Print direction and unknown levels leave
// the selection unchanged.
void Choose(Selection& s, int level, const Item& item, size_t listSize) {
  switch (level) {
    case kLevelPrinter:
      s.printerId = item.data;
      break;
    case kLevelInk:
      s.inkValue = item.data;
      break;
    case kLevelMediaType:
      s.mediaTypeId = item.data;
      s.singleMediaType = listSize == 1;
      break;
    case kLevelResolution:
      DecodeResolution(item.data, s.resolutionX, s.resolutionY);
      break;
    case kLevelPrintMode:
      s.printModeValue = item.data;
      s.singlePrintMode = listSize == 1;
      break;
    default:
      break;
  }
}

namespace {

void Grow(CapabilityModel& model, ConditionVisitor& visitor, int level, const Selection& s) {
  const LevelList list = ListAt(model, level, s);
  // `selected` counts the placeholder but `items` does not: with a placeholder and selected 2,
  // items[1] is the default. A lone item has no placeholder and selected 0, so items[0] is marked.
  const int offset = list.placeholder ? 1 : 0;
  for (size_t i = 0; i < list.items.size(); ++i) {
    visitor.Enter(level, list.items[i], static_cast<int>(i) + offset == list.selected);
    if (level < kLevelPrintDirection) {
      // Each item gets its own copy, so a sibling's pick never leaks into the next sibling's
      // subtree.
      Selection below = s;
      Choose(below, level, list.items[i], list.items.size());
      Grow(model, visitor, level + 1, below);
    }
    visitor.Leave(level);
  }
}

class TreeBuilder : public ConditionVisitor {
 public:
  void Enter(int, const Item& item, bool isDefault) override {
    // Only the innermost open node's children grow, and no open node lives in that vector, so the
    // pointers held in m_open stay valid across push_back.
    std::vector<ConditionNode>& siblings = m_open.empty() ? m_roots : m_open.back()->children;
    siblings.push_back(ConditionNode{item, isDefault, {}});
    m_open.push_back(&siblings.back());
  }
  void Leave(int) override { m_open.pop_back(); }
  std::vector<ConditionNode> Take() { return std::move(m_roots); }

 private:
  std::vector<ConditionNode> m_roots;
  std::vector<ConditionNode*> m_open;
};

}  // namespace

// The printer level is entered here rather than in Grow, so the name filter applies and no printer
// is marked default. A name that matches nothing returns 0.
size_t WalkConditions(CapabilityModel& model, ConditionVisitor& visitor, const wxString* printerName) {
  size_t visited = 0;
  for (const Item& printer : model.Printers()) {
    if (printerName && printer.text != *printerName) continue;
    ++visited;
    // No printer is preselected: the list always opens on its placeholder.
    visitor.Enter(kLevelPrinter, printer, false);
    Selection s;
    s.printerId = printer.data;
    Grow(model, visitor, kLevelInk, s);
    visitor.Leave(kLevelPrinter);
  }
  return visited;
}

std::vector<ConditionNode> ConditionTree(CapabilityModel& model, const wxString* printerName) {
  TreeBuilder builder;
  WalkConditions(model, builder, printerName);
  return builder.Take();
}

}  // namespace capability
