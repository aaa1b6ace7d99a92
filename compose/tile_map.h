// The renderer's map of every layer's 64 x 64 tiles: which hold only transparent pixels,
// which only fully opaque ones, which both or anything between. A transparent tile of a
// layer whose mode skips transparent pixels adds nothing to the view, and a fully opaque
// tile of a plain Normal layer (full opacity, no Layer Mask) hides everything under it;
// the renderer leaves such work out, with the same result pixel for pixel.
//
// A tile's status is worked out the first time a render asks for it and kept until layer
// pixels may have changed (frame/pixel_generation.h): then the whole map is forgotten.
#pragma once

#include <cstdint>

#include "frame/buffer.h"
#include "page/page.h"

namespace rvl {

inline constexpr int32_t kTileShift = 6;
inline constexpr int32_t kTileSide = 1 << kTileShift;

enum class TileStatus : uint8_t {
  Unknown = 0,  // not looked at since the pixels last changed
  Transparent,  // every pixel has alpha 0
  Opaque,       // every pixel has alpha 65535, and the tile lies wholly inside the layer
  Mixed,        // anything else
};

// One layer's map.
struct LayerTileMap {
  const uint16_t* pixels = nullptr;  // the layer it describes
  int32_t width = 0, height = 0;
  int32_t tilesX = 0, tilesY = 0;
  uint64_t generation = 0;  // the pixel generation it holds good for
  Buffer<uint8_t> status;   // tilesX * tilesY TileStatus values, row by row
};

// The maps of the layer slots and, last, of the paint layer.
inline constexpr int32_t kPaintLayerTileMap = kLayerSlots;

struct TileMapState {
  LayerTileMap maps[kLayerSlots + 1];
  bool skipping = true;  // tests turn the skipping off to compare
};

extern TileMapState tileMaps;

void resetTileMaps();
// Frees the maps when memory runs out (they are worked out again when next needed); true
// when any was held.
bool reclaimTileMaps(int32_t kilobytes);
// The maps go with the page.
void releaseTileMaps();

// The status of the width x height pixels at (x, y) of a layer of layerWidth columns;
// inside: the rectangle is a whole tile within the layer (only such tiles can be opaque).
TileStatus scanTile(const uint16_t* pixels, int32_t layerWidth, int32_t x, int32_t y,
                    int32_t width, int32_t height, bool inside);

// The map for the layer (pixels, width, height) kept at index, readied for the current
// pixel generation: emptied when the pixels may have changed or belong to another layer.
// Null when skipping is off or the map's memory cannot be had (the renderer then looks at
// every pixel).
LayerTileMap* tileMapFor(int32_t index, const uint16_t* pixels, int32_t width, int32_t height);

// The status of tile (tx, ty), worked out on first use. Several render threads may ask at
// once: each byte is read and written whole, and two threads that both work a tile out
// store the same value.
TileStatus tileStatus(LayerTileMap& map, int32_t tx, int32_t ty);

namespace testing {
void setTileSkipping(bool enabled);
}

}  // namespace rvl
