/*
 * Lays out the chromaticity diagram as plain geometry and turns that geometry into an SVG
 * document, so a canvas and the SVG writer draw the same shapes. LayoutDiagram maps xy values
 * through a Frame into canvas units. It adds grid, axes, the locus, sRGB's triangle and the
 * profile's triangle in drawing order. DiagramSvg writes each shape as a polygon or polyline, then
 * the white point as a circle and the labels last, escaping every text.
 */
#include "Diagram.h"

#include "Chromaticity.h"
#include "ControlChars.h"

#include <cstdio>

namespace links {

namespace {

// The plotted range: x runs from 0 to 0.8 and y from 0 to 0.9.
constexpr double kMaxX = 0.8;
constexpr double kMaxY = 0.9;

struct Frame {
  double left, top, plotWidth, plotHeight;
  // y is flipped because canvas y grows downwards: y 0.9 maps to top and y 0 to top + plotHeight,
  // while x 0.4 lands halfway across.
  DiagramPoint Map(const Xy& c) const {
    return DiagramPoint{left + c.x / kMaxX * plotWidth, top + (1.0 - c.y / kMaxY) * plotHeight};
  }
};

DiagramShape Triangle(DiagramRole role, const Frame& f, const Chromaticity& c) {
  return DiagramShape{role, true, {f.Map(c.red), f.Map(c.green), f.Map(c.blue)}};
}

std::string Number(double value) {
  char text[32];
  // Two decimals for coordinates and tick labels alike; the ticks read 0.20, 0.40 and so on.
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default:
        // XML 1.0 admits no C0 control but tab, LF and CR.
        out += (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') ? '?' : c;
    }
  }
  return out;
}

const char* Stroke(DiagramRole role) {
  switch (role) {
    case DiagramRole::kAxis: return "#000000";
    case DiagramRole::kGrid: return "#d0d0d0";
    case DiagramRole::kLocus: return "#404040";
    case DiagramRole::kSrgb: return "#808080";
    case DiagramRole::kProfile: return "#c00000";
  }
  return "#000000";
}

}  // namespace

DiagramGeometry LayoutDiagram(const Chromaticity* profile, double width, double height) {
  DiagramGeometry g;
  g.width = width;
  g.height = height;
  const double margin = 8.0;
  const double axisRoom = 28.0;
  // Room on the right for the last tick's label, which is centred on the plot's edge.
  const Frame f{margin + axisRoom, margin, width - 2 * margin - axisRoom - 12.0, height - 2 * margin - axisRoom};
  // A canvas too small for the margins gives a geometry holding only its size.
  if (f.plotWidth <= 0 || f.plotHeight <= 0) return g;
  // Four ticks per axis in steps of 0.2, each with a grid line spanning the whole plot.
  for (int i = 1; i <= 4; ++i) {
    const double x = 0.2 * i;
    g.shapes.push_back(DiagramShape{DiagramRole::kGrid, false, {f.Map({x, 0.0}), f.Map({x, kMaxY})}});
    // x labels sit 16 units below the plot and 10 left of their tick, which roughly centres the
    // text.
    g.labels.push_back(DiagramLabel{{f.Map({x, 0.0}).x - 10, f.top + f.plotHeight + 16}, Number(x)});
    if (x < kMaxY) {
      g.shapes.push_back(DiagramShape{DiagramRole::kGrid, false, {f.Map({0.0, x}), f.Map({kMaxX, x})}});
      g.labels.push_back(DiagramLabel{{margin, f.Map({0.0, x}).y + 4}, Number(x)});
    }
  }
  // One polyline draws both axes: down the left edge to the origin, then along the bottom.
  g.shapes.push_back(DiagramShape{DiagramRole::kAxis, false, {f.Map({0.0, kMaxY}), f.Map({0.0, 0.0}), f.Map({kMaxX, 0.0})}});
  g.labels.push_back(DiagramLabel{{f.left + f.plotWidth - 8, f.top + f.plotHeight + 16 + 10}, "x"});
  g.labels.push_back(DiagramLabel{{margin, f.top + 10}, "y"});
  // Closed, so the last locus point joins the first and draws the line of purples.
  DiagramShape locus{DiagramRole::kLocus, true, {}};
  for (const Xy& c : SpectralLocus()) locus.points.push_back(f.Map(c));
  g.shapes.push_back(locus);
  const Chromaticity& srgb = SrgbChromaticity();
  if (srgb.read) {
    g.shapes.push_back(Triangle(DiagramRole::kSrgb, f, srgb));
    g.labels.push_back(DiagramLabel{f.Map({srgb.green.x + 0.02, srgb.green.y}), "sRGB"});
  }
  if (profile && profile->read) {
    g.shapes.push_back(Triangle(DiagramRole::kProfile, f, *profile));
    // Only a read profile gets its white point marked.
    g.hasWhite = true;
    g.white = f.Map(profile->white);
  }
  return g;
}

std::string DiagramSvg(const DiagramGeometry& g, const std::string& title) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    Number(g.width) + "\" height=\"" + Number(g.height) + "\" viewBox=\"0 0 " + Number(g.width) +
                    " " + Number(g.height) + "\">\n<title>" + Escaped(text::ToValidUtf8(title)) + "</title>\n" +
                    "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  for (const DiagramShape& s : g.shapes) {
    std::string points;
    // Points are joined as "x,y" pairs separated by single spaces, the form SVG's points attribute
    // takes.
    for (const DiagramPoint& p : s.points) points += (points.empty() ? "" : " ") + Number(p.x) + "," + Number(p.y);
    // The class names the role, and the profile's triangle is drawn at twice the stroke width of
    // the rest.
    svg += std::string("<") + (s.closed ? "polygon" : "polyline") + " class=\"" +
           (s.role == DiagramRole::kProfile ? "profile" : s.role == DiagramRole::kSrgb ? "srgb"
            : s.role == DiagramRole::kLocus ? "locus" : s.role == DiagramRole::kGrid ? "grid" : "axis") +
           "\" fill=\"none\" stroke=\"" + Stroke(s.role) + "\" stroke-width=\"" +
           (s.role == DiagramRole::kProfile ? "2" : "1") + "\" points=\"" + points + "\"/>\n";
  }
  if (g.hasWhite) {
    svg += "<circle class=\"white\" cx=\"" + Number(g.white.x) + "\" cy=\"" + Number(g.white.y) +
           "\" r=\"3\" fill=\"none\" stroke=\"#000000\"/>\n";
  }
  for (const DiagramLabel& l : g.labels) {
    // Texts are made valid UTF-8 before escaping, so they match the encoding declared in the
    // header.
    svg += "<text x=\"" + Number(l.at.x) + "\" y=\"" + Number(l.at.y) +
           "\" font-family=\"sans-serif\" font-size=\"10\">" + Escaped(text::ToValidUtf8(l.text)) + "</text>\n";
  }
  return svg + "</svg>\n";
}

}  // namespace links
