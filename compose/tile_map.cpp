// The tile map: lazily worked-out tile statuses, forgotten when pixels may have changed.
#include "compose/tile_map.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "frame/pixel_generation.h"

namespace rvl {

// The maps of every layer slot plus the paint layer, and the switch that turns tile skipping on or
// off, all held in one shared state.
TileMapState tileMaps{};

// Rebuilding the whole state also turns skipping back on, since that is the default value of
// TileMapState::skipping.
void resetTileMaps() { tileMaps = TileMapState{}; }

void releaseTileMaps() {
  // Only the maps are replaced; skipping keeps whatever it was set to.
  for (LayerTileMap& map : tileMaps.maps) map = LayerTileMap{};
}

// The amount asked for is ignored: every map is dropped. The result is worked out before the maps
// are released.
bool reclaimTileMaps(int32_t) {
  bool held = false;
  for (const LayerTileMap& map : tileMaps.maps) held |= map.status != nullptr;
  releaseTileMaps();
  return held;
}

TileStatus scanTile(const uint16_t* pixels, int32_t layerWidth, int32_t x, int32_t y,
                    int32_t width, int32_t height, bool inside) {
  // A tile cut short by the layer's edge counts as not opaque from the start, so it can only come
  // out Transparent or Mixed.
  bool anyVisible = false, anyNotOpaque = !inside;
  for (int32_t j = 0; j < height; ++j) {
    // Pixels have four 16-bit channels and +3 picks alpha: with x=64, y=0 and layerWidth 100, the
    // offset is (0*100+64)*4+3 = 259.
    const uint16_t* p = pixels + (size_t(y + j) * size_t(layerWidth) + size_t(x)) * 4 + 3;
    // Or and and of the row's alphas: non-zero or shows something visible, and short of
    // 65535 shows something not opaque.
    uint32_t any = 0, all = 0xFFFF;
    for (int32_t i = 0; i < width; ++i) {
      any |= p[size_t(i) * 4];
      all &= p[size_t(i) * 4];
    }
    anyVisible |= any != 0;
    anyNotOpaque |= all != 0xFFFF;
    if (anyVisible && anyNotOpaque) return TileStatus::Mixed;
  }
  if (!anyVisible) return TileStatus::Transparent;
  return anyNotOpaque ? TileStatus::Mixed : TileStatus::Opaque;
}

LayerTileMap* tileMapFor(int32_t index, const uint16_t* pixels, int32_t width, int32_t height) {
  if (!tileMaps.skipping || !pixels || width <= 0 || height <= 0 || index < 0 ||
      index > kPaintLayerTileMap)
    return nullptr;
  LayerTileMap& map = tileMaps.maps[index];
  const uint64_t generation = currentPixelGeneration();
  // Rounds up to whole tiles: a width of 130 gives (130+63)>>6 = 3.
  const int32_t tilesX = int32_t((int64_t(width) + kTileSide - 1) >> kTileShift);
  const int32_t tilesY = int32_t((int64_t(height) + kTileSide - 1) >> kTileShift);
  if (map.status && map.pixels == pixels && map.width == width && map.height == height) {
    if (map.generation != generation) {
      // Zero is TileStatus::Unknown, so every tile gets scanned again.
      std::memset(map.status.get(), 0, size_t(tilesX) * size_t(tilesY));
      map.generation = generation;
    }
    return &map;
  }
  map = LayerTileMap{};
  // If allocation fails, the map stays empty and the caller falls back to looking at every pixel.
  if (!map.status.allocateZeroed(size_t(tilesX) * size_t(tilesY))) return nullptr;
  map.pixels = pixels;
  map.width = width;
  map.height = height;
  map.tilesX = tilesX;
  map.tilesY = tilesY;
  map.generation = generation;
  return &map;
}

TileStatus tileStatus(LayerTileMap& map, int32_t tx, int32_t ty) {
  if (tx < 0 || ty < 0 || tx >= map.tilesX || ty >= map.tilesY) return TileStatus::Transparent;
  std::atomic_ref<uint8_t> cell(map.status[size_t(ty) * size_t(map.tilesX) + size_t(tx)]);
  const auto known = TileStatus(cell.load(std::memory_order_relaxed));
  if (known != TileStatus::Unknown) return known;
  const int32_t x = tx << kTileShift, y = ty << kTileShift;
  // Edge tiles are clipped: with width 130 and tx 2, x is 128 and w is min(64, 2) = 2.
  const int32_t w = std::min(kTileSide, map.width - x), h = std::min(kTileSide, map.height - y);
  const TileStatus status =
      scanTile(map.pixels, map.width, x, y, w, h, w == kTileSide && h == kTileSide);
  cell.store(uint8_t(status), std::memory_order_relaxed);
  return status;
}

namespace testing {
void setTileSkipping(bool enabled) { tileMaps.skipping = enabled; }
}  // namespace testing

}  // namespace rvl
