// Copy and paste through the in-process clipboard, and screen capture through the test
// screen: round trips, the three paste strengths, clipping at the page edges, the mask,
// and DIB blocks from other programs, good and malformed.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "brush/image_brush.h"
#include "exchange/clipboard.h"
#include "exchange/exchange.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"
#include "platform/screen.h"
#include "support/file_scratch.h"
#include "support/layer_fixture.h"
#include "support/xvfb.h"

namespace rvl::test {
namespace {

using Rgba = std::array<uint8_t, 4>;

// Little-endian DIB builder for hand-made blocks.
struct DibBytes {
  std::vector<uint8_t> b;
  void u16(uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  }
  // A header of headerBytes (40, 108, 124) with masks (R, G, B, A) filled in where the
  // header has room for them.
  void header(uint32_t headerBytes, int32_t w, int32_t h, uint32_t bits, uint32_t compression,
              std::array<uint32_t, 4> masks = {0, 0, 0, 0}, uint32_t coloursUsed = 0) {
    u32(headerBytes);
    u32(uint32_t(w));
    u32(uint32_t(h));
    u16(1);
    u16(bits);
    u32(compression);
    u32(0);
    u32(2835);
    u32(2835);
    u32(coloursUsed);
    u32(0);
    if (headerBytes >= 56)
      for (uint32_t m : masks) u32(m);
    while (b.size() < headerBytes) b.push_back(0);
  }
};

class ClipboardTest : public LayerFixture {
 protected:
  void SetUp() override {
    platform::testing::resetClipboard();
    platform::testing::setScreenPicture(nullptr, 0, 0);
    LayerFixture::SetUp();
  }
  void TearDown() override {
    LayerFixture::TearDown();
    platform::testing::resetClipboard();
    platform::testing::useSystemScreen();
  }
  // The current layer's RGBA32 (high bytes).
  static std::vector<uint8_t> layer32() {
    std::vector<uint8_t> out(size_t(page.pageWidth) * page.pageHeight * 4);
    RVL_GetRGBA32Layer(out.data(), page.pageWidth * 4, page.currentLayerIndex);
    return out;
  }
  static Rgba px(const std::vector<uint8_t>& p, int w, int x, int y) {
    const uint8_t* q = p.data() + (size_t(y) * w + x) * 4;
    return {q[0], q[1], q[2], q[3]};
  }
  // A picture whose pixel (x, y) is (x, y, 7, 255 - x) (distinct on small sizes).
  static std::vector<uint8_t> coded(int w, int h) {
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* q = out.data() + (size_t(y) * w + x) * 4;
        q[0] = uint8_t(x);
        q[1] = uint8_t(y);
        q[2] = 7;
        q[3] = uint8_t(255 - x);
      }
    return out;
  }
  static void copy(const std::vector<uint8_t>& pic, int w, int h) {
    RVL_RGBA32ToClipboardRect(pic.data(), 0, 0, w, h, 0);
  }
  static void loadLayer(const std::vector<uint8_t>& pic) {
    RVL_LoadRGBA32Layer(pic.data(), page.pageWidth * 4, page.currentLayerIndex, 0, 0, page.pageWidth,
                        page.pageHeight, 0);
  }
  // The clipboard picture as the engine reads it (w = h = 0 when none).
  static std::vector<uint8_t> clipboardPicture(int& w, int& h) {
    w = h = 0;
    if (!RVL_FromClipboard()) return {};
    w = newRGBA.width;
    h = newRGBA.height;
    std::vector<uint8_t> out(newRGBA.pixels.get(), newRGBA.pixels.get() + size_t(w) * h * 4);
    deleteNewRGBA();
    return out;
  }
};

TEST_F(ClipboardTest, WholeLayerRoundTripsExactly) {
  const auto pic = coded(W, H);
  loadLayer(pic);
  RVL_ToClipboard();
  RVL_Clear(0, 0, 0, 0);
  ASSERT_EQ(RVL_FromClipboardInto(0, 0, 0), 1);
  EXPECT_EQ(layer32(), pic);
  EXPECT_EQ(newRGBA.pixels.get(), nullptr);  // the paste empties the new RGBA
}

TEST_F(ClipboardTest, RectangleCopyTakesEitherCornerOrder) {
  const auto pic = coded(W, H);
  loadLayer(pic);
  for (auto c : {std::array<int, 4>{2, 3, 9, 8}, std::array<int, 4>{9, 8, 2, 3}, std::array<int, 4>{9, 3, 2, 8}}) {
    RVL_ToClipboardRect(c[0], c[1], c[2], c[3]);
    int w, h;
    const auto got = clipboardPicture(w, h);
    ASSERT_EQ(w, 7);
    ASSERT_EQ(h, 5);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(px(got, w, x, y), px(pic, W, x + 2, y + 3));
  }
}

TEST_F(ClipboardTest, MaskedCopiesClearAlphaWhereMaskIsZero) {
  const auto pic = solid(W, H, {10, 20, 30, 200});
  loadLayer(pic);
  RVL_EnableMask(1);
  setMask(4, 5, 0);
  RVL_ToClipboard();
  int w, h;
  auto got = clipboardPicture(w, h);
  ASSERT_EQ(w, W);
  EXPECT_EQ(px(got, w, 4, 5)[3], 0);
  EXPECT_EQ(px(got, w, 5, 5), (Rgba{10, 20, 30, 200}));

  // The caller's picture laid at page (3, 4): its pixel (1, 1) meets the zero mask pixel;
  // the caller's buffer itself is left alone.
  auto caller = solid(3, 3, {1, 2, 3, 255});
  const auto before = caller;
  RVL_RGBA32ToClipboardRect(caller.data(), 3, 4, 3, 3, 1);
  EXPECT_EQ(caller, before);
  got = clipboardPicture(w, h);
  ASSERT_EQ(w, 3);
  EXPECT_EQ(px(got, 3, 1, 1)[3], 0);
  EXPECT_EQ(px(got, 3, 0, 0)[3], 255);
  // Mask switch off: no masking.
  RVL_RGBA32ToClipboardRect(caller.data(), 3, 4, 3, 3, 0x100);
  got = clipboardPicture(w, h);
  EXPECT_EQ(px(got, 3, 1, 1)[3], 255);
}

TEST_F(ClipboardTest, PlainPasteCentresAndCutsAtTheEdges) {
  const auto pic = solid(5, 3, {9, 8, 7, 255});
  copy(pic, 5, 3);
  // Centred at (5, 6): the top-left corner lands at (5 - 2, 6 - 1).
  ASSERT_EQ(RVL_FromClipboardInto(5, 6, 1), 1);
  auto got = layer32();
  EXPECT_EQ(px(got, W, 3, 5), (Rgba{9, 8, 7, 255}));
  EXPECT_EQ(px(got, W, 7, 7), (Rgba{9, 8, 7, 255}));
  EXPECT_EQ(px(got, W, 2, 5)[3], 0);
  EXPECT_EQ(px(got, W, 8, 5)[3], 0);
  // Centre switch 2 counts as off; a paste past the bottom-right corner is cut.
  RVL_Clear(0, 0, 0, 0);
  ASSERT_EQ(RVL_FromClipboardInto(W - 2, H - 1, 2), 1);
  got = layer32();
  EXPECT_EQ(px(got, W, W - 1, H - 1), (Rgba{9, 8, 7, 255}));
  EXPECT_EQ(px(got, W, W - 3, H - 1)[3], 0);
}

TEST_F(ClipboardTest, FixedResultsAndPastesOfNothing) {
  // Nothing on the clipboard: every paste reports false and changes nothing.
  const auto pic = coded(W, H);
  loadLayer(pic);
  EXPECT_EQ(RVL_FromClipboard(), 0);
  EXPECT_EQ(RVL_FromClipboardInto(0, 0, 0), 0);
  EXPECT_EQ(RVL_FromClipboardIntoEX(0, 0, 1.0f, 0, 0, 0), 0);
  EXPECT_EQ(RVL_FromClipboardIntoEX2(0, 0, 10, 0, 0, 0, 255), 0);
  EXPECT_EQ(RVL_FromClipboardIntoEX2_1602(0, 0, 10, 0, 0, 0), 0);
  EXPECT_EQ(layer32(), pic);
  // With a picture the EX forms still report false, though they paste.
  copy(solid(2, 2, {50, 60, 70, 255}), 2, 2);
  EXPECT_EQ(RVL_FromClipboardIntoEX(0, 0, 1.0f, 0, 0, 0), 0);
  EXPECT_EQ(px(layer32(), W, 1, 1), (Rgba{50, 60, 70, 255}));
  EXPECT_EQ(RVL_FromClipboardIntoEX2(4, 4, 2, 0, 0, 0, 255), 0);
  EXPECT_EQ(px(layer32(), W, 5, 5), (Rgba{50, 60, 70, 255}));
  EXPECT_EQ(newRGBA.pixels.get(), nullptr);
  // A busy clipboard: copies keep nothing and leak nothing, the read reports false.
  platform::testing::resetClipboard();
  const int64_t live = platform::testing::liveGlobalBlocks();
  platform::testing::setClipboardBusy(true);
  RVL_ToClipboard();
  EXPECT_EQ(platform::testing::liveGlobalBlocks(), live);
  EXPECT_EQ(RVL_FromClipboard(), 0);
  platform::testing::setClipboardBusy(false);
  platform::testing::setClipboardRefuses(true);
  RVL_ToClipboard();
  EXPECT_EQ(platform::testing::liveGlobalBlocks(), live);
  EXPECT_TRUE(platform::testing::clipboardBytes().empty());
  EXPECT_FALSE(platform::testing::clipboardIsOpen());
}

TEST_F(ClipboardTest, ScaledAndTurnedPastes) {
  // 2 x 2 picture: red, green / blue, white (all opaque).
  const std::vector<uint8_t> pic = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  struct Case {
    float scale;
    int angle;
    int w, h;                   // size of the pasted picture
    Rgba topLeft, bottomRight;  // its corners
  } cases[] = {
      {2.0f, 0, 4, 4, {255, 0, 0, 255}, {255, 255, 255, 255}},
      {0.5f, 0, 1, 1, {255, 0, 0, 255}, {255, 0, 0, 255}},
      // A quarter turn counter-clockwise: green goes to the top left, blue to the bottom right.
      {1.0f, 90, 2, 2, {0, 255, 0, 255}, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle * 100 + int(c.scale * 10));
    RVL_Clear(0, 0, 0, 0);
    copy(pic, 2, 2);
    RVL_FromClipboardIntoEX(3, 2, c.scale, c.angle, 0, 0);
    const auto got = layer32();
    EXPECT_EQ(px(got, W, 3, 2), c.topLeft);
    EXPECT_EQ(px(got, W, 3 + c.w - 1, 2 + c.h - 1), c.bottomRight);
    EXPECT_EQ(px(got, W, 3 + c.w, 2)[3], 0);
    EXPECT_EQ(px(got, W, 3, 2 + c.h)[3], 0);
  }
}

TEST_F(ClipboardTest, FittedPasteSizesAndClipsAtEveryEdge) {
  makePage(120, 80);
  // 400 x 200 of one colour fitted to 100: a 100 x 50 paste.
  copy(solid(400, 200, {30, 40, 50, 255}), 400, 200);
  RVL_FromClipboardIntoEX2_1602(10, 20, 100, 0, 0, 0);
  auto got = layer32();
  EXPECT_EQ(px(got, 120, 10, 20), (Rgba{30, 40, 50, 255}));
  EXPECT_EQ(px(got, 120, 109, 69), (Rgba{30, 40, 50, 255}));
  EXPECT_EQ(px(got, 120, 110, 20)[3], 0);
  EXPECT_EQ(px(got, 120, 10, 70)[3], 0);

  // A 100 x 10 picture whose red is its column and green its row, pasted at size 100
  // (no resampling) at each edge: what lands on the page is the picture's matching part.
  const auto pic = coded(100, 10);
  struct Case {
    int x, y;
    int firstColumn, firstRow;  // the picture's pixel at the first page pixel it covers
    int pageX, pageY;
  } cases[] = {{-30, 5, 30, 0, 0, 5}, {5, -4, 0, 4, 5, 0}, {50, 5, 0, 0, 50, 5}, {5, 75, 0, 0, 5, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 1000 + c.y);
    RVL_Clear(0, 0, 0, 0);
    copy(pic, 100, 10);
    RVL_FromClipboardIntoEX2(c.x, c.y, 100, 0, 0, 0, 255);
    got = layer32();
    const int lastX = std::min(119, c.x + 99), lastY = std::min(79, c.y + 9);
    for (int y = c.pageY; y <= lastY; ++y)
      for (int x = c.pageX; x <= lastX; ++x) {
        const Rgba want = {uint8_t(c.firstColumn + x - c.pageX), uint8_t(c.firstRow + y - c.pageY), 7,
                           uint8_t(255 - (c.firstColumn + x - c.pageX))};
        ASSERT_EQ(px(got, 120, x, y)[0], want[0]);
        ASSERT_EQ(px(got, 120, x, y)[1], want[1]);
      }
    // Nothing outside the pasted rectangle.
    size_t covered = 0;
    for (size_t i = 3; i < got.size(); i += 4) covered += got[i] != 0;
    EXPECT_EQ(covered, size_t(lastX - c.pageX + 1) * size_t(lastY - c.pageY + 1));
  }
  // Entirely outside: nothing changes, and the new RGBA is emptied.
  RVL_Clear(0, 0, 0, 0);
  copy(pic, 100, 10);
  RVL_FromClipboardIntoEX2(-200, 5, 100, 0, 0, 0, 255);
  got = layer32();
  for (size_t i = 3; i < got.size(); i += 4) ASSERT_EQ(got[i], 0);
  EXPECT_EQ(newRGBA.pixels.get(), nullptr);
}

TEST_F(ClipboardTest, FittedPasteOpacityAngleAndMask) {
  const auto white = solid(W, H, {255, 255, 255, 255});
  copy(solid(4, 2, {0, 0, 0, 255}), 4, 2);
  loadLayer(white);
  RVL_FromClipboardIntoEX2(0, 0, 4, 0, 0, 0, 128);
  const Rgba half = px(layer32(), W, 0, 0);
  EXPECT_GT(half[0], 100);
  EXPECT_LT(half[0], 155);
  // Angle 360 does not turn (4 x 2 stays 4 x 2), 90 does (2 x 4).
  for (auto [angle, w, h] : {std::array<int, 3>{360, 4, 2}, std::array<int, 3>{90, 2, 4}}) {
    loadLayer(white);
    copy(solid(4, 2, {0, 0, 0, 255}), 4, 2);
    RVL_FromClipboardIntoEX2(0, 0, 4, angle, 0, 0, 255);
    const auto got = layer32();
    EXPECT_EQ(px(got, W, w - 1, h - 1)[0], 0) << angle;
    EXPECT_EQ(px(got, W, w, 0)[0], 255) << angle;
    EXPECT_EQ(px(got, W, 0, h)[0], 255) << angle;
  }
  // The mask protects where it is zero.
  loadLayer(white);
  RVL_EnableMask(1);
  setMask(1, 1, 0);
  copy(solid(4, 2, {0, 0, 0, 255}), 4, 2);
  RVL_FromClipboardIntoEX2(0, 0, 4, 0, 0, 0, 255);
  const auto got = layer32();
  EXPECT_EQ(px(got, W, 1, 1), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(px(got, W, 2, 1), (Rgba{0, 0, 0, 255}));
}

TEST_F(ClipboardTest, PasteIntoImageBrushAndFile) {
  makePage(32, 32);
  RVL_CreateImage(nullptr, 32, 32, 80, 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(RVL_CreateLayer(i, 32, 32), 1);
  RVL_SetLayer(2);
  copy(solid(128, 32, {200, 100, 50, 255}), 128, 32);
  RVL_FromClipboardToImageBrush(64);
  ASSERT_EQ(imageBrush.width, 64);
  ASSERT_EQ(imageBrush.height, 64);
  auto alphaAt = [](int x, int y) { return imageBrush.pixels[(size_t(y) * 64 + x) * 4 + 3]; };
  EXPECT_EQ(alphaAt(10, 23), 0);
  EXPECT_GT(alphaAt(10, 24), 0);
  EXPECT_GT(alphaAt(10, 39), 0);
  EXPECT_EQ(alphaAt(10, 40), 0);
  EXPECT_EQ(newRGBA.pixels.get(), nullptr);

  Scratch scratch("clipboard");
  const std::string path = scratch.path("pasted.png");
  const auto pic = coded(6, 4);
  copy(pic, 6, 4);
  RVL_FromClipboardToFile(path.c_str(), ".png", 72);
  ASSERT_EQ(RVL_ReadFromFile(path.c_str()), 1);
  ASSERT_EQ(newRGBA.width, 6);
  EXPECT_EQ(std::vector<uint8_t>(newRGBA.pixels.get(), newRGBA.pixels.get() + pic.size()), pic);
  // And back onto the clipboard from the file.
  platform::testing::resetClipboard();
  EXPECT_EQ(RVL_ToClipboardFromFile(path.c_str()), 1);
  int w, h;
  EXPECT_EQ(clipboardPicture(w, h), pic);
  EXPECT_EQ(RVL_ToClipboardFromFile(scratch.path("missing.png").c_str()), 0);
}

TEST_F(ClipboardTest, ReadsForeignDibForms) {
  // Two rows of two pixels each, top row (10, 20, 30) (40, 50, 60), bottom row
  // (70, 80, 90) (100, 110, 120), in each form.
  const uint8_t rgb[2][2][3] = {{{10, 20, 30}, {40, 50, 60}}, {{70, 80, 90}, {100, 110, 120}}};
  auto rows24 = [&](DibBytes& d, bool bottomUp) {
    for (int r = 0; r < 2; ++r) {
      const int y = bottomUp ? 1 - r : r;
      for (int x = 0; x < 2; ++x)
        for (int c = 2; c >= 0; --c) d.b.push_back(rgb[y][x][c]);
      d.b.push_back(0);  // rows padded to 4 bytes: 6 + 2
      d.b.push_back(0);
    }
  };
  struct Case {
    const char* name;
    DibBytes dib;
    uint8_t alpha;
  };
  std::vector<Case> cases;
  {
    Case c{"24-bit bottom-up", {}, 255};
    c.dib.header(40, 2, 2, 24, 0);
    rows24(c.dib, true);
    cases.push_back(c);
  }
  {
    Case c{"24-bit top-down with a colour table", {}, 255};
    c.dib.header(40, 2, -2, 24, 0, {}, 2);
    c.dib.u32(0);
    c.dib.u32(0);
    rows24(c.dib, false);
    cases.push_back(c);
  }
  {
    Case c{"32-bit BI_RGB, fourth byte unused", {}, 255};
    c.dib.header(40, 2, 2, 32, 0);
    for (int y = 1; y >= 0; --y)
      for (int x = 0; x < 2; ++x) c.dib.u32(uint32_t(rgb[y][x][0]) << 16 | rgb[y][x][1] << 8 | rgb[y][x][2]);
    cases.push_back(c);
  }
  {
    Case c{"32-bit BI_BITFIELDS after the info header, red and blue swapped", {}, 255};
    c.dib.header(40, 2, -2, 32, 3);
    c.dib.u32(0x000000FF);
    c.dib.u32(0x0000FF00);
    c.dib.u32(0x00FF0000);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) c.dib.u32(uint32_t(rgb[y][x][2]) << 16 | rgb[y][x][1] << 8 | rgb[y][x][0]);
    cases.push_back(c);
  }
  {
    Case c{"V5 bit fields with alpha", {}, 77};
    c.dib.header(124, 2, 2, 32, 3, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF});
    for (int y = 1; y >= 0; --y)
      for (int x = 0; x < 2; ++x)
        c.dib.u32(uint32_t(rgb[y][x][0]) << 24 | rgb[y][x][1] << 16 | rgb[y][x][2] << 8 | 77);
    cases.push_back(c);
  }
  {
    Case c{"V4 BI_RGB with alpha bytes", {}, 9};
    c.dib.header(108, 2, 2, 32, 0);
    for (int y = 1; y >= 0; --y)
      for (int x = 0; x < 2; ++x)
        c.dib.u32(9u << 24 | uint32_t(rgb[y][x][0]) << 16 | rgb[y][x][1] << 8 | rgb[y][x][2]);
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::testing::putClipboardBytes(c.dib.b.data(), c.dib.b.size()));
    int w, h;
    const auto got = clipboardPicture(w, h);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        EXPECT_EQ(px(got, 2, x, y), (Rgba{rgb[y][x][0], rgb[y][x][1], rgb[y][x][2], c.alpha}));
  }
}

TEST_F(ClipboardTest, RefusesMalformedDibs) {
  const auto pic = coded(W, H);
  auto good = [] {
    DibBytes d;
    d.header(40, 2, 2, 32, 0);
    for (int i = 0; i < 4; ++i) d.u32(0x00112233);
    return d;
  };
  const std::vector<uint8_t> whole = good().b;
  auto with = [&](size_t at, uint32_t value) {
    DibBytes d = good();
    for (int i = 0; i < 4; ++i) d.b[at + i] = uint8_t(value >> (8 * i));
    return d.b;
  };
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"short header", std::vector<uint8_t>(whole.begin(), whole.begin() + 39)},
      {"one row missing", std::vector<uint8_t>(whole.begin(), whole.end() - 8)},
      {"header size 12", with(0, 12)},
      {"header larger than the block", with(0, 124)},
      {"width 0", with(4, 0)},
      {"negative width", with(4, uint32_t(-2))},
      {"height 0", with(8, 0)},
      {"huge sides", with(4, 0x7FFFFFFF)},
      {"sides whose rows overflow", [&] {
         auto b = with(4, 30000);
         for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(30000u >> (8 * i));
         return b;
       }()},
      {"16 bits", [&] {
         auto b = good().b;
         b[14] = 16;
         return b;
       }()},
      {"8 bits", [&] {
         auto b = good().b;
         b[14] = 8;
         return b;
       }()},
      {"RLE8", with(16, 1)},
      {"JPEG", with(16, 4)},
      {"bit fields without masks", with(16, 3)},
      {"colour table past the block", with(32, 200)},
      {"colour table too long", with(32, 0x40000000)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    loadLayer(pic);
    ASSERT_TRUE(platform::testing::putClipboardBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(RVL_FromClipboard(), 0);
    EXPECT_EQ(RVL_FromClipboardInto(0, 0, 0), 0);
    RVL_FromClipboardIntoEX(0, 0, 2.0f, 45, 1, 1);
    RVL_FromClipboardIntoEX2(0, 0, 8, 30, 0, 1, 255);
    EXPECT_EQ(layer32(), pic);
  }
  // Bit fields whose masks are not contiguous.
  DibBytes d;
  d.header(40, 1, 1, 32, 3);
  d.u32(0x00F0F000);
  d.u32(0x000000FF);
  d.u32(0xFF000000);
  d.u32(0);
  ASSERT_TRUE(platform::testing::putClipboardBytes(d.b.data(), d.b.size()));
  EXPECT_EQ(RVL_FromClipboard(), 0);
}

TEST_F(ClipboardTest, BadArgumentsDoNothing) {
  const auto pic = coded(W, H);
  loadLayer(pic);
  copy(solid(2, 2, {1, 1, 1, 255}), 2, 2);
  const auto held = platform::testing::clipboardBytes();
  RVL_RGBA32ToClipboardRect(nullptr, 0, 0, 2, 2, 1);
  RVL_RGBA32ToClipboardRect(pic.data(), 0, 0, 0, 2, 0);
  RVL_RGBA32ToClipboardRect(pic.data(), 0, 0, 2, -1, 0);
  RVL_ToClipboardRect(3, 3, 3, 9);          // no width
  RVL_ToClipboardRect(-20, -20, -5, -5);    // outside the page
  RVL_ToClipboardRect(W + 1, 0, W + 9, 4);  // outside the page
  EXPECT_EQ(platform::testing::clipboardBytes(), held);
  // A rectangle reaching past the page is cut to it.
  RVL_ToClipboardRect(W - 3, H - 2, W + 40, H + 40);
  int w, h;
  clipboardPicture(w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Empty layer: copies do nothing, pastes paste nothing.
  copy(solid(2, 2, {1, 1, 1, 255}), 2, 2);
  RVL_DeleteLayer(2);
  RVL_ToClipboard();
  RVL_ToClipboardRect(0, 0, 4, 4);
  EXPECT_EQ(platform::testing::clipboardBytes(), held);
  EXPECT_EQ(RVL_FromClipboardInto(0, 0, 0), 0);
  RVL_FromClipboardIntoEX(0, 0, 1.0f, 0, 0, 0);
  RVL_FromClipboardIntoEX2(0, 0, 2, 0, 0, 0, 255);
  RVL_FromClipboardToImageBrush(0);
  RVL_FromClipboardToImageBrush(-5);
  EXPECT_EQ(newRGBA.pixels.get(), nullptr);
  // Scales that are not numbers or too large leave the picture at its size.
  makePage(W, H);
  for (float s : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e9f, -3.0f}) {
    RVL_Clear(0, 0, 0, 0);
    copy(solid(2, 2, {1, 1, 1, 255}), 2, 2);
    RVL_FromClipboardIntoEX(0, 0, s, 0, 0, 0);
  }
  // Centred at the extremes of the coordinate range: nothing wraps onto the page.
  RVL_Clear(0, 0, 0, 0);
  copy(solid(4, 4, {1, 1, 1, 255}), 4, 4);
  RVL_FromClipboardIntoEX2(INT32_MIN, INT32_MAX, 4, 0, 1, 0, 255);
  copy(solid(4, 4, {1, 1, 1, 255}), 4, 4);
  RVL_FromClipboardInto(INT32_MIN, INT32_MIN, 1);
  const auto got = layer32();
  for (size_t i = 3; i < got.size(); i += 4) ASSERT_EQ(got[i], 0);
}

TEST_F(ClipboardTest, ScreenCaptureFromTheScreenHook) {
  std::vector<uint8_t> screen = coded(20, 6);
  platform::testing::setScreenPicture(screen.data(), 20, 6);
  ASSERT_EQ(RVL_ScreenCapture(), 1);
  ASSERT_EQ(newRGBA.width, 20);
  ASSERT_EQ(newRGBA.height, 6);
  for (size_t i = 0; i < screen.size(); ++i)
    ASSERT_EQ(newRGBA.pixels[i], i % 4 == 3 ? 255 : screen[i]) << i;
  // Into the current layer: cut at the page's right edge (the screen is wider).
  ASSERT_EQ(RVL_ScreenCaptureInto(), 1);
  EXPECT_EQ(newRGBA.pixels.get(), nullptr);
  const auto got = layer32();
  EXPECT_EQ(px(got, W, W - 1, 5), (Rgba{uint8_t(W - 1), 5, 7, 255}));
  EXPECT_EQ(px(got, W, 0, 6)[3], 0);
  // No screen: nothing is pasted and the result is false.
  platform::testing::setScreenPicture(nullptr, 0, 0);
  RVL_Clear(0, 0, 0, 0);
  EXPECT_EQ(RVL_ScreenCapture(), 0);
  EXPECT_EQ(RVL_ScreenCaptureInto(), 0);
  for (size_t i = 3; i < got.size(); i += 4) ASSERT_EQ(layer32()[i], 0);
}

TEST_F(ClipboardTest, ScreenCaptureReadsTheRootWindowOfAnXServer) {
  if (!platform::screenReadsDisplay()) GTEST_SKIP() << "built without the X libraries";
  Xvfb server("64x48x24");
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  const DisplayVariable display(server.display().c_str());
  platform::testing::useSystemScreen();
  // A loaded machine may take a moment to let the first client in.
  bool painted = false;
  for (int attempt = 0; attempt < 100 && !painted; ++attempt) {
    if (attempt > 0) usleep(20000);
    painted = platform::testing::paintRootRectangle(0, 0, 64, 48, 0, 0, 255) &&
              platform::testing::paintRootRectangle(10, 5, 7, 3, 200, 100, 50);
  }
  ASSERT_TRUE(painted);
  ASSERT_EQ(RVL_ScreenCapture(), 1);
  ASSERT_EQ(newRGBA.width, 64);
  ASSERT_EQ(newRGBA.height, 48);
  auto at = [](int x, int y) {
    const uint8_t* p = newRGBA.pixels + (size_t(y) * 64 + x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(10, 5), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(at(16, 7), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(at(17, 7), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(at(10, 8), (Rgba{0, 0, 255, 255}));
  deleteNewRGBA();
  ASSERT_EQ(RVL_ScreenCaptureInto(), 1);
  EXPECT_EQ(px(layer32(), W, 12, 6), (Rgba{200, 100, 50, 255}));
}

}  // namespace
}  // namespace rvl::test
