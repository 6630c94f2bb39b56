/*
 * Gives the choice and its open popup list their own ATK objects under GTK: the control appears as
 * a combo box and the list as a list, each with one child per item whose role is a list item or a
 * separator. Install binds one object to a single widget instance through qdata and replaces the
 * widget class's get_accessible so GTK hands out that object. clChoice drives it through the
 * functions at the end: Attach and Detach around its life, ItemsChanged and SelectionChanged on
 * edits, PopupOpened and PopupClosing around each popup, and HoverChanged for the list's
 * highlight. Child objects are built on first request and rebuilt when their count no longer
 * matches, and clearing the owner pointers makes late queries report the objects as defunct.
 */
#include "clChoiceAccessible.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <vector>

#include "clChoice.h"
#include "clChoicePopup.h"

// The GObject types of this file: the control (a combo box), the popup's list (a list), and one
// item of either (a list item or a separator).
struct TrellisChoiceAccessible {
  GtkWidgetAccessible parent;
  // Null once the control detaches; every query checks it.
  clChoice* owner;
  // Child objects, null until someone first asks for them.
  GPtrArray* items;
  // Keeps the last value string alive, since ATK callers get a borrowed pointer.
  gchar* value;
};
struct TrellisChoiceAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

struct TrellisChoiceListAccessible {
  GtkWidgetAccessible parent;
  // Null once the popup closes.
  clChoice* owner;
  // Source of the list's selection: its hovered row.
  clChoicePopup* list;
  GPtrArray* items;
};
struct TrellisChoiceListAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

struct TrellisChoiceItem {
  AtkObject parent;
  // Position among the control's items when the children were built.
  int index;
  gboolean row;  // a row of the open list rather than a child of the control
  // Owns the UTF-8 name handed out by get_name.
  gchar* name;
};
struct TrellisChoiceItemClass {
  AtkObjectClass parent_class;
};

namespace {

void ComboSelectionInit(AtkSelectionIface* iface);
void ComboActionInit(AtkActionIface* iface);
void ComboValueInit(AtkValueIface* iface);
void ListSelectionInit(AtkSelectionIface* iface);

// The combo implements selection, one action and a value; the list implements selection only;
// items are bare AtkObjects.
G_DEFINE_TYPE_WITH_CODE(TrellisChoiceAccessible, trellis_choice_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, ComboSelectionInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ComboActionInit)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, ComboValueInit))
G_DEFINE_TYPE_WITH_CODE(TrellisChoiceListAccessible, trellis_choice_list_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, ListSelectionInit))
G_DEFINE_TYPE(TrellisChoiceItem, trellis_choice_item, ATK_TYPE_OBJECT)

TrellisChoiceAccessible* AsCombo(gpointer object) {
  // Checked cast giving null for anything that is not a combo, which lets OwnerOf and
  // SelectedIndexOf tell the two containers apart.
  return object && G_TYPE_CHECK_INSTANCE_TYPE(object, trellis_choice_accessible_get_type())
             ? reinterpret_cast<TrellisChoiceAccessible*>(object)
             : nullptr;
}

TrellisChoiceListAccessible* AsList(gpointer object) {
  return object && G_TYPE_CHECK_INSTANCE_TYPE(object, trellis_choice_list_accessible_get_type())
             ? reinterpret_cast<TrellisChoiceListAccessible*>(object)
             : nullptr;
}

// Unchecked: only used on objects created as TrellisChoiceItem.
TrellisChoiceItem* AsItem(gpointer object) { return reinterpret_cast<TrellisChoiceItem*>(object); }

GtkWidget* WidgetOf(wxWindow* window) {
  GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
  // A scrolled wxWindow's handle is the scrolled frame; the drawing area inside it is the list.
  if (widget && GTK_IS_SCROLLED_WINDOW(widget)) {
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget))) widget = child;
  }
  return widget;
}

// Where a widget of ours keeps its own accessible.
GQuark AccessibleKey() { return g_quark_from_static_string("trellis-choice-accessible"); }

using GetAccessibleFunction = AtkObject* (*)(GtkWidget*);

struct HookedClass {
  GType type;
  GetAccessibleFunction original;
};

// Every class whose get_accessible was replaced, with the function it had, kept for the life of
// the process.
std::vector<HookedClass>& HookedClasses() {
  static std::vector<HookedClass> hooked;
  return hooked;
}

// GTK makes a widget's accessible through its class and keeps it privately; the only way to give
// one widget instance (not its whole class) an accessible of another type is the class's
// get_accessible, which for widgets that have one of ours returns it and otherwise does what it did.
AtkObject* GetAccessible(GtkWidget* widget) {
  if (auto* own = static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), AccessibleKey()))) return own;
  // Walks up the type chain: a subclass whose class was set up after the hook inherits
  // GetAccessible, and the original to call belongs to its hooked ancestor.
  for (GType type = G_TYPE_FROM_INSTANCE(widget); type != 0; type = g_type_parent(type)) {
    for (const HookedClass& hooked : HookedClasses()) {
      if (hooked.type == type) return hooked.original(widget);
    }
  }
  return nullptr;
}

void HookClassOf(GtkWidget* widget) {
  const GType type = G_TYPE_FROM_INSTANCE(widget);
  for (const HookedClass& hooked : HookedClasses()) {
    // Each class is hooked once; hooking again would record GetAccessible itself as the original.
    if (hooked.type == type) return;
  }
  GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(widget);
  HookedClasses().push_back({type, klass->get_accessible});
  klass->get_accessible = GetAccessible;
}

void ReleaseAccessible(gpointer accessible) {
  // Unbinds the widget before dropping the reference, so the accessible no longer points at it.
  gtk_accessible_set_widget(GTK_ACCESSIBLE(accessible), nullptr);
  g_object_unref(accessible);
}

// Clearing the qdata runs ReleaseAccessible while the widget is still alive.
void OnWidgetDestroyed(GtkWidget* widget, gpointer) { g_object_set_qdata(G_OBJECT(widget), AccessibleKey(), nullptr); }

AtkObject* Install(GtkWidget* widget, GType type) {
  if (!widget) return nullptr;
  auto* current = static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), AccessibleKey()));
  // An object of the wanted type is reused; one of another type is replaced, and the qdata
  // notifier releases it.
  if (current && G_TYPE_CHECK_INSTANCE_TYPE(current, type)) return current;
  HookClassOf(widget);
  AtkObject* accessible = ATK_OBJECT(g_object_new(type, "widget", widget, nullptr));
  // The qdata holds the reference from g_object_new; ReleaseAccessible drops it when the data is
  // cleared or replaced.
  g_object_set_qdata_full(G_OBJECT(widget), AccessibleKey(), accessible, ReleaseAccessible);
  atk_object_initialize(accessible, widget);
  g_signal_connect(widget, "destroy", G_CALLBACK(OnWidgetDestroyed), nullptr);
  return accessible;
}

// Looks up without creating, so callers do nothing for a widget that never got one.
AtkObject* Existing(wxWindow* window) {
  GtkWidget* widget = WidgetOf(window);
  return widget ? static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), AccessibleKey())) : nullptr;
}

clChoice* OwnerOf(AtkObject* container) {
  if (TrellisChoiceAccessible* combo = AsCombo(container)) return combo->owner;
  if (TrellisChoiceListAccessible* list = AsList(container)) return list->owner;
  return nullptr;
}

int SelectedIndexOf(AtkObject* container) {
  // The combo's selected child is the control's selection, the list's is its hovered row; -1 means
  // none.
  if (TrellisChoiceAccessible* combo = AsCombo(container)) return combo->owner ? combo->owner->GetSelection() : -1;
  if (TrellisChoiceListAccessible* list = AsList(container)) return list->list ? list->list->GetHoverIndex() : -1;
  return -1;
}

// Items hold a reference to their container; dropping them when the owner goes breaks the cycle.
void DropItems(GPtrArray*& items) {
  if (items) g_ptr_array_unref(items);
  items = nullptr;
}

// Replaces the item objects with one per item of the control; announce tells listeners (not
// done while the first request for the children is being answered).
void RebuildItems(AtkObject* container, GPtrArray*& items, bool rows, bool announce = true) {
  if (items) {
    // Removals are announced from the last index down, so each index is still valid when heard.
    for (guint i = items->len; announce && i-- > 0;) {
      g_signal_emit_by_name(container, "children-changed::remove", static_cast<gint>(i), g_ptr_array_index(items, i));
    }
    g_ptr_array_unref(items);
  }
  // The array owns one reference to each item and drops it when freed.
  items = g_ptr_array_new_with_free_func(g_object_unref);
  clChoice* owner = OwnerOf(container);
  const unsigned int count = owner ? owner->GetCount() : 0;
  for (unsigned int i = 0; i < count; ++i) {
    auto* item = AsItem(g_object_new(trellis_choice_item_get_type(), nullptr));
    item->index = static_cast<int>(i);
    item->row = rows;
    // Roles are fixed when the items are built.
    atk_object_set_role(ATK_OBJECT(item), owner->IsSeparator(i) ? ATK_ROLE_SEPARATOR : ATK_ROLE_LIST_ITEM);
    // The parent link is how an item finds the control through OwnerOf.
    atk_object_set_parent(ATK_OBJECT(item), container);
    g_ptr_array_add(items, item);
    if (announce) g_signal_emit_by_name(container, "children-changed::add", static_cast<gint>(i), item);
  }
}

GPtrArray* ItemsOf(AtkObject* container) {
  if (TrellisChoiceAccessible* combo = AsCombo(container)) {
    // Rebuilt when missing or when the count differs from the control's; the first build is
    // silent, later ones announce the change.
    if (!combo->items || (combo->owner && combo->items->len != combo->owner->GetCount())) {
      RebuildItems(container, combo->items, false, combo->items != nullptr);
    }
    return combo->items;
  }
  if (TrellisChoiceListAccessible* list = AsList(container)) {
    if (!list->items || (list->owner && list->items->len != list->owner->GetCount())) {
      RebuildItems(container, list->items, true, list->items != nullptr);
    }
    return list->items;
  }
  return nullptr;
}

gint CountChildren(AtkObject* container) {
  // Without an owner the container reports no children and builds none.
  GPtrArray* items = OwnerOf(container) ? ItemsOf(container) : nullptr;
  return items ? static_cast<gint>(items->len) : 0;
}

AtkObject* RefChild(AtkObject* container, gint i) {
  GPtrArray* items = OwnerOf(container) ? ItemsOf(container) : nullptr;
  if (!items || i < 0 || i >= static_cast<gint>(items->len)) return nullptr;
  // The caller gets its own reference, as ref_child requires.
  return ATK_OBJECT(g_object_ref(g_ptr_array_index(items, i)));
}

// Same test as clChoice::IsSelectable, with a null owner refused.
bool Selectable(clChoice* owner, int index) {
  return owner && index >= 0 && index < static_cast<int>(owner->GetCount()) &&
         !owner->IsSeparator(static_cast<unsigned int>(index)) &&
         !owner->IsItemDisabled(static_cast<unsigned int>(index));
}

// --- items

void trellis_choice_item_init(TrellisChoiceItem* item) {
  item->index = -1;
  item->row = FALSE;
  item->name = nullptr;
}

void ItemFinalize(GObject* object) {
  g_free(AsItem(object)->name);
  G_OBJECT_CLASS(trellis_choice_item_parent_class)->finalize(object);
}

const gchar* ItemGetName(AtkObject* object) {
  TrellisChoiceItem* item = AsItem(object);
  clChoice* owner = OwnerOf(atk_object_get_parent(object));
  // A name set explicitly on the object wins.
  if (object->name) return object->name;
  // Separators and stale items, whose index is past the current count, have no name.
  if (!owner || item->index >= static_cast<int>(owner->GetCount()) ||
      owner->IsSeparator(static_cast<unsigned int>(item->index))) {
    return nullptr;
  }
  // The previous copy is freed and replaced, so a returned name stays valid only until the next
  // call.
  g_free(item->name);
  item->name = g_strdup(owner->GetString(static_cast<unsigned int>(item->index)).utf8_str());
  return item->name;
}

gint ItemGetIndexInParent(AtkObject* object) { return AsItem(object)->index; }

AtkStateSet* ItemRefStateSet(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(trellis_choice_item_parent_class)->ref_state_set(object);
  TrellisChoiceItem* item = AsItem(object);
  AtkObject* container = atk_object_get_parent(object);
  clChoice* owner = OwnerOf(container);
  // An item left over after the control shrank or detached reports itself defunct.
  if (!owner || item->index >= static_cast<int>(owner->GetCount())) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  const auto index = static_cast<unsigned int>(item->index);
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  // Only rows of the open list are on screen; the control's own items are visible but not showing.
  if (item->row) atk_state_set_add_state(states, ATK_STATE_SHOWING);
  // Separators get no selectable, enabled or selected state.
  if (owner->IsSeparator(index)) return states;
  atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
  // A disabled item keeps the selectable state but is neither enabled nor sensitive.
  if (!owner->IsItemDisabled(index)) {
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  }
  if (SelectedIndexOf(container) == item->index) atk_state_set_add_state(states, ATK_STATE_SELECTED);
  return states;
}

void trellis_choice_item_class_init(TrellisChoiceItemClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ItemFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = ItemGetName;
  atk->get_index_in_parent = ItemGetIndexInParent;
  atk->ref_state_set = ItemRefStateSet;
}

// --- the control

void trellis_choice_accessible_init(TrellisChoiceAccessible* combo) {
  combo->owner = nullptr;
  combo->items = nullptr;
  combo->value = nullptr;
}

void ComboFinalize(GObject* object) {
  TrellisChoiceAccessible* combo = AsCombo(object);
  if (combo->items) g_ptr_array_unref(combo->items);
  g_free(combo->value);
  G_OBJECT_CLASS(trellis_choice_accessible_parent_class)->finalize(object);
}

void ComboInitialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(trellis_choice_accessible_parent_class)->initialize(object, data);
  object->role = ATK_ROLE_COMBO_BOX;
}

const gchar* ComboValue(TrellisChoiceAccessible* combo) {
  clChoice* owner = combo->owner;
  const int selection = owner ? owner->GetSelection() : -1;
  // Frees the previous string first; no selection or a selected separator gives null.
  g_free(combo->value);
  combo->value = nullptr;
  if (selection >= 0 && !owner->IsSeparator(static_cast<unsigned int>(selection))) {
    combo->value = g_strdup(owner->GetString(static_cast<unsigned int>(selection)).utf8_str());
  }
  return combo->value;
}

const gchar* ComboGetDescription(AtkObject* object) {
  // The selected text serves as the description unless one was set explicitly.
  if (object->description) return object->description;
  return ComboValue(AsCombo(object));
}

AtkStateSet* ComboRefStateSet(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(trellis_choice_accessible_parent_class)->ref_state_set(object);
  TrellisChoiceAccessible* combo = AsCombo(object);
  if (!combo->owner) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  // Always expandable; expanded only while the popup is open.
  atk_state_set_add_state(states, ATK_STATE_EXPANDABLE);
  if (combo->owner->IsPopupOpen()) atk_state_set_add_state(states, ATK_STATE_EXPANDED);
  return states;
}

void trellis_choice_accessible_class_init(TrellisChoiceAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ComboFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->initialize = ComboInitialize;
  atk->get_n_children = CountChildren;
  atk->ref_child = RefChild;
  atk->get_description = ComboGetDescription;
  atk->ref_state_set = ComboRefStateSet;
}

gboolean ComboAddSelection(AtkSelection* selection, gint i) {
  clChoice* owner = AsCombo(selection)->owner;
  // Separators, disabled items, out-of-range indexes and a detached control are refused.
  if (!Selectable(owner, i)) return FALSE;
  // Handled as a user pick, so the parent hears it through the delayed notification.
  owner->PickItem(i);
  return TRUE;
}

// Nothing can be unselected through ATK; the call always fails.
gboolean NoClearSelection(AtkSelection*) { return FALSE; }

AtkObject* RefSelection(AtkSelection* selection, gint i) {
  // At most one child is selected, asked for as position 0; with nothing selected RefChild returns
  // null.
  return i == 0 ? RefChild(ATK_OBJECT(selection), SelectedIndexOf(ATK_OBJECT(selection))) : nullptr;
}

gint GetSelectionCount(AtkSelection* selection) {
  AtkObject* container = ATK_OBJECT(selection);
  const int selected = SelectedIndexOf(container);
  // 0 or 1; a selection beyond the children is not counted.
  return selected >= 0 && selected < CountChildren(container) ? 1 : 0;
}

gboolean IsChildSelected(AtkSelection* selection, gint i) {
  return i >= 0 && OwnerOf(ATK_OBJECT(selection)) && SelectedIndexOf(ATK_OBJECT(selection)) == i;
}

void ComboSelectionInit(AtkSelectionIface* iface) {
  iface->add_selection = ComboAddSelection;
  iface->clear_selection = NoClearSelection;
  iface->ref_selection = RefSelection;
  iface->get_selection_count = GetSelectionCount;
  iface->is_child_selected = IsChildSelected;
}

gint ComboActionCount(AtkAction*) { return 1; }

const gchar* ComboActionName(AtkAction*, gint i) { return i == 0 ? "press" : nullptr; }

gboolean ComboDoAction(AtkAction* action, gint i) {
  clChoice* owner = AsCombo(action)->owner;
  if (i != 0 || !owner || !owner->IsEnabled()) return FALSE;
  // Called from the accessibility bridge's dispatch; the popup's grab is taken from the main loop.
  owner->CallAfter(&clChoice::TogglePopup);
  // Success is reported before the toggle has run.
  return TRUE;
}

void ComboActionInit(AtkActionIface* iface) {
  iface->get_n_actions = ComboActionCount;
  iface->get_name = ComboActionName;
  iface->do_action = ComboDoAction;
}

void ComboValueAndText(AtkValue* value, gdouble* current, gchar** text) {
  TrellisChoiceAccessible* combo = AsCombo(value);
  // The value is the selected index, -1 for none.
  if (current) *current = combo->owner ? combo->owner->GetSelection() : -1;
  // A new copy the caller frees; null when no item text is selected.
  if (text) *text = g_strdup(ComboValue(combo));
}

void ComboValueInit(AtkValueIface* iface) { iface->get_value_and_text = ComboValueAndText; }

// --- the popup's list

void trellis_choice_list_accessible_init(TrellisChoiceListAccessible* list) {
  list->owner = nullptr;
  list->list = nullptr;
  list->items = nullptr;
}

void ListFinalize(GObject* object) {
  TrellisChoiceListAccessible* list = AsList(object);
  if (list->items) g_ptr_array_unref(list->items);
  G_OBJECT_CLASS(trellis_choice_list_accessible_parent_class)->finalize(object);
}

void ListInitialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(trellis_choice_list_accessible_parent_class)->initialize(object, data);
  object->role = ATK_ROLE_LIST;
}

void trellis_choice_list_accessible_class_init(TrellisChoiceListAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ListFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->initialize = ListInitialize;
  atk->get_n_children = CountChildren;
  atk->ref_child = RefChild;
}

gboolean ListAddSelection(AtkSelection* selection, gint i) {
  TrellisChoiceListAccessible* list = AsList(selection);
  // Moves only the highlight; the control's selection changes when the list picks the row.
  if (!list->list || !Selectable(list->owner, i)) return FALSE;
  list->list->SetHoverIndex(i);
  return TRUE;
}

void ListSelectionInit(AtkSelectionIface* iface) {
  iface->add_selection = ListAddSelection;
  iface->clear_selection = NoClearSelection;
  iface->ref_selection = RefSelection;
  iface->get_selection_count = GetSelectionCount;
  iface->is_child_selected = IsChildSelected;
}

void NotifyItemStates(GPtrArray* items, int index, AtkStateType state, gboolean on) {
  // Out-of-range indexes are ignored.
  if (items && index >= 0 && index < static_cast<int>(items->len)) {
    atk_object_notify_state_change(ATK_OBJECT(g_ptr_array_index(items, index)), state, on);
  }
}

}  // namespace

namespace clChoiceAccessible {

void Attach(clChoice* choice) {
  AtkObject* accessible = Install(WidgetOf(choice), trellis_choice_accessible_get_type());
  // Without a widget Install returns null and the control gets no accessible of its own.
  if (TrellisChoiceAccessible* combo = AsCombo(accessible)) combo->owner = choice;
}

void Detach(clChoice* choice) {
  if (TrellisChoiceAccessible* combo = AsCombo(Existing(choice))) {
    // Cleared first, so any query arriving later sees no owner and reports defunct.
    combo->owner = nullptr;
    DropItems(combo->items);
    atk_object_notify_state_change(ATK_OBJECT(combo), ATK_STATE_DEFUNCT, TRUE);
  }
}

void ItemsChanged(clChoice* choice) {
  TrellisChoiceAccessible* combo = AsCombo(Existing(choice));
  if (!combo) return;
  // Only rebuilt once someone has asked for the children.
  if (combo->items) RebuildItems(ATK_OBJECT(combo), combo->items, false);
  // Tells listeners to reread what the combo shows.
  g_signal_emit_by_name(combo, "visible-data-changed");
  // The open list, if any, is rebuilt the same way.
  if (TrellisChoiceListAccessible* list = AsList(Existing(choice->GetPopupList()))) {
    if (list->items) RebuildItems(ATK_OBJECT(list), list->items, true);
  }
}

void SelectionChanged(clChoice* choice) {
  TrellisChoiceAccessible* combo = AsCombo(Existing(choice));
  if (!combo) return;
  AtkObject* object = ATK_OBJECT(combo);
  if (combo->items) {
    // Each item's selected state follows the control's selection, true for at most one item.
    for (guint i = 0; i < combo->items->len; ++i) {
      atk_object_notify_state_change(ATK_OBJECT(g_ptr_array_index(combo->items, i)), ATK_STATE_SELECTED,
                                     static_cast<int>(i) == choice->GetSelection());
    }
  }
  g_signal_emit_by_name(object, "selection-changed");
  const gchar* text = ComboValue(combo);
  // The value-changed signal carries the new index and its text, null for none.
  g_signal_emit_by_name(object, "value-changed", static_cast<gdouble>(choice->GetSelection()), text);
  // The description falls back to the value, so both properties are notified.
  g_object_notify(G_OBJECT(object), "accessible-description");
  g_object_notify(G_OBJECT(object), "accessible-value");
  g_signal_emit_by_name(object, "visible-data-changed");
}

void PopupOpened(clChoice* choice, clChoicePopup* list) {
  AtkObject* accessible = Install(WidgetOf(list), trellis_choice_list_accessible_get_type());
  TrellisChoiceListAccessible* listAccessible = AsList(accessible);
  if (!listAccessible) return;
  listAccessible->owner = choice;
  listAccessible->list = list;
  if (AtkObject* combo = Existing(choice)) {
    // Both directions of the relation, so tools can move from the combo to its list and back.
    atk_object_add_relationship(combo, ATK_RELATION_CONTROLLER_FOR, accessible);
    atk_object_add_relationship(accessible, ATK_RELATION_CONTROLLED_BY, combo);
    atk_object_notify_state_change(combo, ATK_STATE_EXPANDED, TRUE);
  }
}

void PopupClosing(clChoice* choice, clChoicePopup* list) {
  TrellisChoiceListAccessible* listAccessible = AsList(Existing(list));
  if (!listAccessible) return;
  if (AtkObject* combo = Existing(choice)) {
    atk_object_remove_relationship(combo, ATK_RELATION_CONTROLLER_FOR, ATK_OBJECT(listAccessible));
    atk_object_notify_state_change(combo, ATK_STATE_EXPANDED, FALSE);
  }
  atk_object_remove_relationship(ATK_OBJECT(listAccessible), ATK_RELATION_CONTROLLED_BY, Existing(choice));
  // With owner and list cleared, the list object and any leftover rows answer as empty or defunct,
  // even while a tool still holds them.
  listAccessible->owner = nullptr;
  listAccessible->list = nullptr;
  DropItems(listAccessible->items);
}

void HoverChanged(clChoicePopup* list) {
  TrellisChoiceListAccessible* listAccessible = AsList(Existing(list));
  if (!listAccessible || !listAccessible->owner) return;
  AtkObject* object = ATK_OBJECT(listAccessible);
  // Unlike ItemsChanged, builds the rows if nobody has asked for them yet.
  GPtrArray* items = ItemsOf(object);
  for (guint i = 0; items && i < items->len; ++i) {
    // Only the hovered row is marked selected.
    NotifyItemStates(items, static_cast<int>(i), ATK_STATE_SELECTED, static_cast<int>(i) == list->GetHoverIndex());
  }
  g_signal_emit_by_name(object, "selection-changed");
  // No active descendant is announced when nothing is hovered; the reference from RefChild is
  // dropped after the signal.
  if (AtkObject* row = RefChild(object, list->GetHoverIndex())) {
    g_signal_emit_by_name(object, "active-descendant-changed", row);
    g_object_unref(row);
  }
}

}  // namespace clChoiceAccessible
