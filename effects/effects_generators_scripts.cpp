// The repeating patterns ("Patternizer" from the layer, "Pattern Explorer" from a cached
// effect script), the backgrounds tiled from an effect script, and the texture families:
// emboss, bump and displacement relief from an effect script tiled over the page.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "compose/compose.h"
#include "effects/adjust.h"
#include "effects/effects_generators.h"
#include "effects/generator_steps.h"
#include "effects/pattern_cache.h"
#include "external/imaging/artistic.h"
#include "external/imaging/conversion.h"
#include "external/imaging/geometry.h"
#include "external/imaging/tone.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl {

PatternCache patternCache{};

bool reclaimPatternCache(int32_t) {
  if (!patternCache.pixels) return false;
  const uint32_t renders = patternCache.renders;
  patternCache = PatternCache{};
  patternCache.renders = renders;
  return true;
}

void resetPatternCache() { patternCache = PatternCache{}; }

namespace generators {

using namespace imaging;

namespace {

bool ok(uint32_t result) { return result != 0; }

// A tile: width x height RGBA32 (or blue first, as the recipe keeps it).
using Tile = ScriptPicture;

// The tile resized to tw x th (bicubic); false, the tile as it was, when the memory
// cannot be had or the resize fails.
bool resizeTile(Tile& tile, int32_t tw, int32_t th) {
  if (tw == tile.width && th == tile.height) return true;
  Tile resized;
  if (!resized.pixels.allocate(size_t(tw) * size_t(th) * 4)) return false;
  if (!ok(IS3ResizeImageBicubic(tile.pixels, uint32_t(tile.width), uint32_t(tile.height), uint32_t(tile.width) * 4,
                                resized.pixels, uint32_t(tw), uint32_t(th), uint32_t(tw) * 4, 4)))
    return false;
  resized.width = tw;
  resized.height = th;
  tile = std::move(resized);
  return true;
}

// A scale held so that neither side of a w x h picture grows past the largest page side:
// a slider far outside its range cannot ask for more than a page's worth of tile.
double heldScale(double scale, int32_t w, int32_t h) {
  return std::min(scale, double(kMaxPageSide) / std::max(w, h));
}

// The tile operations of the pattern effects, in this order, each under its condition.
void tileOperations(Tile& tile, const EffectArgs& a) {
  const int32_t tw = tile.width, th = tile.height;
  auto run = [&](int32_t number, std::initializer_list<FxSlot> slots) {
    runOnPicture(tile.pixels, tw, th, number, slots);
  };
  if (a.s4 != 50) run(51, {{3, trunc32(a.s4 * 7.2 - 360)}, {4, 100}});
  if (a.s1 > 0 || a.s2 > 0) run(16, {{3, trunc32(a.s1 * 10.0)}, {4, trunc32(a.s2)}, {6, 0}, {5, 1}});
  if (a.s3 > 0) {
    const int32_t amount = trunc32(a.s3 * 0.2);
    run(13, {{3, amount}, {4, amount}, {5, 4}, {6, 4}, {7, 0}, {8, 0}, {9, 1}});
  }
  if (a.flag2 != 0) run(6, {{3, 360}, {4, 3}, {5, 3}, {7, 1}});
  if (a.s5 != 50) run(54, {{3, trunc32((tw / 50) * double(a.s5) - tw)}, {4, trunc32((th / 50) * double(a.s5) - th)}});
  const int32_t n = trunc32(a.seed * 3.051850947599719e-05 * tw * th);
  run(49, {{3, n % tw}, {4, n / tw}, {5, a.flag1 != 0 ? 2 : 1}, {6, 0}});
}

// The tile over the whole source, opaque, written back masked.
void tileOverSource(uint8_t* src, const Tile& tile) {
  tilePage(src, tile.pixels, tile.width, tile.height);
  setAlpha32(src, int32_t(W()), int32_t(H()), 255);
  writeBackMasked(src);
}

// The file at path as it is now: size and modification time; false when it cannot be read.
bool fileIdentity(const char* path, int64_t& size, int64_t& time) {
  struct stat info {};
  if (!path || stat(path, &info) != 0) return false;
  size = int64_t(info.st_size);
  time = int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
  return true;
}

bool cacheHolds(const char* path, int64_t size, int64_t time) {
  return patternCache.path && patternCache.pixels && std::strcmp(patternCache.path, path) == 0 &&
         patternCache.fileSize == size && patternCache.fileTime == time;
}

// Renders the script at path into the cache, replacing what it held; false (the cache as
// it was) when the script cannot be rendered.
bool renderIntoCache(const char* path, int64_t size, int64_t time) {
  ScriptPicture picture;
  Buffer<char> name;
  const size_t length = std::strlen(path);
  if (!renderScriptPicture(path, true, picture) || !name.allocate(length + 1)) return false;
  std::memcpy(name.get(), path, length + 1);
  patternCache.path = std::move(name);
  patternCache.pixels = std::move(picture.pixels);
  patternCache.width = picture.width;
  patternCache.height = picture.height;
  patternCache.fileSize = size;
  patternCache.fileTime = time;
  ++patternCache.renders;
  return true;
}

// The texture the emboss and bump families work from: the script's picture, inverted
// when asked, resized by scale (at least 4 x 4), swapped to red first when asked, tiled
// over texture (a page-sized RGBA32 buffer) and made opaque. False when the script cannot
// be loaded or a step fails: the texture is then not usable.
bool buildTexture(const char* path, double scale, bool invert, bool redFirst, uint8_t* texture) {
  Tile tile;
  if (!renderScriptPicture(path, false, tile)) return false;
  if (invert) ISE40_InvertImage(tile.pixels, uint32_t(tile.width), uint32_t(tile.height), 4, uint32_t(tile.width) * 4, 0);
  scale = heldScale(scale, tile.width, tile.height);
  const int32_t tw = std::max(4, trunc32(scale * tile.width)), th = std::max(4, trunc32(scale * tile.height));
  if (!resizeTile(tile, tw, th)) return false;
  if (redFirst) IS3RGBAToBGRA(tile.pixels, uint32_t(tw), uint32_t(th), uint32_t(tw) * 4);
  tilePage(texture, tile.pixels, tw, th);
  setAlpha32(texture, int32_t(W()), int32_t(H()), 255);
  return true;
}

}  // namespace

void patternizer(const EffectArgs& a) {
  uint8_t* src = iplSrc32();
  if (!src) return;
  updateSrcBuffer32();
  Tile tile;
  if (!tile.pixels.allocate(pagePixels() * 4)) return;
  std::memcpy(tile.pixels.get(), src, pagePixels() * 4);
  tile.width = int32_t(W());
  tile.height = int32_t(H());
  if (a.s6 < 100)
    resizeTile(tile, std::max(5, trunc32(a.s6 * 0.01 * W())), std::max(5, trunc32(a.s6 * 0.01 * H())));
  tileOperations(tile, a);
  tileOverSource(src, tile);
}

// A path that cannot be rendered draws nothing: the cache keeps the picture of its own
// path and is not laid under another name.
void patternExplorer(const EffectArgs& a) {
  uint8_t* src = iplSrc32();
  const char* path = a.path ? a.path : "";
  int64_t size = -1, time = 0;
  if (!src || !fileIdentity(path, size, time)) return;
  if (!cacheHolds(path, size, time) && !renderIntoCache(path, size, time)) return;
  Tile tile;
  const size_t bytes = size_t(patternCache.width) * size_t(patternCache.height) * 4;
  if (!tile.pixels.allocate(bytes)) return;
  std::memcpy(tile.pixels.get(), patternCache.pixels.get(), bytes);
  tile.width = patternCache.width;
  tile.height = patternCache.height;
  tileOperations(tile, a);
  if (a.s6 < 100)
    resizeTile(tile, std::max(5, trunc32(tile.width * double(a.s6) * 0.01)),
               std::max(5, trunc32(tile.height * double(a.s6) * 0.01)));
  tileOverSource(src, tile);
}

// Tiles of trunc(s1 % of the pattern's size); a side of 0 would never advance the tiling,
// so those sliders write nothing.
void backgrounds(const EffectArgs& a) {
  uint8_t* src = iplSrc32();
  Tile tile;
  if (!src || !renderScriptPicture(a.path, true, tile)) return;
  const double scale = heldScale(a.s1 * 0.01, tile.width, tile.height);
  const int32_t tw = trunc32(scale * tile.width), th = trunc32(scale * tile.height);
  if (tw < 1 || th < 1 || !resizeTile(tile, tw, th)) return;
  tileOverSource(src, tile);
}

// A script that cannot be loaded leaves the layer as it is: there is no relief to apply.
void texturizeEmboss(const EffectArgs& a) {
  uint8_t* src = iplSrc32();
  if (!src) return;
  refreshFromLayer(src);
  Buffer<uint8_t> texture, plane;
  if (!texture.allocate(pagePixels() * 4) || !plane.allocate(pagePixels())) return;
  const double scale = a.flag6 != 0 ? a.s4 * 0.05 : 1.0;
  if (!buildTexture(a.path, scale, a.flag1 != 0, true, texture)) return;
  const double azimuth = float(a.s1 * 3.6 * 0.002777777777777778 * 6.28);
  const double elevation = float(a.s2 * 3.6 * 0.002777777777777778 * 3.14);
  colourPipeline(true, [&](uint8_t* src24, uint8_t* dst24) {
    return ok(IS3ImageToGrayScale8Bit(texture, W(), H(), 4, W() * 4, plane, W(), 0)) &&
           ok(IS3EmbossRGB(plane, W(), H(), W(), azimuth, elevation, trunc32(a.s3 * 0.5), src24, W() * 3, dst24,
                           W() * 3));
  });
}

// The texture stays as the script renders it (blue first); the relief comes from effect
// 27 and is merged over the layer keeping its alpha.
void texturizeBump(const EffectArgs& a) {
  uint8_t* src = iplSrc32();
  if (!src) return;
  refreshFromLayer(src);
  Buffer<uint8_t> texture;
  if (!texture.allocate(pagePixels() * 4)) return;
  const double scale = a.flag6 != 0 ? a.s5 * 0.05 : 1.0;
  if (!buildTexture(a.path, scale, a.flag2 != 0, false, texture)) return;
  runOnPicture(texture, int32_t(W()), int32_t(H()), 27,
               {{3, trunc32(a.s1 * 2.559 + 1)}, {4, trunc32(a.s2 * 0.5 + 1)}, {5, trunc32(a.s3 * 0.5 - 25)}});
  setAlpha32(texture, int32_t(W()), int32_t(H()), 255);
  if (page.maskEnabled) RVL_ApplyMaskToAlpha_RGBA32(texture);
  mergeRGBA32IntoLayer(texture, page.currentLayerIndex, a.flag1 != 0 ? 18 : 17, 0, trunc32(a.s4 * 2.559), true);
}

void displacementBumpFamily(const EffectArgs& a) {
  uint8_t* src = iplSrc32();
  if (!src) return;
  updateSrcBuffer32();
  premultiplyBuffer(src);
  displacementBump(a.path, a.s1, a.packedColour);
}

}  // namespace generators

}  // namespace rvl
