// The image brush: loading (file, host buffer, blend buffer, strip), the limits of the
// brush buffers, sizing, turning through the rotation effect, colouring, saving, the copy
// into the blend buffer and the dabs that paint it.
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "brush/brush.h"
#include "brush/image_brush.h"
#include "brush/picture_source.h"
#include "external/imaging/file_write.h"
#include "support/brush_fixture.h"
#include "support/file_scratch.h"

namespace rvl::test {
namespace {

using Rgba = std::vector<uint8_t>;

// A w x h picture whose pixel (x, y) is f(x, y) (four bytes).
template <class F>
Rgba picture(int w, int h, F f) {
  Rgba out(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::array<uint8_t, 4> p = f(x, y);
      std::memcpy(&out[(size_t(y) * w + x) * 4], p.data(), 4);
    }
  return out;
}

// Distinct bytes for every pixel and channel of a picture up to 64 pixels wide.
std::array<uint8_t, 4> distinct(int x, int y) {
  return {uint8_t(x * 3 + y), uint8_t(200 - x - 2 * y), uint8_t(x ^ (y << 2)), uint8_t(40 + x * 2 + y * 5)};
}

void writePng(const std::string& path, int w, int h, const Rgba& rgba) {
  imaging::DestinationHandle d = imaging::IS3OpenFileDest(path.c_str(), 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(imaging::IS3WritePNG(d, rgba.data(), uint32_t(w), uint32_t(h), uint32_t(w) * 4, 8, 0, nullptr, 6, 0, 0,
                                 nullptr, 0),
            0u);
  ASSERT_NE(imaging::IS3CloseDest(d), 0u);
}

class ImageBrushTest : public BrushFixture {
 protected:
  static Pixel64 brushAt(int x, int y) {
    const uint16_t* p = imageBrush.pixels + (size_t(y) * imageBrush.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  static Pixel64 sizedAt(int x, int y) {
    const uint16_t* p = imageBrush.sized + (size_t(y) * imageBrush.sizedSide + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  static Pixel64 blendAt(int x, int y) {
    const uint16_t* p = page.blendBuffer + size_t(y) * page.brushStride + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  static void fillBlend(Pixel64 v) {
    for (int y = 0; y < page.brushBufferSize; ++y)
      for (int x = 0; x < page.brushBufferSize; ++x)
        std::memcpy(page.blendBuffer + size_t(y) * page.brushStride + size_t(x) * 4, v.data(), 8);
  }
  static Pixel64 expanded(std::array<uint8_t, 4> p) {
    return {uint16_t(p[0] << 8), uint16_t(p[1] << 8), uint16_t(p[2] << 8), uint16_t(p[3] << 8)};
  }
  // The brush as the host buffer f gives it, at the tip size (sized is then the brush).
  static void loadDistinct(int side) {
    const Rgba p = picture(side, side, distinct);
    RVL_LoadImageBrushFromRGBA32(p.data(), side, side);
  }
  static uint32_t layerCrc(int index) {
    const LayerSlot& s = page.layerTable[index];
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.pixels.get()), uInt(size_t(s.width) * s.height * 8)));
  }
  Scratch scratch{"image-brush"};
};

TEST_F(ImageBrushTest, LoadsAPngWithAlpha) {
  const Rgba p = picture(5, 3, distinct);
  writePng(scratch.path("brush.png"), 5, 3, p);
  RVL_LoadImageBrush(scratch.path("brush.png").c_str());
  ASSERT_TRUE(imageBrush.pixels);
  EXPECT_EQ(imageBrush.width, 5);
  EXPECT_EQ(imageBrush.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(brushAt(x, y), expanded(distinct(x, y))) << x << "," << y;
}

TEST_F(ImageBrushTest, PicturesBeyondTheBrushBuffersAndBadInputLeaveTheBrush) {
  loadDistinct(9);
  const Pixel64 before = brushAt(4, 4);
  writePng(scratch.path("wide.png"), 65, 64, picture(65, 64, distinct));
  writePng(scratch.path("tall.png"), 64, 65, picture(64, 65, distinct));
  writePng(scratch.path("narrow.png"), 3, 4, picture(3, 4, distinct));
  writeBytes(scratch.path("empty.png"), std::vector<uint8_t>{});
  writeText(scratch.path("text.png"), "not a picture at all");
  const Rgba big = picture(65, 65, distinct);
  struct Case {
    const char* what;
    void (*load)(const Rgba& big, const std::string& dir);
  };
  const Case cases[] = {
      {"file one pixel wider", [](const Rgba&, const std::string& d) { RVL_LoadImageBrush((d + "/wide.png").c_str()); }},
      {"file one pixel taller", [](const Rgba&, const std::string& d) { RVL_LoadImageBrush((d + "/tall.png").c_str()); }},
      {"empty file", [](const Rgba&, const std::string& d) { RVL_LoadImageBrush((d + "/empty.png").c_str()); }},
      {"unreadable file", [](const Rgba&, const std::string& d) { RVL_LoadImageBrush((d + "/text.png").c_str()); }},
      {"missing file", [](const Rgba&, const std::string& d) { RVL_LoadImageBrush((d + "/none.png").c_str()); }},
      {"null name", [](const Rgba&, const std::string&) { RVL_LoadImageBrush(nullptr); }},
      {"buffer 65 wide", [](const Rgba& b, const std::string&) { RVL_LoadImageBrushFromRGBA32(b.data(), 65, 64); }},
      {"buffer 65 high", [](const Rgba& b, const std::string&) { RVL_LoadImageBrushFromRGBA32(b.data(), 64, 65); }},
      {"null buffer", [](const Rgba&, const std::string&) { RVL_LoadImageBrushFromRGBA32(nullptr, 4, 4); }},
      {"zero width", [](const Rgba& b, const std::string&) { RVL_LoadImageBrushFromRGBA32(b.data(), 0, 4); }},
      {"negative height", [](const Rgba& b, const std::string&) { RVL_LoadImageBrushFromRGBA32(b.data(), 4, -4); }},
      {"strip taller than the buffers",
       [](const Rgba&, const std::string& d) { RVL_LoadImageBrushArray((d + "/tall.png").c_str()); }},
      {"strip of no frame", [](const Rgba&, const std::string& d) { RVL_LoadImageBrushArray((d + "/narrow.png").c_str()); }},
      {"strip unreadable", [](const Rgba&, const std::string& d) { RVL_LoadImageBrushArray((d + "/text.png").c_str()); }},
  };
  for (const Case& c : cases) {
    c.load(big, scratch.dir());
    EXPECT_EQ(imageBrush.width, 9) << c.what;
    EXPECT_EQ(brushAt(4, 4), before) << c.what;
    EXPECT_STREQ(RVL_GetLastError(), "") << c.what;
  }
  // The largest picture the buffers take is taken.
  RVL_LoadImageBrushFromRGBA32(big.data(), 64, 64);
  EXPECT_EQ(imageBrush.width, 64);
}

TEST_F(ImageBrushTest, NoPageNoBrush) {
  resetAll();  // the engine as loaded: no page, no brush buffers
  const Rgba p = picture(4, 4, distinct);
  RVL_LoadImageBrushFromRGBA32(p.data(), 4, 4);
  RVL_FillImageBrush(1, 2, 3);
  RVL_ColorImageBrush(1, 2, 3);
  RVL_CopyToImageBrush();
  RVL_SizeImageBrush();
  RVL_RotateImageBrush(90);
  RVL_CopyFromImageBrush(0);
  RVL_CopyFromImageBrushRotate(0);
  RVL_CopyFromImageBrushArray(0.5f);
  RVL_SaveImageBrush(scratch.path("none.png").c_str());
  EXPECT_FALSE(imageBrush.pixels);
  EXPECT_FALSE(fileExists(scratch.path("none.png")));
}

TEST_F(ImageBrushTest, TheBrushGoesWithThePage) {
  loadDistinct(9);
  RVL_SizeImageBrush();
  RVL_RotateImageBrush(90);
  ASSERT_TRUE(imageBrush.rotated);
  RVL_DeleteImage();
  EXPECT_FALSE(imageBrush.pixels);
  EXPECT_FALSE(imageBrush.sized);
  EXPECT_FALSE(imageBrush.rotated);
}

TEST_F(ImageBrushTest, CopyToImageBrushTakesTheBlendBuffersTipSquare) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint16_t* p = page.blendBuffer + size_t(y) * page.brushStride + size_t(x) * 4;
      p[0] = uint16_t(x * 1000), p[1] = uint16_t(y * 1000), p[2] = uint16_t(x + y), p[3] = uint16_t(65535 - x);
    }
  RVL_CopyToImageBrush();
  ASSERT_EQ(imageBrush.width, 9);
  ASSERT_EQ(imageBrush.height, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(brushAt(x, y), (Pixel64{uint16_t(x * 1000), uint16_t(y * 1000), uint16_t(x + y), uint16_t(65535 - x)}));
}

TEST_F(ImageBrushTest, FillAndColour) {
  RVL_ColorImageBrush(0x112, 0x80, 0xFF);  // no brush yet: made at the tip size, all 65535, then coloured
  ASSERT_EQ(imageBrush.width, 9);
  EXPECT_EQ(brushAt(8, 8), (Pixel64{0x12 * 257, 0x80 * 257, 65535, 65535}));

  const Rgba p = picture(3, 2, distinct);
  RVL_LoadImageBrushFromRGBA32(p.data(), 3, 2);
  RVL_ColorImageBrush(10, 20, 30);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(brushAt(x, y), (Pixel64{2570, 5140, 7710, uint16_t(distinct(x, y)[3] << 8)})) << "alpha kept";

  RVL_SetSize(5);
  RVL_FillImageBrush(255, 0, 7);
  ASSERT_EQ(imageBrush.width, 5);
  ASSERT_EQ(imageBrush.height, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(brushAt(x, y), (Pixel64{65535, 0, 1799, 65535}));

  RVL_SetSize(0);
  RVL_FillImageBrush(1, 1, 1);
  EXPECT_EQ(imageBrush.width, 5) << "no tip, no fill";
}

TEST_F(ImageBrushTest, SaveWritesAnOpaquePngOfTheFillAt72Dpi) {
  RVL_SetSize(6);
  RVL_FillImageBrush(200, 100, 50);
  const std::string path = scratch.path("saved.png");
  RVL_SaveImageBrush(path.c_str());
  Picture32 read{};
  ASSERT_TRUE(readPictureFile(path.c_str(), read));
  EXPECT_EQ(read.width, 6);
  EXPECT_EQ(read.height, 6);
  for (int i = 0; i < 36; ++i) {
    const uint8_t* px = read.pixels + i * 4;
    EXPECT_EQ((std::array<uint8_t, 4>{px[0], px[1], px[2], px[3]}), (std::array<uint8_t, 4>{200, 100, 50, 255}));
  }
  releasePicture(read);
  // IHDR colour type 6 (RGBA, 8 bits) and pHYs of 2834 pixels per metre both ways.
  const std::vector<uint8_t> bytes = readBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  const size_t ihdr = text.find("IHDR");
  ASSERT_NE(ihdr, std::string::npos);
  EXPECT_EQ(bytes[ihdr + 12], 8);
  EXPECT_EQ(bytes[ihdr + 13], 6);
  const size_t phys = text.find("pHYs");
  ASSERT_NE(phys, std::string::npos);
  const uint8_t expected[9] = {0, 0, 0x0B, 0x12, 0, 0, 0x0B, 0x12, 1};
  EXPECT_EQ(std::memcmp(&bytes[phys + 4], expected, 9), 0);

  // A file that cannot be created is reported; without a brush nothing is written.
  RVL_SaveImageBrush(scratch.path("no/such/dir.png").c_str());
  EXPECT_STREQ(RVL_GetLastError(), "SaveImageBrush Excpt");
  RVL_DeleteImage();
  RVL_SaveImageBrush(scratch.path("nothing.png").c_str());
  EXPECT_FALSE(fileExists(scratch.path("nothing.png")));
}

TEST_F(ImageBrushTest, SizingToTheTip) {
  // 18 x 18 of uniform 2 x 2 blocks shrinks to 9 x 9 with each block's colour exactly.
  auto block = [](int x, int y) { return distinct(x / 2, y / 2); };
  Rgba p = picture(18, 18, block);
  RVL_LoadImageBrushFromRGBA32(p.data(), 18, 18);
  RVL_SizeImageBrush();
  ASSERT_EQ(imageBrush.sizedSide, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(sizedAt(x, y), expanded(distinct(x, y))) << x << "," << y;

  // 18 x 9 is stretched to the square: halved across, kept down.
  p = picture(18, 9, [](int x, int y) { return distinct(x / 2, y); });
  RVL_LoadImageBrushFromRGBA32(p.data(), 18, 9);
  RVL_SizeImageBrush();
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(sizedAt(x, y), expanded(distinct(x, y))) << x << "," << y;

  // As wide as the tip but lower: scaled to the square, never copied past its rows.
  p = picture(9, 3, [](int, int) { return std::array<uint8_t, 4>{10, 20, 30, 255}; });
  RVL_LoadImageBrushFromRGBA32(p.data(), 9, 3);
  RVL_SizeImageBrush();
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(sizedAt(x, y), (Pixel64{2560, 5120, 7680, 65280}));

  // A uniform 3 x 3 enlarged to 20 x 20 stays uniform; the tip side is the buffer-held size.
  p = picture(3, 3, [](int, int) { return std::array<uint8_t, 4>{1, 2, 3, 4}; });
  RVL_LoadImageBrushFromRGBA32(p.data(), 3, 3);
  RVL_SetSize(20);
  RVL_SizeImageBrush();
  ASSERT_EQ(imageBrush.sizedSide, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(sizedAt(x, y), (Pixel64{256, 512, 768, 1024}));
  RVL_SetSize(900);  // beyond the 64-pixel buffers
  RVL_SizeImageBrush();
  EXPECT_EQ(imageBrush.sizedSide, 64);
  RVL_SetSize(0);
  RVL_SizeImageBrush();
  EXPECT_EQ(imageBrush.sizedSide, 64) << "no tip: nothing sized";
}

TEST_F(ImageBrushTest, CopyFromImageBrushWeighsTheOldLoad) {
  loadDistinct(9);
  const Pixel64 old{40000, 20000, 1000, 65535};
  struct Case {
    int strength;
    uint32_t d;  // trunc(strength * 2.559), strengths held to 0..100
  };
  for (const Case c : {Case{0, 0}, Case{-5, 0}, Case{50, 127}, Case{100, 255}, Case{150, 255}}) {
    fillBlend(old);
    RVL_CopyFromImageBrush(c.strength);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) {
        const Pixel64 s = expanded(distinct(x, y));
        Pixel64 want = s;
        if (c.d != 0)
          for (int ch = 0; ch < 4; ++ch) want[ch] = uint16_t((c.d * old[ch] + s[ch] * (255 - c.d)) >> 8);
        ASSERT_EQ(blendAt(x, y), want) << c.strength << " at " << x << "," << y;
      }
    EXPECT_EQ(blendAt(9, 0), old) << "outside the tip square";
    EXPECT_EQ(blendAt(0, 9), old);
  }
  // Strength 100: 255/256 of the old load stays and the brush adds nothing.
  fillBlend(old);
  RVL_CopyFromImageBrush(100);
  EXPECT_EQ(blendAt(3, 3), (Pixel64{uint16_t(40000 * 255 / 256), uint16_t(20000 * 255 / 256), uint16_t(1000 * 255 / 256),
                                    uint16_t(65535 * 255 / 256)}));
}

// Turning: quarter turns move whole pixels, clockwise by the angle.
TEST_F(ImageBrushTest, RotationByQuarterTurnsIsExact) {
  loadDistinct(9);
  RVL_RotateImageBrush(90);
  EXPECT_FALSE(imageBrush.rotated) << "nothing sized yet";
  RVL_CopyFromImageBrushRotate(0);  // nothing turned: the blend buffer stays
  EXPECT_EQ(blendAt(0, 0), (Pixel64{0, 0, 0, 0}));

  RVL_SizeImageBrush();
  constexpr int S = 9;
  struct Case {
    int degrees;
    int (*sourceX)(int x, int y);
    int (*sourceY)(int x, int y);
  };
  const Case cases[] = {
      {0, [](int x, int) { return x; }, [](int, int y) { return y; }},
      {90, [](int, int y) { return y; }, [](int x, int) { return S - 1 - x; }},
      {180, [](int x, int) { return S - 1 - x; }, [](int, int y) { return S - 1 - y; }},
      {-90, [](int, int y) { return S - 1 - y; }, [](int x, int) { return x; }},
      {450, [](int, int y) { return y; }, [](int x, int) { return S - 1 - x; }},
  };
  for (const Case& c : cases) {
    RVL_RotateImageBrush(c.degrees);
    ASSERT_TRUE(imageBrush.ready);
    RVL_CopyFromImageBrushRotate(0);
    for (int y = 0; y < S; ++y)
      for (int x = 0; x < S; ++x)
        ASSERT_EQ(blendAt(x, y), expanded(distinct(c.sourceX(x, y), c.sourceY(x, y))))
            << c.degrees << " degrees at " << x << "," << y;
  }
  // With strength the old load is kept: (b * blend + (255 - b) * byte * 256) >> 8.
  fillBlend({1000, 2000, 3000, 4000});
  RVL_RotateImageBrush(180);
  RVL_CopyFromImageBrushRotate(40);  // b = trunc(102.36) = 102
  const Pixel64 s = expanded(distinct(S - 1, S - 1));
  const Pixel64 old{1000, 2000, 3000, 4000};
  Pixel64 want;
  for (int ch = 0; ch < 4; ++ch) want[ch] = uint16_t((102 * old[ch] + 153 * s[ch]) >> 8);
  EXPECT_EQ(blendAt(0, 0), want);
}

TEST_F(ImageBrushTest, TheReadyFlagFollowsTheSizedBrush) {
  loadDistinct(9);
  RVL_SizeImageBrush();
  RVL_RotateImageBrush(90);
  ASSERT_TRUE(imageBrush.ready);
  RVL_SizeImageBrush();  // the same brush at the same size: the rotation source still matches
  EXPECT_TRUE(imageBrush.ready);
  RVL_ColorImageBrush(1, 2, 3);
  RVL_SizeImageBrush();
  EXPECT_FALSE(imageBrush.ready);
  fillBlend({7, 7, 7, 7});
  RVL_CopyFromImageBrushRotate(0);
  EXPECT_EQ(blendAt(4, 4), (Pixel64{7, 7, 7, 7})) << "a turn of another brush is not copied";
  RVL_RotateImageBrush(90);
  RVL_CopyFromImageBrushRotate(0);
  EXPECT_EQ(blendAt(4, 4), (Pixel64{256, 512, 768, uint16_t(distinct(4, 4)[3] << 8)}));
  // A new size: new buffers, turned anew.
  RVL_SetSize(4);
  RVL_CopyFromImageBrush(0);
  EXPECT_FALSE(imageBrush.ready);
  RVL_RotateImageBrush(90);
  EXPECT_EQ(imageBrush.rotatedSide, 4);
}

TEST_F(ImageBrushTest, StripFramesByPosition) {
  // Eight 4 x 4 frames side by side, frame k of one colour (k, 10k, 200 - k, 255).
  const Rgba strip = picture(32, 4, [](int x, int) {
    const int k = x / 4;
    return std::array<uint8_t, 4>{uint8_t(k), uint8_t(10 * k), uint8_t(200 - k), 255};
  });
  writePng(scratch.path("strip.png"), 32, 4, strip);
  RVL_LoadImageBrushArray(scratch.path("strip.png").c_str());
  ASSERT_EQ(imageBrush.frames, 8);
  ASSERT_EQ(imageBrush.width, 4);
  ASSERT_EQ(imageBrush.height, 4);
  auto frameColour = [](int k) { return Pixel64{uint16_t(k << 8), uint16_t((10 * k) << 8), uint16_t((200 - k) << 8), 65280}; };
  EXPECT_EQ(brushAt(3, 3), frameColour(0)) << "the brush starts as the first frame";
  const float belowOne = std::nextafter(1.0f, 0.0f);
  struct Case {
    float position;
    int frame;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const Case c : {Case{0.0f, 0}, Case{0.5f, 4}, Case{belowOne, 7}, Case{0.124f, 0}, Case{0.125f, 1},
                       Case{1.0f, 7}, Case{2.5f, 7}, Case{inf, 7}, Case{-0.1f, 0}, Case{-inf, 0}, Case{nan, 0}}) {
    RVL_CopyFromImageBrushArray(c.position);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(brushAt(x, y), frameColour(c.frame)) << c.position;
  }
  // Another brush loaded in between: the frame brings its own size back.
  loadDistinct(9);
  RVL_CopyFromImageBrushArray(0.3f);
  EXPECT_EQ(imageBrush.width, 4);
  EXPECT_EQ(brushAt(0, 0), frameColour(2));
}

TEST_F(ImageBrushTest, FailedAllocationsKeepTheOldBrush) {
  loadDistinct(9);
  const Rgba p = picture(8, 8, distinct);
  rvl::testing::failAllocationsAbove(100);
  RVL_LoadImageBrushFromRGBA32(p.data(), 8, 8);
  EXPECT_STREQ(RVL_GetLastError(), "LoadImageBrushFromRGBA32 Excpt");
  RVL_FillImageBrush(1, 2, 3);
  EXPECT_STREQ(RVL_GetLastError(), "FillImageBrush Excpt");
  rvl::testing::clearAllocationFaults();
  EXPECT_EQ(imageBrush.width, 9);
  EXPECT_EQ(brushAt(2, 3), expanded(distinct(2, 3)));
  rvl::testing::failAllocationsAbove(100);
  RVL_SizeImageBrush();
  EXPECT_STREQ(RVL_GetLastError(), "SizeImageBrush Excpt");
  rvl::testing::clearAllocationFaults();
  RVL_SizeImageBrush();
  rvl::testing::failAllocationsAbove(100);
  RVL_RotateImageBrush(90);
  EXPECT_STREQ(RVL_GetLastError(), "RotateImageBrush Excpt");
  rvl::testing::clearAllocationFaults();
  RVL_CopyFromImageBrushRotate(0);  // no turn was made: nothing to copy
  RVL_RotateImageBrush(90);
  EXPECT_TRUE(imageBrush.turned);
}

// Dabs paint the brush from the blend buffer; with the image-brush mode its alpha is the
// coverage. Over a transparent layer a full-coverage tip pixel gets the brush colour and
// alpha ((65535 * A) >> 16 * 65535) >> 16.
TEST_F(ImageBrushTest, ADabPaintsTheBrushWithItsAlphaAsCoverage) {
  const Rgba p = picture(9, 9, [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x * 20), uint8_t(y * 20), 99, uint8_t(x == 4 ? 128 : 255)};
  });
  RVL_LoadImageBrushFromRGBA32(p.data(), 9, 9);
  RVL_SetBlendStrength(128);
  RVL_SetImageBrushMode(1);
  RVL_CopyFromImageBrush(0);
  RVL_DrawDabGrit(20, 20, 0, 0, 0);
  // Tip pixel (4, 4) lies at page (20, 20): alpha 128 << 8 = 32768 gives coverage 32767.
  EXPECT_EQ(at(2, 20, 20), (Pixel64{80 << 8, 80 << 8, 99 << 8, (32767u * 65535u) >> 16}));
  // Tip pixel (5, 4) at (21, 20): alpha 65280 gives coverage 65279.
  EXPECT_EQ(at(2, 21, 20), (Pixel64{100 << 8, 80 << 8, 99 << 8, (65279u * 65535u) >> 16}));
  EXPECT_EQ(at(2, 16, 16)[3], 0) << "outside the round tip";
}

// A stroke with an image brush, stamped and turned, against golden checksums of the layer;
// the dab loop that skips the per-pixel variations and the general one paint alike.
TEST_F(ImageBrushTest, GoldenStroke) {
  const Rgba p = picture(24, 24, [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x * 10), uint8_t(255 - y * 10), uint8_t((x * y) & 255),
                                  uint8_t(std::min(255, 60 + x * 8))};
  });
  struct Case {
    const char* what;
    bool mixed;  // primary colour strength 60 and the load remixed by every dab
    uint32_t stamped, turned;
  };
  const Case cases[] = {{"plain", false, 0xdac68f4bu, 0xe7ccae94u}, {"mixed", true, 0x166778deu, 0x66dde291u}};
  for (const Case& c : cases)
    for (bool fast : {true, false}) {
      resetAll();
      SetUp();
      rvl::testing::setDabFastPath(fast);
      RVL_LoadImageBrushFromRGBA32(p.data(), 24, 24);
      hardTool(15, 80, 160);
      RVL_SetImageBrushMode(1);
      if (c.mixed) {
        RVL_SetBlendPrimaryColorStrength(60);
        RVL_SetBlendRemix(1);
      }
      set(2, 0, 0, {1, 2, 3, 4});
      for (int i = 0; i < 12; ++i) {
        RVL_CopyFromImageBrush(i % 3 == 0 ? 0 : 30);
        RVL_DrawDabGrit(6 + i * 3, 10 + (i * 7) % 20, 0x4000, 0x8000, 0xC000);
      }
      EXPECT_EQ(layerCrc(2), c.stamped) << c.what << (fast ? " fast " : " general ") << std::hex << layerCrc(2);
      for (int i = 0; i < 12; ++i) {
        RVL_SizeImageBrush();
        RVL_RotateImageBrush(i * 30);
        RVL_CopyFromImageBrushRotate(10);
        RVL_DrawDabGrit(40 - i * 3, 30 - (i * 5) % 20, 0x4000, 0x8000, 0xC000);
      }
      EXPECT_EQ(layerCrc(2), c.turned) << c.what << (fast ? " fast " : " general ") << std::hex << layerCrc(2);
    }
  rvl::testing::setDabFastPath(true);
}

}  // namespace
}  // namespace rvl::test
