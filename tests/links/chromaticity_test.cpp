// The diagram's primaries and white point against lcms2's own reading of the same profiles: the
// colorant tags of matrix profiles (sRGB and an AdobeRGB-compatible one from icc-profiles-free), and
// for a LUT profile (none is installed; one is made here by sampling the AdobeRGB-compatible profile
// into an A2B0 table) the transform of its RGB corners to XYZ. And the diagram drawn from them.

#include "Chromaticity.h"
#include "Diagram.h"
#include "ProfileFacts.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>

namespace {

using trellis::test::ReadFile;

// Profiles are read from the system colour folder, so these tests need sRGB.icc,
// compatibleWithAdobeRGB1998.icc and, further down, Gray.icc to be installed there.
const std::string kSrgb = "/usr/share/color/icc/sRGB.icc";
const std::string kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// Projects XYZ onto the xy plane by dividing X and Y by X+Y+Z. For example, the D50 white
// X=0.9642, Y=1.0, Z=0.8249 sums to 2.7891, giving x≈0.3457, y≈0.3585. Every caller passes a
// colorant, white point or transformed primary, so the sum is never zero here.
links::Xy XyOf(const cmsCIEXYZ& c) {
  const double sum = c.X + c.Y + c.Z;
  return links::Xy{c.X / sum, c.Y / sum};
}

// lcms2 returns the tag as an untyped pointer, which is cast to cmsCIEXYZ. The tag must be present
// in the profile, since the result is dereferenced at once.
links::Xy TagXy(cmsHPROFILE p, cmsTagSignature tag) { return XyOf(*static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tag))); }

// The component and lcms2 must agree to within 5e-4 in both x and y. The `what` label names the
// failing primary in the message.
void ExpectNear(const links::Xy& a, const links::Xy& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 5e-4) << what;
  EXPECT_NEAR(a.y, b.y, 5e-4) << what;
}

// The AdobeRGB-compatible profile's colours sampled into a 17-point A2B0 table of a new profile.
std::string LutProfile() {
  // A 16-bit RGB to Lab v4 transform of the AdobeRGB-compatible profile, with relative
  // colorimetric intent, supplies the colours that fill the table.
  cmsHPROFILE adobe = cmsOpenProfileFromFile(kAdobe.c_str(), "r");
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM toLab = cmsCreateTransform(adobe, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
  // Starts from an empty profile declared as version 2.1, output class, RGB device space and Lab
  // PCS. Its A2B0 pipeline must therefore map three RGB channels to three Lab channels.
  cmsHPROFILE lut = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(lut, 2.1);
  cmsSetDeviceClass(lut, cmsSigOutputClass);
  cmsSetColorSpace(lut, cmsSigRgbData);
  cmsSetPCS(lut, cmsSigLabData);
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
  // Seventeen grid points per input channel give 17×17×17 = 4913 table nodes.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, nullptr);
  // For each grid node, the sampler passes the node's 16-bit RGB through the transform given as
  // cargo and stores the Lab result. Returning TRUE lets sampling go on to the next node.
  cmsStageSampleCLut16bit(
      clut,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), in, out, 1);
        return TRUE;
      },
      toLab, 0);
  cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
  // Writing the pipeline as A2B0, with no colorant or TRC tags, makes this a LUT profile rather
  // than a matrix-shaper one.
  cmsWriteTag(lut, cmsSigAToB0Tag, pipeline);
  cmsWriteTag(lut, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "Sampled RGB table");
  cmsWriteTag(lut, cmsSigProfileDescriptionTag, description);
  cmsUInt32Number size = 0;
  // lcms2's two-call pattern: the first call, with a null buffer, only reports the size; the
  // second fills a string of exactly that size.
  cmsSaveProfileToMem(lut, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(lut, &bytes[0], &size);
  // Only the saved bytes leave this function; every lcms2 object made here is released before
  // returning.
  cmsMLUfree(description);
  cmsPipelineFree(pipeline);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lut);
  cmsCloseProfile(lab);
  cmsCloseProfile(adobe);
  return bytes;
}

TEST(Chromaticity, MatrixProfilesGiveTheirColorantTags) {
  // Each matrix profile is read twice: once by the component under test and once directly by
  // lcms2. All four chromaticities must match the colorant and white point tags.
  for (const std::string& path : {kSrgb, kAdobe}) {
    SCOPED_TRACE(path);
    const links::Chromaticity c = links::ReadChromaticity(ReadFile(path));
    ASSERT_TRUE(c.read);
    cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(p, nullptr);
    ExpectNear(c.red, TagXy(p, cmsSigRedColorantTag), "red");
    ExpectNear(c.green, TagXy(p, cmsSigGreenColorantTag), "green");
    ExpectNear(c.blue, TagXy(p, cmsSigBlueColorantTag), "blue");
    ExpectNear(c.white, TagXy(p, cmsSigMediaWhitePointTag), "white");
    cmsCloseProfile(p);
  }
  // sRGB's triangle measured against itself must come out at 1 within 0.01.
  EXPECT_NEAR(links::ReadChromaticity(ReadFile(kSrgb)).areaRelativeToSrgb, 1.0, 0.01);
  // AdobeRGB's triangle is about a third larger than sRGB's in xy.
  const double adobe = links::ReadChromaticity(ReadFile(kAdobe)).areaRelativeToSrgb;
  EXPECT_GT(adobe, 1.25);
  EXPECT_LT(adobe, 1.45);
}

TEST(Chromaticity, LutProfileGivesItsTransformedCorners) {
  const std::string bytes = LutProfile();
  cmsHPROFILE p = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  ASSERT_NE(p, nullptr);
  // Guards that the component cannot take the matrix path. This profile has only the table, so its
  // primaries must come from transforming corners.
  ASSERT_FALSE(cmsIsMatrixShaper(p));
  cmsHPROFILE xyz = cmsCreateXYZProfile();
  // Transforming into lcms2's XYZ profile gives double-precision XYZ. Feeding XYZ to XyOf then
  // yields the expected corners.
  cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_16, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(t, nullptr);
  // Full scale on a single channel, and zero on the other two, gives the pure red, green and blue
  // corners of the RGB cube.
  const cmsUInt16Number corners[3][3] = {{65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}};
  cmsCIEXYZ out[3];
  cmsDoTransform(t, corners, out, 3);
  cmsDeleteTransform(t);
  cmsCloseProfile(xyz);
  cmsCloseProfile(p);

  const links::Chromaticity c = links::ReadChromaticity(bytes);
  ASSERT_TRUE(c.read);
  ExpectNear(c.red, XyOf(out[0]), "red");
  ExpectNear(c.green, XyOf(out[1]), "green");
  ExpectNear(c.blue, XyOf(out[2]), "blue");
  // The table holds the AdobeRGB-compatible colours: the same corners as the matrix profile's.
  const links::Chromaticity adobe = links::ReadChromaticity(ReadFile(kAdobe));
  // The tolerance here is ten times looser, because the table stores 16-bit Lab samples of the
  // matrix profile's colours rather than its colorant tags. Only red x and green y are compared.
  EXPECT_NEAR(c.red.x, adobe.red.x, 5e-3);
  EXPECT_NEAR(c.green.y, adobe.green.y, 5e-3);
  // The description written into the made profile must be read back through the facts reader too.
  EXPECT_EQ(links::ReadIccFactsFromMemory(bytes).description, "Sampled RGB table");
}

TEST(Chromaticity, NotAProfileIsNotRead) {
  // An empty buffer, 200 bytes of filler, and a grey profile (which has no three primaries) must
  // all report read as false.
  EXPECT_FALSE(links::ReadChromaticity("").read);
  EXPECT_FALSE(links::ReadChromaticity(std::string(200, 'x')).read);
  EXPECT_FALSE(links::ReadChromaticity(ReadFile("/usr/share/color/icc/Gray.icc")).read);
}

TEST(Diagram, GeometryAndSvgShowTheSameTriangles) {
  const links::Chromaticity adobe = links::ReadChromaticity(ReadFile(kAdobe));
  // The diagram is laid out for a 400×400 area. Each shape's role is counted, and every point must
  // fall inside that area.
  const links::DiagramGeometry g = links::LayoutDiagram(&adobe, 400, 400);
  int profiles = 0;
  int srgb = 0;
  for (const auto& s : g.shapes) {
    if (s.role == links::DiagramRole::kProfile) ++profiles;
    if (s.role == links::DiagramRole::kSrgb) ++srgb;
    for (const auto& p : s.points) {
      EXPECT_GE(p.x, 0.0);
      EXPECT_LE(p.x, 400.0);
      EXPECT_GE(p.y, 0.0);
      EXPECT_LE(p.y, 400.0);
    }
  }
  EXPECT_EQ(profiles, 1);
  EXPECT_EQ(srgb, 1);
  EXPECT_TRUE(g.hasWhite);
  // The title mixes markup characters, a 0x01 control byte and a lone 0xff byte. The expected text
  // has them escaped as entities, replaced by '?', and replaced by U+FFFD (UTF-8 EF BF BD)
  // respectively.
  const std::string svg = links::DiagramSvg(g, "A<b>&\x01\xff");
  EXPECT_NE(svg.find("<title>A&lt;b&gt;&amp;?\xef\xbf\xbd</title>"), std::string::npos) << svg.substr(0, 300);
  EXPECT_NE(svg.find("class=\"profile\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"srgb\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"locus\""), std::string::npos);
  // Without a profile: the locus and sRGB alone.
  const links::DiagramGeometry bare = links::LayoutDiagram(nullptr, 400, 400);
  EXPECT_FALSE(bare.hasWhite);
  EXPECT_EQ(links::DiagramSvg(bare, "x").find("class=\"profile\""), std::string::npos);
}

}  // namespace
