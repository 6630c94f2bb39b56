/*
 * Builds the connector panel's controls into a sizer tree on the parent: a two-column grid of
 * labels with choices for printer, ink, media type, resolution, print mode and print direction, a
 * media-name field, a read-only profile path with a Choose button, then a line and a row holding a
 * status text and the buttons. Each control gets an id from clPropertyConnector, so other code
 * finds it by id. The three spacer boxes beside the media-name and profile fields go into a
 * file-level table, reachable by index through ConnectorPanelSpacerBox; each build replaces them,
 * so the table refers to the latest panel.
 */
#include "ConnectorPanel.h"

#include "clPropertyConnector.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

namespace {

// Null until a build fills them: 0 and 1 flank the media-name field, 2 stands before the profile
// path.
wxSizer* g_spacerBoxes[3] = {nullptr, nullptr, nullptr};

// A vertical box holding a single 2 by 10 pixel spacer.
wxSizer* NewSpacerBox() {
  wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
  box->Add(2, 10, 0);
  return box;
}

wxString Text(const char* text) { return wxString::FromUTF8(text); }

}  // namespace

// Returns a reference so a caller can replace a stored box; an index outside 0 to 2 gets a shared
// dummy, reset to null on each such call, so writing through it changes nothing in the table.
wxSizer*& ConnectorPanelSpacerBox(int index) {
  static wxSizer* outOfRange = nullptr;
  if (index < 0 || index > 2) {
    outOfRange = nullptr;
    return outOfRange;
  }
  return g_spacerBoxes[index];
}

wxSizer* BuildConnectorPanel(wxWindow* parent, bool fit, bool attach) {
  using C = clPropertyConnector;
  // These sizes are minimums: the choices and fields expand with the growable column.
  const wxSize choiceSize(100, -1);
  const wxSize fieldSize(80, 20);
  const int labelFlags = wxALIGN_CENTER_VERTICAL | wxRIGHT;
  const int choiceFlags = wxEXPAND | wxALIGN_CENTER_VERTICAL;

  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  // Two columns, label then control, with 4 pixels between rows and 5 between columns; column 1
  // takes the spare width.
  wxFlexGridSizer* grid = new wxFlexGridSizer(2, 4, 5);
  grid->AddGrowableCol(1);

  auto addChoiceRow = [&](int labelId, const char* label, int choiceId) {
    grid->Add(new wxStaticText(parent, labelId, Text(label)), 0, labelFlags, 5);
    grid->Add(new wxChoice(parent, choiceId, wxDefaultPosition, choiceSize), 0, choiceFlags);
  };

  addChoiceRow(C::kIdPrinterLabel, "Printer:", C::kIdPrinter);
  addChoiceRow(C::kIdInkLabel, "Ink type:", C::kIdInk);
  addChoiceRow(C::kIdMediaTypeLabel, "Media type:", C::kIdMediaType);

  wxBoxSizer* nameLabelBox = new wxBoxSizer(wxVERTICAL);
  nameLabelBox->Add(20, 3, 0);
  // A vertical box has no vertical alignment of its own; the spacer above lines the label up.
  nameLabelBox->Add(new wxStaticText(parent, C::kIdMediaNameLabel, Text("Media name:")), 0, wxRIGHT, 5);
  grid->Add(nameLabelBox, 0);
  wxBoxSizer* nameFieldBox = new wxBoxSizer(wxVERTICAL);
  nameFieldBox->Add(20, 2, 0);
  // Three columns, spacer, field, spacer; the middle one grows, so the field takes the width.
  wxFlexGridSizer* nameRow = new wxFlexGridSizer(3, 0, 0);
  nameRow->AddGrowableCol(1);
  g_spacerBoxes[0] = NewSpacerBox();
  g_spacerBoxes[1] = NewSpacerBox();
  nameRow->Add(g_spacerBoxes[0], 0);
  nameRow->Add(new wxTextCtrl(parent, C::kIdMediaName, wxString(), wxDefaultPosition, fieldSize), 0,
               wxEXPAND);
  nameRow->Add(g_spacerBoxes[1], 0);
  nameFieldBox->Add(nameRow, 0, wxEXPAND);
  grid->Add(nameFieldBox, 0, wxEXPAND);

  // Two spacers fill both cells of one grid row, making a 9-pixel gap before the resolution row.
  grid->Add(20, 9, 0);
  grid->Add(20, 9, 0);
  addChoiceRow(C::kIdResolutionLabel, "Resolution:", C::kIdResolution);
  addChoiceRow(C::kIdPrintModeLabel, "Print mode:", C::kIdPrintMode);
  addChoiceRow(C::kIdPrintDirectionLabel, "Print direction:", C::kIdPrintDirection);
  grid->Add(20, 8, 0);
  grid->Add(20, 8, 0);

  grid->Add(new wxStaticText(parent, C::kIdIccLabel, Text("ICC-Profile:")), 0, labelFlags, 5);
  wxFlexGridSizer* iccRow = new wxFlexGridSizer(3, 0, 0);
  iccRow->AddGrowableCol(1);
  g_spacerBoxes[2] = NewSpacerBox();
  iccRow->Add(g_spacerBoxes[2], 0);
  // Read-only, so the user cannot type a path into it.
  iccRow->Add(new wxTextCtrl(parent, C::kIdIccPath, wxString(), wxDefaultPosition, fieldSize,
                             wxTE_READONLY),
              0, wxEXPAND | wxRIGHT, 5);
  iccRow->Add(new wxButton(parent, C::kIdChoose, Text("Choose")), 0, wxALIGN_CENTER | wxLEFT, 5);
  grid->Add(iccRow, 0, wxEXPAND);

  top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 20);
  top->Add(20, 15, 0);
  top->Add(new wxStaticLine(parent, C::kIdLine, wxDefaultPosition, wxSize(20, -1), wxLI_HORIZONTAL), 0,
           wxEXPAND | wxLEFT | wxRIGHT, 20);
  top->Add(20, 15, 0);

  // Four columns: the status text in the growable first one, then three buttons on the right.
  wxFlexGridSizer* buttons = new wxFlexGridSizer(4, 0, 0);
  buttons->AddGrowableCol(0);
  // The status line takes what the buttons leave and is shortened in its middle when its text is
  // longer, so that an error code at its end stays in sight (the full text is its tool tip): a long
  // message in any language never covers a button.
  wxStaticText* status = new wxStaticText(parent, C::kIdStatus, Text("Profile successfully installed"),
                                          wxDefaultPosition, wxDefaultSize,
                                          wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  // Without this small minimum the text's own width would be its minimum size, and the ellipsizing
  // could never take effect.
  status->SetMinSize(wxSize(10, -1));
  buttons->Add(status, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
  const int buttonFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxLEFT;
  buttons->Add(new wxButton(parent, C::kIdInstall, Text("Install")), 0, buttonFlags, 10);
  buttons->Add(new wxButton(parent, C::kIdClose, Text("Close")), 0, buttonFlags, 10);
  // Two Install buttons are made; they differ only in id and place.
  buttons->Add(new wxButton(parent, C::kIdInstall2, Text("Install")), 0, buttonFlags, 10);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
  top->Add(20, 15, 0);

  // With attach false the sizer is only returned and the parent keeps its sizer; fit also sizes
  // the parent to the sizer's minimum.
  if (attach) {
    if (fit) {
      parent->SetSizerAndFit(top);
    } else {
      parent->SetSizer(top);
    }
  }
  return top;
}
