#pragma once
// The chromaticity diagram as geometry in canvas units (y downwards): the spectral locus closed by
// the line of purples, sRGB's triangle, the profile's triangle and white point, the axes and their
// ticks. The window draws it with wx and trellis-cli writes it as SVG, so both show the same picture.

#include <string>
#include <vector>

namespace links {

struct Chromaticity;

struct DiagramPoint {
  double x = 0.0;
  double y = 0.0;
};

enum class DiagramRole { kAxis, kGrid, kLocus, kSrgb, kProfile };

struct DiagramShape {
  DiagramRole role = DiagramRole::kAxis;
  bool closed = false;
  std::vector<DiagramPoint> points;
};

struct DiagramLabel {
  DiagramPoint at;  // left end of the text's baseline
  std::string text;
};

struct DiagramGeometry {
  double width = 0.0;
  double height = 0.0;
  std::vector<DiagramShape> shapes;  // in drawing order
  std::vector<DiagramLabel> labels;
  bool hasWhite = false;
  DiagramPoint white;
};

// `profile` may be null or unread: the diagram then holds the locus and sRGB alone.
DiagramGeometry LayoutDiagram(const Chromaticity* profile, double width, double height);

// A standalone SVG document of the geometry; `title` (UTF-8) becomes its title element.
std::string DiagramSvg(const DiagramGeometry& geometry, const std::string& title);

}  // namespace links
