// The renderer's use of the tile maps: a row of distinct page columns cut where the tile
// column changes, and for each such span the entries that can change it.
#pragma once

#include <cstdint>
#include <vector>

#include "compose/alpha_stage.h"
#include "compose/tile_map.h"
#include "page/merge_mode.h"

namespace rvl {

// distinct-column indices [first, first + count), all in tile column tileColumn.
struct ColumnSpan {
  int32_t first, count, tileColumn;
};

// The spans of a row's distinct page columns (ascending or not: a new span starts wherever
// the tile column changes).
inline void cutIntoTileSpans(const int32_t* columns, int32_t count, std::vector<ColumnSpan>& spans) {
  spans.clear();
  for (int32_t n = 0; n < count; ++n) {
    const int32_t tile = columns[n] >> kTileShift;
    if (spans.empty() || spans.back().tileColumn != tile) spans.push_back({n, 0, tile});
    ++spans.back().count;
  }
}

// What the tiles of one render entry allow.
struct EntryTiles {
  LayerTileMap* map = nullptr;         // null: every pixel is looked at
  bool transparentTilesAdd = true;     // false: a transparent tile adds nothing (standard modes)
  bool opaqueTilesHide = false;        // an opaque tile hides the entries under it (plain Normal)
};

inline EntryTiles entryTiles(LayerTileMap* map, int32_t mode, int32_t opacity, bool masked,
                             bool opaqueBase) {
  EntryTiles t;
  if (!map || opaqueBase) return t;  // (the background counts as opaque whatever it holds)
  t.map = map;
  // Transparent source pixels are passed over before anything else in the standard modes.
  t.transparentTilesAdd = !skipsTransparent(mode);
  // An opaque Normal pixel at full opacity replaces the running composite whatever it held
  // (over a transparent one it is copied with the same alpha 65535).
  t.opaqueTilesHide = mode == codeOf(MergeMode::Normal) && opacity >= 255 && !masked;
  return t;
}

// The lowest entry that can show in tile (tx, ty): the topmost whose opaque tile hides all
// below it, else 0.
inline int32_t firstShownEntry(const EntryTiles* tiles, int32_t count, int32_t tx, int32_t ty) {
  for (int32_t e = count - 1; e > 0; --e)
    if (tiles[e].opaqueTilesHide && tileStatus(*tiles[e].map, tx, ty) == TileStatus::Opaque) return e;
  return 0;
}

// True when the entry adds nothing to tile (tx, ty).
inline bool entryTileEmpty(const EntryTiles& t, int32_t tx, int32_t ty) {
  return t.map && !t.transparentTilesAdd && tileStatus(*t.map, tx, ty) == TileStatus::Transparent;
}

}  // namespace rvl
