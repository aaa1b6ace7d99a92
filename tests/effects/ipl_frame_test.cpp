// The working buffers and the four pipelines that take the current layer out and write
// results back through the mask and the paper texture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects/filters.h"
#include "effects/ipl.h"
#include "effects/pipelines.h"
#include "support/layer_fixture.h"

namespace rvl::test {
namespace {

class IplFrame : public LayerFixture {
 protected:
  // Layer 2 painted with a gradient; pixel (x, y) = (8x, 8y, 100, 255) in bytes.
  void paintLayer() {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) set(2, x, y, {uint16_t(8 * x << 8), uint16_t(8 * y << 8), 100 << 8, 0xFF00});
  }
  static std::vector<uint8_t> bufferBytes(const uint8_t* buffer, size_t bytesPerPixel) {
    return {buffer, buffer + size_t(W) * H * bytesPerPixel};
  }
};

TEST_F(IplFrame, SourceBuffersHoldTheCurrentLayer) {
  paintLayer();
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocSrcBuffer24();
  ASSERT_NE(iplSrc32(), nullptr);
  ASSERT_NE(iplSrc24(), nullptr);
  const uint8_t* p = iplSrc32() + (3 * W + 5) * 4;
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{40, 24, 100, 255}));
  const uint8_t* q = iplSrc24() + (3 * W + 5) * 3;
  EXPECT_EQ((std::vector<int>{q[0], q[1], q[2]}), (std::vector<int>{40, 24, 100}));

  // An update follows the layer and returns the page height.
  set(2, 5, 3, {0, 0, 0, 0});
  EXPECT_EQ(RVL_IPLUpdateSrcBuffer32(), H);
  EXPECT_EQ(p[3], 0);
  // An empty current slot: 0, and the buffer keeps what it held.
  const auto before = bufferBytes(iplSrc32(), 4);
  RVL_DeleteLayer(2);
  EXPECT_EQ(RVL_IPLUpdateSrcBuffer32(), 0);
  EXPECT_EQ(bufferBytes(iplSrc32(), 4), before);
  // No buffer: 0.
  RVL_IPLFreeSrcBuffer32();
  EXPECT_EQ(RVL_IPLUpdateSrcBuffer32(), 0);
}

TEST_F(IplFrame, SetCopiesAPageOfPixelsAndNullIsIgnored) {
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
  std::vector<uint8_t> picture(size_t(W) * H * 4);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 7);
  RVL_IPLSetSrcBuffer32(picture.data());
  RVL_IPLSetDstBuffer32(picture.data());
  EXPECT_EQ(bufferBytes(iplSrc32(), 4), picture);
  EXPECT_EQ(bufferBytes(iplDst32(), 4), picture);
  RVL_IPLSetSrcBuffer32(nullptr);
  RVL_IPLSetDstBuffer32(nullptr);
  EXPECT_EQ(bufferBytes(iplSrc32(), 4), picture);
  RVL_IPLFreeSrcBuffer32();
  RVL_IPLSetSrcBuffer32(picture.data());  // no buffer: nothing happens
  EXPECT_EQ(iplSrc32(), nullptr);
}

struct BufferExports {
  void (*allocate)();
  void (*release)();
  const char* failureText;
  uint8_t* (*pixels)();
};
const BufferExports kBuffers[] = {
    {RVL_IPLAllocSrcBuffer32, RVL_IPLFreeSrcBuffer32, "IPLAllocSrcBuffer32 Excpt", [] { return iplSrc32(); }},
    {RVL_IPLAllocDstBuffer32, RVL_IPLFreeDstBuffer32, "IPLAllocDstBuffer32 Excpt", [] { return iplDst32(); }},
    {RVL_IPLAllocSrcBuffer24, RVL_IPLFreeSrcBuffer24, "IPLAllocSrcBuffer24 Excpt", [] { return iplSrc24(); }},
    {RVL_IPLAllocDstBuffer24, RVL_IPLFreeDstBuffer24, "IPLAllocDstBuffer24 Excpt", [] { return iplDst24(); }},
};

std::string lastError() { return RVL_GetLastError(); }

// Allocating twice replaces without leaking, freeing twice is harmless, and a failed
// allocation leaves the buffer absent (the old one already released) with the text set.
TEST_F(IplFrame, AllocateFreeAndFailure) {
  for (const BufferExports& b : kBuffers) {
    SCOPED_TRACE(b.failureText);
    const int64_t blocks = rvl::testing::liveBlocks();
    b.allocate();
    ASSERT_NE(b.pixels(), nullptr);
    b.allocate();
    EXPECT_EQ(rvl::testing::liveBlocks(), blocks + 1);
    b.release();
    b.release();
    EXPECT_EQ(b.pixels(), nullptr);
    EXPECT_EQ(rvl::testing::liveBlocks(), blocks);

    b.allocate();
    rvl::testing::failNextAllocations(1);
    b.allocate();
    rvl::testing::clearAllocationFaults();
    EXPECT_EQ(b.pixels(), nullptr);
    EXPECT_EQ(lastError(), b.failureText);
    EXPECT_EQ(rvl::testing::liveBlocks(), blocks);
  }
}

// A new page size releases all four buffers (a buffer of the old size would be overrun),
// and a buffer whose recorded size differs from the page counts as absent.
TEST_F(IplFrame, BuffersGoWithThePageSize) {
  for (const BufferExports& b : kBuffers) b.allocate();
  RVL_NewSize(nullptr, W + 4, H + 2, 8, 0);
  for (const BufferExports& b : kBuffers) EXPECT_EQ(b.pixels(), nullptr);

  makePage(W, H);
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
  ipl.iplDstBuffer32.width = W - 1;  // as if made for another page
  EXPECT_EQ(iplDst32(), nullptr);
  const Pixel64 before = at(2, 0, 0);
  runFilterOnPage("Invert", 0, FilterArgs{});
  EXPECT_FALSE(filteredPipeline([](uint8_t*, uint8_t*) { return true; }));
  EXPECT_EQ(at(2, 0, 0), before);
  ipl.iplSrcBuffer32.height = H + 1;
  EXPECT_EQ(RVL_IPLUpdateSrcBuffer32(), 0);
}

TEST_F(IplFrame, MaskToAlphaOfTheSource) {
  EXPECT_EQ(RVL_ApplyMaskToAlpha_IPLSrcRGBA(), nullptr);
  paintLayer();
  RVL_IPLAllocSrcBuffer32();
  EXPECT_EQ(RVL_ApplyMaskToAlpha_IPLSrcRGBA(), iplSrc32());
  EXPECT_EQ(iplSrc32()[3], 255);  // mask not enabled: untouched
  std::fill(page.mask.get(), page.mask.get() + W * H, uint16_t(0));
  RVL_EnableMask(1);
  RVL_ApplyMaskToAlpha_IPLSrcRGBA();
  EXPECT_EQ(iplSrc32()[3], 0);
}

// With a partly selected page, a filtered step changes the selected pixel fully, the
// protected one not at all and the half-selected one part of the way.
TEST_F(IplFrame, FilteredPipelineWritesBackThroughTheMask) {
  paintLayer();
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
  std::fill(page.mask.get(), page.mask.get() + W * H, uint16_t(65535));
  setMask(1, 0, 0);
  setMask(2, 0, 32768);
  RVL_EnableMask(1);
  const Pixel64 before = at(2, 2, 0);
  ASSERT_TRUE(filteredPipeline([](uint8_t* src, uint8_t* dst) {
    for (size_t i = 0; i < size_t(W) * H * 4; i += 4) {
      dst[i] = 200;
      dst[i + 1] = 200;
      dst[i + 2] = src[i + 2];
      dst[i + 3] = src[i + 3];
    }
    return true;
  }));
  EXPECT_EQ(at(2, 0, 0)[0], 200 << 8);
  EXPECT_EQ(at(2, 1, 0)[0], 8 << 8);
  EXPECT_GT(at(2, 2, 0)[0], before[0]);
  EXPECT_LT(at(2, 2, 0)[0], 200 << 8);
  EXPECT_EQ(at(2, 0, 1)[1], 200 << 8);
}

// A step that fails writes nothing back, in every pipeline.
TEST_F(IplFrame, FailedStepsLeaveTheLayer) {
  paintLayer();
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
  const std::vector<uint16_t> before(page.layerTable[2].pixels.get(), page.layerTable[2].pixels.get() + W * H * 4);
  auto spoil = [](uint8_t* b, size_t n) { std::memset(b, 0x55, n); };
  EXPECT_FALSE(filteredPipeline([&](uint8_t*, uint8_t* dst) { spoil(dst, W * H * 4); return false; }));
  EXPECT_FALSE(inPlacePipeline([&](uint8_t* src) { spoil(src, W * H * 4); return false; }));
  EXPECT_FALSE(colourPipeline(true, [&](uint8_t*, uint8_t* dst) { spoil(dst, W * H * 3); return false; }));
  EXPECT_FALSE(mergePipeline(0, 255, [&](uint8_t* dst) { spoil(dst, W * H * 4); return false; }));
  EXPECT_EQ(std::vector<uint16_t>(page.layerTable[2].pixels.get(), page.layerTable[2].pixels.get() + W * H * 4),
            before);
}

// The colour pipeline leaves every alpha as it was and releases both 24-bit buffers.
TEST_F(IplFrame, ColourPipelineKeepsAlphaAndReleasesItsBuffers) {
  paintLayer();
  set(2, 3, 3, {0x1000, 0x2000, 0x3000, 0x4000});
  set(2, 4, 3, {0, 0, 0, 0});
  ASSERT_TRUE(colourPipeline(true, [](uint8_t* src, uint8_t* dst) {
    for (size_t i = 0; i < size_t(W) * H * 3; ++i) dst[i] = uint8_t(255 - src[i]);
    return true;
  }));
  EXPECT_EQ(at(2, 3, 3), (Pixel64{0xEF00, 0xDF00, 0xCF00, 0x4000}));
  EXPECT_EQ(at(2, 4, 3)[3], 0);
  EXPECT_EQ(at(2, 5, 5), (Pixel64{uint16_t((255 - 40) << 8), uint16_t((255 - 40) << 8), 155 << 8, 0xFF00}));
  EXPECT_EQ(iplSrc24(), nullptr);
  EXPECT_EQ(iplDst24(), nullptr);
}

// The in-place pipeline refreshes from the layer before the step; the merge pipeline lays
// the result over the layer with its mode and opacity.
TEST_F(IplFrame, InPlaceAndMergePipelines) {
  paintLayer();
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
  std::memset(iplSrc32(), 0, size_t(W) * H * 4);  // stale: the pipeline refreshes it
  ASSERT_TRUE(inPlacePipeline([](uint8_t* src) {
    EXPECT_EQ(src[(3 * W + 5) * 4], 40);
    for (size_t i = 0; i < size_t(W) * H * 4; i += 4) src[i] = 255;
    return true;
  }));
  EXPECT_EQ(at(2, 5, 3), (Pixel64{0xFF00, 24 << 8, 100 << 8, 0xFF00}));

  ASSERT_TRUE(mergePipeline(0, 255, [](uint8_t* dst) {
    for (size_t i = 0; i < size_t(W) * H * 4; i += 4) {
      dst[i] = dst[i + 1] = dst[i + 2] = 0;
      dst[i + 3] = i == 0 ? 255 : 0;
    }
    return true;
  }));
  EXPECT_EQ(at(2, 0, 0)[0], 0);
  EXPECT_EQ(at(2, 5, 3)[0], 0xFF00);
}

// The page entry point reaches the current layer: Line Art Cleaner writes its thresholded
// drawing into the layer as it goes.
TEST_F(IplFrame, PageRunsReachTheLayer) {
  paintLayer();
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
  FilterArgs args;
  args.slider[0] = 200;  // threshold 51: brightness (8x + 8y + 100) div 3
  runFilterOnPage("Line Art Cleaner", 0, args);
  EXPECT_EQ(at(2, 0, 0)[0], 0);         // brightness 33
  EXPECT_EQ(at(2, 15, 11)[0], 0xFF00);  // brightness 105
}

}  // namespace
}  // namespace rvl::test
