#include "Conditions.h"

namespace capability {

LevelList ListAt(CapabilityModel& model, int level, const Selection& s) {
  LevelList list;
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
  list.selected = 0;
  return list;
}

namespace {

// Sets the level's value in the selection as picking `item` does in the window.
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

std::vector<ConditionNode> Grow(CapabilityModel& model, int level, const Selection& s) {
  std::vector<ConditionNode> nodes;
  const LevelList list = ListAt(model, level, s);
  const int offset = list.placeholder ? 1 : 0;
  for (size_t i = 0; i < list.items.size(); ++i) {
    ConditionNode node;
    node.item = list.items[i];
    node.isDefault = level != kLevelPrinter && static_cast<int>(i) + offset == list.selected;
    if (level < kLevelPrintDirection) {
      Selection below = s;
      Choose(below, level, list.items[i], list.items.size());
      node.children = Grow(model, level + 1, below);
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace

std::vector<ConditionNode> ConditionTree(CapabilityModel& model, const wxString* printerName) {
  std::vector<ConditionNode> printers;
  for (const Item& printer : model.Printers()) {
    if (printerName && printer.text != *printerName) continue;
    ConditionNode node;
    node.item = printer;
    Selection s;
    s.printerId = printer.data;
    node.children = Grow(model, kLevelInk, s);
    printers.push_back(std::move(node));
  }
  return printers;
}

}  // namespace capability
