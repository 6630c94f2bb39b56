#pragma once
// Every printing condition the lists admit, as a tree: printer, ink, media type, resolution, print
// mode, print direction. A node is what a user could pick at its level once everything above it is
// picked; it is marked as the default when a fresh list selects it (a list of one item, or the
// server's default print direction).

#include "CapabilityModel.h"

#include <vector>

namespace capability {

struct ConditionNode {
  Item item;
  bool isDefault = false;
  std::vector<ConditionNode> children;
};

// The tree below the offered printers; only the printer whose listed name is `printerName` when it
// is given (matched as the list shows it). Names of print directions are the server's.
std::vector<ConditionNode> ConditionTree(CapabilityModel& model, const wxString* printerName = nullptr);

// The list a level shows once the levels above are picked as in `selection`, and the index (in the
// shown list, placeholder first unless the list holds one item) a fresh fill selects.
struct LevelList {
  std::vector<Item> items;
  int selected = 0;
  bool placeholder = true;
};
LevelList ListAt(CapabilityModel& model, int level, const Selection& selection);

}  // namespace capability
