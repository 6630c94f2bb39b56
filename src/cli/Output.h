#pragma once
// Every line the command prints, on standard output or standard error, is written here. Texts from a
// server, a file name or the command line may hold control characters or bytes that are no UTF-8,
// which a terminal would act on (an escape sequence, a carriage return rewriting the line); each is
// shown escaped (\x1B, \u009B, \xFF, and a backslash as \\), so one printed line is one line.
// JSON goes its own way (JsonWriter), escaped by JSON's rules.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace cli {

// One line: the fields escaped and separated by tabs, so a tab inside a field never forges one.
void PrintFields(std::FILE* out, std::initializer_list<std::string_view> fields);
void PrintLine(std::FILE* out, std::string_view text);

// "trellis-cli: " + message, one line on standard error, after what standard output holds so far.
void PrintError(const std::string& message);

}  // namespace cli
