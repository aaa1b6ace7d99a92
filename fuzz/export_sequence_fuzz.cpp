// A hostile host: random sequences of exports with random arguments on a small page.
//
// The input is a byte stream. Each step takes an operation byte, which picks one row of the
// table below (one row per export), and the row reads its arguments from the next bytes:
// small values most of the time, the extremes a careless or hostile host passes now and
// then (INT_MIN, -1, 0, 256, 65536, 2^28, 2^30, INT_MAX, ...). Pages stay small (sides of
// at most 64, brush buffers of at most 64, or the 100 a bad side becomes).
//
// Every host buffer is allocated for the one call with exactly the size the export's
// description asks for (a page-sized picture at its pitch, width x height rows, the runs
// of one line, ...), so that any read or write beyond it is an error AddressSanitizer
// sees. The engine's own state is read only to size those buffers as a host would (page,
// current layer and view sizes it set itself).
//
// Nothing is written to files: the file-writing exports are left out; picture and script
// readers are given the repository's own data files, a missing file or a folder.
// RVL_FUZZ_TRACE=1 in the environment prints every call, to turn a finding into a test.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "brush/brush.h"
#include "effects/effect_registry.h"
#include "frame/frame.h"
#include "page/page.h"
#include "ravelin.h"

namespace {

// Set once in LLVMFuzzerInitialize. While true, the step loop prints each export's row name to
// stderr before running it, and the standard page prints its sides, so a crashing input can be
// replayed as a call sequence.
bool tracing = false;

// ---- The byte stream -------------------------------------------------------------------

constexpr int32_t kExtremes[] = {INT_MIN,   INT_MIN + 1, -65536, -257,   -256,    -26,     -25,
                                 -2,        -1,          0,      1,      2,       99,      100,
                                 101,       127,         128,    254,    255,     256,     257,
                                 999,       1000,        1001,   1025,   1026,    32767,   32768,
                                 65279,     65280,       65535,  65536,  1 << 24, 1 << 28, 1 << 30,
                                 INT_MAX - 1, INT_MAX};

// Hands out the input bytes in order, each read consuming them. Rows of the export table call
// these readers in their own order, so the same bytes feed different arguments depending on which
// row the operation byte picked. Past the end every read gives 0 rather than failing, so a row cut
// short still runs with zeros, and done() then stops the step loop.
class Input {
 public:
  // Keeps the caller's pointer without copying, so the bytes must outlive the object; in
  // LLVMFuzzerTestOneInput the object lives only for the one call.
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // at_ can never pass size_, because byte() advances only while bytes remain, so this is true
  // exactly when every byte has been read.
  bool done() const { return at_ >= size_; }
  // Returns 0 past the end without moving at_, so a truncated stream reads as an endless run of
  // zero bytes.
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Assembles four bytes least significant first: bytes 01 02 03 04 give 0x04030201.
  int32_t raw32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
    // The conversion to int32_t makes any value with the top bit set negative, so raw reads reach
    // every 32-bit value, not only the table's extremes.
    return int32_t(v);
  }
  // Any value: mostly small, sometimes an extreme, sometimes four raw bytes.
  int32_t value() {
    // One byte chooses the kind. Bytes 0..159 give b - 32, so byte 40 gives 8. Bytes 160..196
    // index the 37 entries of kExtremes: byte 160 gives INT_MIN and 196 gives INT_MAX. Bytes
    // 197..249 give (b - 160) * 97 - 2000, from 1589 up to 6633 in steps of 97. Bytes 250..255
    // read four more bytes.
    const uint8_t b = byte();
    if (b < 160) return int32_t(b) - 32;  // -32 .. 127
    if (b < 160 + std::size(kExtremes)) return kExtremes[b - 160];
    if (b < 250) return int32_t(b - 160) * 97 - 2000;
    // Only this branch consumes more than the one selector byte, so a value read can take one or
    // five bytes of the stream.
    return raw32();
  }
  // A page position: mostly around the page, sometimes anything.
  int32_t coord() {
    // Bytes 0..223 give b % 96 - 16, a range of -16..79: a few pixels off each side of a page of
    // up to 64 pixels, plus the page itself. Byte 100, for example, gives 4. The top 32 byte
    // values defer to value() for the extremes.
    const uint8_t b = byte();
    return b < 224 ? int32_t(b % 96) - 16 : value();
  }
  // A slot index: mostly 0 to 9, sometimes 63, 64 or anything.
  int32_t index() {
    // Slots 0 to 9 take 200 of the 256 byte values. 63 and 64 get 20 and 10 values, and the last
    // 26 defer to value(), which can give any index, negative ones included.
    const uint8_t b = byte();
    if (b < 200) return b % 10;
    if (b < 220) return 63;
    if (b < 230) return 64;
    return value();
  }
  // A side a host picks for its own buffer: 0 to 70.
  int32_t side() { return byte() % 71; }
  // A 16-bit channel or an 8-bit one as the host passes them.
  int32_t channel() {
    // Bytes 0..199 step by 331, from 0 to 65869. Byte 197 gives 65207 and byte 198 gives 65538,
    // just past 16 bits, so both in-range channels and slightly overflowing ones come up often.
    const uint8_t b = byte();
    return b < 200 ? int32_t(b) * 331 : value();
  }
  // Uses only the low three bits: chance(6) is true for 6 of the 8 values and chance(4) for half
  // of them. Past the end byte() gives 0, so any chance with inEight above 0 is always true there.
  bool chance(int inEight) { return (byte() & 7) < inEight; }

 private:
  // Not owned; points into the fuzzer's input.
  const uint8_t* data_;
  size_t size_;
  // Index of the next byte to read; it only grows.
  size_t at_ = 0;
};

// ---- Host buffers ----------------------------------------------------------------------

// A block of exactly size bytes for one call, filled with a pattern from the stream.
class HostBuffer {
 public:
  // The block is exactly size bytes from malloc, so AddressSanitizer reports any access even one
  // byte past it. The caller computes size before any pattern byte is read.
  HostBuffer(size_t size, Input& in) : size_(size), p_(static_cast<uint8_t*>(std::malloc(size))) {
    // Two pattern bytes are always consumed, even for a zero-size block, so how far the stream
    // advances does not depend on the size. OR with 1 makes the step odd, and an odd step cycles
    // through all 256 byte values before repeating: seed 10 with step 3 fills 10, 13, 16 and so
    // on, wrapping at 256.
    const uint8_t seed = in.byte(), step = uint8_t(in.byte() | 1);
    // malloc(0) may return null or a unique pointer, and a failed malloc returns null. In either
    // null case the fill is skipped and the null pointer is handed to the export as it is.
    if (p_)
      for (size_t i = 0; i < size; ++i) p_[i] = uint8_t(seed + i * step);
  }
  // Copies are deleted because the destructor frees p_; two copies would free the same block
  // twice.
  HostBuffer(const HostBuffer&) = delete;
  HostBuffer& operator=(const HostBuffer&) = delete;
  // free does nothing on a null pointer, so a block that failed to allocate needs no check here.
  ~HostBuffer() { std::free(p_); }
  uint8_t* bytes() { return p_; }
  // Views the same block as 16-bit values. malloc's alignment covers the start, and rows placed
  // with pitchFor at unit 2 keep even byte offsets, so every row starts on a whole word.
  uint16_t* words() { return reinterpret_cast<uint16_t*>(p_); }
  // The requested size, reported even when the block is null; the run-length and compressed rows
  // compare returned lengths against it.
  size_t size() const { return size_; }

 private:
  // The requested size, kept even when malloc returned null.
  size_t size_;
  // Owned and freed by the destructor; may be null.
  uint8_t* p_;
};

// Negative page sides read as 0, so the size_t products built from them cannot wrap into huge
// sizes.
int32_t pageW() { return std::max(rvl::page.pageWidth, 0); }
int32_t pageH() { return std::max(rvl::page.pageHeight, 0); }

// Bytes of rows of rowBytes at a pitch: the last row need not be padded.
size_t pitched(int64_t rows, int64_t pitch, int64_t rowBytes) {
  // With no rows, or rows of no bytes, the block is 0 bytes, and the export receives whatever
  // malloc(0) returned.
  if (rows <= 0 || rowBytes <= 0) return 0;
  // Every row but the last takes a full pitch, and the last needs only its own bytes. Three rows
  // of 10 bytes at pitch 12 take 2 * 12 + 10 = 34 bytes. Pitch 0 gives 10 bytes, with every row on
  // the same bytes. Pitch 9 gives 28 bytes, with neighbouring rows sharing one byte.
  return size_t((rows - 1) * pitch + rowBytes);
}

// A pitch for rows of rowBytes: the packed pitch, a padded one, now and then one shorter
// than a row (rows overlap) or 0. unit keeps 16-bit buffers aligned.
int32_t pitchFor(Input& in, int32_t rowBytes, int32_t unit) {
  // One byte decides. Bytes 0..149 give the packed pitch. Bytes 150..239 pad by b % 5 units:
  // rowBytes 40 with unit 2 and byte 153 give 40 + 2 * 3 = 46. Bytes 240..247 give one unit short.
  // Bytes 248..255 give pitch 0.
  const uint8_t b = in.byte();
  if (b < 150) return rowBytes;
  if (b < 240) return rowBytes + unit * (b % 5);
  // std::max keeps a row of 0 bytes at pitch 0 rather than letting the pitch go negative.
  if (b < 248) return std::max(rowBytes - unit, 0);
  return 0;
}

// A page-sized picture of bpp bytes per pixel at a pitch the stream picks.
struct PagePicture {
  // pitch must stay declared before buffer. Members are built in declaration order, and buffer's
  // size is computed from pitch, so swapping the two fields would size the block from an
  // uninitialised pitch.
  int32_t pitch;
  HostBuffer buffer;
  // Reads the pitch byte first, then the buffer's two pattern bytes. The size follows the page as
  // it is when the row runs, so a 0 x 0 page gives an empty block.
  PagePicture(Input& in, int32_t bpp, int32_t unit)
      : pitch(pitchFor(in, pageW() * bpp, unit)), buffer(pitched(pageH(), pitch, int64_t(pageW()) * bpp), in) {}
};

// A packed page-sized buffer.
size_t pageBytes(int32_t bpp) { return size_t(pageW()) * size_t(pageH()) * size_t(bpp); }

// Run records of recordBytes covering exactly count values: counts 0 to 255 (a few empty
// records), the last run possibly passing the end of the line.
std::vector<uint8_t> runsFor(Input& in, int64_t count, int recordBytes) {
  // Each record is a count byte followed by recordBytes - 1 payload bytes; the rows use 5 for
  // RGBA32 runs and 2 for G8 runs. Records are added until the counts reach count, so a count of 0
  // or less yields no records at all.
  std::vector<uint8_t> runs;
  int64_t covered = 0;
  int empty = 0;
  while (covered < count) {
    uint8_t n = in.byte();
    // Once the stream is spent every read is 0. Forcing the count to 255 finishes the line in one
    // record instead of a long tail of 1-counts.
    if (in.done() && n == 0) n = 255;
    // A line holds at most three zero-count records. The fourth and every later 0 become 1,
    // because empty keeps counting, so the loop always moves forward.
    if (n == 0 && ++empty > 3) n = 1;
    runs.push_back(n);
    for (int i = 1; i < recordBytes; ++i) runs.push_back(in.byte());
    // covered can overshoot: counts 8 and then 200 on a 10-value line end at 208.
    covered += n;
  }
  return runs;
}

// The same runs in a block of exactly their size.
struct HostRuns {
  // runs must stay declared before buffer. buffer is sized from runs.size() in the initialiser
  // list, and members are built in declaration order.
  std::vector<uint8_t> runs;
  HostBuffer buffer;
  HostRuns(Input& in, int64_t count, int recordBytes) : runs(runsFor(in, count, recordBytes)), buffer(runs.size(), in) {
    // When there are no runs the block is 0 bytes and is passed on unfilled.
    if (buffer.bytes() && !runs.empty()) std::memcpy(buffer.bytes(), runs.data(), runs.size());
  }
};

// ---- Names -----------------------------------------------------------------------------

std::string root() {
  // __FILE__ names this source file. The two erasures below cut at the last '/' twice, dropping
  // the file name and then the fuzz folder, which leaves the repository root the data paths are
  // built on.
  std::string file = __FILE__;  // <root>/fuzz/export_sequence_fuzz.cpp
  for (int i = 0; i < 2; ++i) file.erase(file.find_last_of('/'));
  return file;
}

const char* modeName(Input& in) {
  // Thirteen entries, chosen by byte % 13: exact names, the same names differing in case or with a
  // trailing space, an empty string, an overlong name and a null pointer.
  static const char* const kNames[] = {"Normal",     "Multiply",      "Screen",  "Texturize3",
                                       "Layer Mask", "Alpha Smooth Lum5", "Luminance Alpha Invert",
                                       "Add",        "normal",        "",
                                       "Overlay ",   "A mode name far longer than the forty-nine characters kept",
                                       nullptr};
  return kNames[in.byte() % std::size(kNames)];
}

// Names of grit and tip sources: none, too short, missing, a folder, real scripts and
// pictures of the repository.
const char* sourceName(Input& in) {
  // Built once on the first call and kept until the program ends, so the c_str() pointers handed
  // out stay valid across inputs.
  static const std::vector<std::string> kSources = {
      "", "x", "/no/such/picture.png", root() + "/data", root() + "/data/fxscripts/tip_soft.fxs",
      root() + "/data/fxscripts/grit_noise.fxs", root() + "/data/fxscripts/checker_tile.fxs",
      root() + "/fuzz/seeds/picture_read_fuzz/seed.png", root() + "/fuzz/seeds/picture_read_fuzz/seed8.bmp"};
  const uint8_t b = in.byte();
  // Bytes below 128, half of all values, give an empty name.
  if (b < 128) return "";  // most tools have neither
  // Bytes 128..255 take byte % 9 over the nine sources, one of which is also empty. Byte 128, for
  // example, gives kSources[2], the missing picture.
  return kSources[b % kSources.size()].c_str();
}

// Every entry is a path: a missing one, a folder, a script that is not a picture, and seed
// pictures in several formats. byte % 8 picks one.
const char* pictureName(Input& in) {
  static const std::vector<std::string> kPictures = {
      "/no/such/picture.png", root() + "/data", root() + "/data/fxscripts/tip_soft.fxs",
      root() + "/fuzz/seeds/picture_read_fuzz/seed.png", root() + "/fuzz/seeds/picture_read_fuzz/seed8.bmp",
      root() + "/fuzz/seeds/picture_read_fuzz/seed.gif", root() + "/fuzz/seeds/picture_read_fuzz/seed.tga",
      root() + "/fuzz/seeds/picture_read_fuzz/seed.emf"};
  return kPictures[in.byte() % kPictures.size()].c_str();
}

// Effect names: every effect of the catalogue, now and then one that is not quite a name.
const char* effectName(Input& in) {
  static const char* const kBad[] = {"", "negative", "Negative ", "Lua Filter", "Gaussian", nullptr};
  // The catalogue is read on every call. If it were empty, every byte would fall through to kBad.
  const std::span<const rvl::Effect> effects = rvl::allEffects();
  const uint8_t b = in.byte();
  // Bytes 0..223 give a real effect name, indexed modulo the catalogue size. An effect at index
  // 224 or above is never picked.
  if (b < 224 && !effects.empty()) return effects[b % effects.size()].name.data();
  // Bytes 224..255 take b % 6 over kBad: an empty name, names differing only in case or by a
  // trailing space, two other strings, and a null pointer.
  return kBad[b % std::size(kBad)];
}

// ---- The exports -----------------------------------------------------------------------

struct Op {
  // Printed when tracing is on.
  const char* name;
  // Reads its own arguments from the stream and makes the call. The captureless lambdas made by OP
  // convert to this pointer type.
  void (*run)(Input&);
};

// Page creation keeps sides small; negative or too-large sides become 100 in the engine.
int32_t pageSide(Input& in) {
  const uint8_t b = in.byte();
  // Bytes 0..239 give a side of 0..64, 0 included.
  if (b < 240) return b % 65;
  static const int32_t kBad[] = {-1, -5, INT_MIN, 10001, INT_MAX, 0};
  // Bytes 240..255 take b % 6: byte 240 gives -1 and byte 245 gives 0.
  return kBad[b % std::size(kBad)];
}
// Brush buffers: small, or negative (a side above 10000 is held to 10000, twenty grit
// buffers of 100 MB: a real but slow page, left out).
int32_t brushSide(Input& in) {
  const uint8_t b = in.byte();
  // As in pageSide, but bad values come from b % 4: byte 240 gives -1 and byte 241 gives -25.
  if (b < 240) return b % 65;
  static const int32_t kBad[] = {-1, -25, -26, INT_MIN};
  return kBad[b % std::size(kBad)];
}
// Layer sizes: small, or a bad pair whose pixel count is 0 or negative (never a real
// picture of gigabytes).
void layerSize(Input& in, int32_t& w, int32_t& h) {
  // The selector byte is read before both sides, so all three bytes are consumed whether or not a
  // bad pair results.
  const uint8_t b = in.byte();
  w = in.side();
  h = in.side();
  // Bytes 0..223 keep the two sides of 0..70 as read.
  if (b < 224) return;
  static const int32_t kBad[] = {-1, INT_MIN, 1 << 30, INT_MAX, -64};
  // An odd selector spoils the width and an even one the height. A negative bad value keeps the
  // other side, and a positive one sets it to 0. Byte 227 gives 227 % 5 = 2, so 1 << 30; it is
  // odd, so w = 2^30 and h = 0. Byte 225 gives w = -1 with h left as read. Either way w * h is 0
  // or negative.
  const int32_t bad = kBad[b % std::size(kBad)];
  if (b & 1) w = bad, h = bad < 0 ? h : 0;
  else h = bad, w = bad < 0 ? w : 0;
}

// Each row is a captureless lambda, so it converts to Op::run. __VA_ARGS__ lets bodies containing
// commas pass through the macro, and (void)in quiets rows that read nothing.
#define OP(name, ...) {name, [](Input& in) { (void)in; __VA_ARGS__; }}

// A row's position is its identity: the operation byte modulo the row count picks it, so adding,
// removing or reordering rows changes what every saved input does. Rows that read into named
// locals before calling fix which bytes feed which argument, since the arguments of one call are
// evaluated in an order the language leaves unspecified.
const Op kOps[] = {
    // Page and layers.
    OP("CreateImage", RVL_CreateImage(nullptr, pageSide(in), pageSide(in), brushSide(in), in.value())),
    OP("NewSize", RVL_NewSize(nullptr, pageSide(in), pageSide(in), brushSide(in), in.value())),
    OP("DeleteImage", RVL_DeleteImage()),
    OP("CreateLayer", {
      const int32_t index = in.index();
      int32_t w, h;
      if (in.chance(6)) w = pageW(), h = pageH();
      else layerSize(in, w, h);
      RVL_CreateLayer(index, w, h);
    }),
    OP("DeleteLayer", RVL_DeleteLayer(in.index())),
    OP("SetLayer", RVL_SetLayer(in.index())),
    OP("SetLayerOptions",
       { const int32_t i = in.index(), v = in.value(), l = in.value(), p = in.value();
         RVL_SetLayerOptions(i, v, l, p, modeName(in)); }),
    OP("SwapLayers", { const int32_t a = in.index(); RVL_SwapLayers(a, in.index()); }),
    OP("GetLayerCount", RVL_GetLayerCount()),
    OP("GetLayerNum", RVL_GetLayerNum()),
    OP("SetRandomSeed", RVL_SetRandomSeed(in.value())),

    // Undo.
    OP("SetUndoLevels", RVL_SetUndoLevels(in.value())),
    OP("SaveUndoBuffer", { const int32_t a = in.value(); RVL_SaveUndoBuffer(a, in.value()); }),
    OP("SaveUndoBackBuffer", RVL_SaveUndoBackBuffer(in.index())),
    OP("Undo", RVL_Undo()),
    OP("Redo", RVL_Redo()),
    OP("CanUndo", RVL_CanUndo()),
    OP("CanRedo", RVL_CanRedo()),
    OP("GetRedoCount", RVL_GetRedoCount()),
    OP("GetUndoCount", RVL_GetUndoCount()),
    OP("ClearUndo", RVL_ClearUndo()),
    OP("ReduceUndo", RVL_ReduceUndo(in.value())),
    OP("SetUndoMB", { const int32_t mb = in.value(); RVL_SetUndoMB(mb == 0 && !in.chance(1) ? 1 : mb); }),
    OP("PauseUndo", RVL_PauseUndo()),
    OP("ResumeUndo", RVL_ResumeUndo()),
    OP("GetTotalUndoMemory", RVL_GetTotalUndoMemory()),
    OP("GetCurrentUndoMemory", RVL_GetCurrentUndoMemory()),

    // Pixels in.
    OP("LoadRGBA32Layer", {
      const int32_t w = in.side(), h = in.side(), pitch = pitchFor(in, w * 4, 1);
      HostBuffer source(pitched(h, pitch, w * 4), in);
      const int32_t index = in.index(), x = in.coord(), y = in.coord();
      RVL_LoadRGBA32Layer(source.bytes(), pitch, index, x, y, w, h, in.value());
    }),
    OP("LoadRGBA32Into", {
      const int32_t w = in.side(), h = in.side(), pitch = pitchFor(in, w * 4, 1);
      HostBuffer source(pitched(h, pitch, w * 4), in);
      const int32_t index = in.index(), x = in.coord(), y = in.coord();
      RVL_LoadRGBA32Into(source.bytes(), pitch, index, x, y, w, h);
    }),
    OP("LoadRGBA32", {
      // The current slot's own size.
      const rvl::LayerSlot* slot = rvl::page.currentLayer;
      const int32_t w = slot && slot->pixels ? std::max(slot->width, 0) : 0;
      const int32_t h = slot && slot->pixels ? std::max(slot->height, 0) : 0;
      const int32_t pitch = pitchFor(in, w * 4, 1);
      HostBuffer source(pitched(h, pitch, w * 4), in);
      RVL_LoadRGBA32(source.bytes(), pitch, in.value());
    }),
    OP("LoadRGBA32LayerCompressed", {
      const int32_t length = in.byte() % 200;
      HostBuffer data(size_t(length), in);
      for (int32_t i = 0; i < length; ++i) data.bytes()[i] = in.byte();
      RVL_LoadRGBA32LayerCompressed(data.bytes(), in.value(), length, in.index());
    }),
    OP("CompressedRoundTrip", {
      // A layer deflated into an output of the capacity the host chose, then loaded back.
      const int32_t from = in.index(), to = in.index(), level = in.value();
      const int32_t capacity = in.chance(6) ? int32_t(pageBytes(4) + 64) : in.value();
      HostBuffer output(size_t(std::clamp(capacity, 0, 1 << 20)), in);
      const int32_t length = RVL_GetRGBA32LayerCompressed(output.bytes(), in.value(), std::min(capacity, 1 << 20), from, level);
      if (length < 0 || size_t(length) > output.size()) __builtin_trap();
      HostBuffer data(size_t(length), in);
      if (length > 0) std::memcpy(data.bytes(), output.bytes(), size_t(length));
      RVL_LoadRGBA32LayerCompressed(data.bytes(), 0, length, to);
    }),
    OP("LoadRGB24", { PagePicture p(in, 3, 1); RVL_LoadRGB24(p.buffer.bytes(), p.pitch, in.value()); }),
    OP("LoadRGB24ToAlpha", { PagePicture p(in, 3, 1); RVL_LoadRGB24ToAlpha(p.buffer.bytes(), p.pitch, in.value()); }),
    OP("Load", {
      const int32_t w = in.side(), h = in.side(), pitch = pitchFor(in, w * 3, 1);
      HostBuffer source(pitched(h, pitch, w * 3), in);
      RVL_Load(source.bytes(), pitch, w, h);
    }),
    OP("SetRGBA64Layer", { PagePicture p(in, 8, 2); RVL_SetRGBA64Layer(p.buffer.words(), p.pitch, in.index()); }),
    OP("SetLayerData", { HostBuffer b(pageBytes(8), in); RVL_SetLayerData(b.bytes(), in.index()); }),
    OP("CopyLayerData", { const int32_t a = in.index(); RVL_CopyLayerData(a, in.index()); }),

    // Pixels out.
    OP("GetLayerData", { HostBuffer b(pageBytes(8), in); RVL_GetLayerData(b.bytes(), in.index()); }),
    OP("GetRGBA32Layer", { PagePicture p(in, 4, 1); RVL_GetRGBA32Layer(p.buffer.bytes(), p.pitch, in.index()); }),
    OP("GetRGBA32", { PagePicture p(in, 4, 1); RVL_GetRGBA32(p.buffer.bytes(), p.pitch); }),
    OP("GetRGB24Layer", { PagePicture p(in, 3, 1); RVL_GetRGB24Layer(p.buffer.bytes(), p.pitch, in.index()); }),
    OP("GetRGB24", { PagePicture p(in, 3, 1); RVL_GetRGB24(p.buffer.bytes(), p.pitch); }),
    OP("GetRGB24FromAlpha", { PagePicture p(in, 3, 1); RVL_GetRGB24FromAlpha(p.buffer.bytes(), p.pitch); }),
    OP("GetRGBA64LayerRect", {
      const int32_t w = in.side(), h = in.side(), pitch = pitchFor(in, w * 8, 2);
      HostBuffer out(pitched(h, pitch, w * 8), in);
      const int32_t index = in.index(), x = in.coord(), y = in.coord();
      RVL_GetRGBA64LayerRect(out.words(), pitch, index, x, y, w, h);
    }),
    OP("GetRGBA64Layer", { PagePicture p(in, 8, 2); RVL_GetRGBA64Layer(p.buffer.words(), p.pitch, in.index()); }),
    OP("RGBA64RectToRGBA32/24", {
      // A host picture of sw x sh pixels and a rectangle inside it.
      const int32_t sw = 1 + in.side(), sh = 1 + in.side();
      const int32_t x = in.byte() % sw, y = in.byte() % sh;
      const int32_t w = in.byte() % (sw - x + 1), h = in.byte() % (sh - y + 1);
      HostBuffer source(size_t(sw) * sh * 8, in);
      const bool packed32 = in.chance(4);
      HostBuffer out(size_t(w) * h * (packed32 ? 4 : 3), in);
      if (packed32) RVL_RGBA64RectToRGBA32(source.words(), x, y, w, h, sw, in.value(), out.bytes());
      else RVL_RGBA64RectToRGBA24(source.words(), x, y, w, h, sw, in.value(), out.bytes());
    }),
    OP("GetRGBA32FromRGBA64Rect", {
      const int32_t w = in.side(), h = in.side();
      const int32_t sp = pitchFor(in, w * 8, 2), dp = pitchFor(in, w * 4, 1);
      HostBuffer source(pitched(h, sp, w * 8), in), out(pitched(h, dp, w * 4), in);
      const int32_t x = in.value(), y = in.value();
      RVL_GetRGBA32FromRGBA64Rect(out.bytes(), dp, source.words(), sp, x, y, w, h);
    }),
    OP("GetRGBA32FromRGBA64", {
      const int32_t w = in.side(), h = in.side();
      const int32_t sp = pitchFor(in, w * 8, 2), dp = pitchFor(in, w * 4, 1);
      HostBuffer source(pitched(h, sp, w * 8), in), out(pitched(h, dp, w * 4), in);
      RVL_GetRGBA32FromRGBA64(out.bytes(), dp, w, h, source.words(), sp);
    }),
    OP("GetRGB24FromRGBA64Rect", {
      const int32_t w = in.side(), h = in.side();
      const int32_t sp = pitchFor(in, w * 8, 2), dp = pitchFor(in, w * 3, 1);
      HostBuffer source(pitched(h, sp, w * 8), in), out(pitched(h, dp, w * 3), in);
      const int32_t x = in.value(), y = in.value();
      RVL_GetRGB24FromRGBA64Rect(out.bytes(), dp, source.words(), sp, x, y, w, h);
    }),
    OP("GetRGB24FromRGBA64", {
      PagePicture source(in, 8, 2), out(in, 3, 1);
      RVL_GetRGB24FromRGBA64(out.buffer.bytes(), out.pitch, source.buffer.words(), source.pitch);
    }),
    OP("FindDataExtentsLayer", {
      int32_t l = 0, t = 0, r = 0, b = 0;
      RVL_FindDataExtentsLayer(in.index(), &l, &t, &r, &b);
    }),

    // Run-length lines.
    OP("RLECompressRGBA64ToRGBA32", {
      const int32_t count = in.chance(7) ? in.side() : in.value();
      const int64_t pixels = std::clamp<int64_t>(count, 1, 1 << 16);
      HostBuffer source(size_t(pixels) * 8, in), out(size_t(pixels) * 5, in);
      const int32_t bytes = RVL_RLECompressRGBA64ToRGBA32(source.words(), out.bytes(), int32_t(std::min<int64_t>(count, pixels)));
      if (bytes < 0 || size_t(bytes) > out.size()) __builtin_trap();
    }),
    OP("RLEUncompressRGBA32ToRGBA64", {
      const int32_t count = in.side();
      HostRuns runs(in, count, 5);
      HostBuffer out(size_t(count) * 8, in);
      RVL_RLEUncompressRGBA32ToRGBA64(runs.buffer.bytes(), out.words(), count);
    }),
    OP("RLECompressG16ToG8", {
      const int32_t count = in.chance(7) ? in.side() : in.value();
      const int64_t values = std::clamp<int64_t>(count, 1, 1 << 16);
      HostBuffer source(size_t(values) * 2, in), out(size_t(values) * 2, in);
      const int32_t bytes = RVL_RLECompressG16ToG8(source.words(), out.bytes(), int32_t(std::min<int64_t>(count, values)));
      if (bytes < 0 || size_t(bytes) > out.size()) __builtin_trap();
    }),
    OP("RLEUncompressG8ToG16", {
      const int32_t count = in.side();
      HostRuns runs(in, count, 2);
      HostBuffer out(size_t(count) * 2, in);
      RVL_RLEUncompressG8ToG16(runs.buffer.bytes(), out.words(), count);
    }),
    OP("GetRGBA32LayerLineRLE", {
      HostBuffer out(size_t(std::max(pageW(), 1)) * 5, in);
      const int32_t index = in.index();
      const int32_t bytes = RVL_GetRGBA32LayerLineRLE(out.bytes(), index, in.coord());
      if (bytes < 0 || size_t(bytes) > out.size()) __builtin_trap();
    }),
    OP("PutRGBA32LayerLineRLE", {
      HostRuns runs(in, pageW(), 5);
      const int32_t index = in.index();
      RVL_PutRGBA32LayerLineRLE(runs.buffer.bytes(), index, in.coord());
    }),
    OP("GetMaskLineRLE", {
      HostBuffer out(size_t(std::max(pageW(), 1)) * 2, in);
      const int32_t bytes = RVL_GetMaskLineRLE(out.bytes(), in.coord());
      if (bytes < 0 || size_t(bytes) > out.size()) __builtin_trap();
    }),
    OP("PutMaskLineRLE", { HostRuns runs(in, pageW(), 2); RVL_PutMaskLineRLE(runs.buffer.bytes(), in.coord()); }),

    // Clears.
    OP("Clear", { const int32_t r = in.value(), g = in.value(), b = in.value(); RVL_Clear(r, g, b, in.value()); }),
    OP("ClearRGBA64", {
      PagePicture p(in, 8, 2);
      const int32_t r = in.channel(), g = in.channel(), b = in.channel();
      RVL_ClearRGBA64(p.buffer.words(), p.pitch, r, g, b, in.channel());
    }),
    OP("ClearRGBA32", {
      PagePicture p(in, 4, 1);
      const int32_t r = in.value(), g = in.value(), b = in.value();
      RVL_ClearRGBA32(p.buffer.bytes(), p.pitch, r, g, b, in.value());
    }),
    OP("ClearRGBA32Buf", {
      int32_t w, h;
      layerSize(in, w, h);
      HostBuffer out(w > 0 && h > 0 ? size_t(w) * size_t(h) * 4 : 0, in);
      const int32_t r = in.value(), g = in.value(), b = in.value();
      RVL_ClearRGBA32Buf(out.bytes(), w, h, r, g, b, in.value());
    }),
    OP("ClearMasked", { const int32_t r = in.value(), g = in.value(), b = in.value(); RVL_ClearMasked(r, g, b, in.value()); }),
    OP("ClearMaskedAlpha",
       { const int32_t r = in.value(), g = in.value(), b = in.value(); RVL_ClearMaskedAlpha(r, g, b, in.value()); }),

    // Probes.
    OP("GetChannel64", {
      const int32_t x = in.coord(), y = in.coord();
      switch (in.byte() % 4) {
        // Both coordinates are read before the selector byte, so the same bytes reach whichever
        // channel is chosen.
        case 0: RVL_GetRed64(x, y); break;
        case 1: RVL_GetGreen64(x, y); break;
        case 2: RVL_GetBlue64(x, y); break;
        default: RVL_GetAlpha64(x, y); break;
      }
    }),
    OP("GetRGBAAt/ColorAt buffer", {
      HostBuffer b(pageBytes(8), in);
      const int32_t x = in.coord(), y = in.coord();
      if (in.chance(4)) RVL_GetRGBAAt(x, y, b.words());
      else RVL_GetColorAt(x, y, b.words());
    }),
    OP("GetRGBAAt variants", {
      const int32_t x = in.coord(), y = in.coord();
      switch (in.byte() % 4) {
        // Only the layer case reads an index byte; the other cases leave the stream where it is.
        case 0: RVL_GetRGBAAtSurface(x, y); break;
        case 1: RVL_GetRGBAAtUnderLayer(x, y); break;
        case 2: RVL_GetRGBAAtLayer(x, y, in.index()); break;
        default: RVL_GetRGBAAtTrace(x, y); break;
      }
    }),
    OP("GetColorAt variants", {
      const int32_t x = in.coord(), y = in.coord();
      switch (in.byte() % 7) {
        // Seven cases chosen by byte % 7; the mask read is the default case.
        case 0: RVL_GetColorAtSurface(x, y); break;
        case 1: RVL_GetColorAtUnderLayer(x, y); break;
        case 2: RVL_GetColorAtLayer(x, y, in.index()); break;
        case 3: RVL_GetColorAtTrace(x, y); break;
        case 4: RVL_GetColorAtHistory(x, y); break;
        case 5: RVL_GetColorAtMerged(x, y); break;
        default: RVL_GetMask64(x, y); break;
      }
    }),
    OP("GetMaskData16", { HostBuffer b(pageBytes(2), in); RVL_GetMaskData16(b.words()); }),
    OP("SetMaskData16", { HostBuffer b(pageBytes(2), in); RVL_SetMaskData16(b.words()); }),

    // Brush settings.
    OP("SetColor", { const int32_t r = in.value(), g = in.value(); RVL_SetColor(r, g, in.value()); }),
    OP("SetColor16", { const int32_t r = in.channel(), g = in.channel(); RVL_SetColor16(r, g, in.channel()); }),
    OP("SetColorBanks", {
      int32_t v[12];
      for (int32_t& c : v) c = in.value();
      RVL_SetColorBanks(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
    }),
    OP("SetShapeBlur", RVL_SetShapeBlur(in.value())),
    OP("SetBlendStrength", RVL_SetBlendStrength(in.value())),
    OP("SetBlendPrimaryColorStrength", RVL_SetBlendPrimaryColorStrength(in.value())),
    OP("SetBlendRemix", RVL_SetBlendRemix(in.value())),
    OP("SetDensity", RVL_SetDensity(in.value())),
    OP("SetAlpha", RVL_SetAlpha(in.value())),
    OP("SetColorVary", RVL_SetColorVary(in.value())),
    OP("SetAlphaLocked", RVL_SetAlphaLocked(in.value())),
    OP("SetColorLocked", RVL_SetColorLocked(in.value())),
    OP("SetBlobLocked", RVL_SetBlobLocked(in.value())),
    OP("SetAlphaLevel", RVL_SetAlphaLevel(in.value())),
    OP("SetImageBrushMode", RVL_SetImageBrushMode(in.value())),
    OP("SetSolidBrushMode", RVL_SetSolidBrushMode(in.value())),
    OP("SetRotateBrushMode", { const int32_t mode = in.chance(6) ? 1 : in.value(); RVL_SetRotateBrushMode(mode, in.value()); }),
    OP("SetMixMode", {
      static const int32_t kKinds[] = {32, 33, 34, 40, 48, 49, 249, 252, 255, 262, 289, 295, 340, 387, 388, 0, -1};
      const uint8_t b = in.byte();
      const int32_t kind = b < 200 ? kKinds[b % std::size(kKinds)] : in.value();
      RVL_SetMixMode(kind, in.value());
    }),
    OP("SetSize", RVL_SetSize(in.value())),
    OP("SetScaleSize", RVL_SetScaleSize(in.value())),
    OP("SetPixColorVary", RVL_SetPixColorVary(in.value())),
    OP("SetPixLumVary", RVL_SetPixLumVary(in.value())),
    OP("TempDisableBlend", RVL_TempDisableBlend()),
    OP("SetMaskMakerOn", RVL_SetMaskMakerOn()),
    OP("SetEraseModeOn", RVL_SetEraseModeOn()),
    OP("DisplayMask", RVL_DisplayMask(in.value())),
    OP("EnableMask", RVL_EnableMask(in.value())),
    OP("DecDrawingLength", RVL_DecDrawingLength()),
    OP("DeleteTexture", RVL_DeleteTexture()),
    OP("SetPixelRGB24", {
      PagePicture p(in, 3, 1);
      const int32_t x = in.coord(), y = in.coord(), r = in.channel(), g = in.channel();
      RVL_SetPixelRGB24(p.buffer.bytes(), p.pitch, x, y, r, g, in.channel());
    }),
    OP("SetTool", {
      const float opacity = in.chance(6) ? float(in.byte()) / 200.0f : std::bit_cast<float>(in.value());
      int32_t v[13];
      for (int32_t& a : v) a = in.value();
      if (in.chance(6)) v[0] = in.byte() % 8;  // a grit size a host would use
      const char* grit = sourceName(in);
      const char* tip = sourceName(in);
      RVL_SetTool(opacity, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], grit, tip, v[12]);
    }),
    OP("SetBrushShape", {
      const char* name = sourceName(in);
      const int32_t angle = in.value();
      if (in.chance(4)) RVL_SetBrushShape(name, angle);
      else RVL_SetBrushShape_ORIGINAL(name, angle);
    }),

    // Dabs.
    OP("DrawDabGrit", {
      const int32_t x = in.coord(), y = in.coord(), r = in.channel(), g = in.channel();
      RVL_DrawDabGrit(x, y, r, g, in.channel());
    }),
    OP("DrawDabGritMask", { const int32_t x = in.coord(); RVL_DrawDabGritMask(x, in.coord()); }),

    // Blend buffer.
    OP("DoCopyBlendBuffer", {
      HostBuffer source(pageBytes(8), in);
      const int32_t x = in.coord(), y = in.coord(), k = in.value();
      RVL_DoCopyBlendBuffer(x, y, source.words(), k, in.value());
    }),
    OP("CopyBlendBuffer variants", {
      const int32_t x = in.coord(), y = in.coord(), k = in.value();
      switch (in.byte() % 6) {
        // x, y and k are read before the selector. Case 0 then reads one more value and case 1 one
        // index; the other cases read nothing more.
        case 0: RVL_CopyBlendBufferSurface(x, y, k, in.value()); break;
        case 1: RVL_CopyBlendBufferLayer(in.index(), x, y, k); break;
        case 2: RVL_CopyBlendBufferUnderLayer(x, y, k); break;
        case 3: RVL_CopyBlendBufferHistory(x, y, k); break;
        case 4: RVL_CopyBlendBufferTrace(x, y, k); break;
        default: RVL_DoCopyBlendBufferMask(x, y, k); break;
      }
    }),
    OP("DoMixBlendBuffer", {
      HostBuffer source(pageBytes(8), in);
      const int32_t x = in.coord(), y = in.coord();
      RVL_DoMixBlendBuffer(x, y, source.words(), in.value());
    }),
    OP("MixBlendBuffer variants", {
      const int32_t x = in.coord(), y = in.coord(), k = in.value();
      switch (in.byte() % 5) {
        // Five cases chosen by byte % 5; only the layer case reads an extra index byte.
        case 0: RVL_MixBlendBufferSurface(x, y, k); break;
        case 1: RVL_MixBlendBufferLayer(in.index(), x, y, k); break;
        case 2: RVL_MixBlendBufferUnderLayer(x, y, k); break;
        case 3: RVL_MixBlendBufferHistory(x, y, k); break;
        default: RVL_MixBlendBufferTrace(x, y, k); break;
      }
    }),
    OP("DoColorBlendBuffer", {
      const int32_t x = in.coord(), y = in.coord(), r = in.value(), g = in.value(), b = in.value(), i = in.value();
      RVL_DoColorBlendBuffer(x, y, r, g, b, i, in.value());
    }),
    OP("ClearBlendBuffer", RVL_ClearBlendBuffer()),
    OP("FillBlendBuffer", RVL_FillBlendBuffer(0, 0, 0, in.value())),
    OP("FilterBlendBuffer", {
      static const int32_t kKinds[] = {289, 290, 291, 292, 0};
      const int32_t kind = kKinds[in.byte() % std::size(kKinds)];
      RVL_FilterBlendBuffer(kind, in.value());
    }),

    // Paint layer and alpha operations.
    OP("CreatePaintLayer", { const int32_t percent = in.value(); RVL_CreatePaintLayer(percent, modeName(in)); }),
    OP("ClearPaintLayer", RVL_ClearPaintLayer()),
    OP("ClearPaintLayer_old", RVL_ClearPaintLayer_old()),
    OP("DeletePaintLayer", RVL_DeletePaintLayer()),
    OP("MergePaintLayer", RVL_MergePaintLayer(in.index())),
    OP("BlurPaintLayerAlpha", RVL_BlurPaintLayerAlpha()),
    OP("InvertAlpha", RVL_InvertAlpha(in.index())),
    OP("InvertAlpha_RGBA32", { HostBuffer b(pageBytes(4), in); RVL_InvertAlpha_RGBA32(b.bytes()); }),
    OP("SetLayerAlpha", { const int32_t i = in.index(); RVL_SetLayerAlpha(i, in.value()); }),
    OP("NormalizeLayerAlpha", RVL_NormalizeLayerAlpha(in.index())),
    OP("SetColorAlpha", { const int32_t r = in.value(), g = in.value(); RVL_SetColorAlpha(r, g, in.value()); }),
    OP("SetColorRGBABuf/SetColorAlphaRGBABuf", {
      int32_t w, h;
      layerSize(in, w, h);
      HostBuffer b(w > 0 && h > 0 ? size_t(w) * size_t(h) * 4 : 0, in);
      const int32_t r = in.value(), g = in.value(), bl = in.value();
      if (in.chance(4)) RVL_SetColorRGBABuf(b.bytes(), w, h, r, g, bl);
      else RVL_SetColorAlphaRGBABuf(b.bytes(), w, h, r, g, bl);
    }),
    OP("SetAlphaFromRGBAImageColor", {
      HostBuffer b(pageBytes(4), in);
      const int32_t r = in.value(), g = in.value();
      RVL_SetAlphaFromRGBAImageColor(b.bytes(), r, g, in.value());
    }),
    OP("CreateBlobFromImage", { const int32_t i = in.index(); RVL_CreateBlobFromImage(i, in.value()); }),

    // Merging and the view.
    OP("MergeLayer", { const int32_t a = in.index(); RVL_MergeLayer(a, in.index()); }),
    OP("MergeLayerIntoRect", {
      const int32_t w = in.side(), h = in.side();
      HostBuffer out(size_t(w) * h * 8, in);
      const int32_t index = in.index(), x = in.coord(), y = in.coord();
      RVL_MergeLayerIntoRect(index, out.words(), x, y, w, h);
    }),
    OP("MergeLayerInto", { HostBuffer out(pageBytes(8), in); RVL_MergeLayerInto(in.index(), out.words()); }),
    OP("MergeRect", {
      const int32_t w = in.side(), h = in.side();
      HostBuffer out(size_t(w) * h * 8, in);
      const int32_t x = in.coord(), y = in.coord();
      RVL_MergeRect(out.words(), x, y, w, h);
    }),
    OP("Merge", { HostBuffer out(pageBytes(8), in); RVL_Merge(out.words()); }),
    OP("SetAlphaLayerOpacity", RVL_SetAlphaLayerOpacity(in.value())),
    OP("SetScale", {
      const int32_t whole = in.chance(6) ? in.byte() % 6 : in.value();
      static const float kScales[] = {1.0f, 2.0f, 0.5f, 1.5f, 3.0f, 0.25f, 0.0f, -1.0f, 1e30f, 1e-30f};
      const uint8_t b = in.byte();
      const float scale = b < 200 ? kScales[b % std::size(kScales)] : std::bit_cast<float>(in.value());
      RVL_SetScale(whole, scale);
    }),
    OP("SetOffset", { const int32_t x = in.value(); RVL_SetOffset(x, in.value()); }),
    OP("SetViewSize", {
      const uint8_t b = in.byte();
      const int32_t w = b < 240 ? in.byte() % 201 : -int32_t(in.byte()) - 1;
      const int32_t h = b < 240 ? in.byte() % 201 : INT_MIN;
      RVL_SetViewSize(w, h);
    }),
    OP("SetTracingMode", RVL_SetTracingMode(in.value())),
    OP("SetGrid", { RVL_SetGrid(in.value()); RVL_SetGridSpacing(in.value()); }),
    OP("Render", {
      // The host's view bitmap: viewWidth x viewHeight pixels of BGR24 at its pitch.
      const int32_t vw = std::max(rvl::page.viewWidth, 0), vh = std::max(rvl::page.viewHeight, 0);
      const int32_t pitch = pitchFor(in, vw * 3, 1);
      HostBuffer out(pitched(vh, pitch, int64_t(vw) * 3), in);
      const int32_t x = in.coord(), y = in.coord();
      const int32_t w = in.chance(6) ? in.side() : in.value(), h = in.chance(6) ? in.side() : in.value();
      RVL_Render(out.bytes(), pitch, x, y, w, h);
    }),

    // The transfer image, read from the repository's pictures.
    OP("ReadFromFile", RVL_ReadFromFile(pictureName(in))),
    OP("NewRGBA out", {
      const int32_t w = std::max(RVL_GetNewRGBAWidth(), 0), h = std::max(RVL_GetNewRGBAHeight(), 0);
      switch (in.byte() % 5) {
        // The buffer is sized from the transfer image's reported width and height, with negatives
        // clamped to 0, at 4 bytes per pixel.
        case 0: { HostBuffer b(size_t(w) * h * 4, in); RVL_GetNewRGBA32(b.bytes()); break; }
        // The same size at 3 bytes per pixel for the 24-bit copy.
        case 1: { HostBuffer b(size_t(w) * h * 3, in); RVL_GetNewRGBA24(b.bytes()); break; }
        // The resized copy goes into a buffer of a size the host picks, 0..70 per side, at 3 bytes
        // per pixel.
        case 2: {
          const int32_t nw = in.side(), nh = in.side();
          HostBuffer b(size_t(nw) * nh * 3, in);
          RVL_GetResizedNewRGBA24(b.bytes(), nw, nh);
          break;
        }
        // These two calls take no host buffer.
        case 3: RVL_IsNewRGBA32Transparent(); break;
        default: RVL_SetInNewRGBA(); break;
      }
    }),
    OP("DeleteNewRGBA", RVL_DeleteNewRGBA()),

    // Image-processing working buffers and effects.
    OP("IPLBuffers", {
      switch (in.byte() % 10) {
        // byte % 10 picks one step, so a stream can free before allocating, allocate twice, or
        // update and mask with either buffer missing.
        case 0: RVL_IPLAllocSrcBuffer32(); break;
        case 1: RVL_IPLAllocDstBuffer32(); break;
        case 2: RVL_IPLAllocSrcBuffer24(); break;
        case 3: RVL_IPLAllocDstBuffer24(); break;
        case 4: RVL_IPLFreeSrcBuffer32(); break;
        case 5: RVL_IPLFreeDstBuffer32(); break;
        case 6: RVL_IPLFreeSrcBuffer24(); break;
        case 7: RVL_IPLFreeDstBuffer24(); break;
        case 8: RVL_IPLUpdateSrcBuffer32(); break;
        default: RVL_ApplyMaskToAlpha_IPLSrcRGBA(); break;
      }
    }),
    OP("IPLSetBuffer32", {
      HostBuffer b(pageBytes(4), in);
      if (in.chance(4)) RVL_IPLSetSrcBuffer32(b.bytes());
      else RVL_IPLSetDstBuffer32(b.bytes());
    }),
    OP("IPLImageProcess", {
      if (in.chance(6)) {  // most calls find both 32-bit buffers
        // Six in eight calls allocate both 32-bit buffers first; the rest run with whatever
        // earlier steps left.
        RVL_IPLAllocSrcBuffer32();
        RVL_IPLAllocDstBuffer32();
      }
      const char* name = effectName(in);
      int32_t v[17];
      for (int32_t& x : v) x = in.chance(6) ? int32_t(in.byte()) * 4 : in.value();
      RVL_IPLImageProcess(0, name, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7] % 8, v[8] % 8, v[9] & 1, v[10] & 1,
                          v[11] & 1, v[12] & 1, v[13] & 1, v[14] & 1, v[15], v[16], in.value(),
                          in.chance(4) ? pictureName(in) : sourceName(in));
    }),
    OP("ProcessBufferAdjust", {
      const int32_t w = in.side(), h = in.side();
      HostBuffer b(size_t(w) * size_t(h) * 4, in);
      if (in.chance(4)) RVL_ProcessBuffer_HSLAdjust(b.bytes(), w, h, in.value(), in.value(), in.value());
      else RVL_ProcessBuffer_HSVAdjust(b.bytes(), w, h, in.value(), in.value(), in.value());
    }),
    OP("IPLPhotoPop", RVL_IPLPhotoPop(in.value(), double(in.value()), in.value())),
    OP("IPLDisplacementBummp", RVL_IPLDisplacementBummp(sourceName(in), double(in.value()) / 8, in.value())),
    OP("BlurMoreBufferRGB24", {
      const int32_t w = in.side(), h = in.side();
      HostBuffer b(size_t(w) * size_t(h) * 3, in);
      RVL_BlurMoreBufferRGB24(b.bytes(), w, h, in.value(), in.value());
    }),
    OP("WarpPointToPoint", RVL_WarpPointToPoint(in.coord(), in.coord(), in.coord(), in.coord())),

    // Fill, wand and shape selections.
    OP("IPLFloodFill", {
      static const char* const kModes[] = {"Paint Non-connected", "Erase Non-connected",   "Paint Connected",
                                           "Erase Connected",     "Paint Alpha Connected", "Paint Alpha Non-Connected",
                                           "paint connected",     nullptr};
      RVL_IPLFloodFill(in.value(), in.value(), in.value(), in.coord(), in.coord(), in.value(),
                       kModes[in.byte() % std::size(kModes)]);
    }),
    OP("IPLMaskWand", {
      static const char* const kModes[] = {"Non-connected", "Color Range",     "Luminance Range",     "Hue Range",
                                           "HSL Range",     "Connected",       "Alpha Connected",     "Alpha Non-connected",
                                           "",              nullptr};
      RVL_IPLMaskWand(in.coord(), in.coord(), in.value(), in.value(), kModes[in.byte() % std::size(kModes)]);
    }),
    OP("IPLMaskShape", {
      const int32_t x1 = in.coord(), y1 = in.coord(), x2 = in.coord(), y2 = in.coord();
      if (in.chance(4)) RVL_IPLMaskEllipse(x1, y1, x2, y2, in.value());
      else RVL_IPLMaskRectangle(x1, y1, x2, y2, in.value());
    }),

    // Image brushes, the paper texture and the stroke spline.
    OP("ImageBrushLoad", {
      const int32_t w = in.side(), h = in.side();
      HostBuffer b(size_t(w) * size_t(h) * 4, in);
      switch (in.byte() % 4) {
        // When the chance fails (low bits 7) the export gets a null pointer, with w and h still
        // passed as read.
        case 0: RVL_LoadImageBrushFromRGBA32(in.chance(7) ? b.bytes() : nullptr, w, h); break;
        case 1: RVL_LoadImageBrush(pictureName(in)); break;
        case 2: RVL_LoadImageBrushArray(pictureName(in)); break;
        default: RVL_CopyToImageBrush(); break;
      }
    }),
    OP("ImageBrushUse", {
      switch (in.byte() % 8) {
        // byte % 8 picks the use; the first two cases read three values each.
        case 0: RVL_FillImageBrush(in.value(), in.value(), in.value()); break;
        case 1: RVL_ColorImageBrush(in.value(), in.value(), in.value()); break;
        case 2: RVL_SizeImageBrush(); break;
        case 3: RVL_RotateImageBrush(in.value()); break;
        case 4: RVL_CopyFromImageBrush(in.value()); break;
        case 5: RVL_CopyFromImageBrushRotate(in.value()); break;
        case 6: {
          // Positions at both ends, just inside, below zero, huge and NaN. Half the calls instead
          // pass byte / 255, which runs from 0 to 1.
          static const float kPositions[] = {0.0f, 0.5f, 0.999f, 1.0f, -0.25f, 1e30f, -1e30f, __builtin_nanf("")};
          RVL_CopyFromImageBrushArray(in.chance(4) ? float(in.byte()) / 255.0f : kPositions[in.byte() % 8]);
          break;
        }
        // Passes only 0 or 1.
        default: RVL_SetImageBrushMode(in.byte() & 1); break;
      }
    }),
    OP("CreateTexture", RVL_CreateTexture(in.index())),
    OP("Spline", {
      RVL_CalcSpline3(in.coord(), in.coord(), in.coord(), in.coord(), in.coord(), in.coord(), in.value());
      const int32_t i = in.chance(6) ? int32_t(in.byte()) : in.value();
      RVL_GetSplinePointX(i);
      RVL_GetSplinePointY(i);
      RVL_GetSplinePointCount();
    }),

    // Page geometry.
    OP("PageGeometry", {
      static const char* const kFilters[] = {"Bilinear", "Area Average", "Nearest Neighbor", "Lanczos3",
                                             "Mitchell", "Catrom",       "bilinear",         nullptr};
      static const char* const kAnchors[] = {"TL", "MC", "BR", "TC", "ML", "xx", nullptr};
      switch (in.byte() % 8) {
        // byte % 8 picks the change. Flips and rotations take no arguments; the two resizes read
        // two page sides and then a name byte, whose table holds a lower-case variant and a null.
        case 0: RVL_IPLFlipHorizontal(); break;
        case 1: RVL_IPLFlipVertical(); break;
        case 2: RVL_IPLRotateLeft(); break;
        case 3: RVL_IPLRotateRight(); break;
        case 4: RVL_IPLResize(pageSide(in), pageSide(in), kFilters[in.byte() % std::size(kFilters)]); break;
        case 5: RVL_IPLResizePage(pageSide(in), pageSide(in), kAnchors[in.byte() % std::size(kAnchors)]); break;
        case 6: RVL_IPLCrop(in.coord(), in.coord(), in.coord(), in.coord()); break;
        // Seam carving keeps the current height and takes its new width from pageSide.
        default: RVL_IPLSeamCarvingRGBA(pageSide(in), pageH(), in.value()); break;
      }
    }),

    // Drawn shapes, gradients, pans and text.
    OP("IPLShape", {
      const int32_t x0 = in.coord(), y0 = in.coord(), x1 = in.coord(), y1 = in.coord();
      if (in.chance(4)) RVL_IPLRectangle(in.value(), in.value(), in.value(), x0, y0, x1, y1, in.value());
      else RVL_IPLEllipse(in.value(), in.value(), in.value(), x0, y0, x1, y1, in.value());
    }),
    OP("IPLGradient", {
      int32_t c[12];
      for (int32_t& v : c) v = in.value();
      static const char* const kKinds[] = {"Linear", "Radial", "", nullptr};
      RVL_IPLGradient(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], in.value(), in.coord(),
                      in.coord(), in.coord(), in.coord(), kKinds[in.byte() % std::size(kKinds)]);
    }),
    OP("IPLPan", RVL_IPLPan(in.coord(), in.coord(), in.value(), in.value(), in.value(), in.value(), in.value(),
                            in.value())),
    OP("IPLText", {
      char text[24];
      const size_t n = in.byte() % sizeof text;
      for (size_t i = 0; i < n; ++i) text[i] = char(in.byte() | 1);  // no early end
      text[n] = '\0';
      RVL_IPLText(in.value(), in.value(), in.value(), in.coord(), in.coord(), 0, 0, 0, 0, in.chance(7) ? text : nullptr,
                  in.value());
    }),

    // The tablet readers without a tablet.
    OP("TabletReaders", {
      const int32_t i = in.chance(4) ? int32_t(in.byte()) : in.value();
      RVL_ReadTabletPackets();
      RVL_ReadTabletPressure(i);
      RVL_IsPacketInvert(i);
      RVL_PacketStatus(i);
      RVL_ReadTabletX(i);
      RVL_ReadTabletY(i);
    }),
};

#undef OP

// Brush settings are held to their ranges whatever the host passed.
void checkSettings() {
  // Reads the engine's brush state directly, after the step has returned.
  const rvl::BrushState& b = rvl::brush;
  // Both bounds are inclusive.
  const auto inside = [](int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; };
  // tipOpacity is a float. Any NaN fails both comparisons, so a NaN stored from a bit_cast opacity
  // counts as out of range.
  bool ok = inside(b.alphaPercent, 0, 100) && inside(b.alphaScale, 0, 128) && inside(b.densityThreshold, -1, 255) &&
            inside(b.mixShift, -15, 16) && b.tipOpacity >= 0.0f && b.tipOpacity <= 1.0f &&
            inside(b.gritSize, 0, 1025) && b.drawingLength >= 0 && b.drawingLengthLeft >= 0 &&
            inside(b.alphaLevel, 0, 65535) && inside(b.shapeBlur, 0, 100) && b.colourVary >= 0 &&
            b.pixColourVary >= 0 && b.pixLumVary >= 0;
  // Every blend weight and its inverse must lie in 0..256.
  for (int32_t w : {b.blendStrength, b.blendStrengthInverse, b.primaryColourStrength, b.primaryColourStrengthInverse,
                    b.mixAmount, b.mixAmountInverse, b.gritCellThreshold, b.gritPixelThreshold})
    ok = ok && inside(w, 0, 256);
  // __builtin_trap ends the process at once, and the fuzzer records this as a crash with the input
  // that caused it. With tracing on, the last name printed is the step that left a setting out of
  // range.
  if (!ok) __builtin_trap();
}

// The two page-creation random arrays (a million bytes each, decided by the seed alone) are
// kept from one input to the next, as they survive a page in a running host: building
// them anew for every input would take most of the time.
rvl::RandArray kept255, kept254;

// Moves the two arrays out of the page before the closing reset, leaving the page holding
// moved-from arrays.
void keepRandomArrays() {
  kept255 = std::move(rvl::page.randArray255);
  kept254 = std::move(rvl::page.randArray254);
}

// Moves the arrays back in after the opening reset and before any page is made. On the first input
// they are still default-constructed.
void restoreRandomArrays() {
  rvl::page.randArray255 = std::move(kept255);
  rvl::page.randArray254 = std::move(kept254);
}

}  // namespace

// libFuzzer calls this once, before any input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Only the variable's presence is checked, so any value, even 0 or an empty one, turns tracing
  // on.
  tracing = std::getenv("RVL_FUZZ_TRACE") != nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 4096 bytes return at once without touching the engine.
  if (size > 4096) return 0;
  // Each input starts from reset state, whatever the previous input left behind.
  rvl::resetEngine();
  // Runs after the reset and before the page below is created.
  restoreRandomArrays();
  Input in(data, size);
  // Most sequences start from a page with a background and a current layer, as a host's do.
  if (in.byte() < 200) {
    // Page sides and the brush buffer side are 1..64, never 0. The brush side is also passed as
    // the brush size below.
    const int32_t w = 1 + in.byte() % 64, h = 1 + in.byte() % 64, b = 1 + in.byte() % 64;
    RVL_CreateImage(nullptr, w, h, b, 0);
    // Three layers at the page's size, in slots 0 to 2.
    RVL_CreateLayer(0, w, h);
    RVL_CreateLayer(1, w, h);
    RVL_CreateLayer(2, w, h);
    // Slots 1 and 2 get the same options; slot 0 keeps what CreateLayer gave it.
    RVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    // Slot 2 becomes the current layer.
    RVL_SetLayer(2);
    RVL_SetSize(b);
    // Sets a tool before any step runs: opacity 1, empty grit and tip names.
    RVL_SetTool(1.0f, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, "", "", 0);
    if (tracing) std::fprintf(stderr, "page %d x %d, brush buffers %d\n", w, h, b);
  }
  // Runs at most 200 steps and stops once the stream is spent. The step that spent it still ran,
  // with zero bytes for its missing arguments.
  for (int steps = 0; !in.done() && steps < 200; ++steps) {
    // The operation byte modulo the row count picks the row.
    const Op& op = kOps[in.byte() % std::size(kOps)];
    if (tracing) std::fprintf(stderr, "%s\n", op.name);
    op.run(in);
    // The brush ranges are checked after every step, whichever export it called.
    checkSettings();
  }
  // The arrays are saved before the closing reset, so the next input can restore them.
  keepRandomArrays();
  // Leaves no page alive between inputs.
  rvl::resetEngine();
  return 0;
}
