/*
 * Builds one XML description string for load tests: a system object with fixed values, then one
 * capability object of type 5 for each of `printers` printers. The output grows with printers ×
 * mediaTypes × resolutions. List and TextList each append one `<list>` line, and Item wraps one
 * text entry. All ids, names and numbers come from the loop indices, so equal arguments always
 * give the same text.
 */
#include <string>

#include "Description.h"

namespace emu {
namespace {

void List(std::string& out, const std::string& key, const char* type, const std::string& items) {
  out += "    <list key=\"" + key + "\" type=\"" + type + "\">" + items + "</list>\n";
}

void TextList(std::string& out, const std::string& key, const std::string& items) {
  out += "    <list key=\"" + key + "\" type=\"text\">" + items + "</list>\n";
}

std::string Item(const std::string& text) { return "<item>" + text + "</item>"; }

}  // namespace

std::string GenerateLargeDescription(int printers, int mediaTypes, int resolutions) {
  std::string out;
  // Only a capacity hint of 40 bytes per printer, media and resolution cell; for 10 printers, 20
  // media types and 8 resolutions that is 64000 bytes, and the string still grows past it when
  // needed.
  out.reserve(static_cast<size_t>(printers) * static_cast<size_t>(mediaTypes) * static_cast<size_t>(resolutions) * 40);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<emulator-description kind=\"corvo\">\n";
  out += "  <login user=\"admin\" password=\"qorbe\"/>\n";
  out += "  <object type=\"0\" id=\"0\">\n";
  out += "    <value key=\"System/ServerName\" type=\"text\">Benchmark RIP</value>\n";
  out += "    <value key=\"System/OEMID\" type=\"int\">21</value>\n";
  out += "    <value key=\"System/Folders/PaperProfiles\" type=\"text\" root-path=\"yes\">"
         "System/Folders/PaperProfiles</value>\n";
  out += "  </object>\n";
  const char* inks[] = {"CMYK", "CMYKLcLm", "CMYKOG", "Pigment 12 colour"};
  const int inkCount = 4;
  const int qualities = 6;
  for (int p = 0; p < printers; ++p) {
    // Printer ids start at 1000, so p = 0 gives object id 1000, and the same number is stored as
    // the PrnID value.
    const int prnId = 1000 + p;
    const std::string base = "Output/Prn/Info/";
    out += "  <object type=\"5\" id=\"" + std::to_string(prnId) + "\">\n";
    out += "    <value key=\"" + base + "Manufacturer/PrnID\" type=\"int\">" + std::to_string(prnId) + "</value>\n";
    out += "    <value key=\"" + base + "Manufacturer/PrnName\" type=\"text\">Wide Format RGB " +
           std::to_string(p + 1) + "</value>\n";
    out += "    <value key=\"" + base + "Manufacturer/PrnShortname\" type=\"text\">WF" + std::to_string(p + 1) + "</value>\n";
    // Manufacturer ids cycle through 7, 8 and 9 with p % 3, in step with the names "Maker 0" to
    // "Maker 2".
    out += "    <value key=\"" + base + "Manufacturer/ManufacturerID\" type=\"int\">" + std::to_string(7 + p % 3) + "</value>\n";
    out += "    <value key=\"" + base + "Manufacturer/ManufacturerName\" type=\"text\">Maker " + std::to_string(p % 3) + "</value>\n";
    List(out, base + "Color/LinMode", "int", "1 37");
    List(out, base + "Halftone/Version", "int", "3 4");
    std::string values, names;
    // Builds "1 2 3 4 " (trailing space included) and four ink-name items in the same order, so
    // value i+1 pairs with inks[i].
    for (int i = 0; i < inkCount; ++i) {
      values += std::to_string(i + 1) + " ";
      names += Item(inks[i]);
    }
    List(out, base + "Ink/Value", "int", values);
    TextList(out, base + "Ink/Name", names);
    std::string ids, typeNames, unique, donors;
    for (int m = 0; m < mediaTypes; ++m) {
      // Media type ids start at 100; for printer 1000 and m = 0 the unique id reads "U-1000-100",
      // and the donor id is the type id as text.
      int id = 100 + m;
      ids += std::to_string(id) + " ";
      typeNames += Item("Media " + std::to_string(m + 1));
      unique += Item("U-" + std::to_string(prnId) + "-" + std::to_string(id));
      donors += Item(std::to_string(id));
    }
    List(out, base + "Media/Spec/TypeID", "int", ids);
    TextList(out, base + "Media/Spec/TypeName", typeNames);
    TextList(out, base + "Media/Spec/TypeUniqueID", unique);
    TextList(out, base + "Media/Spec/TypeDonorID", donors);
    for (int m = 0; m < mediaTypes; ++m) {
      std::string prefix = base + "Media/Spec/TypeID" + std::to_string(100 + m);
      // Each media type names two ink values cycling through 1 to 4; m = 3 gives 4, and then 1
      // because (3+1) % 4 wraps to 0.
      List(out, prefix + "/InkType", "int", std::to_string(1 + m % inkCount) + " " + std::to_string(1 + (m + 1) % inkCount));
      for (int r = 0; r < resolutions; ++r) {
        // Only pairs where r + m is even get a quality list, about half of them: media 0 gets
        // resolutions 0, 2, 4 and media 1 gets 1, 3, 5.
        if ((r + m) % 2 != 0) continue;
        // Two quality values per pair, 1 + r % 6 and 1 + (r+2) % 6; r = 5 gives "6 2".
        List(out, prefix + "/" + std::to_string(r), "int", std::to_string(1 + r % qualities) + " " + std::to_string(1 + (r + 2) % qualities));
      }
    }
    std::string xs, ys;
    for (int r = 0; r < resolutions; ++r) {
      // X steps up every four resolutions while Y cycles through four values: r = 3 gives 360×1440
      // and r = 5 gives 720×720.
      xs += std::to_string(360 * (1 + r / 4)) + " ";
      ys += std::to_string(360 * (1 + r % 4)) + " ";
    }
    List(out, base + "Resolution/X", "double", xs);
    List(out, base + "Resolution/Y", "double", ys);
    std::string qv, qn, qi;
    for (int q = 0; q < qualities; ++q) {
      qv += std::to_string(q + 1) + " ";
      qn += Item(std::to_string(q + 1) + " pass");
    }
    for (int r = 0; r < resolutions; ++r)
      for (int q = 0; q < qualities; ++q) qi += std::to_string((q + r) % 3 == 0 ? -1 : q) + " ";
    List(out, base + "Quality/Value", "int", qv);
    TextList(out, base + "Quality/Name", qn);
    List(out, base + "Quality/Index", "int", qi);
    List(out, base + "Option/ID", "int", "3 1");
    List(out, base + "Option/Default", "int", "0 1");
    List(out, base + "Option/NumOfSup", "int", "2 2");
    // Four names, two per option as NumOfSup gives "2 2"; their indices follow in Sup/Index.
    TextList(out, base + "Option/Sup/Name", Item("Off") + Item("On") + Item("Unidirectional") + Item("Bidirectional"));
    List(out, base + "Option/Sup/Index", "int", "0 1 22 23");
    out += "  </object>\n";
  }
  out += "</emulator-description>\n";
  return out;
}

}  // namespace emu
