// Copy and paste through the clipboard: the DIB block, the copies of the current layer,
// a rectangle, the caller's picture and a file, and the pastes (plain, scaled and turned,
// fitted with opacity, into a file, into the image brush).
#include "exchange/clipboard.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "compose/compose.h"
#include "effects/ipl.h"
#include "effects/pipelines.h"
#include "exchange/exchange.h"
#include "external/imaging/geometry.h"
#include "frame/guard.h"
#include "page/page.h"
#include "page/pixel_convert.h"
#include "platform/clipboard.h"
#include "platform/little_endian.h"
#include "ravelin.h"

namespace rvl {

namespace {

// The size of the plain info header: the shortest header parseDIB accepts, and the only one
// writeDIB writes, with no colour table after it.
constexpr size_t kInfoHeaderBytes = 40;
// Headroom that dibBlockBytes adds over the pixel bytes; writeDIB uses the first 40 of it for the
// header.
constexpr size_t kSpareBytes = 4000;

using platform::read16;
using platform::read32;
using platform::write16;
using platform::write32;

// One channel's bit field: where it sits and how wide it is.
struct Field {
  // The channel's bits within the 32-bit pixel value; zero means the field is absent.
  uint32_t mask = 0;
  // Position of the lowest set bit of mask.
  uint32_t shift = 0;
  // Width of the field; makeField accepts only contiguous bits.
  uint32_t bits = 0;
  // The channel of pixel value v on 0..255.
  uint8_t take(uint32_t v) const {
    // Fields of 8 bits or more keep their top 8 bits, so a 10-bit value of 1023 becomes 255.
    // Narrower fields are stretched, so a 5-bit 16 gives 16 * 255 / 31 = 131. Callers use it only
    // on fields with a nonzero mask.
    const uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return uint8_t(c >> (bits - 8));
    return uint8_t(c * 255 / ((1u << bits) - 1));
  }
};

// A field from its mask; false for a mask whose bits are not contiguous.
bool makeField(uint32_t mask, Field& field) {
  // The field is reset first, so a rejected or zero mask leaves it empty.
  field = Field{};
  // A zero mask is accepted as a missing channel; only the alpha mask can be zero here.
  if (mask == 0) return true;
  const uint32_t shift = uint32_t(std::countr_zero(mask));
  const uint32_t run = mask >> shift;
  // After shifting, a contiguous run is all ones, and adding one carries past it: 0xFF & 0x100 is
  // 0. A gapped mask such as 0xF0F0 leaves 0xF0F, and 0xF0F & 0xF10 is not 0.
  if ((run & (run + 1)) != 0) return false;
  field = Field{mask, shift, uint32_t(std::popcount(mask))};
  return true;
}

// What parseDIB learned about a block. Height is always positive, with topDown carrying the sign
// of the stored height. pixelOffset counts from the start of the block, and rowBytes includes the
// padding to four bytes.
struct DibLayout {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  uint32_t bitsPerPixel = 0;
  bool bitFields = false;
  Field red, green, blue, alpha;
  size_t pixelOffset = 0;
  size_t rowBytes = 0;
};

bool parseDIB(const uint8_t* block, size_t size, DibLayout& d) {
  if (!block || size < kInfoHeaderBytes) return false;
  // The first field is the header's own size; the plain header and its longer variants are
  // accepted, and anything else is refused.
  const uint32_t headerBytes = read32(block);
  if (headerBytes != 40 && headerBytes != 52 && headerBytes != 56 && headerBytes != 108 &&
      headerBytes != 124)
    return false;
  // The whole header must lie inside the block before any field past its first 40 bytes is read.
  if (headerBytes > size) return false;
  const int32_t width = int32_t(read32(block + 4));
  const int32_t height = int32_t(read32(block + 8));
  const uint32_t planes = read16(block + 12);
  const uint32_t bits = read16(block + 14);
  const uint32_t compression = read32(block + 16);
  const uint32_t coloursUsed = read32(block + 32);
  if (width < 1 || width > kMaxClipboardSide) return false;
  // A negative height marks top-down rows; zero and sides past the clipboard limit are refused.
  if (height == 0 || height < -kMaxClipboardSide || height > kMaxClipboardSide) return false;
  // Only uncompressed 24-bit and 32-bit pixels are taken. A colour table is skipped, but it may
  // have at most 256 entries.
  if (planes != 1 || (bits != 24 && bits != 32) || coloursUsed > 256) return false;
  d.width = width;
  d.height = height < 0 ? -height : height;
  d.topDown = height < 0;
  d.bitsPerPixel = bits;
  size_t offset = headerBytes;
  // Masks for a plain 32-bit block: the little-endian value holds blue in the lowest byte and red
  // in the third, and alpha starts absent. The 24-bit path does not use them.
  uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
  if (compression == 3) {  // BI_BITFIELDS
    // Bit fields are accepted only on 32-bit pixels.
    if (bits != 32) return false;
    const uint8_t* at = block + 40;
    // With the plain 40-byte header, the three masks follow it, so the pixels start 12 bytes later
    // and the block must reach 52 bytes. Longer headers hold the masks inside themselves.
    if (headerBytes == 40) {
      if (size < 52) return false;
      offset += 12;
    }
    masks[0] = read32(at);
    masks[1] = read32(at + 4);
    masks[2] = read32(at + 8);
    // Only headers of 56 bytes or more carry an alpha mask.
    masks[3] = headerBytes >= 56 ? read32(at + 12) : 0;
    // Without all three colour masks the pixels could not be read.
    if (!masks[0] || !masks[1] || !masks[2]) return false;
    d.bitFields = true;
  } else if (compression != 0) {  // only BI_RGB besides
    return false;
  }
  if (!makeField(masks[0], d.red) || !makeField(masks[1], d.green) || !makeField(masks[2], d.blue) ||
      !makeField(masks[3], d.alpha))
    return false;
  // Each colour table entry takes 4 bytes and is skipped.
  offset += size_t(coloursUsed) * 4;
  d.pixelOffset = offset;
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  d.rowBytes = (size_t(width) * bits + 31) / 32 * 4;
  // Every row inside the block (sizes here stay far below the range of size_t).
  return offset <= size && d.rowBytes * size_t(d.height) <= size - offset;
}

// The picture rows in and out of the engine are top-down.
const uint8_t* dibRow(const uint8_t* block, const DibLayout& d, int32_t y) {
  // Bottom-up blocks store the last row first: with a height of 4, picture row 0 is stored row 3.
  const int32_t stored = d.topDown ? y : d.height - 1 - y;
  return block + d.pixelOffset + size_t(stored) * d.rowBytes;
}

}  // namespace

// Bytes of the block that putOnClipboard fills: four per pixel plus the spare bytes. Zero, which
// callers test, means the sides are empty or beyond the clipboard limits.
size_t dibBlockBytes(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > kMaxClipboardSide || height > kMaxClipboardSide) return 0;
  if (size_t(width) * size_t(height) > kMaxClipboardPixels) return 0;
  return size_t(width) * size_t(height) * 4 + kSpareBytes;
}

// Writes a plain 32-bit bottom-up block into out, which must hold dibBlockBytes(width, height)
// bytes. Header fields not set here, such as the resolutions and the colours used, stay zero after
// the memset.
void writeDIB(const uint8_t* rgba32, int32_t width, int32_t height, uint8_t* out) {
  const size_t rowBytes = size_t(width) * 4;
  std::memset(out, 0, kInfoHeaderBytes);
  write32(out, uint32_t(kInfoHeaderBytes));
  write32(out + 4, uint32_t(width));
  write32(out + 8, uint32_t(height));  // positive: bottom-up rows
  write16(out + 12, 1);
  write16(out + 14, 32);
  write32(out + 16, 0);  // BI_RGB
  // The size of the pixel data; 32-bit rows need no padding.
  write32(out + 20, uint32_t(rowBytes * size_t(height)));
  uint8_t* pixels = out + kInfoHeaderBytes;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = rgba32 + size_t(y) * rowBytes;
    uint8_t* o = pixels + size_t(height - 1 - y) * rowBytes;
    for (int32_t x = 0; x < width; ++x, in += 4, o += 4) {
      // Red and blue swap places: the block stores blue, green, red, then alpha in the fourth
      // byte, where dibToRGBA32 finds it again.
      o[0] = in[2];
      o[1] = in[1];
      o[2] = in[0];
      o[3] = in[3];
    }
  }
}

// Reports zero sides for a block that cannot be parsed, which readClipboard takes as no picture.
void dibSize(const uint8_t* block, size_t size, int32_t& width, int32_t& height) {
  DibLayout d;
  if (!parseDIB(block, size, d)) {
    width = height = 0;
    return;
  }
  width = d.width;
  height = d.height;
}

// out must hold width x height x 4 bytes for the sides dibSize reports. The block is parsed again
// here, so the same checks apply; the result is false only on a null out or a bad block.
bool dibToRGBA32(const uint8_t* block, size_t size, uint8_t* out, uint8_t defaultAlpha) {
  DibLayout d;
  if (!out || !parseDIB(block, size, d)) return false;
  const size_t outRow = size_t(d.width) * 4;
  // 24-bit pixels carry no alpha, so every pixel takes defaultAlpha.
  if (d.bitsPerPixel == 24) {
    for (int32_t y = 0; y < d.height; ++y) {
      const uint8_t* in = dibRow(block, d, y);
      uint8_t* o = out + size_t(y) * outRow;
      for (int32_t x = 0; x < d.width; ++x, in += 3, o += 4) {
        o[0] = in[2];
        o[1] = in[1];
        o[2] = in[0];
        o[3] = defaultAlpha;
      }
    }
    return true;
  }
  // 32 bits: the fourth byte of a BI_RGB DIB counts as alpha only when some pixel uses it.
  bool alphaFromByte = false;
  // Blocks with bit fields take alpha from their own mask instead. A plain block whose fourth
  // bytes are all zero gets defaultAlpha everywhere rather than turning transparent; one nonzero
  // byte anywhere makes every fourth byte count.
  if (!d.bitFields) {
    for (int32_t y = 0; y < d.height && !alphaFromByte; ++y) {
      const uint8_t* in = dibRow(block, d, y);
      for (int32_t x = 0; x < d.width; ++x)
        if (in[size_t(x) * 4 + 3]) {
          alphaFromByte = true;
          break;
        }
    }
  }
  for (int32_t y = 0; y < d.height; ++y) {
    const uint8_t* in = dibRow(block, d, y);
    uint8_t* o = out + size_t(y) * outRow;
    for (int32_t x = 0; x < d.width; ++x, in += 4, o += 4) {
      // The pixel as a little-endian 32-bit value, from which each field takes its channel.
      const uint32_t v = read32(in);
      o[0] = d.red.take(v);
      o[1] = d.green.take(v);
      o[2] = d.blue.take(v);
      if (d.bitFields)
        o[3] = d.alpha.mask ? d.alpha.take(v) : defaultAlpha;
      else
        o[3] = alphaFromByte ? in[3] : defaultAlpha;
    }
  }
  return true;
}

// The sides of the box around the turned picture, rounded to the nearest pixel and at least 1;
// empty sides or a non-finite angle give 0 x 0. Example: 100 x 50 turned by 45 degrees gives
// floor(150 x 0.7071 + 0.5) = 106 on both sides; turned by 90 degrees it gives 50 x 100.
void rotatedSize(float radians, int32_t width, int32_t height, int32_t& rotatedWidth,
                 int32_t& rotatedHeight) {
  rotatedWidth = rotatedHeight = 0;
  if (width < 1 || height < 1 || !std::isfinite(radians)) return;
  const double c = std::fabs(std::cos(double(radians))), s = std::fabs(std::sin(double(radians)));
  const double w = std::floor(width * c + height * s + 0.5);
  const double h = std::floor(width * s + height * c + 0.5);
  rotatedWidth = int32_t(std::max(1.0, w));
  rotatedHeight = int32_t(std::max(1.0, h));
}

// Fills dst, rotatedWidth x rotatedHeight RGBA32 with the sides from rotatedSize, by mapping each
// destination pixel centre back into the source around both centres. Mode 2 blends four
// neighbours; any other mode takes the nearest source pixel.
void rotateRGBA32(const uint8_t* src, int32_t width, int32_t height, float radians, uint8_t* dst,
                  int32_t rotatedWidth, int32_t rotatedHeight, int32_t mode) {
  const double c = std::cos(double(radians)), s = std::sin(double(radians));
  const double halfW = width / 2.0, halfH = height / 2.0;
  const double halfRW = rotatedWidth / 2.0, halfRH = rotatedHeight / 2.0;
  const size_t srcRow = size_t(width) * 4;
  for (int32_t Y = 0; Y < rotatedHeight; ++Y) {
    uint8_t* o = dst + size_t(Y) * size_t(rotatedWidth) * 4;
    const double v = Y + 0.5 - halfRH;
    for (int32_t X = 0; X < rotatedWidth; ++X, o += 4) {
      const double u = X + 0.5 - halfRW;
      // The source point of this pixel's centre: the turn undone.
      const double sx = u * c - v * s + halfW;
      const double sy = u * s + v * c + halfH;
      // Pixels that map outside the source stay transparent black.
      o[0] = o[1] = o[2] = o[3] = 0;
      if (mode != 2) {
        // sx and sy are not negative past this test, so the casts below truncate to the pixel that
        // contains the point.
        if (!(sx >= 0 && sy >= 0 && sx < width && sy < height)) continue;
        std::memcpy(o, src + size_t(sy) * srcRow + size_t(sx) * 4, 4);
        continue;
      }
      // Pixel centres sit at half-integers, so the point is shifted by half a pixel before its
      // four neighbours are found.
      const double fx = sx - 0.5, fy = sy - 0.5;
      // A point up to one pixel outside the source still gets the neighbours that lie inside; the
      // others are skipped below and add no weight.
      if (!(fx > -1 && fy > -1 && fx < width && fy < height)) continue;
      const int32_t x0 = int32_t(std::floor(fx)), y0 = int32_t(std::floor(fy));
      const double ax = fx - x0, ay = fy - y0;
      double sum[4] = {0, 0, 0, 0};
      for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 2; ++i) {
          const int32_t x = x0 + i, y = y0 + j;
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          const double weight = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
          const uint8_t* p = src + size_t(y) * srcRow + size_t(x) * 4;
          // Colours are weighted by alpha as well as by distance, so transparent neighbours add no
          // colour. Example: an opaque red pixel and a transparent one at half weight each give
          // alpha floor(127.5 + 0.5) = 128 and red 255, not 128.
          const double wa = weight * p[3];
          sum[0] += wa * p[0];
          sum[1] += wa * p[1];
          sum[2] += wa * p[2];
          sum[3] += wa;
        }
      // With no covered neighbour the pixel stays transparent, and the division below is avoided.
      if (sum[3] <= 0) continue;
      for (int k = 0; k < 3; ++k) o[k] = uint8_t(std::min(255.0, std::floor(sum[k] / sum[3] + 0.5)));
      o[3] = uint8_t(std::min(255.0, std::floor(sum[3] + 0.5)));
    }
  }
}

// Copies a top-down RGBA32 picture to the clipboard as a DIB. It returns false for a null picture,
// for sides out of range, or for a clipboard that cannot be opened or emptied.
bool putOnClipboard(const uint8_t* rgba32, int32_t width, int32_t height) {
  const size_t bytes = dibBlockBytes(width, height);
  if (!rgba32 || bytes == 0) return false;
  platform::GlobalBlock block = platform::globalAlloc(bytes, true);
  if (!block) return false;
  writeDIB(rgba32, width, height, static_cast<uint8_t*>(platform::globalLock(block)));
  // Once setClipboardData accepts the block, the clipboard owns it; otherwise it is freed below.
  bool handedOver = false;
  if (platform::openClipboard(nullptr)) {
    if (platform::emptyClipboard())
      handedOver = platform::setClipboardData(platform::kClipboardDIB, block) != nullptr;
    platform::closeClipboard();
  }
  // The block is unlocked on both paths, before any free.
  platform::globalUnlock(block);
  if (!handedOver) platform::globalFree(block);
  return handedOver;
}

// Reads the clipboard's DIB into the new RGBA. It returns false only when the clipboard cannot be
// opened. A clipboard without a readable DIB gives true with created false, and leaves the new
// RGBA untouched.
bool readClipboard(bool& created) {
  created = false;
  if (!platform::openClipboard(nullptr)) return false;
  // Closes the clipboard on every way out, the thrown OutOfMemory included.
  struct Closer {
    ~Closer() { platform::closeClipboard(); }
  } closer;
  platform::GlobalBlock block = platform::getClipboardData(platform::kClipboardDIB);
  if (!block) return true;
  const auto* bytes = static_cast<const uint8_t*>(platform::globalLock(block));
  const size_t size = platform::globalSize(block);
  int32_t width = 0, height = 0;
  dibSize(bytes, size, width, height);
  if (width > 0 && height > 0) {
    // The block is unlocked by hand before throwing, since the closer only closes the clipboard.
    if (!createNewRGBA(width, height)) {
      platform::globalUnlock(block);
      throw OutOfMemory();
    }
    // created reports whether the pixels were converted; pixels without alpha get full alpha.
    created = dibToRGBA32(bytes, size, newRGBA.pixels, 255);
  }
  platform::globalUnlock(block);
  return true;
}

namespace {

// Deletes the new RGBA when the paste ends, however it ends.
struct NewRGBAScope {
  NewRGBAScope() = default;
  NewRGBAScope(const NewRGBAScope&) = delete;
  NewRGBAScope& operator=(const NewRGBAScope&) = delete;
  ~NewRGBAScope() { deleteNewRGBA(); }
};

// The picture the paste is working on becomes block (width x height).
void replaceNewRGBA(Buffer<uint8_t>& block, int32_t width, int32_t height) {
  newRGBA.pixels = std::move(block);
  // The sides are set together with the pixels, so they always describe the block held.
  newRGBA.width = width;
  newRGBA.height = height;
}

// Keeps offsets computed in 64 bits within the range of int32_t.
int32_t clampToInt(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// (x, y) moved up and left by half the picture's size, halves truncated toward zero.
void centreOn(int32_t& x, int32_t& y) {
  // Example: a 5 x 3 picture at (10, 10) starts at (8, 9). The 64-bit difference and the clamp
  // keep extreme positions from overflowing.
  x = clampToInt(int64_t(x) - newRGBA.width / 2);
  y = clampToInt(int64_t(y) - newRGBA.height / 2);
}

// Sides of a scaled picture: truncated, at least 1; false when they are too large.
bool scaledSides(double factor, int32_t& width, int32_t& height) {
  // On false the sides are left as they were and callers skip the resample, keeping the picture at
  // its size. Example: 300 x 200 at 0.5 gives 150 x 100; at 0.001 both sides truncate to 0 and
  // become 1.
  if (!std::isfinite(factor)) return false;
  const double w = std::max(1.0, std::trunc(newRGBA.width * factor));
  const double h = std::max(1.0, std::trunc(newRGBA.height * factor));
  if (w > kMaxClipboardSide || h > kMaxClipboardSide || w * h > double(kMaxClipboardPixels)) return false;
  width = int32_t(w);
  height = int32_t(h);
  return true;
}

// Resamples the new RGBA to width x height (bicubic when smooth, else the nearest pixel;
// filtered: premultiplied around the bicubic resize); nothing when the block cannot be had.
void resampleNewRGBA(int32_t width, int32_t height, bool smooth, bool filtered) {
  Buffer<uint8_t> block;
  // The block starts zeroed. When the resize or decimation reports failure, the block is dropped
  // and the picture keeps its old sides.
  if (!block.allocateZeroed(size_t(width) * size_t(height) * 4)) return;
  const uint32_t w = uint32_t(newRGBA.width), h = uint32_t(newRGBA.height);
  const uint32_t dw = uint32_t(width), dh = uint32_t(height);
  uint32_t done;
  if (smooth) {
    if (filtered) RVL_AdjustRGBA32PreFilter(newRGBA.pixels, newRGBA.width, newRGBA.height);
    done = imaging::IS3ResizeImageBicubic(newRGBA.pixels, w, h, w * 4, block, dw, dh, dw * 4, 4);
    if (filtered) RVL_AdjustRGBA32PostFilter(block, width, height);
  } else {
    done = imaging::IS3DecimateImage(newRGBA.pixels, w, h, w * 4, block, dw, dh, dw * 4, 4,
                                     imaging::kDecimateNearest);
  }
  if (done) replaceNewRGBA(block, width, height);
}

// Turns the new RGBA by degrees (bilinear when smooth; filtered: premultiplied around
// the turn); nothing when the block cannot be had.
void rotateNewRGBA(int32_t degrees, bool smooth, bool filtered) {
  // Degrees to radians, by pi / 180.
  const float radians = float(double(degrees) * 0.0174532925);
  int32_t rw = 0, rh = 0;
  rotatedSize(radians, newRGBA.width, newRGBA.height, rw, rh);
  // A turned box beyond the clipboard limits leaves the picture unturned.
  if (rw < 1 || rh < 1 || rw > kMaxClipboardSide || rh > kMaxClipboardSide ||
      size_t(rw) * size_t(rh) > kMaxClipboardPixels)
    return;
  Buffer<uint8_t> block;
  if (!block.allocateZeroed(size_t(rw) * size_t(rh) * 4)) return;
  if (smooth && filtered) RVL_AdjustRGBA32PreFilter(newRGBA.pixels, newRGBA.width, newRGBA.height);
  // Smooth turns blend four neighbours (mode 2); the others take the nearest pixel (mode 0).
  rotateRGBA32(newRGBA.pixels, newRGBA.width, newRGBA.height, radians, block, rw, rh, smooth ? 2 : 0);
  if (smooth && filtered) RVL_AdjustRGBA32PostFilter(block, rw, rh);
  // Unlike a resample, a turn always replaces the picture once the block has been allocated.
  replaceNewRGBA(block, rw, rh);
}

// Lays the new RGBA over a page-sized RGBA32 buffer at (x, y).
bool overlayOnPage(uint8_t* buffer, int32_t x, int32_t y) {
  const uint32_t pw = uint32_t(page.pageWidth), ph = uint32_t(page.pageHeight);
  return imaging::IS3OverlayImage(buffer, pw, ph, 4, pw * 4, newRGBA.pixels, uint32_t(newRGBA.width),
                                  uint32_t(newRGBA.height), uint32_t(newRGBA.width) * 4, x, y, 1.0,
                                  1) != 0;
}

bool currentLayerHolds() {
  // Every paste and copy that touches the current layer's pixels checks this first.
  return page.currentLayer && page.currentLayer->pixels && page.pageWidth > 0 && page.pageHeight > 0;
}

// The plain paste: the new RGBA laid over a copy of the current layer at (x, y), the copy
// loaded back. False when the new RGBA is empty or the copy cannot be had.
bool overlayIntoCurrentLayer(int32_t x, int32_t y) {
  // allocSrcBuffer32 reports running out of memory by throwing; here that becomes a plain false
  // instead of reaching the guard.
  if (!newRGBA.pixels || !currentLayerHolds()) return false;
  try {
    allocSrcBuffer32();
  } catch (const OutOfMemory&) {
    return false;
  }
  uint8_t* src = iplSrc32();
  bool done = false;
  if (src && overlayOnPage(src, x, y)) {
    const LayerSlot& layer = *page.currentLayer;
    // The copy is loaded back with the page stride and the layer's own sides, from the origin.
    RVL_LoadRGBA32Layer(src, page.pageWidth * 4, page.currentLayerIndex, 0, 0, layer.width, layer.height, 1);
    done = true;
  }
  // Once allocated, the working source is released on both paths.
  ipl.iplSrcBuffer32 = IplBuffer{};
  return done;
}

// The fitted pastes: fit the longer side to size, turn, clip to the page and merge.
void pasteFitted(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centre, int32_t smooth,
                 int32_t opacity) {
  // The clipboard's result is not needed here: a missing picture shows as an empty new RGBA.
  bool created = false;
  readClipboard(created);
  NewRGBAScope scope;
  if (!newRGBA.pixels) return;
  // Example: a 400 x 200 picture with size 100 has factor 0.25 and becomes 100 x 50, the longer
  // side fitted exactly.
  const int32_t longer = newRGBA.width > newRGBA.height ? newRGBA.width : newRGBA.height;
  const double factor = double(size) / double(longer);
  int32_t w = 0, h = 0;
  if (factor != 1.0 && scaledSides(factor, w, h)) resampleNewRGBA(w, h, smooth != 0, true);
  // A turn of 0 or 360 degrees is skipped.
  if (angle != 0 && angle != 360) rotateNewRGBA(angle, smooth != 0, true);
  if (centre == 1) centreOn(x, y);
  // Clip to the page (and to the layer, should it not have the page's size).
  if (!currentLayerHolds()) return;
  const LayerSlot& layer = *page.currentLayer;
  // The merge may reach only where both the page and the layer have pixels.
  const int64_t right = std::min(page.pageWidth, layer.width);
  const int64_t bottom = std::min(page.pageHeight, layer.height);
  int64_t px = x, py = y, sx = 0, sy = 0, pw = newRGBA.width, ph = newRGBA.height;
  bool clipped = false;
  // Example: a 100-wide picture at x = -30 loses its left 30 columns: sx = -30, pw = 70, and it is
  // placed at px = 0.
  if (px < 0) {
    sx = px;
    pw += px;
    px = 0;
    clipped = true;
  }
  if (py < 0) {
    sy = py;
    ph += py;
    py = 0;
    clipped = true;
  }
  // Example: on a page 800 wide, a 100-wide picture at x = 750 keeps pw = 50.
  if (px + pw > right) {
    pw = right - px;
    clipped = true;
  }
  if (py + ph > bottom) {
    ph = bottom - py;
    clipped = true;
  }
  // Nothing of the picture falls on the page.
  if (pw < 1 || ph < 1) return;
  if (clipped) {
    Buffer<uint8_t> block;
    // Without the clipped block nothing is merged: the whole picture would reach past
    // the page.
    if (!block.allocateZeroed(size_t(pw) * size_t(ph) * 4)) return;
    // The picture is laid at (sx, sy) into the clipped block, so its parts left of and above the
    // page fall outside the block, and only the part on the page is kept.
    if (!imaging::IS3OverlayImage(block, uint32_t(pw), uint32_t(ph), 4, uint32_t(pw) * 4, newRGBA.pixels,
                                  uint32_t(newRGBA.width), uint32_t(newRGBA.height),
                                  uint32_t(newRGBA.width) * 4, int32_t(sx), int32_t(sy), 1.0, 1))
      return;
    replaceNewRGBA(block, int32_t(pw), int32_t(ph));
  }
  const int32_t W = int32_t(pw), H = int32_t(ph), X = int32_t(px), Y = int32_t(py);
  // Mask and paper texture are applied for the page rectangle the picture will cover.
  RVL_AdjustRGBA32RectByMaskAndTexture(newRGBA.pixels, X, Y, W, H);
  Buffer<uint16_t> wide;
  if (!wide.allocate(size_t(W) * size_t(H) * 4)) return;
  // The merge works on 16-bit channels, so the picture is widened first.
  ExpandRGBA32ToRGBA64(newRGBA.pixels, wide, W, H);
  // Opacity is clamped to 0..255, and the layer's transparency lock is passed through.
  MergePixels(wide, 0, 0, W, H, W * 4, nullptr, page.currentLayer->pixels, X, Y, layer.stride, 0, 0,
              std::clamp(opacity, 0, 255), layer.lockTransparency != 0, false);
}

}  // namespace

}  // namespace rvl

using namespace rvl;

// Copies the whole current layer at page size, with the mask applied to alpha when it is enabled;
// the working source is released afterwards.
extern "C" void RVL_ToClipboard(void) noexcept {
  guarded(nullptr, [] {
    if (!currentLayerHolds()) return;
    allocSrcBuffer32();
    uint8_t* src = iplSrc32();
    if (src) {
      if (page.maskEnabled) RVL_ApplyMaskToAlpha_RGBA32(src);
      putOnClipboard(src, page.pageWidth, page.pageHeight);
    }
    ipl.iplSrcBuffer32 = IplBuffer{};
  });
}

extern "C" void RVL_ToClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept {
  guarded("ToClipBoardRect Excpt", [&] {
    if (!currentLayerHolds()) return;
    // The rectangle between the corners, cut to the page.
    const int64_t left = std::max<int64_t>(0, std::min(x0, x1));
    const int64_t top = std::max<int64_t>(0, std::min(y0, y1));
    const int64_t right = std::min<int64_t>(page.pageWidth, std::max(x0, x1));
    const int64_t bottom = std::min<int64_t>(page.pageHeight, std::max(y0, y1));
    if (right <= left || bottom <= top) return;
    const int32_t w = int32_t(right - left), h = int32_t(bottom - top);
    allocSrcBuffer32();
    uint8_t* src = iplSrc32();
    if (!src) return;
    // The mask is applied to the whole page copy before cropping.
    if (page.maskEnabled) RVL_ApplyMaskToAlpha_RGBA32(src);
    Buffer<uint8_t> result;
    if (!result.allocate(size_t(w) * size_t(h) * 4)) {
      // Once allocated, the working source is released on every return.
      ipl.iplSrcBuffer32 = IplBuffer{};
      return;
    }
    const int32_t rect[4] = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    const uint32_t pw = uint32_t(page.pageWidth);
    const bool cropped = imaging::IS3CropImage(src, pw, uint32_t(page.pageHeight), pw * 4, result,
                                               uint32_t(w) * 4, rect, 4) != 0;
    // The source is released before the clipboard work, so only the cropped copy is held then.
    ipl.iplSrcBuffer32 = IplBuffer{};
    if (cropped) putOnClipboard(result, w, h);
  });
}

extern "C" void RVL_RGBA32ToClipboardRect(const uint8_t* pixels, int32_t x, int32_t y, int32_t width,
                                          int32_t height, int32_t maskSwitch) noexcept {
  guarded(nullptr, [&] {
    // The sides must pass the same limits as the clipboard block itself.
    if (!pixels || dibBlockBytes(width, height) == 0) return;
    // Only the low byte of maskSwitch is read. Zero there, a disabled mask or no mask copies the
    // picture as given.
    if ((maskSwitch & 0xFF) == 0 || !page.maskEnabled || !page.mask) {
      putOnClipboard(pixels, width, height);
      return;
    }
    // The mask goes onto a copy: the caller's picture stays as it is.
    Buffer<uint8_t> copy;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (!copy.allocate(bytes)) return;
    std::memcpy(copy, pixels, bytes);
    // (x, y) places the picture on the page, and the mask rectangle's far corner is inclusive, so
    // x = 10 and width 20 cover columns 10 to 29.
    RVL_ApplyMaskToAlphaRect_RGBA32(copy, width * 4, x, y, clampToInt(int64_t(x) + width - 1),
                                    clampToInt(int64_t(y) + height - 1));
    putOnClipboard(copy, width, height);
  });
}

extern "C" int32_t RVL_ToClipboardFromFile(const char* path) noexcept {
  return guarded(nullptr, int32_t{0}, [&]() -> int32_t {
    // Returns 1 once the file's picture has been read, and deletes that picture after the copy.
    if (!path || !RVL_ReadFromFile(path) || !newRGBA.pixels) return 0;
    putOnClipboard(newRGBA.pixels, newRGBA.width, newRGBA.height);
    deleteNewRGBA();
    return 1;
  });
}

// Leaves the new RGBA in place for the caller, which must delete it; the file and image brush
// pastes do so through their scopes.
extern "C" int32_t RVL_FromClipboard(void) noexcept {
  return guarded("FromClipBoard Excpt", int32_t{0}, []() -> int32_t {
    bool created = false;
    if (!readClipboard(created)) return 0;
    return created ? 1 : 0;
  });
}

extern "C" int32_t RVL_FromClipboardInto(int32_t x, int32_t y, int32_t centre) noexcept {
  return guarded("FromClipBoardInto Excpt", int32_t{0}, [&]() -> int32_t {
    bool created = false;
    readClipboard(created);
    NewRGBAScope scope;
    if (!newRGBA.pixels) return 0;
    // Only centre == 1 centres the picture on (x, y).
    if (centre == 1) centreOn(x, y);
    return overlayIntoCurrentLayer(x, y) ? 1 : 0;
  });
}

extern "C" int32_t RVL_FromClipboardIntoEX(int32_t x, int32_t y, float scale, int32_t angle, int32_t centre,
                                           int32_t smooth) noexcept {
  return guarded("FromClipBoardIntoEX Excpt", int32_t{0}, [&]() -> int32_t {
    bool created = false;
    readClipboard(created);
    NewRGBAScope scope;
    if (!newRGBA.pixels) return 0;
    int32_t w = 0, h = 0;
    // The scale applies to both sides. Unlike in the fitted pastes, these resamples and turns are
    // not premultiplied.
    if (scale != 1.0f && scaledSides(double(scale), w, h)) resampleNewRGBA(w, h, smooth != 0, false);
    if (angle != 0) rotateNewRGBA(angle, smooth != 0, false);
    if (!currentLayerHolds()) return 0;
    allocDstBuffer32();
    uint8_t* dst = iplDst32();
    if (dst) {
      // The picture is laid on a cleared, transparent page-sized buffer, restricted by mask and
      // texture, and merged in mode 0 at full opacity. The result is always 0.
      std::memset(dst, 0, pagePixels() * 4);
      if (centre == 1) centreOn(x, y);
      if (overlayOnPage(dst, x, y)) {
        RVL_AdjustRGBA32ByMaskAndTexture(dst, page.pageWidth, page.pageHeight);
        mergeIntoCurrentLayer(dst, 0, 255);
      }
    }
    ipl.iplDstBuffer32 = IplBuffer{};
    return 0;
  });
}

// The fitted paste at full opacity.
extern "C" int32_t RVL_FromClipboardIntoEX2_1602(int32_t x, int32_t y, int32_t size, int32_t angle,
                                                 int32_t centre, int32_t smooth) noexcept {
  return guarded("FromClipBoardIntoEX Excpt", int32_t{0}, [&]() -> int32_t {
    pasteFitted(x, y, size, angle, centre, smooth, 255);
    return 0;
  });
}

// The fitted paste with the caller's opacity; both fitted pastes return 0.
extern "C" int32_t RVL_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centre,
                                            int32_t smooth, int32_t opacity) noexcept {
  return guarded("FromClipBoardIntoEX Excpt", int32_t{0}, [&]() -> int32_t {
    pasteFitted(x, y, size, angle, centre, smooth, opacity);
    return 0;
  });
}

extern "C" void RVL_FromClipboardToFile(const char* path, const char* extension, int32_t dotsPerInch) noexcept {
  guarded(nullptr, [&] {
    // The scope comes only after the read succeeds, so a failed read deletes nothing here.
    if (!RVL_FromClipboard() || !newRGBA.pixels) return;
    NewRGBAScope scope;
    RVL_WriteToFileRGBA32(newRGBA.pixels, newRGBA.width, newRGBA.height, path, extension, dotsPerInch);
  });
}

extern "C" void RVL_FromClipboardToImageBrush(int32_t size) noexcept {
  guarded("FromClipBoardToImageBrush Excpt", [&] {
    if (!RVL_FromClipboard() || !newRGBA.pixels) return;
    NewRGBAScope scope;
    // The square brush must itself fit the clipboard limits; the new RGBA is still deleted on this
    // return.
    if (size < 1 || size > kMaxClipboardSide || size_t(size) * size_t(size) > kMaxClipboardPixels) return;
    const int32_t longer = newRGBA.width > newRGBA.height ? newRGBA.width : newRGBA.height;
    const double factor = double(size) / double(longer);
    int32_t w = 0, h = 0;
    // The longer side is fitted to size, smoothly and premultiplied.
    if (factor != 1.0 && scaledSides(factor, w, h)) resampleNewRGBA(w, h, true, true);
    Buffer<uint8_t> square;
    square.allocateOrThrow(size_t(size) * size_t(size) * 4);
    std::memset(square, 0, size_t(size) * size_t(size) * 4);
    const uint32_t S = uint32_t(size);
    // The picture is centred on the transparent square: 200 x 100 fitted to size 64 becomes 64 x
    // 32 and lands at (0, 16).
    imaging::IS3OverlayImage(square, S, S, 4, S * 4, newRGBA.pixels, uint32_t(newRGBA.width),
                             uint32_t(newRGBA.height), uint32_t(newRGBA.width) * 4, (size - newRGBA.width) / 2,
                             (size - newRGBA.height) / 2, 1.0, 1);
    replaceNewRGBA(square, size, size);
    // The brush is loaded from the square, which the scope then deletes.
    RVL_LoadImageBrushFromRGBA32(newRGBA.pixels, size, size);
  });
}
