#pragma once
// The connector's controls (ids 12000 to 12021) and their sizers.

class wxSizer;
class wxWindow;

// Builds the connector controls in `parent`; returns the top sizer (attach: becomes the parent's sizer;
// attach and fit: it also sets the parent's size hints).
wxSizer* BuildConnectorPanel(wxWindow* parent, bool fit, bool attach);

// The three spacer boxes the builder keeps in module-level slots, removed by the main window after the
// build. Each build replaces them; indexes outside 0..2 name a slot that always reads null.
wxSizer*& ConnectorPanelSpacerBox(int index);
