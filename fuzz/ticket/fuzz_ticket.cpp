// TicketDocument under arbitrary documents and key paths. Input: a ticket file, a line "--", then one
// operation per line: "S key=value" (SetString), "A key=v1,v2,..." (SetArray), "G key" (GetString),
// "R key" (GetArray), "F key" (Find). The result is saved and loaded again.

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/tokenzr.h>

#include "TicketDocument.h"

namespace {

std::string TempPath(const char* what) {
  return "/tmp/fuzz_ticket_" + std::to_string(getpid()) + "_" + what + ".xml";
}

wxArrayString Split(const wxString& text) { return wxStringTokenize(text, wxS(","), wxTOKEN_RET_EMPTY_ALL); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n--\n");
  const std::string file = input.substr(0, split);
  const std::string ops = split == std::string::npos ? std::string() : input.substr(split + 4);

  const std::string in = TempPath("in");
  std::ofstream(in, std::ios::binary) << file;
  TicketDocument doc;
  doc.Load(wxString::FromUTF8(in.c_str()));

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

  const std::string out = TempPath("out");
  if (doc.Save(wxString::FromUTF8(out.c_str()))) {
    TicketDocument again;
    again.Load(wxString::FromUTF8(out.c_str()));
  }
  unlink(in.c_str());
  unlink(out.c_str());
  return 0;
}
