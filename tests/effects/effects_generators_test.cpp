// The generators, backgrounds and textures through RVL_IPLImageProcess: the blend mapping,
// what each generator fills, seeds, the five names of every family, paths that cannot be
// loaded, the pattern cache, the tiling, the relief families, a sweep of the path effects
// under the mask, and golden checksums.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compose/compose.h"
#include "effects/effects_generators.h"
#include "effects/generator_steps.h"
#include "effects/pattern_cache.h"
#include "external/fxscript/fxscript.h"
#include "external/imaging/conversion.h"
#include "external/imaging/geometry.h"
#include "support/data_path.h"
#include "support/effect_support.h"
#include "support/file_scratch.h"

namespace rvl::test {
namespace {

using Layer = std::vector<uint16_t>;
using Bytes = std::vector<uint8_t>;

std::string script(const char* name) { return dataPath(std::string("fxscripts/") + name); }

// The layer's RGBA32 bytes (high bytes of its channels).
Bytes bytesOf(const Layer& layer) {
  Bytes out(layer.size());
  for (size_t i = 0; i < layer.size(); ++i) out[i] = uint8_t(layer[i] >> 8);
  return out;
}

// A script rendered through the library, as every caller does it; red first when asked.
Bytes render(const std::string& path, int& w, int& h, bool redFirst) {
  using namespace fxscript;
  Bytes out;
  FXR_Initialize();
  int32_t header[kHeaderEntries] = {};
  if (FXR_LoadScriptFromFile(path.c_str()) && FXR_ReadScriptHeaderFromFile(path.c_str(), header)) {
    w = header[4], h = header[5];
    out.resize(size_t(w) * h * 4);
    FXR_ExecuteScript(out.data());
    if (redFirst) imaging::IS3RGBAToBGRA(out.data(), w, h, w * 4);
  }
  FXR_Finish();
  return out;
}

// A tw x th tile repeated over a w x h picture from its top-left corner, made opaque.
Bytes tiled(const Bytes& tile, int tw, int th, int w, int h) {
  Bytes out(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &tile[(size_t(y % th) * tw + x % tw) * 4];
      uint8_t* q = &out[(size_t(y) * w + x) * 4];
      std::copy(p, p + 3, q);
      q[3] = 255;
    }
  return out;
}

// Runs a numbered effect on a picture as the recipes do (no colour swap).
void runNumbered(Bytes& picture, int w, int h, int32_t number, std::initializer_list<FxSlot> slots) {
  generators::runOnPicture(picture.data(), w, h, number, slots);
}

class GeneratorEffects : public EffectPage {
 protected:
  void SetUp() override {
    EffectPage::SetUp();
    resetPatternCache();
  }
  void TearDown() override {
    resetPatternCache();
    EffectPage::TearDown();
  }
  // Mask: the left half of the page protected.
  static void protectLeftHalf(int w, int h) {
    std::fill(page.mask.get(), page.mask.get() + w * h, uint16_t(65535));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < (w + 1) / 2; ++x) setMask(x, y, 0);
    RVL_EnableMask(1);
  }
};

TEST_F(GeneratorEffects, BlendChoicesMapToTheLibrarysCodes) {
  static_assert(generators::blendCode(0) == 12 && generators::blendCode(5) == 4 && generators::blendCode(15) == 15);
  const std::pair<int, int> cases[] = {{0, 12}, {1, 0}, {5, 4}, {12, 11}, {13, 13}, {15, 15}, {-1, -1}, {1000, 1000}};
  for (auto [style2, code] : cases) EXPECT_EQ(generators::blendCode(style2), code) << style2;
  // Codes the library does not know draw nothing.
  const Layer before = layer();
  for (int style2 : {13, 15, -1}) {
    EffectCall c;
    c.style2 = style2;
    runEffect("Plasma", c);
    EXPECT_EQ(layer(), before) << style2;
  }
  EffectCall burn;
  burn.style2 = 12;
  runEffect("Plasma", burn);
  EXPECT_NE(layer(), before);
}

// Each generator: what it fills, the same picture for the same seed and another for
// another seed (the two seedless ones repeat for any seed).
TEST_F(GeneratorEffects, GeneratorsFillRepeatAndDiffer) {
  enum Fill { Something, EveryPixelOpaque, EveryPixelGrey, EveryPixelTheColour };
  struct Case {
    const char* name;
    Fill fill;
    bool seeded;
    std::function<void(EffectCall&)> tweak;
  };
  auto none = [](EffectCall&) {};
  const Case cases[] = {
      {"Color Noise", EveryPixelTheColour, false, [](EffectCall& c) { c.sliders[0] = 1000; }},
      {"Color Noise", Something, true, [](EffectCall& c) { c.style1 = 1; }},
      {"Hugo Noise", EveryPixelGrey, true, none},
      {"Perlin Noise", EveryPixelGrey, true, none},
      {"Lines", Something, true, [](EffectCall& c) { c.sliders[1] = 30, c.sliders[4] = 40; }},
      {"Points", Something, true, none},
      {"Circles", Something, true, none},
      {"Rectangles", Something, true, none},
      {"Splines", Something, true, none},
      {"Worms", Something, true, none},
      {"Fibers", Something, true, none},
      {"Trees", Something, true, [](EffectCall& c) { c.sliders[2] = 200; }},
      {"Generate Noise", EveryPixelOpaque, true, [](EffectCall& c) { c.sliders[2] = 1000; }},
      {"Blobs", Something, true, [](EffectCall& c) { c.sliders[1] = 10; }},
      {"Plasma", EveryPixelOpaque, true, none},
      {"Sine Plasma", EveryPixelOpaque, false, none},
      {"Fractal Plasma", EveryPixelOpaque, true, none},
      {"Generate Perlin Noise", EveryPixelOpaque, true, none},
      {"Pattern", EveryPixelOpaque, false, [](EffectCall& c) { c.sliders[4] = 1000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectCall call;
    c.tweak(call);
    auto runWith = [&](int32_t seed) {
      usePage(64, 64);
      call.seed = seed;
      runEffect(c.name, call);
      return layer();
    };
    usePage(64, 64);
    const Layer before = layer();
    const Layer first = runWith(11);
    EXPECT_NE(first, before);
    EXPECT_EQ(runWith(11), first);
    if (c.seeded) {
      EXPECT_NE(runWith(12), first);
    } else {
      EXPECT_EQ(runWith(12), first);
    }
    const Bytes b = bytesOf(first), was = bytesOf(before);
    for (size_t i = 0; i < b.size(); i += 4) {
      if (c.fill == EveryPixelOpaque) {
        ASSERT_EQ(b[i + 3], 255) << i / 4;
      }
      if (c.fill == EveryPixelGrey) {
        ASSERT_TRUE(b[i] == b[i + 1] && b[i + 1] == b[i + 2]) << i / 4;
        ASSERT_EQ(b[i + 3], was[i + 3]);  // colours only
      }
      if (c.fill == EveryPixelTheColour && was[i + 3] > 0) {  // (transparent pixels keep their zero colour)
        ASSERT_EQ((std::array<int, 4>{b[i], b[i + 1], b[i + 2], b[i + 3]}),
                  (std::array<int, 4>{200, 120, 40, was[i + 3]}));
      }
    }
  }
}

// style1 = 0 draws in white whatever colour is passed.
TEST_F(GeneratorEffects, StyleZeroDrawsInWhite) {
  for (const char* name : {"Plasma", "Lines", "Generate Perlin Noise"}) {
    EffectCall white;
    white.style1 = 1;
    white.red = white.green = white.blue = 255;
    white.flags[0] = 1;
    EffectCall plain = white;
    plain.style1 = 0;
    plain.red = 200, plain.green = 120, plain.blue = 40;
    EffectCall coloured = plain;
    coloured.style1 = 1;
    auto result = [&](const EffectCall& c) {
      usePage(48, 40);
      runEffect(name, c);
      return layer();
    };
    EXPECT_EQ(result(plain), result(white)) << name;
    EXPECT_NE(result(coloured), result(white)) << name;
  }
}

// The five names of a family are one recipe; each family changes the layer with a
// shipped script.
TEST_F(GeneratorEffects, EachFamilyRunsItsFiveNamesAlike) {
  const std::string path = script("other_tartan.fxs");
  for (const char* family : {"Backgrounds ", "Texturize Emboss ", "Texturize Bump ", "Displacement Bump "}) {
    std::vector<Layer> results;
    for (const char* kind : {"Material", "Nature", "Surface", "Other", "Utility"}) {
      usePage(64, 64);
      const Layer before = layer();
      EffectCall c;
      c.path = path.c_str();
      c.sliders = {700, 800, 600, 700, 500, 500};
      runEffect(std::string(family) + kind, c);
      EXPECT_NE(layer(), before) << family << kind;
      results.push_back(layer());
    }
    for (const Layer& r : results) EXPECT_EQ(r, results[0]) << family;
  }
}

// A path that is missing, empty, not a script, or a folder leaves the layer as it was.
TEST_F(GeneratorEffects, PathsThatCannotBeLoadedLeaveTheLayer) {
  Scratch scratch("generators");
  writeText(scratch.path("notes.fxs"), "not an effect script\n");
  const std::string notScript = scratch.path("notes.fxs"), missing = scratch.path("missing.fxs");
  std::vector<std::string> names = {"Pattern Explorer"};
  for (const char* family : {"Backgrounds ", "Texturize Emboss ", "Texturize Bump ", "Displacement Bump "})
    for (const char* kind : {"Material", "Nature", "Surface", "Other", "Utility"}) names.push_back(std::string(family) + kind);
  for (const std::string& name : names)
    for (const char* path : {"", static_cast<const char*>(nullptr), missing.c_str(), notScript.c_str(), scratch.dir().c_str()}) {
      usePage(32, 24);
      const Layer before = layer();
      EffectCall c;
      c.path = path;
      EXPECT_EQ(runEffect(name, c), 1);
      EXPECT_EQ(layer(), before) << name << " " << (path ? path : "(null)");
    }
}

// The cache renders a path once, again when the file's size or time changes, again for
// another path (names compared with their case), and keeps its picture when a path that
// cannot be loaded comes in between.
TEST_F(GeneratorEffects, PatternExplorerRendersEachPatternOnce) {
  Scratch scratch("explorer");
  const std::string upper = scratch.path("Tile.fxs"), lower = scratch.path("tile.fxs");
  const std::string text = "RAVELIN-FXSCRIPT 1\nsize 20 12\nplasma scale=9 seed=1 color0=#102030 color1=#F0E0D0\n";
  writeText(upper, text);
  writeText(lower, "RAVELIN-FXSCRIPT 1\nsize 20 12\nchecker size=3 color0=#000000 color1=#FFFFFF\n");
  EffectCall c;
  c.path = upper.c_str();
  auto explore = [&](const std::string& path) {
    c.path = path.c_str();
    runEffect("Pattern Explorer", c);
    return layer();
  };
  const Layer first = explore(upper);
  EXPECT_EQ(patternCache.renders, 1u);
  usePage(64, 64);
  EXPECT_EQ(explore(upper), first);
  EXPECT_EQ(patternCache.renders, 1u);
  EXPECT_NE(explore(lower), first);  // another name, only its case differs
  EXPECT_EQ(patternCache.renders, 2u);
  EXPECT_EQ(explore(upper), first);
  EXPECT_EQ(patternCache.renders, 3u);
  // A changed file: another size, then the same size at another time.
  writeText(upper, text + "; one more line\n");
  explore(upper);
  EXPECT_EQ(patternCache.renders, 4u);
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, upper.c_str(), times, 0), 0);
  explore(upper);
  EXPECT_EQ(patternCache.renders, 5u);
  // A path that cannot be loaded: nothing drawn, the cache still holds its picture.
  usePage(64, 64);
  const Layer before = layer();
  EXPECT_EQ(explore(scratch.path("missing.fxs")), before);
  EXPECT_STREQ(patternCache.path.get(), upper.c_str());
  explore(upper);
  EXPECT_EQ(patternCache.renders, 5u);
  // Running out of memory drops the picture; it is rendered again when asked for.
  EXPECT_TRUE(reclaimPatternCache(0));
  EXPECT_FALSE(reclaimPatternCache(0));
  explore(upper);
  EXPECT_EQ(patternCache.renders, 6u);
}

// With every tile operation neutral but the one that always runs (effect 49, here with
// 3 = 4 = 0, 5 = 1, 6 = 0 for seed 0) and no resize (s6 = 100), the layer is the
// script's picture tiled from the top-left corner, opaque.
TEST_F(GeneratorEffects, PatternExplorerTilesTheScriptsPicture) {
  Scratch scratch("explorer");
  const std::string path = scratch.path("small.fxs");
  writeText(path, "RAVELIN-FXSCRIPT 1\nsize 24 20\nperlin scale=7 seed=4 color0=#203040 color1=#F0C080\n");
  int pw = 0, ph = 0;
  Bytes tile = render(path, pw, ph, true);
  ASSERT_EQ(pw, 24);
  runNumbered(tile, pw, ph, 49, {{3, 0}, {4, 0}, {5, 1}, {6, 0}});
  EffectCall c;
  c.path = path.c_str();
  c.seed = 0;
  c.sliders = {0, 0, 0, 500, 500, 1000};
  runEffect("Pattern Explorer", c);
  EXPECT_EQ(bytesOf(layer()), tiled(tile, pw, ph, 64, 64));
  // Half the size: tiles of 12 x 10 (the picture repeats with that period).
  usePage(64, 64);
  c.sliders[5] = 500;
  runEffect("Pattern Explorer", c);
  const Bytes half = bytesOf(layer());
  for (int y = 0; y + 10 < 64; ++y)
    for (int x = 0; x + 12 < 64; ++x)
      ASSERT_TRUE(std::equal(&half[(size_t(y) * 64 + x) * 4], &half[(size_t(y) * 64 + x) * 4] + 4,
                             &half[(size_t(y + 10) * 64 + x + 12) * 4]));
}

// "Patternizer" with s6 = 100 lays the layer itself once (effect 49 as above, alpha
// made opaque); with s6 = 50 the page repeats every half page.
TEST_F(GeneratorEffects, PatternizerTilesTheLayer) {
  Bytes expected = bytesOf(layer());
  runNumbered(expected, 64, 64, 49, {{3, 0}, {4, 0}, {5, 1}, {6, 0}});
  for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
  EffectCall c;
  c.seed = 0;
  c.sliders = {0, 0, 0, 500, 500, 1000};
  runEffect("Patternizer", c);
  EXPECT_EQ(bytesOf(layer()), expected);
  usePage(64, 64);
  c.sliders[5] = 500;
  c.seed = 9000;
  runEffect("Patternizer", c);
  const Bytes half = bytesOf(layer());
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint8_t* p = &half[(size_t(y) * 64 + x) * 4];
      ASSERT_TRUE(std::equal(p, p + 4, &half[(size_t(y + 32) * 64 + x + 32) * 4]));
      ASSERT_EQ(p[3], 255);
    }
}

// Backgrounds: s1 = 100 tiles the script's picture at its size; s1 = 50 at half size;
// sliders that make a tile side 0 write nothing.
TEST_F(GeneratorEffects, BackgroundsTileTheScriptsPicture) {
  const std::string path = script("other_tartan.fxs");
  int pw = 0, ph = 0;
  const Bytes tile = render(path, pw, ph, true);
  ASSERT_EQ(pw, 96);
  usePage(150, 110);
  EffectCall c;
  c.path = path.c_str();
  c.sliders[0] = 1000;
  runEffect("Backgrounds Other", c);
  EXPECT_EQ(bytesOf(layer()), tiled(tile, pw, ph, 150, 110));
  usePage(150, 110);
  c.sliders[0] = 500;
  runEffect("Backgrounds Other", c);
  const Bytes half = bytesOf(layer());
  for (int y = 0; y + 48 < 110; ++y)
    for (int x = 0; x + 48 < 150; ++x)
      ASSERT_TRUE(std::equal(&half[(size_t(y) * 150 + x) * 4], &half[(size_t(y) * 150 + x) * 4] + 4,
                             &half[(size_t(y + 48) * 150 + x + 48) * 4]));
  for (int32_t slider : {0, 10, -500}) {  // tiles of 0 pixels (96 x 0.01 = 0.96)
    usePage(40, 30);
    const Layer before = layer();
    c.sliders[0] = slider;
    runEffect("Backgrounds Other", c);
    EXPECT_EQ(layer(), before) << slider;
  }
}

// Emboss: alpha is the layer's; without depth (s3 = 0) the relief is flat and, with the
// light straight above (s2 = 50), every colour stays within a level.
TEST_F(GeneratorEffects, TexturizeEmbossKeepsAlphaAndFlatReliefKeepsColours) {
  const std::string path = script("surface_canvas.fxs");
  const Bytes before = bytesOf(layer());
  EffectCall c;
  c.path = path.c_str();
  c.sliders = {300, 500, 0, 500, 500, 500};
  runEffect("Texturize Emboss Surface", c);
  const Bytes flat = bytesOf(layer());
  for (size_t i = 0; i < flat.size(); ++i) ASSERT_NEAR(flat[i], before[i], i % 4 == 3 ? 0 : 1) << i;
  usePage(64, 64);
  c.sliders = {300, 300, 1000, 500, 500, 500};
  c.flags = {1, 0, 0, 0, 0, 1};  // inverted texture at scale s4 x 0.05
  runEffect("Texturize Emboss Surface", c);
  const Bytes relief = bytesOf(layer());
  EXPECT_NE(relief, before);
  for (size_t i = 3; i < relief.size(); i += 4) ASSERT_EQ(relief[i], before[i]);
}

// Bump: the texture (the script's picture as rendered, tiled), effect 27 on it, opaque,
// merged over the layer with "Texturize2" (18) when flag1 is set, else "Texturize" (17),
// at opacity trunc(s4 x 2.559), keeping the layer's alpha.
TEST_F(GeneratorEffects, TexturizeBumpMergesByItsFlag) {
  const std::string path = script("nature_bark.fxs");
  int pw = 0, ph = 0;
  const Bytes tile = render(path, pw, ph, false);
  for (int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    EffectCall c;
    c.path = path.c_str();
    c.sliders = {400, 300, 600, 800, 500, 500};
    c.flags = {flag, 0, 0, 0, 0, 0};
    usePage(64, 64);
    Bytes texture = tiled(tile, pw, ph, 64, 64);
    runNumbered(texture, 64, 64, 27, {{3, 103}, {4, 16}, {5, 5}});
    for (size_t i = 3; i < texture.size(); i += 4) texture[i] = 255;
    mergeRGBA32IntoLayer(texture.data(), 2, flag ? 18 : 17, 0, 204, true);
    const Layer expected = layer();
    usePage(64, 64);
    const Layer before = layer();
    runEffect("Texturize Bump Nature", c);
    EXPECT_EQ(layer(), expected);
    for (size_t i = 3; i < before.size(); i += 4) ASSERT_EQ(layer()[i], before[i]);
  }
}

// Displacement: the source refreshed and premultiplied, then the displacement export.
TEST_F(GeneratorEffects, DisplacementBumpIsTheExportOnThePremultipliedLayer) {
  const std::string path = script("material_marble.fxs");
  RVL_IPLUpdateSrcBuffer32();
  RVL_AdjustRGBA32PreFilter(iplSrc32(), 64, 64);
  RVL_IPLDisplacementBummp(path.c_str(), float(700 * 0.1), 200 | 120 << 8 | 40 << 16);
  const Layer expected = layer();
  usePage(64, 64);
  EffectCall c;
  c.path = path.c_str();
  c.sliders[0] = 700;
  runEffect("Displacement Bump Material", c);
  EXPECT_EQ(layer(), expected);
}

// The tiling gives the bytes of the overlay at every tile position.
TEST_F(GeneratorEffects, TilingIsTheOverlayAtEveryTilePosition) {
  usePage(7, 5);
  for (auto [tw, th] : {std::pair{3, 2}, {7, 5}, {1, 1}, {10, 9}, {2, 5}}) {
    Bytes tile(size_t(tw) * th * 4);
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint8_t(i * 37 + 11);
    Bytes ours(7 * 5 * 4, 0), overlaid(7 * 5 * 4, 0);
    generators::tilePage(ours.data(), tile.data(), tw, th);
    for (int y = 0; y < 5; y += th)
      for (int x = 0; x < 7; x += tw)
        imaging::IS3OverlayImage(overlaid.data(), 7, 5, 4, 28, tile.data(), tw, th, tw * 4, x, y, 1.0, 0);
    EXPECT_EQ(ours, overlaid) << tw << "x" << th;
  }
}

// Every path effect with a shipped script, over sliders at and past their ends and each
// flag, on small and odd pages with the left half protected: the protected half never
// changes, and nothing fails.
TEST_F(GeneratorEffects, PathEffectsSweepUnderTheMask) {
  const std::string path = script("utility_check.fxs");
  std::vector<EffectCall> calls;
  for (int32_t v : {0, 500, 1000, -1000}) {
    EffectCall c;
    c.sliders.fill(v);
    c.path = path.c_str();
    calls.push_back(c);
  }
  for (int i = 0; i < 6; ++i) {
    EffectCall c;
    c.flags[i] = 1;
    c.path = path.c_str();
    calls.push_back(c);
  }
  const char* names[] = {"Pattern Explorer",     "Patternizer",       "Backgrounds Utility", "Texturize Emboss Other",
                         "Texturize Bump Material", "Displacement Bump Nature"};
  for (auto [w, h] : {std::pair{1, 1}, {3, 7}, {40, 30}})
    for (const char* name : names)
      for (const EffectCall& c : calls) {
        SCOPED_TRACE(::testing::Message() << name << " " << w << "x" << h << " slider " << c.sliders[0]);
        usePage(w, h);
        protectLeftHalf(w, h);
        const Layer before = layer();
        ASSERT_EQ(runEffect(name, c), 1);
        const Layer after = layer();
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < (w + 1) / 2; ++x) {
            const size_t i = (size_t(y) * w + x) * 4;
            ASSERT_TRUE(std::equal(&before[i], &before[i] + 4, &after[i])) << "protected pixel " << x << "," << y;
          }
      }
}

// Checksums of the layer after each effect whose work is this family's own, on the 64 x 64
// test picture: a change here is a change of what an effect computes.
TEST_F(GeneratorEffects, GoldenChecksums) {
  const std::string background = script("nature_clouds.fxs");
  const std::map<std::string, uint32_t> golden = {
      {"Backgrounds Nature", 0x71942732u},
      {"Blobs", 0x540858f7u},
      {"Circles", 0xee792a4fu},
      {"Color Noise", 0x04965f00u},
      {"Fibers", 0xddf8dbcfu},
      {"Fractal Plasma", 0x2585122au},
      {"Generate Noise", 0xa8110d41u},
      {"Generate Perlin Noise", 0xbf710bf2u},
      {"Hugo Noise", 0x32eb0bc3u},
      {"Lines", 0x8933504fu},
      {"Pattern", 0x2055720bu},
      {"Perlin Noise", 0x67f5fda9u},
      {"Plasma", 0x103940f5u},
      {"Points", 0x00830588u},
      {"Rectangles", 0x879c9f3bu},
      {"Sine Plasma", 0xb0a13e4cu},
      {"Splines", 0x9af60f34u},
      {"Trees", 0xc286c427u},
      {"Worms", 0x21e12addu},
  };
  std::string report;
  for (const auto& [name, crc] : golden) {
    usePage(64, 64);
    EffectCall call;
    call.sliders = {300, 20, 400, 600, 250, 800};
    call.flags = {1, 1, 1, 0, 0, 0};
    call.style1 = 1;
    call.style2 = 4;
    call.path = background.c_str();
    runEffect(name, call);
    char line[96];
    std::snprintf(line, sizeof line, "      {\"%s\", 0x%08xu},\n", name.c_str(), layerCrc());
    report += line;
    EXPECT_EQ(layerCrc(), crc) << name;
  }
  if (HasFailure()) std::printf("%s", report.c_str());
}

// The same for the effects that render a shipped script and pass it through other
// families' effects: the pattern, texture and displacement families, one name of each.
TEST_F(GeneratorEffects, GoldenChecksumsOfTheScriptFamilies) {
  struct Case {
    const char* name;
    const char* script;
    uint32_t crc;
  };
  const Case cases[] = {
      {"Patternizer", "", 0xcaf1d1c2u},
      {"Pattern Explorer", "other_tartan.fxs", 0xf48d1b95u},
      {"Backgrounds Material", "material_marble.fxs", 0x1668e5edu},
      {"Backgrounds Utility", "utility_check.fxs", 0xad78589cu},
      {"Texturize Emboss Material", "material_marble.fxs", 0x718f3064u},
      {"Texturize Bump Surface", "surface_canvas.fxs", 0x21e5f272u},
      {"Displacement Bump Other", "other_tartan.fxs", 0xef4685fdu},
  };
  std::string report;
  for (const Case& c : cases) {
    usePage(64, 64);
    const std::string path = *c.script ? script(c.script) : std::string();
    EffectCall call;
    call.sliders = {100, 10, 50, 50, 50, 100};
    call.flags = {0, 1, 1, 0, 0, 0};
    call.style1 = 1;
    call.style2 = 4;
    call.path = path.c_str();
    runEffect(c.name, call);
    char line[120];
    std::snprintf(line, sizeof line, "      {\"%s\", \"%s\", 0x%08xu},\n", c.name, c.script, layerCrc());
    report += line;
    EXPECT_EQ(layerCrc(), c.crc) << c.name;
  }
  if (HasFailure()) std::printf("%s", report.c_str());
}

}  // namespace
}  // namespace rvl::test
