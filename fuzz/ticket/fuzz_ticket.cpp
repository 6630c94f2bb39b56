// TicketDocument under arbitrary documents and key paths. Input: a ticket file, a line "--", then one
// operation per line: "S key=value" (SetString), "A key=v1,v2,..." (SetArray), "G key" (GetString),
// "R key" (GetArray), "F key" (Find). The result is saved and loaded again. Everything stays in
// memory, so that the fuzzer spends its time in the code rather than waiting on the disk.

#include <cstdint>
#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/tokenzr.h>

#include "TicketDocument.h"

namespace {

wxArrayString Split(const wxString& text) { return wxStringTokenize(text, wxS(","), wxTOKEN_RET_EMPTY_ALL); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n--\n");
  const std::string file = input.substr(0, split);
  const std::string ops = split == std::string::npos ? std::string() : input.substr(split + 4);

  TicketDocument doc;
  doc.LoadFromBytes(file);

  size_t start = 0;
  for (int count = 0; start < ops.size() && count < 64; ++count) {
    size_t end = ops.find('\n', start);
    if (end == std::string::npos) end = ops.size();
    const std::string line = ops.substr(start, end - start);
    start = end + 1;
    if (line.size() < 2) continue;
    const wxString rest = wxString::FromUTF8(line.substr(2).c_str());
    const wxString key = rest.BeforeFirst('=');
    const wxString value = rest.AfterFirst('=');
    wxString text;
    wxArrayString items;
    switch (line[0]) {
      case 'S': doc.SetString(key, value); break;
      case 'A': doc.SetArray(key, Split(value)); break;
      case 'G': doc.GetString(key, text, value); break;
      case 'R': doc.GetArray(key, items, Split(value)); break;
      case 'F': doc.Find(key); break;
      default: break;
    }
  }

  std::string saved;
  if (doc.SaveToBytes(saved)) {
    TicketDocument again;
    again.LoadFromBytes(saved);
  }
  return 0;
}
