// The main window in every language of the dictionary table: the program's own dictionaries from the
// build's program folder, a login to the emulator, and then the labels, the names a screen reader
// reads, and whether every control keeps its room at the window's minimum width.

#include "Accessibility.h"
#include "ClosedPort.h"
#include "DialogSeam.h"
#include "EmulatorProcess.h"
#include "GuiTestMain.h"
#include "KeyboardWalk.h"
#include "LayoutDirection.h"
#include "LocalizationDictionary.h"
#include "MainFrame.h"
#include "SystemLanguage.h"
#include "TempFolder.h"
#include "clUnidriverLoginDialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/ctrlsub.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using trellis::test::ClosedPort;

namespace {

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }
std::vector<std::string> g_boxes;

// A system locale of each language of the table, and the file it selects.
const struct Language {
  const char* locale;
  const char* suffix;
} kLanguages[] = {
    {"ar_SA", ".ar"}, {"bg_BG", ".bg"}, {"zh_TW", ".tc"}, {"zh_CN", ".zh"}, {"hr_HR", ".hr"},
    {"cs_CZ", ".cz"}, {"da_DK", ".dk"}, {"nl_NL", ".nl"}, {"fi_FI", ".fi"}, {"fr_FR", ".fr"},
    {"de_DE", ".de"}, {"el_GR", ".gr"}, {"he_IL", ".il"}, {"hu_HU", ".hu"}, {"is_IS", ".is"},
    {"it_IT", ".it"}, {"ja_JP", ".ja"}, {"ko_KR", ".kr"}, {"nb_NO", ".no"}, {"pl_PL", ".pl"},
    {"pt_PT", ".pt"}, {"ro_RO", ".ro"}, {"ru_RU", ".ru"}, {"sl_SI", ".sl"}, {"es_ES", ".es"},
    {"sv_SE", ".se"}, {"tr_TR", ".tr"}, {"en_US", ".en"},
};

// Label controls and the field each one names.
const struct Row {
  int label;
  const char* english;
  int field;  // 0: a button, named by its own text
} kRows[] = {
    {12000, "Printer name:", 12001}, {12002, "Ink type:", 12003},
    {12004, "Media type:", 12005},   {12006, "Media name:", 12007},
    {12008, "Resolution:", 12009},   {12010, "Print mode:", 12011},
    {12012, "Print direction:", 12013}, {12014, "ICC-Profile:", 12015},
    {12016, "Choose...", 0},         {12019, "Install", 0},
    {12020, "Close", 0},
};

struct ScopedSystemLanguage {
  explicit ScopedSystemLanguage(int wxLanguage) { SetSystemLanguageOverride(wxLanguage); }
  ~ScopedSystemLanguage() { SetSystemLanguageOverride(kNoSystemLanguageOverride); }
};

wxString WithoutColon(wxString text) {
  for (;;) {
    if (text.empty()) return text;
    const wxUniChar last = text.Last();
    if (last == wxUniChar(':') || last == wxUniChar(0xFF1A) || last == wxUniChar(' ') ||
        last == wxUniChar(0xA0)) {
      text.RemoveLast();
    } else {
      return text;
    }
  }
}

// The drawn places of the panel's controls: each label before its field in reading order, "Install"
// before "Close", all inside the panel and none over another.
void CheckReadingOrder(wxPanel* panel, bool rtl) {
  auto before = [rtl](const wxRect& first, const wxRect& second) {
    return rtl ? first.GetLeft() > second.GetRight() : first.GetRight() < second.GetLeft();
  };
  for (const Row& row : kRows) {
    if (!row.field) continue;
    const wxRect label = trellis::test::DrawnRect(panel->FindWindow(row.label));
    const wxRect field = trellis::test::DrawnRect(panel->FindWindow(row.field));
    EXPECT_TRUE(before(label, field)) << row.english << " label x " << label.x << ".." << label.GetRight()
                                      << ", field x " << field.x << ".." << field.GetRight();
  }
  EXPECT_TRUE(before(trellis::test::DrawnRect(panel->FindWindow(12019)),
                     trellis::test::DrawnRect(panel->FindWindow(12020))));
  const wxRect area = trellis::test::DrawnRect(panel);
  std::vector<std::pair<wxWindow*, wxRect>> shown;
  for (wxWindow* child : panel->GetChildren()) {
    if (child->IsShown()) shown.emplace_back(child, trellis::test::DrawnRect(child));
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_TRUE(area.Contains(shown[i].second)) << shown[i].first->GetId() << " leaves the window";
    for (size_t j = i + 1; j < shown.size(); ++j) {
      EXPECT_FALSE(shown[i].second.Intersects(shown[j].second))
          << shown[i].first->GetId() << " and " << shown[j].first->GetId() << " overlap";
    }
  }
}

class LanguagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    emulator_.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    emulator_.SetRoot(folder_.Path() + "/root");
    ASSERT_TRUE(emulator_.Start()) << emulator_.Error();
  }
  void TearDown() override { trellis::test::DestroyTopLevelWindows(); }
  static void Idle() { trellis::test::RunIdle(); }
  // The program's start-up in this language, with the program folder of the build (which holds
  // the dictionaries and the stand-in libraries).
  MainFrame* Start(const Language& language) {
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(wxString::FromUTF8(language.locale));
    EXPECT_NE(info, nullptr) << language.locale;
    if (!info) return nullptr;
    ScopedSystemLanguage system(info->Language);
    MainFrameSetup setup;
    setup.programFolder = wxS(TRELLIS_BIN_DIR);
    setup.portHarbour = emulator_.Port();
    setup.portVq = ClosedPort();
    return new MainFrame(setup);
  }
  // Entries of the language's file, looked up as the program looks them up.
  static LocalizationDictionary* Expected(const Language& language) {
    auto* dictionary = new LocalizationDictionary;
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(wxString::FromUTF8(language.locale));
    const DictionaryLanguages chosen = ChooseDictionaryLanguages(Wx28LanguageCode(info->Language));
    EXPECT_EQ(Utf8(LanguageSuffix(chosen.primary)), language.suffix) << language.locale;
    dictionary->SetLanguages(chosen.primary, chosen.fallback);
    EXPECT_EQ(dictionary->LoadEntries(DictionaryBasePath(wxS(TRELLIS_BIN_DIR))),
              LocalizationDictionary::Loaded);
    return dictionary;
  }

  trellis::test::TempFolder folder_{"languages"};
  trellis::test::EmulatorProcess emulator_;
};

TEST_F(LanguagesTest, EveryLanguageLabelsNamesAndFitsItsControls) {
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.locale);
    std::unique_ptr<LocalizationDictionary> expected(Expected(language));
    MainFrame* frame = Start(language);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
    ASSERT_EQ(frame->GetConnectResult(), 0);
    ASSERT_FALSE(frame->IsClosing());
    wxPanel* panel = frame->GetPanel();
    ASSERT_NE(panel, nullptr);

    for (const Row& row : kRows) {
      const wxString text = expected->Translate(wxString::FromUTF8(row.english));
      wxWindow* label = panel->FindWindow(row.label);
      ASSERT_NE(label, nullptr) << row.label;
      EXPECT_EQ(Utf8(label->GetLabel()), Utf8(text)) << row.english;
      if (language.suffix != std::string(".en")) {
        EXPECT_NE(Utf8(text), "") << row.english;
      }
      if (row.field) {
        wxWindow* field = panel->FindWindow(row.field);
        ASSERT_NE(field, nullptr) << row.field;
        EXPECT_EQ(Utf8(ui::AccessibleName(field)), Utf8(WithoutColon(text))) << row.english;
        EXPECT_EQ(ui::AccessibleLabelOf(field), label) << row.english;
      } else {
        EXPECT_EQ(Utf8(ui::AccessibleName(label)), Utf8(text)) << row.english;
      }
    }
    auto* printers = dynamic_cast<wxItemContainer*>(panel->FindWindow(12001));
    ASSERT_NE(printers, nullptr);
    EXPECT_EQ(Utf8(printers->GetString(0)), Utf8(expected->Translate(wxS("Select device type"))));
    auto* inks = dynamic_cast<wxItemContainer*>(panel->FindWindow(12003));
    ASSERT_NE(inks, nullptr);
    EXPECT_EQ(Utf8(inks->GetString(0)), Utf8(expected->Translate(wxS("Select"))));

    // Arabic and Hebrew windows are mirrored: at both ends of the width range every label stands
    // right of its field, "Install" right of "Close", and no two controls overlap.
    const bool rtl = language.suffix == std::string(".ar") || language.suffix == std::string(".il");
    frame->Show();
    EXPECT_EQ(frame->GetLayoutDirection(), rtl ? wxLayout_RightToLeft : wxLayout_LeftToRight);
    for (const int width : {700, 400}) {
      SCOPED_TRACE(width);
      frame->SetSize(width, frame->GetSize().y);
      frame->Layout();
      EXPECT_TRUE(trellis::test::WaitUntilDrawn(frame));
      CheckReadingOrder(panel, rtl);
    }
    // At the narrowest the window allows, the panel's layout still fits, and no label or button is
    // given less than it needs to show its whole text.
    const int minimum = frame->GetMinSize().x;
    EXPECT_EQ(minimum, 400);
    frame->SetSize(minimum, frame->GetSize().y);
    frame->Layout();
    Idle();
    const wxSize client = panel->GetClientSize();
    std::printf("%s: the controls need %d of %d pixels\n", language.locale,
                panel->GetSizer()->GetMinSize().x, client.x);
    EXPECT_LE(panel->GetSizer()->GetMinSize().x, client.x)
        << "the controls need " << panel->GetSizer()->GetMinSize().x << " pixels";
    for (wxWindow* child : panel->GetChildren()) {
      if (!child->IsShown()) continue;
      const wxRect rect = child->GetRect();
      const std::string what = std::to_string(child->GetId()) + " '" + Utf8(child->GetLabel()) + "'";
      EXPECT_GE(rect.x, 0) << what;
      EXPECT_LE(rect.GetRight(), client.x - 1) << what;
      const bool text = dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxButton*>(child);
      if (text && !child->GetLabel().empty()) {
        EXPECT_GE(rect.width, child->GetBestSize().x) << what << " is cut off";
      }
      if (dynamic_cast<wxItemContainer*>(child) || dynamic_cast<wxTextCtrl*>(child)) {
        EXPECT_GE(rect.width, 80) << what << " is squeezed";
      }
    }
    // The login dialog sizes itself to its texts; its two buttons keep their designed 106 pixels.
    {
      clUnidriverLoginDialog dialog(wxString::FromUTF8(folder_.Path() + "/preferences/"), nullptr);
      EXPECT_EQ(dialog.GetLayoutDirection(), rtl ? wxLayout_RightToLeft : wxLayout_LeftToRight);
      for (wxWindow* child : dialog.GetChildren()) {
        const std::string what = std::to_string(child->GetId()) + " '" + Utf8(child->GetLabel()) + "'";
        if (dynamic_cast<wxStaticText*>(child) && !child->GetLabel().empty()) {
          EXPECT_GE(child->GetSize().x, child->GetBestSize().x) << what << " is cut off";
        }
        if (dynamic_cast<wxButton*>(child)) {
          EXPECT_LE(child->GetTextExtent(child->GetLabel()).x + 16, child->GetSize().x)
              << what << " does not fit its button";
        }
      }
      EXPECT_EQ(Utf8(dialog.GetTitle()), Utf8(expected->Translate(wxS("Enter network IP address"))));
    }
    frame->Destroy();
    Idle();
  }
}

// A text the server sends, the print direction, is shown in the user's language too.
TEST_F(LanguagesTest, PrintDirectionsOfTheServerAreTranslated) {
  const Language german = {"de_DE", ".de"};
  MainFrame* frame = Start(german);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->GetConnectResult(), 0);
  wxPanel* panel = frame->GetPanel();
  // The 2400 has one ink, so each list below the printer holds a single item or is picked here.
  struct Pick { int id; const char* text; } picks[] = {
      {12001, "Harbour Jet 2400 RGB"}, {12005, "Fine Art Rag 310g"},
  };
  for (const Pick& pick : picks) {
    auto* items = dynamic_cast<wxItemContainer*>(panel->FindWindow(pick.id));
    ASSERT_NE(items, nullptr);
    const int index = items->FindString(wxString::FromUTF8(pick.text), true);
    ASSERT_NE(index, wxNOT_FOUND) << pick.text;
    items->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, pick.id);
    event.SetEventObject(panel->FindWindow(pick.id));
    event.SetInt(index);
    event.SetString(items->GetString(index));
    panel->FindWindow(pick.id)->GetEventHandler()->ProcessEvent(event);
    Idle();
  }
  for (int id : {12009, 12011}) {
    auto* items = dynamic_cast<wxItemContainer*>(panel->FindWindow(id));
    ASSERT_NE(items, nullptr);
    if (items->GetCount() > 1 && items->GetSelection() <= 0) {
      items->SetSelection(1);
      wxCommandEvent event(wxEVT_CHOICE, id);
      event.SetEventObject(panel->FindWindow(id));
      event.SetInt(1);
      event.SetString(items->GetString(1));
      panel->FindWindow(id)->GetEventHandler()->ProcessEvent(event);
      Idle();
    }
  }
  auto* directions = dynamic_cast<wxItemContainer*>(panel->FindWindow(12013));
  ASSERT_NE(directions, nullptr);
  std::vector<std::string> texts;
  for (unsigned i = 0; i < directions->GetCount(); ++i) texts.push_back(Utf8(directions->GetString(i)));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Unidirektional"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Bidirektional"), texts.end());
  frame->Destroy();
  Idle();
}

}  // namespace

int main(int argc, char** argv) {
  trellis::test::GuiTestOptions options;
  options.privateHome = true;
  options.beforeTests = [] {
    ui::SetMessageBoxHandler([](const wxString& message, const wxString&, long) {
      g_boxes.push_back(Utf8(message));
      return wxOK;
    });
    ui::SetFileDialogHandler([](const ui::FileRequest&, wxString&) { return false; });
  };
  return trellis::test::RunGuiTests(argc, argv, options);
}
