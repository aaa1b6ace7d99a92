// Lua filter runs: the run's steps, the globals, the pixel, buffer and bit functions with
// their conversions, and the failures that end in a "Lua Script Error" box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brush/brush.h"
#include "effects/filter_params.h"
#include "page/colour_space.h"
#include "script/lua_api.h"
#include "script/lua_fixture.h"

namespace rvl::test {
namespace {

using LuaFilter = LuaFixture;
using Bytes = std::array<uint8_t, 4>;

// A space goes in only once the output is non-empty, so an empty first part means the second part
// gets no leading space.
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

// The report of get_rgb at a picture pixel.
std::string rgbReport(Bytes p) {
  // Byte 0 is red, 1 green, 2 blue, each scaled to 0..1 and formatted by fmt, which is how the
  // script's reports print numbers.
  return join({fmt(p[0] * colour::kInv255), fmt(p[1] * colour::kInv255), fmt(p[2] * colour::kInv255)});
}

// The destination starts as a copy of the source, so an empty script reports nothing, shows no box
// and changes no buffer.
TEST_F(LuaFilter, AScriptThatDoesNothingLeavesTheLayerAsItWas) {
  const auto layer = layerCopy();
  const auto src = bufferCopy(iplSrc32());
  EXPECT_TRUE(runLua("").empty());
  EXPECT_EQ(layerCopy(), layer);
  EXPECT_EQ(bufferCopy(iplDst32()), src);
  EXPECT_EQ(bufferCopy(iplSrc32()), src);
  EXPECT_TRUE(errorBoxes().empty());
}

TEST_F(LuaFilter, GlobalsHoldThePageAndTheArguments) {
  LuaArgs a;
  // Sliders are reported times 0.001, so 1000 gives 1 and -500 gives -0.5.
  a.sliders = {1000, 0, -500, INT32_MAX, 1, INT32_MIN};
  a.style1 = 0;
  a.style2 = INT32_MAX;
  // A flag reads true when its low byte is non-zero: 256 is false, while 0x1FF, -1 and 2 are true.
  a.flags = {1, 0, 256, 0x1FF, -1, 2};
  const auto out = runLua(
      "report(width, height, bound_x0, bound_y0, bound_x1, bound_y1)\n"
      "report(sliderVal1, sliderVal2, sliderVal3, sliderVal4, sliderVal5, sliderVal6)\n"
      "report(flagVal1, flagVal2, flagVal3, flagVal4, flagVal5, flagVal6, styleVal1, styleVal2)\n"
      "report(MERGE_NORMAL, MERGE_MULTIPLY, MERGE_SCREEN, MERGE_DARKEN, MERGE_LIGHTEN, MERGE_DIFFERENCE,"
      " MERGE_NEGATION, MERGE_EXCLUSIO, MERGE_OVERLAY, MERGE_HARD_LIGHT, MERGE_SOFT_LIGHT, MERGE_DODGE,"
      " MERGE_BURN, MERGE_REFLECT, MERGE_GLOW, MERGE_ADD, MERGE_SUBTRACT, MERGE_TEXTURIZE, MERGE_TEXTURIZE2,"
      " MERGE_TEXTURIZE3, MERGE_EXCLUSION)\n",
      a);
  ASSERT_EQ(out.size(), 4u);
  // The bounds are the last pixel indices of the 16 x 12 page, not its sizes.
  EXPECT_EQ(out[0], "16 12 0 0 15 11");
  EXPECT_EQ(out[1], join({"1", "0", "-0.5", fmt(INT32_MAX * 0.001), fmt(0.001), fmt(INT32_MIN * 0.001)}));
  // Each style is reported one higher than given, so INT32_MAX comes out as 2147483648.
  EXPECT_EQ(out[2], "true false false true true true 1 2147483648");
  // MERGE_EXCLUSIO is 7 and MERGE_EXCLUSION is nil; the twenty modes are numbered 0 to 19.
  EXPECT_EQ(out[3], "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 nil");
}

TEST_F(LuaFilter, TheFiftyOneFunctionsAreGlobalsInTheirOrder) {
  const std::vector<std::string> names = {
      "get_value", "set_value", "get_rgb", "set_rgb", "get_alpha", "set_alpha", "get_rgba", "set_rgba",
      "get_hsv", "set_hsv", "get_hsl", "set_hsl", "get_lab", "set_lab", "get_cmyk", "set_cmyk", "get_mask",
      "set_mask", "get_color", "get_color1", "get_color2", "get_color3", "get_color4", "flush", "merge",
      "single_buffer", "progress", "message_box", "is_escape", "bit_not", "bit_and", "bit_or", "bit_xor",
      "bit_shfr", "bit_shfl", "paint_open", "paint_close", "paint_stroke_start", "paint_stroke_stop",
      "paint_stroke_pos", "paint_select_brush", "paint_brush_size", "paint_brush_density",
      "paint_brush_opacity", "paint_brush_color", "paint_set_color_banks", "paint_line", "paint_spline",
      "paint_dab", "paint_filter", "output_debug_string"};
  ASSERT_EQ(names.size(), 51u);
  std::string list;
  for (int i = 0; i < lua::kFunctionCount; ++i) {
    // The C++ table must list the names in this exact order; the index is printed on failure.
    EXPECT_EQ(lua::kFunctions[i].name, names[size_t(i)]) << i;
    list += std::string(i ? ", " : "") + "'" + names[size_t(i)] + "'";
  }
  // Only the count is reported: progress with two arguments or with none adds no output and raises
  // no error.
  const auto out = runLua("local n = 0 for _, name in ipairs({" + list +
                          "}) do if type(_G[name]) == 'function' then n = n + 1 end end report(n)"
                          " progress(1, 2) progress()");
  EXPECT_EQ(out, std::vector<std::string>{"51"});
}

// The examples of the script API's description, each exact.
struct Example {
  // Passed to SCOPED_TRACE so that a failure names its example.
  const char* name;
  std::string script;
  // The texts runLua must return, in order; empty means the script reports nothing.
  std::vector<std::string> reported;
  // Each entry is an {x, y} pixel and its four expected bytes, with alpha taken from the picture
  // where the script does not set it.
  std::vector<std::pair<std::array<int, 2>, Bytes>> destination;  // pixels of iplDstBuffer32
};

TEST_F(LuaFilter, ExamplesOfTheScriptApi) {
  const Bytes p23 = pictureAt(2, 3), p00 = pictureAt(0, 0), p11 = pictureAt(1, 1), p150 = pictureAt(15, 0);
  uint8_t r, g, b;
  // Expected bytes for the clamped inputs of set_hsv: hue 359 at full saturation, and value 1 with
  // no saturation, which is white.
  hsvToRgb(359, 1, 0.5, &r, &g, &b);
  const Bytes hsv359{r, g, b, 0};
  hsvToRgb(0, 0, 1, &r, &g, &b);
  const Bytes hsvWhite{r, g, b, 0};
  const std::vector<Example> examples = {
      {"set_value above 1 writes 255", "set_value(2, 3, 1.5)", {}, {{{2, 3}, {255, 255, 255, p23[3]}}}},
      {"set_value below 0 writes 0", "set_value(2, 3, -0.2)", {}, {{{2, 3}, {0, 0, 0, p23[3]}}}},
      {"set_value truncates", "set_value(2, 3, 0.5)", {}, {{{2, 3}, {127, 127, 127, p23[3]}}}},
      {"outside the page getters read black",
       "report(get_rgb(-1, 0)) report(get_rgb(width, 0)) report(get_rgb(0, height)) report(get_rgb(0, -1))"
       " report(get_rgba(-1, 0)) report(get_value(width, 0), get_alpha(-1, -1), get_mask(width, height))"
       " report(get_rgb(0/0, 0)) report(get_rgb(1e300, 0))",
       {"0 0 0", "0 0 0", "0 0 0", "0 0 0", "0 0 0 0", "0 0 0", "0 0 0", "0 0 0"},
       {}},
      {"coordinates are truncated toward zero",
       "report(get_rgb(-0.5, 0)) report(get_rgb(0.99, -0.99)) report(get_rgb(width - 0.5, 0))",
       {rgbReport(p00), rgbReport(p00), rgbReport(p150)},
       {}},
      {"outside the page setters do nothing",
       "set_rgb(-1, 0, 1, 1, 1) set_rgba(width, 0, 1, 1, 1, 1) set_value(0, height, 1) set_alpha(-1, 5, 0)"
       " set_hsv(16, 0, 0, 0, 1) set_mask(-1, 0, 1)",
       {},
       {{{0, 0}, p00}, {{15, 0}, p150}}},
      {"reads see the source until single_buffer turns on",
       "set_rgb(1, 1, 0, 0, 0) report(get_rgb(1, 1)) single_buffer(true) report(get_rgb(1, 1))"
       " single_buffer(false) report(get_rgb(1, 1)) single_buffer(0) report(get_rgb(1, 1))"
       " single_buffer(nil) report(get_rgb(1, 1)) single_buffer('') report(get_rgb(1, 1))"
       " single_buffer() report(get_rgb(1, 1))",
       {rgbReport(p11), "0 0 0", rgbReport(p11), "0 0 0", rgbReport(p11), "0 0 0", rgbReport(p11)},
       {{{1, 1}, {0, 0, 0, p11[3]}}}},
      {"set_hsv clamps hue, saturation and value",
       "set_hsv(1, 1, 400, 2, 0.5) set_hsv(2, 1, 359, 1, 0.5) set_hsv(3, 1, -20, -1, 1.5)"
       " set_hsv(4, 1, 400, 2, -1)",
       {},
       {{{1, 1}, {hsv359[0], hsv359[1], hsv359[2], p11[3]}},
        {{2, 1}, {hsv359[0], hsv359[1], hsv359[2], pictureAt(2, 1)[3]}},
        {{3, 1}, {hsvWhite[0], hsvWhite[1], hsvWhite[2], pictureAt(3, 1)[3]}},
        {{4, 1}, {0, 0, 0, pictureAt(4, 1)[3]}}}},
      {"set_mask stores trunc(v * 65535), its low 16 bits",
       "set_mask(1, 1, 1) report(get_mask(1, 1)) set_mask(2, 1, -1 / 65535) report(get_mask(2, 1))"
       " set_mask(3, 1, 65536 / 65535) report(get_mask(3, 1)) set_mask(4, 1, 0.5) report(get_mask(4, 1) * 65535)"
       " set_mask(5, 1, 0/0) report(get_mask(5, 1))",
       {"1", "1", "0", fmt(32767 * lua::kInv65535 * 65535), "0"},
       {}},
      {"bit functions work on 32-bit two's complement",
       "report(bit_shfr(-8, 1), bit_shfl(1, 33), bit_not(0), bit_and(-1, 255.9), bit_or(15, 240), bit_xor(-1, 1))"
       " report(bit_shfl(1, 31), bit_shfr(-2147483648, 31), bit_and(4294967296 + 5, 7), bit_not(2147483648))"
       " report(bit_shfl(-1, -1), bit_shfr(256, 36), bit_and('12', 10), bit_and(nil, 5), bit_or(0/0, 3),"
       " bit_xor(-0.9, 1), bit_not(1e300))",
       {"-4 2 -1 255 255 -2", "-2147483648 -1 5 2147483647", "-2147483648 16 8 0 3 1 -1"},
       {}},
      {"bad or missing arguments read as 0",
       "set_rgb(1, 1, 'x', {}, nil) report(get_rgb('2', '3')) set_rgba(2, 1) report(get_value())",
       {rgbReport(p23), fmt((p00[2] * colour::kInv255 + p00[1] * colour::kInv255 + p00[0] * colour::kInv255) *
                            colour::kOneThird)},
       {{{1, 1}, {0, 0, 0, p11[3]}}, {{2, 1}, {0, 0, 0, 0}}}},
  };
  // Before each example, the source is taken again from the layer and the mask is zeroed. After
  // it, the picture is painted again, so that every example is checked against pictureAt. A few of
  // the traced cases follow. set_value(0.5) writes trunc(127.5) = 127. A coordinate of -0.5
  // truncates to 0, not -1. single_buffer follows Lua truth, so 0 and '' turn it on.
  // set_mask(-1/65535) stores 65535 and reads back 1, and 65536/65535 wraps to 0. bit shifts take
  // their count mod 32, so 36 acts as 4 and -1 acts as 31. 1e300, NaN and nil convert to 0.
  for (const Example& e : examples) {
    SCOPED_TRACE(e.name);
    RVL_IPLUpdateSrcBuffer32();
    std::fill(page.mask.get(), page.mask.get() + pagePixels(), uint16_t(0));
    EXPECT_EQ(runLua(e.script), e.reported);
    EXPECT_TRUE(errorBoxes().empty());
    for (const auto& [xy, bytes] : e.destination)
      EXPECT_EQ(bytesOf(iplDst32(), xy[0], xy[1]), bytes) << xy[0] << "," << xy[1];
    paintPicture();
  }
}

// Every getter against the colour models on the bytes of every pixel of the picture.
TEST_F(LuaFilter, GettersGiveTheColourModelsOfThePixel) {
  // (The reports of a row go out as one text: the debugger output keeps the last 64.)
  const auto rows = runLua(
      "local pass, lines = output_debug_string, {}\n"
      "output_debug_string = function(text) lines[#lines + 1] = text end\n"
      "for y = 0, height - 1 do for x = 0, width - 1 do\n"
      "  report(get_value(x, y), get_rgba(x, y)) report(get_rgb(x, y)) report(get_alpha(x, y))\n"
      "  report(get_hsv(x, y)) report(get_hsl(x, y)) report(get_lab(x, y)) report(get_cmyk(x, y))\n"
      "end pass(table.concat(lines, '\\n')) lines = {} end");
  // Each collected text holds one page row of reports joined by newlines; splitting them gives
  // seven lines per pixel, in the script's order.
  std::vector<std::string> out;
  for (const std::string& row : rows)
    for (size_t start = 0, end; start <= row.size(); start = end + 1) {
      // Without a further newline, find returns npos, and the minimum with the size ends the last
      // segment at the end of the text.
      end = std::min(row.find('\n', start), row.size());
      out.push_back(row.substr(start, end - start));
    }
  ASSERT_EQ(out.size(), size_t(W * H * 7));
  size_t line = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const Bytes p = pictureAt(x, y);
      const double k = colour::kInv255;
      // The sum goes blue, green, red, the order get_value uses, so that the double matches
      // exactly when formatted.
      const double value = (p[2] * k + p[1] * k + p[0] * k) * colour::kOneThird;
      EXPECT_EQ(out[line++], join({fmt(value), fmt(p[0] * k), fmt(p[1] * k), fmt(p[2] * k), fmt(p[3] * k)}));
      EXPECT_EQ(out[line++], rgbReport(p));
      EXPECT_EQ(out[line++], fmt(p[3] * k));
      double a, b, c, d;
      rgbToHsv(p[0], p[1], p[2], &a, &b, &c);
      EXPECT_EQ(out[line++], join({fmt(a), fmt(b), fmt(c)}));
      if (p[0] == p[1] && p[1] == p[2]) {
        EXPECT_EQ(a, -1);  // a grey has no hue
      }
      rgbToHsl(p[0], p[1], p[2], &a, &b, &c);
      EXPECT_EQ(out[line++], join({fmt(a), fmt(b), fmt(c)}));
      double X, Y, Z;
      rgbToXyz(p[0], p[1], p[2], &X, &Y, &Z);
      xyzToLab(X, Y, Z, &a, &b, &c);
      EXPECT_EQ(out[line++], join({fmt(a), fmt(b), fmt(c)}));
      // The CMY input is one minus each unit channel.
      cmyToCmyk(1 - p[0] * k, 1 - p[1] * k, 1 - p[2] * k, &a, &b, &c, &d);
      EXPECT_EQ(out[line++], join({fmt(a), fmt(b), fmt(c), fmt(d)}));
    }
  // Black gives pure K; outside the page, the models of black.
  double X, Y, Z, l, a, b;
  // Lab of black, the expected result for a point outside the page.
  rgbToXyz(0, 0, 0, &X, &Y, &Z);
  xyzToLab(X, Y, Z, &l, &a, &b);
  // Black at (15, 0) gives pure K, and outside the page hsv reports a hue of -1, as for any grey.
  EXPECT_EQ(runLua("report(get_cmyk(15, 0)) report(get_cmyk(-1, 0)) report(get_hsv(-1, 0)) report(get_hsl(-1, 0))"
                   " report(get_lab(-1, 0))"),
            (std::vector<std::string>{"0 0 0 1", "0 0 0 1", "-1 0 0", "0 0 0", join({fmt(l), fmt(a), fmt(b)})}));
}

// Every setter against the colour models: values made from x and y the same way here and
// in the script, rows 0-2 HSV, 3-5 HSL, 6-8 Lab, 9-11 CMYK.
TEST_F(LuaFilter, SettersWriteTheColourModelsBytes) {
  // u runs from 0 to 1 across the row, and v cycles 0, 0.5, 1 down each group of three rows; the
  // C++ below builds the same values.
  runLua(
      "for y = 0, height - 1 do for x = 0, width - 1 do\n"
      "  local u, v = x / 15, (y % 3) / 2\n"
      "  if y < 3 then set_hsv(x, y, x * 23.5, u, v)\n"
      "  elseif y < 6 then set_hsl(x, y, x * 23.5, u, v)\n"
      "  elseif y < 9 then set_lab(x, y, x * 7 - 5, u * 200 - 100, v * 250 - 120)\n"
      "  else set_cmyk(x, y, u, v, 1 - u, v * 0.5) end\n"
      "end end");
  EXPECT_TRUE(errorBoxes().empty());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double u = x / 15.0, v = (y % 3) / 2.0;
      uint8_t r, g, b;
      if (y < 3)
        hsvToRgb(std::min(x * 23.5, 359.0), u, v, &r, &g, &b);
      else if (y < 6)
        hslToRgb(std::min(x * 23.5, 359.0), u, v, &r, &g, &b);
      else if (y < 9)
        labToRgb(x * 7 - 5, u * 200 - 100, v * 250 - 120, &r, &g, &b);
      else
        cmykToRgb(u, v, 1 - u, v * 0.5, &r, &g, &b);
      // The setters write only the three colour bytes, so alpha stays that of the picture.
      EXPECT_EQ(bytesOf(iplDst32(), x, y), (Bytes{r, g, b, pictureAt(x, y)[3]})) << x << "," << y;
    }
}

TEST_F(LuaFilter, AlphaAndRgbaSettersWriteTheirChannels) {
  // Trace: alpha 0.5 gives 127; 0.2, 0.4, 0.6 and 0.8 give 51, 102, 153 and 204; 2 clamps to 255,
  // -1 to 0, and 1/255 gives 1.
  runLua("set_alpha(1, 0, 0.5) set_rgba(2, 0, 0.2, 0.4, 0.6, 0.8) set_rgb(3, 0, 2, -1, 1 / 255)");
  EXPECT_EQ(bytesOf(iplDst32(), 1, 0), (Bytes{pictureAt(1, 0)[0], pictureAt(1, 0)[1], pictureAt(1, 0)[2], 127}));
  EXPECT_EQ(bytesOf(iplDst32(), 2, 0), (Bytes{51, 102, 153, 204}));
  EXPECT_EQ(bytesOf(iplDst32(), 3, 0), (Bytes{255, 0, 1, pictureAt(3, 0)[3]}));
}

// A value read and written back keeps its byte: trunc((b * 0.00392156862745098) * 255)
// gives b - 1 for 24 bytes, so every such conversion carries a tiny bias.
TEST_F(LuaFilter, EveryByteAndMaskValueSurvivesAReadAndAWrite) {
  int plainTruncationLosses = 0;
  for (int v = 0; v < 256; ++v) {
    const double unit = v * colour::kInv255;
    // Counts the bytes that plain truncation of v * kInv255 * 255 would lose; the API's
    // conversions must bring back every one of them.
    if (int(unit * 255) != v) ++plainTruncationLosses;
    EXPECT_EQ(lua::channelByte(lua::channelValue(uint8_t(v))), v);
    EXPECT_EQ(FilterParams::unitToByteClamped(v * kByteToUnit), v);  // the built-in filters' accessors
    EXPECT_EQ(lua::truncScaled(unit, 255), v);
    // truncScaled truncates toward zero, so a negative unit gives exactly -v.
    EXPECT_EQ(lua::truncScaled(-unit, 255), -v);
  }
  EXPECT_EQ(plainTruncationLosses, 24);

  // Through the script API on a 256 x 256 page: every byte in every channel, every mask value.
  RVL_DeleteImage();
  // A 256 x 256 page has 65536 pixels, enough for one distinct 16-bit mask value per pixel and
  // every byte in each channel.
  makePage(256, 256);
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
  uint8_t* src = iplSrc32();
  for (size_t i = 0; i < 65536; ++i) {
    const uint8_t v = uint8_t(i), w = uint8_t(i >> 8);
    // Red is the low byte of the index, green its complement, blue the high byte, and alpha their
    // XOR, so every channel takes all 256 values.
    src[i * 4] = v, src[i * 4 + 1] = uint8_t(255 - v), src[i * 4 + 2] = w, src[i * 4 + 3] = uint8_t(v ^ w);
    page.mask[i] = uint16_t(i);
  }
  const std::vector<uint8_t> before(src, src + 65536 * 4);
  // The first loop reads from the source and writes the destination, so each value is checked
  // against the unchanged picture. With single_buffer on, the reads see the destination, so
  // set_value followed by get_value checks the round trip of x / 255 on rows 2 and 0.
  runLua(
      "for y = 0, height - 1 do for x = 0, width - 1 do\n"
      "  set_rgba(x, y, get_rgba(x, y)) set_mask(x, y, get_mask(x, y))\n"
      "  if y == 1 then set_rgb(x, y, get_rgb(x, y)) set_alpha(x, y, get_alpha(x, y)) end\n"
      "end end\n"
      "single_buffer(true)\n"
      "for x = 0, 255 do set_value(x, 2, x / 255) set_value(x, 2, get_value(x, 2)) end\n"
      "for x = 0, 255 do set_value(x, 0, x / 255) set_value(x, 0, get_value(x, 0)) end");
  EXPECT_TRUE(errorBoxes().empty());
  std::vector<uint8_t> expected(before);
  // Only rows 0 and 2 change: their red, green and blue all become the column index, while alpha
  // keeps its earlier byte.
  for (size_t i = 0; i < 256; ++i)
    for (size_t row : {size_t(0), size_t(2)})
      expected[(row * 256 + i) * 4] = expected[(row * 256 + i) * 4 + 1] = expected[(row * 256 + i) * 4 + 2] =
          uint8_t(i);
  EXPECT_EQ(std::vector<uint8_t>(iplDst32(), iplDst32() + 65536 * 4), expected);
  for (size_t i = 0; i < 65536; ++i) ASSERT_EQ(page.mask[i], i) << i;
}

TEST_F(LuaFilter, ColourGettersReadTheHighBytesOfTheBrushColours) {
  RVL_SetColor(200, 7, 255);
  RVL_SetColorBanks(1, 2, 3, 40, 50, 60, 128, 129, 130, 255, 0, 254);
  // RVL_SetColor stores each channel in the high byte of a 16-bit word.
  ASSERT_EQ(brush.brushColour[0], 200 << 8);
  brush.brushColour[1] = uint16_t(7 << 8 | 0xFF);  // the low byte is not seen
  const double k = colour::kInv255;
  auto three = [&](int r, int g, int b) { return join({fmt(r * k), fmt(g * k), fmt(b * k)}); };
  EXPECT_EQ(runLua("report(get_color()) report(get_color1()) report(get_color2()) report(get_color3())"
                   " report(get_color4())"),
            (std::vector<std::string>{three(200, 7, 255), three(1, 2, 3), three(40, 50, 60), three(128, 129, 130),
                                      three(255, 0, 254)}));
}

// flush stores the destination through the mask and makes it the source; a later failure
// keeps what flush stored and skips the final store.
TEST_F(LuaFilter, FlushStoresTheDestinationAndRefreshesTheSource) {
  // With the mask on and every pixel selected except (3, 3), flush writes the destination into the
  // layer only where the mask selects.
  RVL_EnableMask(1);
  std::fill(page.mask.get(), page.mask.get() + pagePixels(), uint16_t(65535));
  setMask(3, 3, 0);  // not selected: flush leaves the layer there
  const auto out = runLua(
      "set_rgb(1, 1, 1, 0, 0) set_rgb(3, 3, 0, 0, 1) flush() report(get_rgb(1, 1)) report(get_rgb(3, 3))\n"
      "set_rgb(2, 2, 0, 1, 0) error('stop here')");
  const Bytes p11 = pictureAt(1, 1), p22 = pictureAt(2, 2), p33 = pictureAt(3, 3);
  // After flush the source is the whole destination, including (3, 3), which the layer did not
  // take.
  EXPECT_EQ(out, (std::vector<std::string>{"1 0 0", "0 0 1"}));  // the source is the whole destination
  EXPECT_EQ(layerBytes(1, 1), (Bytes{255, 0, 0, p11[3]}));
  EXPECT_EQ(layerBytes(3, 3), p33);
  // Pixel (2, 2) was written after the flush, so the error leaves both the layer and the source
  // with the picture there.
  EXPECT_EQ(layerBytes(2, 2), p22);  // written after the flush: the failed run stores nothing more
  EXPECT_EQ(bytesOf(iplSrc32(), 2, 2), p22);
  const auto boxes = errorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("stop here"), std::string::npos);
}

// merge at opacity trunc(opacity) * 255: 1 is full, 0.5 is 0; the source reads the layer
// back; the merge mode and the mask count. (Each merge takes the whole destination, so a
// pixel written earlier goes into every later merge too.)
TEST_F(LuaFilter, MergeCombinesTheDestinationWithTheLayer) {
  // The diagonal pixels 1 to 4 get the colour 10, 20, 30 at full alpha, held in the high bytes.
  for (int i = 1; i <= 4; ++i) set(2, i, i, {10 << 8, 20 << 8, 30 << 8, 0xFF00});
  RVL_IPLUpdateSrcBuffer32();
  RVL_EnableMask(1);
  std::fill(page.mask.get(), page.mask.get() + pagePixels(), uint16_t(65535));
  setMask(4, 4, 0);
  // Trace: (1, 1) NORMAL at 1 takes 200, 100, 50. (3, 3) DARKEN of white keeps 10, 20, 30, since
  // trunc(1.9) = 1 is full opacity. (4, 4) is unselected by the mask. At (2, 2), opacity 0.5
  // truncates to 0.
  const auto out = runLua(
      "set_rgba(1, 1, 200 / 255, 100 / 255, 50 / 255, 1) merge(MERGE_NORMAL, 1) report(get_rgba(1, 1))\n"
      "set_rgba(3, 3, 1, 1, 1, 1) merge(MERGE_DARKEN, 1.9) report(get_rgba(3, 3))\n"
      "set_rgba(4, 4, 1, 1, 1, 1) merge(MERGE_NORMAL, 1) report(get_rgba(4, 4))\n"
      "set_rgba(2, 2, 200 / 255, 100 / 255, 50 / 255, 1) merge(MERGE_NORMAL, 0.5) report(get_rgba(2, 2))\n"
      "error('keep the merged layer')");
  const double k = colour::kInv255;
  const std::string merged = join({fmt(200 * k), fmt(100 * k), fmt(50 * k), "1"});
  const std::string kept = join({fmt(10 * k), fmt(20 * k), fmt(30 * k), "1"});
  EXPECT_EQ(out, (std::vector<std::string>{merged, kept, kept, kept}));
  // The failed run keeps the layer as the last merge left it, which the source holds.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(layerBytes(x, y), bytesOf(iplSrc32(), x, y)) << x << "," << y;
  EXPECT_EQ(layerBytes(2, 2), (Bytes{10, 20, 30, 255}));
  EXPECT_EQ(layerBytes(4, 4), (Bytes{10, 20, 30, 255}));
  EXPECT_EQ(errorBoxes().size(), 1u);
}

TEST_F(LuaFilter, SingleBufferModeCopiesTheDestinationOverTheSourceAtTheEnd) {
  // With the mode off, the source is never overwritten.
  runLua("set_rgb(1, 1, 1, 1, 1)");  // off: the source stays
  EXPECT_EQ(bytesOf(iplSrc32(), 1, 1), pictureAt(1, 1));
  paintPicture();
  RVL_IPLUpdateSrcBuffer32();
  // With the mode on, the destination is copied over the source even when the script fails, while
  // the failed run leaves the layer unchanged.
  runLua("single_buffer(true) set_rgb(1, 1, 1, 1, 1) error('failed')");  // on: copied, even after a failure
  EXPECT_EQ(bytesOf(iplSrc32(), 1, 1), (Bytes{255, 255, 255, pictureAt(1, 1)[3]}));
  EXPECT_EQ(layerBytes(1, 1), pictureAt(1, 1));
  // The next run starts with the mode off again.
  EXPECT_EQ(runLua("set_rgb(2, 2, 0, 0, 0) report(get_rgb(2, 2))"),
            std::vector<std::string>{rgbReport(pictureAt(2, 2))});
  // Each call replaces the mode, so this run ends with it off and the source stays.
  runLua("single_buffer(1) single_buffer(false) set_rgb(3, 3, 0, 0, 0)");  // the last call counts
  EXPECT_EQ(bytesOf(iplSrc32(), 3, 3), pictureAt(3, 3));
}

// Load and run failures: one box with Lua's text; the layer and the source unchanged.
TEST_F(LuaFilter, FailuresShowOneBoxAndChangeNothing) {
  struct Failure {
    const char* name;
    std::string script;
    std::string text;  // expected in the box text
  };
  const std::vector<Failure> failures = {
      {"syntax error", "set_rgb(1, 1, 1, 1, 1)\nx = = 1", "filter.lua:3: unexpected symbol near '='"},
      {"run-time error", "set_rgb(1, 1, 1, 1, 1) error('boom')", "filter.lua:2: boom"},
      {"calling nil", "set_rgb(1, 1, 1, 1, 1) no_such_function()", "attempt to call global 'no_such_function'"},
      {"error with a table", "error({})", "(error object is not a string)"},
      {"error with a number", "error(42.5)", "42.5"},
      {"error with nil", "error()", "(error object is not a string)"},
  };
  // Taken once and compared after every failure, so no failing run may leave a change behind.
  const auto layer = layerCopy();
  const auto src = bufferCopy(iplSrc32());
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    platform::testing::clearMessageBoxes();
    runLua(f.script);
    const auto boxes = errorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(f.text), std::string::npos) << boxes[0];
    EXPECT_EQ(layerCopy(), layer);
    EXPECT_EQ(bufferCopy(iplSrc32()), src);
  }
  // A file that is not there, and no file name.
  platform::testing::clearMessageBoxes();
  runFile(scratch_.path("missing.lua"));
  // A null file name reaches no file; like a missing file, it yields one box of its own.
  RVL_LuaFilterRun(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(errorBoxes(), (std::vector<std::string>{"cannot open " + scratch_.path("missing.lua") +
                                                        ": No such file or directory",
                                                    "cannot open script: no file name"}));
  EXPECT_EQ(layerCopy(), layer);
}

TEST_F(LuaFilter, NothingRunsWithoutBothWorkingBuffers) {
  const auto layer = layerCopy();
  RVL_IPLFreeDstBuffer32();
  // With either working buffer freed, the script does not run, so neither its debug output nor its
  // error shows.
  runLua("set_rgb(0, 0, 1, 1, 1) output_debug_string('ran') error('x')");
  RVL_IPLAllocDstBuffer32();
  RVL_IPLFreeSrcBuffer32();
  runLua("output_debug_string('ran')");
  EXPECT_EQ(platform::testing::debugOutputCount(), 0);
  EXPECT_EQ(platform::testing::messageBoxCount(), 0);
  EXPECT_EQ(layerCopy(), layer);
}

TEST_F(LuaFilter, MessageBoxesAndDebugOutputReachThePlatform) {
  // runLua returns the debug output, so output_debug_string(3.5) comes back as "3.5", while a
  // table argument produces nothing. message_box turns a number into its text and gives a missing
  // caption as empty.
  EXPECT_EQ(runLua("message_box('Hello', 'Title') message_box(12) output_debug_string(3.5) output_debug_string({})"),
            std::vector<std::string>{"3.5"});
  const auto boxes = platform::testing::messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Hello");
  EXPECT_EQ(boxes[0].caption, "Title");
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].type, platform::kBoxOk);
  EXPECT_EQ(boxes[1].text, "12");
  EXPECT_EQ(boxes[1].caption, "");
}

// "Lua Filter" of the effect catalogue refreshes the source from the layer and runs the
// script with the effect's sliders, styles and flags.
TEST_F(LuaFilter, TheLuaFilterEffectRunsTheScript) {
  const std::string path =
      writeScript("effect.lua", std::string(kReportPrelude) +
                                    "report(sliderVal1, sliderVal6, styleVal1, styleVal2, flagVal1, flagVal2)"
                                    " report(get_rgb(0, 0)) set_rgb(0, 1, 1, 0, 1)");
  set(2, 0, 0, {0, 0, 0, 0xFF00});  // changed after the source was taken
  RVL_IPLImageProcess(0, "Lua Filter", 1, 250, 0, 0, 0, 0, 1000, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, path.c_str());
  // Trace: the values given reach the script as slider 1 = 0.25, slider 6 = 1, styles 3 and 1, and
  // flags true and false.
  EXPECT_EQ(platform::testing::debugOutput(), (std::vector<std::string>{"0.25 1 3 1 true false", "0 0 0"}));
  // The mask is not enabled here, so the final store writes pixel (0, 1) to the layer as magenta,
  // with its picture alpha.
  EXPECT_EQ(layerBytes(0, 1), (Bytes{255, 0, 255, pictureAt(0, 1)[3]}));
}

}  // namespace
}  // namespace rvl::test
