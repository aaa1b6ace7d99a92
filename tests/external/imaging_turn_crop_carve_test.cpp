// IS3QuickRotateImage, IS3CropImage and IS3SeamCarveImage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "external/imaging/geometry.h"
#include "external/imaging/library.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

// Each test in this fixture starts with `IS3Initialize(0)`, run by `SetUp` before every test.
class ImagingTurnCropCarve : public ::testing::Test {
 protected:
  void SetUp() override { IS3Initialize(0); }
};

// Gives each channel a value from 0 to 250 that changes with x, y and channel, so a pixel put in
// the wrong place shows up. For example, (1,0,0) gives 7, (0,1,0) gives 131 and (0,0,1) gives 59.
uint32_t distinct(uint32_t x, uint32_t y, uint32_t c) { return (x * 7 + y * 131 + c * 59) % 251; }

// Compares whole pixels byte for byte, using `a`'s bytes per pixel, so both pictures must use the
// same format.
bool samePixel(Picture& a, uint32_t ax, uint32_t ay, Picture& b, uint32_t bx, uint32_t by) {
  return std::memcmp(a.at(ax, ay), b.at(bx, by), a.bytesPerPixel) == 0;
}

// Where source pixel (x, y) of a w × h picture lands, worked out on paper for a 3 × 2
// picture: turning right, its top-left corner goes to the top-right.
TEST_F(ImagingTurnCropCarve, TurnsPutEveryPixelInItsPlace) {
  struct Case {
    uint32_t code;
    bool quarter;
  };
  // Covers every pixel size with all three turn codes, on a tiny picture and on a 70 × 37 one
  // whose sides are both odd.
  for (uint32_t bpp : {1u, 2u, 3u, 4u, 8u})
    for (Case turn : {Case{kRotateRight, true}, Case{kRotateLeft, true}, Case{kRotateHalf, false}})
      for (auto [w, h] : {std::pair{3u, 2u}, std::pair{70u, 37u}}) {
        SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " code " << turn.code << " " << w << "x" << h);
        Picture src(w, h, bpp);
        src.fill(distinct);
        // Quarter turns swap the sides, so a 70 × 37 source needs a 37 × 70 destination; a half
        // turn keeps 70 × 37.
        Picture dst(turn.quarter ? h : w, turn.quarter ? w : h, bpp);
        ASSERT_NE(IS3QuickRotateImage(src.data(), w, h, src.pitch, dst.data(), dst.pitch, turn.code, bpp), 0u);
        for (uint32_t y = 0; y < h; ++y)
          for (uint32_t x = 0; x < w; ++x) {
            // Traced for (0,0) of a 3 × 2 source: right gives dx = h-1-y = 1, left gives dx = y =
            // 0, and half gives dx = w-1-x = 2.
            const uint32_t dx = turn.code == kRotateRight ? h - 1 - y : turn.code == kRotateLeft ? y : w - 1 - x;
            // For the same pixel: right gives dy = x = 0 (the top-right corner), left gives dy =
            // w-1-x = 2 (the bottom-left corner), and half gives dy = h-1-y = 1.
            const uint32_t dy = turn.code == kRotateRight ? x : turn.code == kRotateLeft ? w - 1 - x : h - 1 - y;
            ASSERT_TRUE(samePixel(src, x, y, dst, dx, dy)) << x << "," << y;
          }
        // The turn must leave dst's padding bytes just as `Picture` set them up.
        EXPECT_TRUE(dst.paddingIntact());
      }
  // The 3 × 2 case spelled out: turning right, the bottom-left pixel becomes the top-left.
  Picture src(3, 2, 1), dst(2, 3, 1);
  src.fill([](uint32_t x, uint32_t y, uint32_t) { return 1 + x + 3 * y; });  // 1 2 3 / 4 5 6
  ASSERT_NE(IS3QuickRotateImage(src.data(), 3, 2, src.pitch, dst.data(), dst.pitch, kRotateRight, 1), 0u);
  // Row by row in dst: source value 4 at (0,1) goes to dx = h-1-y = 0, dy = x = 0, so it becomes
  // the top-left, and 1 goes to the top-right.
  const uint32_t right[3][2] = {{4, 1}, {5, 2}, {6, 3}};
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 2; ++x) EXPECT_EQ(dst.channel(x, y, 0), right[y][x]);
}

TEST_F(ImagingTurnCropCarve, CropCopiesTheRectangle) {
  for (uint32_t bpp : {1u, 4u, 8u}) {
    SCOPED_TRACE(bpp);
    Picture src(9, 7, bpp), dst(4, 3, bpp);
    src.fill(distinct);
    // The order is left, top, right, bottom. This gives 9-5 = 4 columns and 5-2 = 3 rows, which
    // matches dst's 4 × 3, and right equals the source width, so column 8 is included.
    const int32_t rect[4] = {5, 2, 9, 5};  // right and bottom exclusive, touching the edge
    ASSERT_NE(IS3CropImage(src.data(), 9, 7, src.pitch, dst.data(), dst.pitch, rect, bpp), 0u);
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 4; ++x) ASSERT_TRUE(samePixel(src, 5 + x, 2 + y, dst, x, y));
    EXPECT_TRUE(dst.paddingIntact());
  }
}

TEST_F(ImagingTurnCropCarve, BadArgumentsTouchNothing) {
  Picture src(6, 5, 4), dst(6, 6, 4);
  src.fill(distinct);
  // A snapshot of dst, so each refused call can be shown to have written nothing.
  const std::vector<uint8_t> before = dst.bytes;
  // A refused call must return 0, set `kBadArgument` and leave dst unchanged. The error is then
  // reset to `kNoError` so the next case starts clean.
  auto refused = [&](const char* name, uint32_t result) {
    EXPECT_EQ(result, 0u) << name;
    EXPECT_EQ(IS3GetLastError(), kBadArgument) << name;
    EXPECT_EQ(dst.bytes, before) << name;
    setLastError(kNoError);
  };
  // Each rectangle breaks one rule for the 6 × 5 source: left past right, zero width, negative
  // left, right 7 past width 6, bottom 6 past height 5, and top below bottom.
  const struct {
    const char* name;
    int32_t rect[4];
  } rects[] = {{"reversed", {4, 1, 2, 3}}, {"empty", {2, 1, 2, 3}},    {"left outside", {-1, 0, 2, 2}},
               {"past right", {0, 0, 7, 2}}, {"past bottom", {0, 0, 2, 6}}, {"upside down", {0, 3, 2, 1}}};
  for (const auto& r : rects)
    refused(r.name, IS3CropImage(src.data(), 6, 5, src.pitch, dst.data(), dst.pitch, r.rect, 4));
  refused("null rect", IS3CropImage(src.data(), 6, 5, src.pitch, dst.data(), dst.pitch, nullptr, 4));
  // 3 is expected to be rejected as a turn code.
  refused("turn code 3", IS3QuickRotateImage(src.data(), 6, 5, src.pitch, dst.data(), dst.pitch, 3, 4));
  // A quarter turn of 6 × 5 gives a picture 5 wide, and 5 × 4 bytes needs a destination pitch of
  // at least 20, so 19 is too small.
  refused("turn pitch", IS3QuickRotateImage(src.data(), 6, 5, src.pitch, dst.data(), 19, kRotateLeft, 4));
  // The destination starts 4 bytes into the source, so the two buffers overlap.
  refused("turn overlap", IS3QuickRotateImage(src.data(), 2, 2, src.pitch, src.data() + 4, src.pitch, 0, 4));
  // Widening by -6 would leave a 6-wide picture with no columns.
  refused("carve to 0", IS3SeamCarveImage(src.data(), 6, 5, 4, src.pitch, nullptr, 0, dst.data(), dst.pitch, -6,
                                          1000, 1));
  // Carving is expected to refuse 8 bytes per pixel, which is the fourth argument here.
  refused("carve bpp 8", IS3SeamCarveImage(src.data(), 3, 5, 8, src.pitch, nullptr, 0, dst.data(), dst.pitch, -1,
                                           1000, 1));
  // Identical to the accepted carves except for the last argument, 17.
  refused("carve step", IS3SeamCarveImage(src.data(), 6, 5, 4, src.pitch, nullptr, 0, dst.data(), dst.pitch, -1,
                                          1000, 17));
  const uint16_t plane[30] = {};
  // A pitch of 13 bytes is not a whole number of 16-bit plane entries.
  refused("odd plane pitch", IS3SeamCarveImage(src.data(), 6, 5, 4, src.pitch, plane, 13, dst.data(), dst.pitch,
                                               -1, 1000, 1));
}

// A grey picture with noise in some columns (deterministic), carved by liblqr.
constexpr uint8_t kFlat[4] = {90, 150, 210, 255};
// Mixes x, y and channel into one byte, so neighbouring stripe pixels differ and seams through
// them cost energy.
uint8_t noise(uint32_t x, uint32_t y, uint32_t c) {
  uint32_t v = (x * 2654435761u) ^ (y * 2246822519u) ^ (c * 3266489917u);
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return uint8_t(v >> 24);
}

// Where the picture is flat the seams cost nothing: carving keeps the one stripe of
// detail whole.
TEST_F(ImagingTurnCropCarve, CarvingKeepsTheStripeOfDetail) {
  // The stripe of detail takes columns 18 to 21 of a 40-pixel row.
  constexpr uint32_t kW = 40, kH = 12, kStripe = 18, kStripeWidth = 4;
  Picture src(kW, kH, 4);
  src.fill([](uint32_t x, uint32_t y, uint32_t c) {
    const bool stripe = x >= kStripe && x < kStripe + kStripeWidth;
    // Alpha is always 255, so only the colour channels tell the stripe from the grey.
    return c == 3 ? 255u : stripe ? uint32_t(noise(x, y, c)) : uint32_t(kFlat[c]);
  });
  // Shrinks to 28 columns and widens to 46.
  for (int32_t delta : {-12, 6}) {
    SCOPED_TRACE(delta);
    Picture dst(kW + delta, kH, 4);
    ASSERT_NE(IS3SeamCarveImage(src.data(), kW, kH, 4, src.pitch, nullptr, 0, dst.data(), dst.pitch, delta, 1000, 1),
              0u);
    EXPECT_TRUE(dst.paddingIntact());
    for (uint32_t y = 0; y < kH; ++y) {
      // The stripe's four pixels, in order and side by side, somewhere in the row.
      bool found = false;
      // Looks for the stripe's 16 bytes (4 pixels × 4 bytes) in a row at any offset, stopping at
      // the first match.
      for (uint32_t x = 0; x + kStripeWidth <= dst.width && !found; ++x)
        found = std::memcmp(dst.at(x, y), src.at(kStripe, y), kStripeWidth * 4) == 0;
      EXPECT_TRUE(found) << "row " << y;
    }
  }
}

// Pictures a pixel high, and a pixel wide when widened, are stretched or shrunk by nearest
// pixels (the seam library cannot carve them): column x of the result is column
// x * width / new width of the source.
TEST_F(ImagingTurnCropCarve, ThinPicturesTakeNearestColumns) {
  struct Case {
    uint32_t w, h, newWidth;
  };
  // Cases: shrinking one row, keeping its width, widening, widening a single pixel, and widening
  // one column four rows high.
  for (const Case c : {Case{7, 1, 3}, Case{7, 1, 7}, Case{3, 1, 11}, Case{1, 1, 5}, Case{1, 4, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " to " << c.newWidth);
    Picture src(c.w, c.h, 4);
    src.fill([](uint32_t x, uint32_t y, uint32_t ch) { return uint32_t(noise(x, y, ch)); });
    Picture dst(c.newWidth, c.h, 4);
    ASSERT_NE(IS3SeamCarveImage(src.data(), c.w, c.h, 4, src.pitch, nullptr, 0, dst.data(), dst.pitch,
                                int32_t(c.newWidth) - int32_t(c.w), 1000, 1),
              0u);
    for (uint32_t y = 0; y < c.h; ++y)
      for (uint32_t x = 0; x < c.newWidth; ++x) EXPECT_TRUE(samePixel(dst, x, y, src, x * c.w / c.newWidth, y));
  }
}

// The flat columns are where seams would go; protecting them sends the seams through
// the noise instead, and every protected pixel stays.
TEST_F(ImagingTurnCropCarve, ProtectedAreaIsKept) {
  // The ten flat columns are 12 to 21, and 8 of the 36 columns are carved away.
  constexpr uint32_t kW = 36, kH = 10, kFlatFrom = 12, kFlatTo = 22, kRemoved = 8;
  Picture src(kW, kH, 4);
  src.fill([](uint32_t x, uint32_t y, uint32_t c) {
    const bool flat = x >= kFlatFrom && x < kFlatTo;
    return c == 3 ? 255u : flat ? uint32_t(kFlat[c]) : uint32_t(noise(x, y, c));
  });
  auto flatPixelsPerRow = [](Picture& p, uint32_t y) {
    uint32_t count = 0;
    // A pixel counts as flat only if all four bytes, alpha 255 included, equal `kFlat`.
    for (uint32_t x = 0; x < p.width; ++x) count += std::memcmp(p.at(x, y), kFlat, 4) == 0;
    return count;
  };
  // The plane has one 16-bit entry per pixel, so its pitch is kW × 2 = 72 bytes; the flat columns
  // get the highest value, 65535.
  std::vector<uint16_t> plane(kW * kH, 0);
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = kFlatFrom; x < kFlatTo; ++x) plane[y * kW + x] = 65535;

  Picture unprotected(kW - kRemoved, kH, 4), kept(kW - kRemoved, kH, 4);
  ASSERT_NE(IS3SeamCarveImage(src.data(), kW, kH, 4, src.pitch, nullptr, 0, unprotected.data(), unprotected.pitch,
                              -int32_t(kRemoved), 1000, 1),
            0u);
  ASSERT_NE(IS3SeamCarveImage(src.data(), kW, kH, 4, src.pitch, plane.data(), kW * 2, kept.data(), kept.pitch,
                              -int32_t(kRemoved), 1000, 1),
            0u);
  for (uint32_t y = 0; y < kH; ++y) {
    // Without the plane, the cheap flat columns lose pixels in every row. With it, all ten survive
    // and the eight seams pass through the noise.
    EXPECT_LT(flatPixelsPerRow(unprotected, y), kFlatTo - kFlatFrom) << "row " << y;
    EXPECT_EQ(flatPixelsPerRow(kept, y), kFlatTo - kFlatFrom) << "row " << y;
  }
}

}  // namespace
}  // namespace rvl::test
