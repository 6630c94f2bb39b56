// The folder on this computer behind the links' folder interface: what it lists, reads and removes,
// and the paths it refuses.

#include "LinkFolder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

using trellis::test::TempFolder;
using trellis::test::WriteFile;

// An accepted path is a single name or one subfolder and a name. Empty, "." or ".." parts, a
// leading or trailing slash, doubled slashes and three levels are all refused.
TEST(LinkFolder, PathsStayInsideTheFolder) {
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {{"a.orv", true}, {"Jet/a.orv", true}, {"", false},        {".", false},
               {"..", false},   {"../a.orv", false}, {"Jet/../a", false}, {"a/b/c", false},
               {"/a.orv", false}, {"Jet/", false},   {"Jet/.", false},    {"Jet//a", false}};
  for (const auto& c : cases) EXPECT_EQ(links::IsFolderPath(c.path), c.ok) << c.path;
}

// The tree holds a top-level file, a file one folder down, a file two folders down, and a symbolic
// link in Jet pointing at top.orv.
TEST(LinkFolder, ListsTwoLevelsReadsManyRemovesOne) {
  TempFolder temp("linkfolder");
  mkdir(temp.File("Jet").c_str(), 0755);
  mkdir(temp.File("Jet/deeper").c_str(), 0755);
  WriteFile(temp.File("top.orv"), "1");
  WriteFile(temp.File("Jet/a.icc"), "22");
  WriteFile(temp.File("Jet/deeper/hidden.orv"), "333");
  ASSERT_EQ(symlink(temp.File("top.orv").c_str(), temp.File("Jet/link.orv").c_str()), 0);
  links::LocalLinkFolder folder(temp.Path());
  std::vector<links::FolderEntry> entries;
  ASSERT_EQ(folder.List(entries), links::kFolderOk);
  std::vector<std::string> names;
  // Each entry is turned into "path:size" and sorted, so the check does not depend on listing
  // order.
  for (const auto& e : entries) names.push_back(e.path + ":" + std::to_string(e.size));
  std::sort(names.begin(), names.end());
  // Neither a third level nor a symbolic link is listed.
  EXPECT_EQ(names, (std::vector<std::string>{"Jet/a.icc:2", "top.orv:1"}));

  std::vector<links::FileContents> files;
  // There is one result per requested path, in request order, and the duplicate is kept. With 1 as
  // the third argument, only the one-byte top.orv reads as ok. The two-byte Jet/a.icc is reported
  // unreadable both times, alongside a missing file, an escaping path and the link.
  ASSERT_EQ(folder.ReadFiles({"top.orv", "Jet/a.icc", "Jet/gone.icc", "../x", "Jet/link.orv", "Jet/a.icc"}, 1, files),
            links::kFolderOk);
  ASSERT_EQ(files.size(), 6u);
  const int expected[] = {links::kFolderOk, links::kFolderUnreadable, links::kFolderMissing, links::kFolderBadPath,
                          links::kFolderUnreadable, links::kFolderUnreadable};
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].result, expected[i]) << files[i].path;
  EXPECT_EQ(files[0].bytes, "1");

  // Remove refuses an escaping path, a folder and a link. Removing the real file succeeds once and
  // then reports it missing. The link's target, top.orv, must survive.
  EXPECT_EQ(folder.Remove("../top.orv"), links::kFolderBadPath);
  EXPECT_EQ(folder.Remove("Jet"), links::kFolderBadPath);
  EXPECT_EQ(folder.Remove("Jet/link.orv"), links::kFolderBadPath);
  EXPECT_EQ(folder.Remove("Jet/a.icc"), links::kFolderOk);
  EXPECT_EQ(folder.Remove("Jet/a.icc"), links::kFolderMissing);
  EXPECT_EQ(access(temp.File("top.orv").c_str(), F_OK), 0);

  // A root that does not exist, and a root that is a plain file, both list as missing.
  links::LocalLinkFolder missing(temp.File("none"));
  EXPECT_EQ(missing.List(entries), links::kFolderMissing);
  links::LocalLinkFolder file(temp.File("top.orv"));
  EXPECT_EQ(file.List(entries), links::kFolderMissing);
}

}  // namespace
