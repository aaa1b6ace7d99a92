// The one table of the engine's lifecycle: for every subsystem, what it does when the page
// goes or comes, when a layer becomes current or gets its options, when memory runs out,
// and how it returns to its load-time state. Rows run bottom folder first; each event
// walks them in that order.
#include "brush/brush.h"
#include "brush/image_brush.h"
#include "compose/compose.h"
#include "compose/tile_map.h"
#include "effects/ipl.h"
#include "effects/pattern_cache.h"
#include "exchange/exchange.h"
#include "exchange/media.h"
#include "external/fxscript/fxscript.h"
#include "external/imaging/transform.h"
#include "frame/frame.h"
#include "frame/lifecycle.h"
#include "geometry/geometry.h"
#include "page/page.h"
#include "platform/clipboard_x11.h"
#include "script/script.h"
#include "select/select.h"
#include "tablet/tablet.h"
#include "undo/undo.h"

namespace rvl {

namespace {

// One row of the table: a name and one hook per event. A null hook means the subsystem takes no
// part in that event.
struct SubsystemHooks {
  const char* name;
  void (*pageReleased)();
  void (*pageCreated)();
  void (*layerSelected)(int32_t previous, int32_t index);
  void (*layerOptionsSet)(int32_t index);
  // Reports whether it released anything; the kilobytes wanted are passed on as given.
  bool (*reclaimMemory)(int32_t kilobytes);
  void (*reset)();
};

// Both external libraries share one row, so their reset order stays fixed: the script library
// first, then the transform chain.
void resetExternalLibraries() {
  fxscript::resetLibraryState();
  imaging::resetTransformChain();
}

// Row order is the order every event runs in, so moving a row changes, for example, whether undo
// or the brush reacts first to a layer change. Every row must give a reset hook, since resetEngine
// calls it without a check; the other hooks may be null.
constexpr SubsystemHooks kSubsystems[] = {
    // name       released                 created          selected              options set             reclaim            reset
    {"clipboard", nullptr,                nullptr,         nullptr,              nullptr,                nullptr,           platform::closeDesktopClipboard},
    {"frame",    nullptr,                 nullptr,         nullptr,              nullptr,                nullptr,           resetFrameState},
    {"page",     nullptr,                 nullptr,         nullptr,              nullptr,                nullptr,           resetPageState},
    {"undo",     releaseUndoPageBuffers,  undoPageCreated, undoLayerSelected,    nullptr,                reclaimUndoMemory, resetUndoState},
    {"brush",    releaseBrushPageBuffers, nullptr,         textureLayerSelected, textureLayerOptionsSet, nullptr,           resetBrushState},
    {"image brush", releaseImageBrush,    nullptr,         nullptr,              nullptr,                nullptr,           resetImageBrushAndSpline},
    {"compose",  nullptr,                 nullptr,         nullptr,              nullptr,                nullptr,           resetComposeState},
    {"tile maps", releaseTileMaps,        nullptr,         nullptr,              nullptr,                reclaimTileMaps,   resetTileMaps},
    {"select",   nullptr,                 nullptr,         nullptr,              nullptr,                nullptr,           resetSelectState},
    {"effects",  releaseIplBuffers,       nullptr,         nullptr,              nullptr,                nullptr,           resetIplState},
    {"patterns", nullptr,                 nullptr,         nullptr,              nullptr,                reclaimPatternCache, resetPatternCache},
    {"script",   nullptr,                 nullptr,         nullptr,              nullptr,                nullptr,           resetScriptState},
    {"exchange", nullptr,                 nullptr,         nullptr,              nullptr,                nullptr,           resetExchangeState},
    {"media",    nullptr,                 nullptr,         nullptr,              nullptr,                nullptr,           resetMediaState},
    {"geometry", nullptr,                 nullptr,         nullptr,              nullptr,                nullptr,           resetGeometryState},
    {"tablet",   nullptr,                 nullptr,         nullptr,              nullptr,                nullptr,           resetTabletState},
    {"external", nullptr,                 nullptr,         nullptr,              nullptr,                nullptr,           resetExternalLibraries},
};

}  // namespace

namespace lifecycle {

// Undo, brush, image brush, tile maps and effects release their page buffers, in that order; null
// hooks are skipped.
void pageReleased() {
  for (const auto& s : kSubsystems)
    if (s.pageReleased) s.pageReleased();
}

// Only the undo row has a page-created hook.
void pageCreated() {
  for (const auto& s : kSubsystems)
    if (s.pageCreated) s.pageCreated();
}

// Undo sees the change before the brush's texture hook, following the row order.
void layerSelected(int32_t previous, int32_t index) {
  for (const auto& s : kSubsystems)
    if (s.layerSelected) s.layerSelected(previous, index);
}

// Only the brush row reacts to layer options.
void layerOptionsSet(int32_t index) {
  for (const auto& s : kSubsystems)
    if (s.layerOptionsSet) s.layerOptionsSet(index);
}

// Each reclaim hook runs even after an earlier one has freed memory: undo, then tile maps, then
// the pattern cache. The result is true when any of them released something. For example, undo
// freeing nothing and the pattern cache dropping its picture still gives true.
bool reclaimMemory(int32_t kilobytes) {
  bool released = false;
  for (const auto& s : kSubsystems)
    if (s.reclaimMemory && s.reclaimMemory(kilobytes)) released = true;
  return released;
}

}  // namespace lifecycle

// Returns every subsystem to its load-time state, closing the desktop clipboard first and
// resetting the external libraries last.
void resetEngine() {
  for (const auto& s : kSubsystems) s.reset();
}

}  // namespace rvl
