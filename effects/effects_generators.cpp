// The noise images of the imaging library and the effect-script generators: each recipe
// is its row of the catalogue, over the steps of generator_steps.h.
#include <algorithm>
#include <cstring>

#include "effects/effects_generators.h"
#include "effects/generator_steps.h"
#include "external/fxscript/fxscript.h"
#include "external/imaging/conversion.h"
#include "external/imaging/generators.h"
#include "frame/parallel_rows.h"
#include "page/page.h"

namespace rvl::generators {

using namespace imaging;

namespace {

// The imaging library reports success with any nonzero value and failure with 0.
bool ok(uint32_t result) { return result != 0; }

// The page's pixel count divided by per (a thousand or ten thousand), at least 1.
double area(int64_t per) { return double(std::max<int64_t>(1, int64_t(pagePixels()) / per)); }

// The generators' colour: the host's when style1 is set, else white.
struct DrawColour {
  // The channels are passed straight into integer script slots, and drawColour does not clamp the
  // host's values to 0..255.
  int32_t red, green, blue;
};
DrawColour drawColour(const EffectArgs& a) {
  // Any nonzero style1 counts as set. With style1 at 0 the result is 255, 255, 255 whatever red,
  // green and blue hold.
  if (a.style1 == 0) return {255, 255, 255};
  return {a.red, a.green, a.blue};
}

// An effect-script generator on the layer: in place, colours swapped, written back masked.
void generate(int32_t number, std::initializer_list<FxSlot> slots) {
  // Each recipe only chooses the script effect number and its slot values. inPlacePipeline
  // supplies the source buffer and receives fxStep's boolean result.
  inPlacePipeline([&](uint8_t* src) { return fxStep(src, number, slots); });
}

// A noise plane made by make(plane) written into the layer's colours as grey.
template <class Make>
void greyPlane(Make make) {
  // The plane holds one byte per pixel for the whole page. If it cannot be allocated, the call
  // returns before the 24-bit destination is touched.
  Buffer<uint8_t> plane;
  if (!plane.allocate(pagePixels())) return;
  allocDstBuffer24();
  uint8_t* dst24 = iplDst24();
  // make is skipped when the destination is null, so no noise is generated that could not be
  // written.
  if (dst24 && make(plane.get())) {
    // The same grey plane feeds all three colour channels, giving equal red, green and blue. The
    // fourth entry is null because only 3 channels are requested.
    const uint8_t* const planes[4] = {plane, plane, plane, nullptr};
    // The result is written back only when the combine succeeds. A failed make or combine leaves
    // the layer as it was.
    if (ok(IS3CombineImageChannels(dst24, W(), H(), 3, W() * 3, planes, W()))) writeBackRGB24Masked(dst24);
  }
  // The 24-bit destination is reset on every path that reached allocDstBuffer24, whether or not
  // anything was written.
  ipl.iplDstBuffer24 = IplBuffer{};
}

}  // namespace

// ---- shared steps ----

bool renderScriptPicture(const char* path, bool redFirst, ScriptPicture& out) {
  using namespace fxscript;
  // A null path returns before initialising, so FXR_Finish below only ever follows a successful
  // FXR_Initialize.
  if (!path || !FXR_Initialize()) return false;
  bool rendered = false;
  if (FXR_LoadScriptFromFile(path)) {
    FXR_InitBuffers();
    // The header is zeroed so that a failed header read leaves width and height at 0, which the
    // checks below reject.
    int32_t header[kHeaderEntries] = {};
    int32_t loadedW = 0, loadedH = 0;
    FXR_ReadScriptHeaderFromFile(path, header);
    const int32_t pw = header[4], ph = header[5];
    // (The file could have changed between the two reads: render only what was loaded.)
    ScriptPicture picture;
    // The picture is accepted only if the loaded size matches the header and both sides lie in
    // 1..kMaxPageSide. The pw*ph*4 bytes, computed in size_t rather than int32_t, must also be
    // available, and execution must succeed.
    if (loadedScriptSize(loadedW, loadedH) && loadedW == pw && loadedH == ph && pw >= 1 && ph >= 1 &&
        pw <= kMaxPageSide && ph <= kMaxPageSide && picture.pixels.allocate(size_t(pw) * size_t(ph) * 4) &&
        FXR_ExecuteScript(picture.pixels)) {
      // The channel swap runs over rows of pw*4 bytes, one 4-byte pixel at a time.
      if (redFirst) IS3RGBAToBGRA(picture.pixels, uint32_t(pw), uint32_t(ph), uint32_t(pw) * 4);
      picture.width = pw;
      picture.height = ph;
      // out is replaced only on full success, so a caller's earlier picture survives any failure.
      out = std::move(picture);
      rendered = true;
    }
  }
  // FXR_Finish runs whether or not the script loaded or rendered.
  FXR_Finish();
  return rendered;
}

void runOnPicture(uint8_t* picture, int32_t width, int32_t height, int32_t number,
                  std::initializer_list<FxSlot> slots) {
  using namespace fxscript;
  if (!FXR_Initialize()) return;
  // The added effect is index 0. Slots are set and the picture is run only if adding it succeeded,
  // and no failure is reported to the caller.
  if (FXR_AddEffect(number, 1)) {
    for (const FxSlot& s : slots) FXR_SetEffectValue(0, s.slot, s.value);
    FXR_ExecuteScriptOnImage(picture, width, height);
  }
  FXR_Finish();
}

// Each row on its own: the tile's row copied once, then the filled part doubled until the
// row is full.
void tilePage(uint8_t* page, const uint8_t* tile, int32_t tw, int32_t th) {
  // A null buffer or an empty tile writes nothing. page must be W() x H() RGBA32.
  if (!page || !tile || tw < 1 || th < 1) return;
  const size_t rowBytes = size_t(W()) * 4, tileBytes = size_t(tw) * 4;
  eachRowInParallel(int32_t(H()), int32_t(W()), [&](size_t y) {
    uint8_t* row = page + rowBytes * y;
    // A tile wider than the page is cut to the page's row.
    size_t filled = std::min(tileBytes, rowBytes);
    // Page row y takes tile row y mod th. For th = 3, the rows go 0, 1, 2, 0, 1 and so on.
    std::memcpy(row, tile + tileBytes * (y % size_t(th)), filled);
    // Each copy reads from the part already filled and never overlaps it. For a 40-byte tile row
    // and a 200-byte page row, copies of 40, 80 and 40 bytes fill 80, 160 and then 200.
    while (filled < rowBytes) {
      const size_t more = std::min(filled, rowBytes - filled);
      std::memcpy(row + filled, row, more);
      filled += more;
    }
  });
}

// ---- noise images of the imaging library ----

void colorNoise(const EffectArgs& a) {
  // The noise fills the 24-bit source in place. s1 is truncated to an integer, and the destination
  // argument is unused.
  colourPipeline(false, [&](uint8_t* src24, uint8_t*) {
    return ok(ISE3GenerateColoredNoise(src24, W(), H(), W() * 3, a.packedColour, trunc32(a.s1), a.style1,
                                       uint32_t(a.seed)));
  });
}

void hugoNoise(const EffectArgs& a) {
  greyPlane([&](uint8_t* plane) {
    // The sliders map linearly onto the library's parameters. s1 = 50 gives 50*0.04+2 = 4, s2 = 50
    // gives 5, and s3 = 50 gives 0.5.
    return ok(ISE3GenerateHugoNoise(plane, W(), H(), W(), trunc32(a.s1 * 0.04 + 2), 10 - a.s2 * 0.1,
                                    1 - a.s3 * 0.01, uint32_t(a.seed)));
  });
}

void perlinNoise(const EffectArgs& a) {
  greyPlane([&](uint8_t* plane) {
    // s1 = 0 passes 1, and each step lowers it by 0.01, so s1 = 30 passes 0.7.
    return ok(ISE3GeneratePerlinNoise(plane, W(), H(), W(), 1 - a.s1 * 0.01, uint32_t(a.seed)));
  });
}

// ---- effect-script generators ----

void lines(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  // Slot numbers belong to each script effect and differ between recipes. area(10000) makes the
  // count scale with the page: a 1000 x 1000 page gives 100, and s1 = 5 asks for 500. s4 = 25
  // gives 25*0.01*360 = 90.
  generate(1, {{14, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(area(10000) * a.s1)}, {5, trunc32(a.s2 * 10.0)},
               {18, trunc32(a.s3)}, {6, trunc32(a.s4 * 0.01 * 360)}, {7, trunc32(a.s5 * 0.25)}, {17, trunc32(a.s6)},
               {15, a.flag1}, {16, a.flag2}, {8, c.red}, {9, c.green}, {10, c.blue}});
}

void points(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  // area(1000) is ten times denser than in the other shape recipes: a 1000 x 1000 page gives 1000
  // per unit of s1.
  generate(43, {{12, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(area(1000) * a.s1)}, {5, trunc32(a.s2 * 0.25)},
                {14, trunc32(a.s3)}, {13, a.flag1}, {6, c.red}, {7, c.green}, {8, c.blue}});
}

void circles(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  generate(2, {{14, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(area(10000) * a.s1)}, {5, trunc32(a.s2 * 10.0)},
               {18, trunc32(a.s3)}, {7, trunc32(a.s4 * 0.25)}, {17, trunc32(a.s5)}, {15, a.flag1}, {16, a.flag2},
               {8, c.red}, {9, c.green}, {10, c.blue}});
}

void rectangles(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  generate(3, {{14, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(area(10000) * a.s1)}, {5, trunc32(a.s2 * 10.0)},
               {6, trunc32(a.s3 * 10.0)}, {18, trunc32(a.s4)}, {7, trunc32(a.s5 * 0.25)}, {17, trunc32(a.s6)},
               {15, a.flag1}, {16, a.flag2}, {8, c.red}, {9, c.green}, {10, c.blue}});
}

void splines(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  // s2 is scaled by 0.64, so s2 = 50 gives 32.
  generate(4, {{15, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(area(10000) * a.s1)}, {5, trunc32(a.s2 * 0.64)},
               {7, trunc32(a.s3 * 10.0)}, {18, trunc32(a.s4)}, {8, trunc32(a.s5 * 0.25)}, {17, trunc32(a.s6)},
               {16, a.flag1}, {9, c.red}, {10, c.green}, {11, c.blue}});
}

void worms(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  generate(37, {{14, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(area(10000) * a.s1)}, {5, trunc32(a.s2 * 10.0)},
                {6, trunc32(a.s3 * 10.0)}, {7, trunc32(a.s4 * 0.25)}, {16, trunc32(a.s5)}, {15, a.flag1},
                {8, c.red}, {9, c.green}, {10, c.blue}});
}

void fibers(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  // The count is s1 + 4 and does not scale with the page.
  generate(59, {{16, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(a.s1 + 4.0)}, {5, trunc32(a.s2 * 10.0)},
                {6, trunc32(a.s3 * 0.25)}, {12, trunc32(a.s4)}, {7, trunc32(a.s5 * 0.25)}, {11, trunc32(a.s6)},
                {8, c.red}, {9, c.green}, {10, c.blue}});
}

void trees(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  generate(58, {{15, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(area(10000) * a.s1)}, {19, trunc32(a.s2)},
                {5, trunc32(a.s3 * 10.0)}, {6, trunc32(a.s4 * 0.1)}, {8, trunc32(a.s5 * 0.25)}, {17, trunc32(a.s6)},
                {16, a.flag1}, {9, c.red}, {10, c.green}, {11, c.blue}});
}

void generateNoise(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  const bool relative = a.flag2 != 0;
  // In relative mode the cell is a percentage of the page plus one: W() = 800 with s1 = 10 gives
  // 81. In absolute mode s1 = 10 gives 11. The +1 keeps a zero slider at one pixel.
  const int32_t cellW = relative ? trunc32(a.s1 * 0.01 * W() + 1) : trunc32(a.s1 + 1.0);
  const int32_t cellH = relative ? trunc32(a.s2 * 0.01 * H() + 1) : trunc32(a.s2 + 1.0);
  generate(21, {{13, blendCode(a.style2)}, {3, a.seed}, {4, cellW}, {5, cellH}, {6, trunc32(a.s3)}, {14, a.flag1},
                {7, c.red}, {8, c.green}, {9, c.blue}});
}

void blobs(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  generate(20, {{13, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(area(10000) * a.s1)}, {5, trunc32(a.s2 * 10.0)},
                {14, a.flag1}, {7, c.red}, {8, c.green}, {9, c.blue}});
}

void plasma(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  // Here the only slider is s1 times 5, so 20 gives 100.
  generate(5, {{11, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(a.s1 * 5.0)}, {12, a.flag1}, {5, c.red},
               {6, c.green}, {7, c.blue}});
}

void sinePlasma(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  // This recipe takes no seed. s1 = 50 gives trunc(16.67) = 16, and s3 = 50 gives 125.
  generate(24, {{13, blendCode(a.style2)}, {3, trunc32(a.s1 * 0.33333334)}, {4, trunc32(a.s2 * 0.33333334)},
                {5, trunc32(a.s3 * 2.5)}, {6, trunc32(a.s4 * 2.5)}, {7, c.red}, {8, c.green}, {9, c.blue}});
}

void fractalPlasma(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  generate(55, {{10, blendCode(a.style2)}, {3, a.seed}, {11, a.flag1}, {4, c.red}, {5, c.green}, {6, c.blue}});
}

void generatePerlinNoise(const EffectArgs& a) {
  const DrawColour c = drawColour(a);
  // Adding one keeps both values at least 1 when the sliders are 0.
  generate(11, {{12, blendCode(a.style2)}, {3, a.seed}, {4, trunc32(a.s1 + 1.0)}, {5, trunc32(a.s2 + 1.0)},
                {13, a.flag1}, {6, c.red}, {7, c.green}, {8, c.blue}});
}

void pattern(const EffectArgs& a) {
  // style1 is passed raw to slot 6 instead of choosing a draw colour, and no colour slots are set.
  generate(42, {{10, blendCode(a.style2)}, {3, trunc32(a.s1)}, {4, trunc32(a.s2)}, {12, trunc32(a.s3)},
                {5, trunc32(a.s4 * 0.25)}, {11, trunc32(a.s5)}, {6, a.style1}, {13, a.flag1}});
}

}  // namespace rvl::generators
