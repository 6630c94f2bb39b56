#pragma once
// A profile's place in the CIE 1931 xy chromaticity diagram: its primaries and white point, and the
// area of its triangle beside sRGB's. Read by lcms2 from the profile's bytes, so that matrix and LUT
// profiles are read alike: each primary is the profile's RGB corner taken to XYZ (relative
// colorimetric, D50 connection space), which for a matrix profile is its colorant tag.

#include <string>
#include <vector>

namespace links {

struct Xy {
  double x = 0.0;
  double y = 0.0;
};

struct Chromaticity {
  bool read = false;  // an RGB profile lcms2 could take to XYZ; nothing below holds otherwise
  Xy red, green, blue;
  Xy white;           // the media white point tag; D50 when the profile has none
  // The xy triangle's area over sRGB's, sRGB read the same way (lcms2's built-in sRGB).
  double areaRelativeToSrgb = 0.0;
};

Chromaticity ReadChromaticity(const std::string& profileBytes);
// lcms2's built-in sRGB, read as a profile is.
const Chromaticity& SrgbChromaticity();

// The spectral locus from 380 to 700 nm in steps of 5 nm (CIE 1931 2-degree observer).
const std::vector<Xy>& SpectralLocus();

// Area of the triangle of three chromaticities.
double TriangleArea(const Xy& a, const Xy& b, const Xy& c);

}  // namespace links
