/*
 * Uses lcms2 to find where a profile's primaries and white point lie in the xy diagram, and how
 * large its triangle is beside lcms2's built-in sRGB read the same way. ReadChromaticity opens the
 * bytes and hands the profile to ReadOpened, which owns it and closes it. sRGB is read once into a
 * function-local static, and each profile's area is divided by sRGB's area. lcms2's error log is
 * silenced first, so a bad profile gives an unread result.
 */
#include "Chromaticity.h"

#include <lcms2.h>

#include <cmath>

namespace links {

namespace {

// Swallows lcms2's messages, so a failure shows only as read staying false.
void QuietErrors(cmsContext, cmsUInt32Number, const char*) {}

Xy FromXyz(const cmsCIEXYZ& xyz) {
  const double sum = xyz.X + xyz.Y + xyz.Z;
  // A black point or a negative sum has no chromaticity, and the negated test also sends a NaN sum
  // to (0, 0).
  if (!(sum > 0.0)) return Xy{};
  return Xy{xyz.X / sum, xyz.Y / sum};
}

// Closes the profile it is given.
Chromaticity ReadOpened(cmsHPROFILE profile) {
  Chromaticity c;
  if (!profile) return c;
  if (cmsGetColorSpace(profile) == cmsSigRgbData) {
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM transform =
        xyz ? cmsCreateTransform(profile, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                 cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE)
            : nullptr;
    if (transform) {
      // Pure red, green and blue in 0..1; each lands on its primary's XYZ.
      const double corners[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      cmsCIEXYZ out[3];
      cmsDoTransform(transform, corners, out, 3);
      c.red = FromXyz(out[0]);
      c.green = FromXyz(out[1]);
      c.blue = FromXyz(out[2]);
      cmsDeleteTransform(transform);
      c.read = true;
    }
    if (xyz) cmsCloseProfile(xyz);
  }
  // The white point is read for any profile, but callers ignore it unless read is true.
  const auto* white = static_cast<const cmsCIEXYZ*>(
      cmsIsTag(profile, cmsSigMediaWhitePointTag) ? cmsReadTag(profile, cmsSigMediaWhitePointTag) : nullptr);
  c.white = white ? FromXyz(*white) : FromXyz(*cmsD50_XYZ());
  cmsCloseProfile(profile);
  return c;
}

void WithArea(Chromaticity& c, const Chromaticity& srgb) {
  const double reference = TriangleArea(srgb.red, srgb.green, srgb.blue);
  // Stays 0 when the profile was not read or sRGB's triangle has no area, so there is no division
  // by zero.
  if (c.read && reference > 0.0) c.areaRelativeToSrgb = TriangleArea(c.red, c.green, c.blue) / reference;
}

}  // namespace

double TriangleArea(const Xy& a, const Xy& b, const Xy& c) {
  // Half the absolute cross product of two edges: (0,0), (1,0), (0,1) gives 0.5.
  return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
}

const Chromaticity& SrgbChromaticity() {
  static const Chromaticity srgb = [] {
    cmsSetLogErrorHandler(QuietErrors);
    Chromaticity c = ReadOpened(cmsCreate_sRGBProfile());
    // sRGB is its own reference: exactly 1 when read, 0 otherwise.
    c.areaRelativeToSrgb = c.read ? 1.0 : 0.0;
    return c;
  }();
  return srgb;
}

Chromaticity ReadChromaticity(const std::string& profileBytes) {
  // Empty bytes never reach lcms2 and give an unread result.
  if (profileBytes.empty()) return Chromaticity{};
  cmsSetLogErrorHandler(QuietErrors);
  Chromaticity c =
      ReadOpened(cmsOpenProfileFromMem(profileBytes.data(), static_cast<cmsUInt32Number>(profileBytes.size())));
  WithArea(c, SrgbChromaticity());
  return c;
}

const std::vector<Xy>& SpectralLocus() {
  static const std::vector<Xy> locus = {
      {0.1741, 0.0050}, {0.1740, 0.0050}, {0.1738, 0.0049}, {0.1736, 0.0049}, {0.1733, 0.0048},
      {0.1730, 0.0048}, {0.1726, 0.0048}, {0.1721, 0.0048}, {0.1714, 0.0051}, {0.1703, 0.0058},
      {0.1689, 0.0069}, {0.1669, 0.0086}, {0.1644, 0.0109}, {0.1611, 0.0138}, {0.1566, 0.0177},
      {0.1510, 0.0227}, {0.1440, 0.0297}, {0.1355, 0.0399}, {0.1241, 0.0578}, {0.1096, 0.0868},
      {0.0913, 0.1327}, {0.0687, 0.2007}, {0.0454, 0.2950}, {0.0235, 0.4127}, {0.0082, 0.5384},
      {0.0039, 0.6548}, {0.0139, 0.7502}, {0.0389, 0.8120}, {0.0743, 0.8338}, {0.1142, 0.8262},
      {0.1547, 0.8059}, {0.1929, 0.7816}, {0.2296, 0.7543}, {0.2658, 0.7243}, {0.3016, 0.6923},
      {0.3373, 0.6589}, {0.3731, 0.6245}, {0.4087, 0.5896}, {0.4441, 0.5547}, {0.4788, 0.5202},
      {0.5125, 0.4866}, {0.5448, 0.4544}, {0.5752, 0.4242}, {0.6029, 0.3965}, {0.6270, 0.3725},
      {0.6482, 0.3514}, {0.6658, 0.3340}, {0.6801, 0.3197}, {0.6915, 0.3083}, {0.7006, 0.2993},
      {0.7079, 0.2920}, {0.7140, 0.2859}, {0.7190, 0.2809}, {0.7230, 0.2770}, {0.7260, 0.2740},
      {0.7283, 0.2717}, {0.7300, 0.2700}, {0.7311, 0.2689}, {0.7320, 0.2680}, {0.7327, 0.2673},
      {0.7334, 0.2666}, {0.7340, 0.2660}, {0.7344, 0.2656}, {0.7346, 0.2654}, {0.7347, 0.2653}};
  return locus;
}

}  // namespace links
