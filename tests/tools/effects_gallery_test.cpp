// The gallery tool, run as a program: it writes its test picture, and a contact sheet
// with one labelled tile per registered effect.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/effect_registry.h"
#include "support/engine_fixture.h"
#include "support/file_scratch.h"

namespace rvl::test {
namespace {

class EffectsGalleryTest : public EngineTest {
 protected:
  static std::vector<uint8_t> read(const std::string& path, int& width, int& height) {
    if (!RVL_ReadFromFile(path.c_str())) return {};
    width = RVL_GetNewRGBAWidth();
    height = RVL_GetNewRGBAHeight();
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    RVL_GetNewRGBA32(pixels.data());
    RVL_DeleteNewRGBA();
    return pixels;
  }
  Scratch scratch{"effects-gallery"};
};

#ifdef RAVELIN_GALLERY_PATH
// A 40 × 30 picture and thumbnails 48 wide in rows of 7: the printed layout names one tile
// per registered effect and matches the sheet's size; every tile's thumbnail holds a
// picture, and the empty places after the last tile hold only the sheet's background.
TEST_F(EffectsGalleryTest, OneTilePerRegisteredEffect) {
  const std::string gallery = RAVELIN_GALLERY_PATH;
  const std::string picture = scratch.path("picture.png"), sheet = scratch.path("sheet.png");
  const std::string layout = scratch.path("layout.txt");
  ASSERT_EQ(std::system((gallery + " --write-picture " + picture + " --size 40x30").c_str()), 0);
  ASSERT_EQ(std::system((gallery + " --picture " + picture + " --out " + sheet + " --tile 48 --columns 7 > " + layout).c_str()), 0);

  int tiles = 0, columns = 0, thumbW = 0, thumbH = 0, firstX = 0, firstY = 0, stepX = 0, stepY = 0;
  FILE* f = std::fopen(layout.c_str(), "r");
  ASSERT_NE(f, nullptr);
  const int fields = std::fscanf(f, "tiles %d columns %d thumbnail %dx%d first %d,%d step %d,%d", &tiles, &columns,
                                 &thumbW, &thumbH, &firstX, &firstY, &stepX, &stepY);
  std::fclose(f);
  ASSERT_EQ(fields, 8);
  EXPECT_EQ(tiles, int(allEffects().size()));
  EXPECT_EQ(columns, 7);
  EXPECT_EQ(thumbW, 48);
  EXPECT_EQ(thumbH, 36);

  int w = 0, h = 0;
  const auto pixels = read(sheet, w, h);
  ASSERT_FALSE(pixels.empty());
  const int rows = (tiles + columns - 1) / columns;
  EXPECT_EQ(w, firstX + columns * stepX);
  EXPECT_EQ(h, firstY + rows * stepY);
  const uint8_t* background = pixels.data() + size_t(h - 1) * w * 4;  // the bottom-left corner
  auto differsFromBackground = [&](int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x)
        for (int c = 0; c < 3; ++c)
          if (pixels[(size_t(y) * w + x) * 4 + c] != background[c]) return true;
    return false;
  };
  for (int i = 0; i < rows * columns; ++i) {
    const int left = firstX + (i % columns) * stepX, top = firstY + (i / columns) * stepY;
    if (i < tiles)
      ASSERT_TRUE(differsFromBackground(left, top, thumbW, thumbH)) << "tile " << i;
    else
      ASSERT_FALSE(differsFromBackground(left, top, stepX, stepY)) << "place " << i;
  }
}
#endif

// Unknown options and unreadable pictures are refused without writing a sheet.
TEST_F(EffectsGalleryTest, RefusesBadArguments) {
#ifndef RAVELIN_GALLERY_PATH
  GTEST_SKIP() << "the build did not give the gallery's path";
#else
  const std::string gallery = std::string(RAVELIN_GALLERY_PATH) + " --out " + scratch.path("sheet.png");
  EXPECT_NE(std::system((gallery + " --bogus 1 > /dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system((gallery + " --tile 5 > /dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system((gallery + " --picture " + scratch.path("none.png") + " > /dev/null 2>&1").c_str()), 0);
  int w = 0, h = 0;
  EXPECT_TRUE(read(scratch.path("sheet.png"), w, h).empty());
#endif
}

}  // namespace
}  // namespace rvl::test
