#pragma once
// Fixture files and child processes for the dictionary tests.

#include "TempFolder.h"

#include <string>
#include <vector>

class wxString;

using trellis::test::ReadFile;
using trellis::test::TempFolder;
using trellis::test::WriteFile;

// Writes a strings file for one suffix (".de") into the program folder's dictionary.
void WriteStrings(const std::string& programFolder, const std::string& suffix,
                  const std::string& bytes);

wxString Wide(const char* utf8);
std::string Utf8(const wxString& text);

// Runs the program with the given arguments and environment entries ("NAME=value", replacing the
// parent's variables of those names), its output and errors going to outputPath. Returns the exit
// status, or -1 when the program could not be started or did not exit normally.
int RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& outputPath);
