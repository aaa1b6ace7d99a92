// Seam carving of the geometry family (geometry.h) through liblqr. No liblqr type or
// status leaves this unit: the picture goes in as a packed copy the carver owns, the
// protection plane as a bias added row by row, and the carved picture comes back through
// liblqr's read-out into the caller's rows.
#include <lqr.h>

#include <algorithm>
#include <cstring>

#include "external/imaging/geometry.h"
#include "external/imaging/image_view.h"
#include "external/imaging/kernel_support.h"
#include "external/imaging/memory.h"

namespace rvl::imaging {

namespace {

constexpr uint32_t kMaxSeamStep = 16;
constexpr uint32_t kMaxStrength = 1u << 20;

// The carver and what it was made from; destroyed (with the picture it owns) on every
// path.
struct Carver {
  LqrCarver* carver = nullptr;
  Carver() = default;
  Carver(const Carver&) = delete;
  Carver& operator=(const Carver&) = delete;
  ~Carver() {
    if (carver) lqr_carver_destroy(carver);
  }
};

uint32_t failWith(LqrRetVal status) {
  setLastError(status == LQR_NOMEM ? kOutOfMemory : kLibraryFailure);
  return 0;
}

// Whether every value of the plane (w × h, rows pitch bytes apart) is the same: such a
// plane raises every seam by the same amount and so steers nothing.
bool uniformPlane(const uint16_t* plane, int64_t w, int64_t h, int64_t pitch) {
  const uint16_t first = plane[0];
  for (int64_t y = 0; y < h; ++y) {
    const uint16_t* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(plane) + y * pitch);
    for (int64_t x = 0; x < w; ++x)
      if (row[x] != first) return false;
  }
  return true;
}

// Adds strength × value / 65535 to the energy of every pixel, one row at a time.
uint32_t addProtection(LqrCarver* carver, const uint16_t* plane, int64_t w, int64_t h, int64_t pitch,
                       uint32_t strength) {
  double* row = allocateArray<double>(size_t(w));
  if (!row) {
    setLastError(kOutOfMemory);
    return 0;
  }
  LqrRetVal status = LQR_OK;
  for (int64_t y = 0; y < h && status == LQR_OK; ++y) {
    const uint16_t* values = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(plane) + y * pitch);
    for (int64_t x = 0; x < w; ++x) row[x] = double(values[x]) / 65535.0;
    status = lqr_carver_bias_add_area(carver, row, gint(strength), gint(w), 1, 0, gint(y));
  }
  deallocate(row);
  return status == LQR_OK ? 1 : failWith(status);
}

// Every row of dst from src's rows, column x from source column x × src width / dst width.
uint32_t nearestColumns(ConstImageView src, ImageView dst) {
  const int64_t bpp = src.bytesPerPixel;
  for (int64_t y = 0; y < dst.height; ++y)
    for (int64_t x = 0; x < dst.width; ++x)
      std::memcpy(dst.at(x, y), src.at(x * src.width / dst.width, y), size_t(bpp));
  return 1;
}

uint32_t carveKernel(ConstImageView src, const uint16_t* protect, int64_t protectPitch, ImageView dst,
                     uint32_t strength, uint32_t maxStep) {
  const int64_t channels = src.bytesPerPixel;
  // The carver takes over a packed copy (liblqr frees it with the carver).
  guchar* packed = static_cast<guchar*>(g_try_malloc(src.rowBytes() * size_t(src.height)));
  if (!packed) {
    setLastError(kOutOfMemory);
    return 0;
  }
  for (int64_t y = 0; y < src.height; ++y) std::memcpy(packed + y * src.rowBytes(), src.row(y), src.rowBytes());
  Carver owner;
  owner.carver = lqr_carver_new(packed, gint(src.width), gint(src.height), gint(channels));
  if (!owner.carver) {
    g_free(packed);
    setLastError(kOutOfMemory);
    return 0;
  }
  LqrCarver* carver = owner.carver;
  if (const LqrRetVal status = lqr_carver_init(carver, gint(maxStep), 0.0f); status != LQR_OK) return failWith(status);
  if (protect && strength > 0 && !uniformPlane(protect, src.width, src.height, protectPitch) &&
      !addProtection(carver, protect, src.width, src.height, protectPitch, strength))
    return 0;
  if (const LqrRetVal status = lqr_carver_resize(carver, gint(dst.width), gint(dst.height)); status != LQR_OK)
    return failWith(status);
  if (lqr_carver_get_width(carver) != dst.width || lqr_carver_get_height(carver) != dst.height) {
    setLastError(kLibraryFailure);
    return 0;
  }

  lqr_carver_scan_reset(carver);
  gint x = 0, y = 0;
  guchar* pixels = nullptr;
  if (lqr_carver_scan_by_row(carver)) {
    while (lqr_carver_scan_line(carver, &y, &pixels))
      if (y >= 0 && y < dst.height) std::memcpy(dst.row(y), pixels, dst.rowBytes());
  } else {
    while (lqr_carver_scan(carver, &x, &y, &pixels))
      if (x >= 0 && x < dst.width && y >= 0 && y < dst.height)
        std::memcpy(dst.at(x, y), pixels, size_t(channels));
  }
  return 1;
}

}  // namespace

uint32_t IS3SeamCarveImage(const void* src, uint32_t w, uint32_t h, uint32_t bytesPerPixel,
                           uint32_t srcPitch, const uint16_t* protect, uint32_t protectPitch,
                           void* dst, uint32_t dstPitch, int32_t deltaWidth, uint32_t strength,
                           uint32_t maxStep) {
  constexpr PixelSizes kCarved = kGrey8 | kRGB24 | kRGBA32;
  const ConstImageView in = imageView(src, w, h, srcPitch, bytesPerPixel);
  if (!validView(in, kCarved) || maxStep > kMaxSeamStep || strength > kMaxStrength) return badArgument();
  const int64_t newWidth = in.width + deltaWidth;
  if (newWidth < 1 || newWidth > kMaxSide) return badArgument();
  const ImageView out = imageView(dst, newWidth, in.height, dstPitch, bytesPerPixel);
  if (!validView(out, kCarved) || overlaps(in, out)) return badArgument();
  if (protect) {
    const ConstImageView plane = imageView(protect, in.width, in.height, protectPitch, 2);
    if (!validView(plane, kGrey16, Channels::Wide16)) return badArgument();
  }
  // liblqr cannot carve a picture one pixel high, nor widen one a pixel wide (it reads
  // and frees memory it does not own): those are stretched or shrunk by nearest pixels.
  if (in.height < 2 || (in.width < 2 && newWidth > in.width)) return nearestColumns(in, out);
  return carveKernel(in, protect, protectPitch, out, strength, maxStep);
}

}  // namespace rvl::imaging
