// The imaging library's smooth ellipse, gradients and text (FreeType, HarfBuzz,
// fontconfig).
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "external/imaging/drawing_fill.h"
#include "external/imaging/library.h"
#include "external/imaging/text.h"
#include "external/imaging/text_glue.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

struct Rgba {
  uint32_t w, h;
  std::vector<uint8_t> px;
  Rgba(uint32_t width, uint32_t height, uint8_t fill = 0) : w(width), h(height), px(size_t(width) * height * 4, fill) {}
  uint8_t* data() { return px.data(); }
  uint8_t* at(uint32_t x, uint32_t y) { return &px[(size_t(y) * w + x) * 4]; }
  uint32_t crc() const { return uint32_t(crc32(0, px.data(), uInt(px.size()))); }
};

class ImagingShapesText : public ::testing::Test {
 protected:
  void SetUp() override { IS3Initialize(0); }
};

// ---- smooth ellipse --------------------------------------------------------------------

TEST_F(ImagingShapesText, SmoothEllipseCoverageAndColourOrder) {
  Rgba p(21, 21);
  // Blue-first packing: red 200, green 100, blue 50, alpha 255.
  ASSERT_NE(IS40_FillSmoothEllipse(p.data(), 21, 21, 4, 84, 0xFFC86432, 10, 10, 4, 4, 1.0), 0u);
  const uint8_t* centre = p.at(10, 10);
  EXPECT_EQ(centre[0], 200);
  EXPECT_EQ(centre[1], 100);
  EXPECT_EQ(centre[2], 50);
  EXPECT_EQ(centre[3], 255);
  // On the rim the centre is half covered: weight 32768 gives (255 * 32768 + 32768) >> 16.
  EXPECT_EQ(p.at(14, 10)[3], 128);
  EXPECT_EQ(p.at(10, 6)[3], 128);
  // (15, 10): g = 0.5625, |grad g| = 0.625, so 0.9 pixels out: untouched.
  EXPECT_EQ(p.at(15, 10)[3], 0);
  EXPECT_EQ(p.at(0, 0)[3], 0);
  for (uint32_t y = 0; y < 21; ++y)
    for (uint32_t x = 0; x < 21; ++x) {
      EXPECT_EQ(p.at(x, y)[3], p.at(20 - x, y)[3]) << x << "," << y;
      EXPECT_EQ(p.at(x, y)[3], p.at(y, x)[3]) << x << "," << y;
    }
}

TEST_F(ImagingShapesText, SmoothEllipseClipsAndRefusesBadArguments) {
  Rgba p(8, 8, 7);
  // Far outside: nothing drawn, success.
  EXPECT_NE(IS40_FillSmoothEllipse(p.data(), 8, 8, 4, 32, 0xFFFFFFFF, INT_MIN, INT_MAX, 3, 3, 1.0), 0u);
  EXPECT_EQ(p.px, std::vector<uint8_t>(p.px.size(), 7));
  // Huge radii cover the picture.
  EXPECT_NE(IS40_FillSmoothEllipse(p.data(), 8, 8, 4, 32, 0xFF000000, 4, 4, INT_MAX, INT_MAX, 1.0), 0u);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(p.px[i * 4 + 3], 255);
  const std::vector<uint8_t> before = p.px;
  EXPECT_EQ(IS40_FillSmoothEllipse(p.data(), 8, 8, 4, 32, 0, 4, 4, 0, 3, 1.0), 0u);
  EXPECT_EQ(IS40_FillSmoothEllipse(p.data(), 8, 8, 4, 32, 0, 4, 4, 3, 3, std::nan("")), 0u);
  EXPECT_EQ(IS40_FillSmoothEllipse(p.data(), 8, 8, 2, 32, 0, 4, 4, 3, 3, 1.0), 0u);
  EXPECT_EQ(IS40_FillSmoothEllipse(nullptr, 8, 8, 4, 32, 0, 4, 4, 3, 3, 1.0), 0u);
  EXPECT_EQ(p.px, before);
}

// ---- gradients ------------------------------------------------------------------------

// Stops packed blue first: (red, green, blue, alpha).
uint32_t stop(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

TEST_F(ImagingShapesText, LinearGradientStopsAndEnds) {
  Rgba p(201, 2);
  const uint32_t stops[3] = {stop(255, 0, 0, 10), stop(0, 255, 0, 20), stop(0, 0, 255, 30)};
  const double positions[3] = {0, 50, 100};
  // From x 50 to x 150: positions fall on x 50, 100 and 150.
  ASSERT_NE(IS40_FillLinearGradient(p.data(), 201, 2, 4, 804, 50, 0, 150, 0, stops, positions, 3, 1, 1.0, 0), 0u);
  struct Case {
    uint32_t x;
    uint8_t r, g, b, a;
  };
  for (const Case& c : {Case{0, 255, 0, 0, 10}, Case{50, 255, 0, 0, 10}, Case{100, 0, 255, 0, 20},
                        Case{150, 0, 0, 255, 30}, Case{200, 0, 0, 255, 30}, Case{75, 128, 128, 0, 15}}) {
    for (uint32_t y = 0; y < 2; ++y) {
      const uint8_t* q = p.at(c.x, y);
      EXPECT_EQ(q[0], c.r) << c.x;
      EXPECT_EQ(q[1], c.g) << c.x;
      EXPECT_EQ(q[2], c.b) << c.x;
      EXPECT_EQ(q[3], c.a) << c.x;
    }
  }
  // Between stops the channel follows the straight line within one level.
  for (uint32_t x = 50; x <= 100; ++x) EXPECT_NEAR(p.at(x, 0)[0], 255.0 * (100 - x) / 50.0, 1.0) << x;
}

TEST_F(ImagingShapesText, RadialGradientByDistance) {
  Rgba p(41, 41);
  const uint32_t stops[2] = {stop(0, 0, 0, 0), stop(200, 200, 200, 255)};
  const double positions[2] = {0, 100};
  ASSERT_NE(IS40_FillRadialGradient(p.data(), 41, 41, 4, 164, 20.0, 20, 20, stops, positions, 2, 0, 1.0, 0), 0u);
  EXPECT_EQ(p.at(20, 20)[0], 0);
  EXPECT_EQ(p.at(30, 20)[0], 100);  // half way
  EXPECT_EQ(p.at(20, 10)[0], 100);
  EXPECT_EQ(p.at(40, 20)[0], 200);
  EXPECT_EQ(p.at(0, 0)[0], 200);  // beyond the radius
  EXPECT_EQ(p.at(40, 20)[3], 255);
}

TEST_F(ImagingShapesText, GradientsRefuseBadArguments) {
  Rgba p(4, 4, 9);
  const uint32_t stops[2] = {0, 0};
  const double good[2] = {0, 100}, falling[2] = {100, 0}, nan[2] = {0, std::nan("")};
  EXPECT_EQ(IS40_FillLinearGradient(p.data(), 4, 4, 4, 16, 1, 1, 1, 1, stops, good, 2, 1, 1.0, 0), 0u);
  EXPECT_EQ(IS40_FillLinearGradient(p.data(), 4, 4, 4, 16, 0, 0, 1, 1, stops, falling, 2, 1, 1.0, 0), 0u);
  EXPECT_EQ(IS40_FillLinearGradient(p.data(), 4, 4, 4, 16, 0, 0, 1, 1, stops, nan, 2, 1, 1.0, 0), 0u);
  EXPECT_EQ(IS40_FillLinearGradient(p.data(), 4, 4, 4, 16, 0, 0, 1, 1, stops, good, 0, 1, 1.0, 0), 0u);
  EXPECT_EQ(IS40_FillLinearGradient(p.data(), 4, 4, 4, 16, 0, 0, 1e308, 1e308, stops, good, 2, 1, 1.0, 0), 0u);
  EXPECT_EQ(IS40_FillRadialGradient(p.data(), 4, 4, 4, 16, 0.0, 0, 0, stops, good, 2, 0, 1.0, 0), 0u);
  EXPECT_EQ(IS40_FillRadialGradient(p.data(), 4, 4, 4, 16, 5.0, 0, 0, nullptr, good, 2, 0, 1.0, 0), 0u);
  EXPECT_EQ(IS40_FillRadialGradient(p.data(), 4, 4, 4, 8, 5.0, 0, 0, stops, good, 2, 0, 1.0, 0), 0u);
  EXPECT_EQ(p.px, std::vector<uint8_t>(p.px.size(), 9));
  // Far-away and huge coordinates are fine.
  EXPECT_NE(IS40_FillLinearGradient(p.data(), 4, 4, 4, 16, -1e9, 0, 1e9, 5, stops, good, 2, 1, 1.0, 0), 0u);
  EXPECT_NE(IS40_FillRadialGradient(p.data(), 4, 4, 4, 16, 1e300, -1e9, 1e9, stops, good, 2, 0, 1.0, 0), 0u);
}

// ---- text -------------------------------------------------------------------------------

platform::LogFont dejaVu(int32_t height) {
  platform::LogFont font{};
  font.height = height;
  font.weight = 400;
  std::strcpy(font.faceName, "DejaVu Sans");
  return font;
}

// Whether fontconfig finds DejaVu Sans itself (fonts-dejavu-core).
bool haveDejaVu() {
  text::FontFile file{};
  return text::findFont({"DejaVu Sans", 16, 400, false}, file) && std::strstr(file.path, "DejaVuSans.ttf");
}

#define NEED_DEJAVU() \
  if (!haveDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)"

constexpr uint32_t kInk = 0xFF204080;  // red 0x80, green 0x40, blue 0x20

uint32_t drawn(Rgba& p, const char* s, uint32_t smoothing, platform::LogFont font = dejaVu(-24),
               std::vector<int32_t> rect = {}) {
  if (rect.empty()) rect = {2, 2, int32_t(p.w), int32_t(p.h)};
  return IS40_DrawTextOnRGBA(p.data(), p.w, p.h, p.w * 4, s, &font, smoothing, rect.data(), 0, 0, kInk);
}

TEST_F(ImagingShapesText, TextGoldenPictures) {
  NEED_DEJAVU();
  struct Case {
    const char* text;
    uint32_t smoothing;
    uint32_t crc;
  };
  // Latin with kerning ("AV", "To") and the "fi" ligature; Hebrew and Arabic right to
  // left, the Arabic letters joined. Pinned with Debian's FreeType 2.12, HarfBuzz 6.0 and
  // DejaVu 2.37 (checked by eye: the golden pictures read correctly).
  const Case cases[] = {
      {"AVATAR To fi, 12!", 4, 1067897807u},
      {"AVATAR To fi, 12!", 1, 922925129u},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", 4, 506096973u},
      {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85", 1, 2086604652u},
      {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85", 4, 440794252u},
  };
  for (const Case& c : cases) {
    Rgba p(260, 40);
    ASSERT_NE(drawn(p, c.text, c.smoothing), 0u);
    EXPECT_EQ(p.crc(), c.crc) << c.text << " smoothing " << c.smoothing;
  }
}

TEST_F(ImagingShapesText, TextChangesOnlyInsideTheRectangleAndKeepsItsColour) {
  NEED_DEJAVU();
  for (uint32_t smoothing : {1u, 4u}) {
    Rgba p(120, 60);
    for (size_t i = 0; i < p.px.size(); ++i) p.px[i] = uint8_t(i * 7 + 3);
    for (size_t i = 3; i < p.px.size(); i += 4) p.px[i] = 0;  // transparent background
    const Rgba before = p;
    const std::vector<int32_t> rect = {30, 10, 90, 40};
    std::string line(200, 'W');
    line += "\nWWWW\nWWWW";
    ASSERT_NE(drawn(p, line.c_str(), smoothing, dejaVu(-20), rect), 0u);
    int changed = 0, full = 0;
    for (uint32_t y = 0; y < p.h; ++y)
      for (uint32_t x = 0; x < p.w; ++x) {
        const bool inside = x >= 30 && x < 90 && y >= 10 && y < 40;
        const bool same = std::memcmp(p.at(x, y), &before.px[(size_t(y) * p.w + x) * 4], 4) == 0;
        if (!inside) {
          EXPECT_TRUE(same) << x << "," << y;
          continue;
        }
        if (same) continue;
        ++changed;
        // Over a transparent pixel the text leaves its colour and its coverage as alpha.
        const uint8_t* q = p.at(x, y);
        EXPECT_EQ(q[0], 0x80);
        EXPECT_EQ(q[1], 0x40);
        EXPECT_EQ(q[2], 0x20);
        if (smoothing == 1) {
          EXPECT_EQ(q[3], 255);
        }
        full += q[3] == 255;
      }
    EXPECT_GT(changed, 200);
    EXPECT_GT(full, 100);
  }
}

TEST_F(ImagingShapesText, FullCoverageOverOpaquePixelsIsTheColour) {
  NEED_DEJAVU();
  Rgba p(60, 40, 255);
  ASSERT_NE(drawn(p, "W", 4, dejaVu(-36)), 0u);
  int full = 0;
  for (uint32_t y = 0; y < p.h; ++y)
    for (uint32_t x = 0; x < p.w; ++x) {
      const uint8_t* q = p.at(x, y);
      EXPECT_EQ(q[3], 255);
      if (q[0] == 0x80 && q[1] == 0x40 && q[2] == 0x20) ++full;
    }
  EXPECT_GT(full, 50);
}

TEST_F(ImagingShapesText, RightToLeftLineOrdersItsRuns) {
  NEED_DEJAVU();
  // Alef then a full stop: in a right-to-left line the stop stands left of the letter,
  // so the leftmost ink is a small dot at the baseline, well below the letter's top.
  Rgba p(80, 50);
  ASSERT_NE(drawn(p, "\xD7\x90.", 4, dejaVu(-32)), 0u);
  uint32_t left = p.w, top = p.h, leftTop = p.h;
  for (uint32_t x = 0; x < p.w && left == p.w; ++x)
    for (uint32_t y = 0; y < p.h; ++y)
      if (p.at(x, y)[3] > 128) left = x;
  ASSERT_LT(left, p.w);
  for (uint32_t y = 0; y < p.h; ++y)
    for (uint32_t x = 0; x < p.w; ++x)
      if (p.at(x, y)[3] > 128) {
        top = std::min(top, y);
        if (x <= left + 1) leftTop = std::min(leftTop, y);
      }
  EXPECT_GT(int(leftTop) - int(top), 12);
}

TEST_F(ImagingShapesText, EncodingsAndLines) {
  NEED_DEJAVU();
  // Invalid UTF-8 reads as Windows-1252: 0x80 is the euro sign, as U+20AC in UTF-8.
  Rgba a(80, 40), b(80, 40);
  ASSERT_NE(drawn(a, "\x80 \xE9", 4), 0u);
  ASSERT_NE(drawn(b, "\xE2\x82\xAC \xC3\xA9", 4), 0u);
  EXPECT_EQ(a.px, b.px);
  EXPECT_NE(a.crc(), Rgba(80, 40).crc());
  // A second line repeats the first one line height lower, whatever the line break.
  Rgba one(60, 90), lf(60, 90), crlf(60, 90);
  ASSERT_NE(drawn(one, "Ag", 4), 0u);
  ASSERT_NE(drawn(lf, "Ag\nAg", 4), 0u);
  ASSERT_NE(drawn(crlf, "Ag\r\nAg", 4), 0u);
  EXPECT_EQ(lf.px, crlf.px);
  uint32_t shift = 0;
  for (uint32_t s = 10; s < 60 && !shift; ++s) {
    bool match = true;
    for (uint32_t y = 0; y + s < 90 && match; ++y)
      for (uint32_t x = 0; x < 60 && match; ++x)
        match = one.at(x, y)[3] == lf.at(x, y + s)[3] || y + s < 40;
    if (match && lf.at(5, 0)[3] == one.at(5, 0)[3]) shift = s;
  }
  EXPECT_GE(shift, 24u);
  EXPECT_LE(shift, 32u);
}

TEST_F(ImagingShapesText, BadAndAwkwardInput) {
  NEED_DEJAVU();
  Rgba p(64, 32);
  const platform::LogFont font = dejaVu(-16);
  const int32_t rect[4] = {0, 0, 64, 32};
  EXPECT_EQ(IS40_DrawTextOnRGBA(p.data(), 64, 32, 256, nullptr, &font, 4, rect, 0, 0, kInk), 0u);
  EXPECT_EQ(IS40_DrawTextOnRGBA(p.data(), 64, 32, 256, "a", nullptr, 4, rect, 0, 0, kInk), 0u);
  EXPECT_EQ(IS40_DrawTextOnRGBA(p.data(), 64, 32, 256, "a", &font, 4, nullptr, 0, 0, kInk), 0u);
  EXPECT_EQ(IS40_DrawTextOnRGBA(p.data(), 64, 32, 256, "a", &font, 0, rect, 0, 0, kInk), 0u);
  EXPECT_EQ(IS40_DrawTextOnRGBA(p.data(), 64, 32, 100, "a", &font, 4, rect, 0, 0, kInk), 0u);
  EXPECT_EQ(p.crc(), Rgba(64, 32).crc());
  // Empty text, reversed and far-away rectangles: success, nothing drawn.
  EXPECT_NE(drawn(p, "", 4), 0u);
  EXPECT_NE(drawn(p, "abc", 4, font, {40, 20, 10, 5}), 0u);
  EXPECT_NE(drawn(p, "abc", 4, font, {INT_MIN, INT_MIN, INT_MIN + 5, INT_MIN + 5}), 0u);
  EXPECT_NE(drawn(p, "abc", 4, font, {INT_MAX - 5, 0, INT_MAX, 32}), 0u);
  EXPECT_EQ(p.crc(), Rgba(64, 32).crc());
  // Very long text, truncated and broken sequences, huge and zero heights, an unknown face.
  std::string longText(10000, 'x');
  longText += "\xF0\x9F";
  EXPECT_NE(drawn(p, longText.c_str(), 4), 0u);
  EXPECT_NE(drawn(p, "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80", 1), 0u);
  EXPECT_NE(drawn(p, "Big", 4, dejaVu(INT_MIN)), 0u);
  EXPECT_NE(drawn(p, "Big", 4, dejaVu(INT_MAX)), 0u);
  EXPECT_NE(drawn(p, "Zero", 4, dejaVu(0)), 0u);
  platform::LogFont unknown = dejaVu(-16);
  std::strcpy(unknown.faceName, "No Such Face Anywhere");
  Rgba q(64, 32);
  EXPECT_NE(drawn(q, "abc", 4, unknown), 0u);
  EXPECT_NE(q.crc(), Rgba(64, 32).crc());
  // A face name filling the whole record, with no terminating zero.
  std::memset(unknown.faceName, 'Q', sizeof unknown.faceName);
  EXPECT_NE(drawn(q, "abc", 4, unknown), 0u);
}

}  // namespace
}  // namespace rvl::test
