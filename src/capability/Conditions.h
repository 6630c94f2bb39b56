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

// Receives the tree depth first: Enter for a node (its level, item and default mark), Leave once
// its children are done. Lets a caller write a tree too large to hold.
class ConditionVisitor {
 public:
  virtual ~ConditionVisitor() = default;
  virtual void Enter(int level, const Item& item, bool isDefault) = 0;
  virtual void Leave(int level) = 0;
};

// The tree below the offered printers; only the printer whose listed name is `printerName` when it
// is given (matched as the list shows it). Names of print directions are the server's. Returns the
// number of printers visited.
size_t WalkConditions(CapabilityModel& model, ConditionVisitor& visitor, const wxString* printerName = nullptr);
std::vector<ConditionNode> ConditionTree(CapabilityModel& model, const wxString* printerName = nullptr);

// The list a level shows once the levels above are picked as in `selection`, and the index (in the
// shown list, placeholder first unless the list holds one item) a fresh fill selects.
struct LevelList {
  std::vector<Item> items;
  int selected = 0;
  bool placeholder = true;
};
LevelList ListAt(CapabilityModel& model, int level, const Selection& selection);

// Sets the level's value in the selection as picking `item` from a list of `listSize` items does.
void Choose(Selection& selection, int level, const Item& item, size_t listSize);

}  // namespace capability
