#pragma once
// Texts from outside the program may carry bytes that a terminal or a log viewer acts on (escape
// sequences, carriage returns, NUL) or bytes that are no UTF-8 at all. These functions make such texts
// safe to show, to name a file, or to write as JSON, without ever shortening them silently.

#include <string>
#include <string_view>

namespace text {

// True when the UTF-8 text holds a C0 control (NUL and tab included), DEL or a C1 control (U+0080 to
// U+009F). Bytes that are no UTF-8 are not controls here.
bool HasControlCharacters(std::string_view utf8);

// The text for a terminal or a log line: controls, DEL, C1 controls and bytes that are no UTF-8
// become \xNN (C1 controls \u00NN), a backslash becomes \\ so that an escape can never be forged by
// the text itself. Everything else is kept as it is.
std::string EscapeForDisplay(std::string_view bytes);

// The text as a file or folder name part: every control character (as above) becomes `replacement`.
std::string ReplaceControlCharacters(std::string_view utf8, char replacement = '_');

// Valid UTF-8 always: each byte that does not start a well-formed sequence (overlong forms,
// surrogates and code points above U+10FFFF included) becomes U+FFFD.
std::string ToValidUtf8(std::string_view bytes);

}  // namespace text
