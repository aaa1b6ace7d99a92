// Steps the generator, background and texture recipes share.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "effects/effect.h"
#include "frame/buffer.h"

namespace rvl::generators {

// A picture an effect script rendered.
struct ScriptPicture {
  Buffer<uint8_t> pixels;  // width x height, 4 bytes per pixel
  int32_t width = 0;
  int32_t height = 0;
};

// Renders the effect script at path the way every caller does (initialise, load, prepare,
// read the header, render, finish), with the red and blue bytes swapped into RGBA32 when
// redFirst. False, out untouched, when the script cannot be loaded, its header disagrees
// with the loaded script, its size is outside 1..10000 or the memory cannot be had.
bool renderScriptPicture(const char* path, bool redFirst, ScriptPicture& out);

// Runs the numbered effect-script effect with its slot values on a picture of any size in
// place, as it is (no colour swap); the library's answer is not needed.
void runOnPicture(uint8_t* picture, int32_t width, int32_t height, int32_t number, std::initializer_list<FxSlot> slots);

// Lays a tw x th RGBA32 tile over the page-sized buffer at x = 0, tw, 2 tw … < W and
// y = 0, th, 2 th … < H: the same bytes as overlaying it at each place at full opacity,
// so the page is covered. Nothing happens for a side below 1.
void tilePage(uint8_t* page, const uint8_t* tile, int32_t tw, int32_t th);

}  // namespace rvl::generators
