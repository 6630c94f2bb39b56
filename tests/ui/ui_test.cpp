/*
 * GUI tests for the sizer helpers, the folder creation and the dialog seam of the ui namespace,
 * run by RunGuiTests with default options. Each test gets a new frame that owns every label it
 * creates and is destroyed afterwards, plus its own temporary folder for the file-system cases.
 */
#include "DialogSeam.h"
#include "Folders.h"
#include "GuiTestMain.h"
#include "SizerWalk.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, wxS("t"));
  }
  void TearDown() override {
    frame_->Destroy();
  }
  // The frame owns the label, so tests never delete it; the id lets a test find it again with
  // FindWindow.
  wxStaticText* Label(int id) { return new wxStaticText(frame_, id, wxS("x")); }

  wxFrame* frame_ = nullptr;
  trellis::test::TempFolder folder_{"ui"};
  // temp_ is built from folder_, so folder_ must stay declared above it.
  const wxString temp_ = wxString::FromUTF8(folder_.Path());
};

TEST_F(UiTest, FindsHoldersDepthFirst) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* inner = new wxBoxSizer(wxHORIZONTAL);
  wxStaticText* a = Label(1);
  wxStaticText* b = Label(2);
  top->Add(a);
  top->Add(row);
  row->Add(inner);
  inner->Add(b);
  frame_->SetSizer(top);

  // The tree is top{a, row{inner{b}}}. A window's holder is the sizer that holds it directly, a
  // sizer's holder is its parent, the root has none, and a null root gives null.
  EXPECT_EQ(ui::FindSizerHoldingWindow(top, a), top);
  EXPECT_EQ(ui::FindSizerHoldingWindow(top, b), inner);
  EXPECT_EQ(ui::FindSizerHoldingSizer(top, inner), row);
  EXPECT_EQ(ui::FindSizerHoldingSizer(top, top), nullptr);
  EXPECT_EQ(ui::FindSizerHoldingWindow(nullptr, a), nullptr);
}

TEST_F(UiTest, RemoveSizerGroupDestroysWindowsAndDetaches) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  top->Add(Label(1));
  top->Add(row);
  row->Add(Label(2));
  row->Add(Label(3));
  frame_->SetSizer(top);

  wxSizer* group = row;
  // group is passed by reference and reset to null. Labels 2 and 3 are destroyed and row leaves
  // top, which keeps only label 1.
  EXPECT_TRUE(ui::RemoveSizerGroup(group));
  EXPECT_EQ(group, nullptr);
  EXPECT_EQ(top->GetItemCount(), 1u);
  EXPECT_EQ(frame_->FindWindow(2), nullptr);
  EXPECT_EQ(frame_->FindWindow(3), nullptr);
  EXPECT_NE(frame_->FindWindow(1), nullptr);

  wxSizer* none = nullptr;
  EXPECT_FALSE(ui::RemoveSizerGroup(none));
}

TEST_F(UiTest, GroupWithoutWindowsIsEmptiedButStays) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* spacerBox = new wxBoxSizer(wxVERTICAL);
  spacerBox->Add(2, 10);
  top->Add(Label(1));
  top->Add(spacerBox);
  frame_->SetSizer(top);

  wxSizer* group = spacerBox;
  EXPECT_FALSE(ui::RemoveSizerGroup(group));  // no window tells where the group hangs
  // Even on failure the group is emptied and the pointer reset, while spacerBox stays in top,
  // which still owns it, so reading it below is valid.
  EXPECT_EQ(group, nullptr);
  EXPECT_EQ(spacerBox->GetItemCount(), 0u);
  EXPECT_EQ(top->GetItemCount(), 2u);
}

TEST_F(UiTest, RemoveRowOfWindowId) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  top->Add(row);
  row->Add(Label(7));
  row->Add(Label(8));
  frame_->SetSizer(top);

  // An unknown id and a null window both give false.
  EXPECT_FALSE(ui::RemoveRowOfWindowId(frame_, 99));
  EXPECT_FALSE(ui::RemoveRowOfWindowId(nullptr, 7));
  // Removing by label 7 takes its whole row, label 8 included, so top ends empty.
  EXPECT_TRUE(ui::RemoveRowOfWindowId(frame_, 7));
  EXPECT_EQ(frame_->FindWindow(8), nullptr);
  EXPECT_EQ(top->GetItemCount(), 0u);
}

TEST_F(UiTest, EnsureFolderCreatesAtMostTheDocumentedLevels) {
  struct Case {
    const char* folder;
    bool createParent;
    const char* sub;
    bool expected;
    const char* mustExist;
  } cases[] = {
      {"/a", false, "", true, "/a"},
      {"/b/c", false, "", false, nullptr},          // missing parent is not made
      {"/b/c/", true, "", true, "/b/c"},
      {"/d/e", true, "f", true, "/d/e/f"},
      {"/g/h/i", true, "", false, nullptr},        // two missing levels above
  };
  // Cases run in order inside one temporary folder. "/b/c/" with createParent makes both b and c
  // despite the trailing slash, and "/d/e" with sub "f" makes d, e and f: three levels when the
  // sub-folder is counted.
  for (const auto& c : cases) {
    wxString folder = temp_ + wxString::FromUTF8(c.folder);
    EXPECT_EQ(ui::EnsureFolder(folder, c.createParent, wxString::FromUTF8(c.sub)), c.expected) << c.folder;
    if (c.mustExist) {
      EXPECT_TRUE(wxFileName::DirExists(temp_ + wxString::FromUTF8(c.mustExist))) << c.folder;
    }
  }
  // An empty folder and a relative one are refused even with createParent.
  EXPECT_FALSE(ui::EnsureFolder(wxString(), true, wxString()));
  EXPECT_FALSE(ui::EnsureFolder(wxS("relative/path"), true, wxString()));
}

TEST_F(UiTest, EnsureFolderReportsUnwritableFolder) {
  // Root ignores permission bits, so the write check cannot fail there.
  if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  wxString folder = temp_ + wxS("/ro");
  // Mode 0555 leaves the folder readable but not writable; TempFolder's removal restores the
  // rights afterwards.
  ASSERT_EQ(mkdir(folder.utf8_str(), 0555), 0);
  EXPECT_FALSE(ui::EnsureFolder(folder, false, wxString()));
}

TEST_F(UiTest, SeamAnswersInsteadOfDialogs) {
  wxString seen;
  ui::SetMessageBoxHandler([&](const wxString& m, const wxString&, long) {
    seen = m;
    // The handler answers instead of a dialog, and its answer is what ShowMessageBox returns.
    return wxNO;
  });
  EXPECT_EQ(ui::ShowMessageBox(wxS("hello"), wxS("Trellis"), wxYES_NO), wxNO);
  EXPECT_EQ(seen, wxS("hello"));
  // Resetting the handler keeps it out of later tests.
  ui::SetMessageBoxHandler(nullptr);

  ui::SetFileDialogHandler([](const ui::FileRequest& r, wxString& path) {
    // The request carries pointers, so defaultFolder is dereferenced; with "/f" the chosen path is
    // "/f/x.icc".
    path = *r.defaultFolder + wxS("/x.icc");
    return true;
  });
  wxString message = wxS("m"), folder = wxS("/f"), wildcard = wxS("*.icc");
  wxString path;
  EXPECT_TRUE(ui::ChooseFile({nullptr, &message, &folder, &wildcard, 0}, path));
  EXPECT_EQ(path, wxS("/f/x.icc"));
  ui::SetFileDialogHandler(nullptr);
}

}  // namespace

// Default options: no private home, and log lines go to stderr.
int main(int argc, char** argv) { return trellis::test::RunGuiTests(argc, argv); }
