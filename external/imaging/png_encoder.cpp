// The PNG encoder (png_encoder.h): row filters, the band and group pipeline, chunks.
#include "external/imaging/png_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "external/imaging/file_io.h"
#include "external/imaging/row_bands.h"

// 32-byte vectors pass only through always-inlined helpers, all inlined into the AVX2
// functions; no real call of the baseline build carries one, whatever the ABI warning says.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace rvl::imaging {

namespace {

#define RVL_PNG_INLINE __attribute__((always_inline)) inline

// ---- filter kernels ----
//
// A predictor guesses each byte x from a (the byte one pixel to the left), b (the byte
// above) and c (above and to the left); the filtered byte is x minus the guess, modulo
// 256. Left of the first pixel a and c are 0; a row without a row above has b and c 0,
// which makes Up the same as None, Paeth the same as Sub and Average half of a (a kind of
// its own, kFirstAverage).
enum Kind { kNone, kSub, kUp, kAverage, kPaeth, kFirstAverage };

// The kind that computes filter f on a row with (prior) or without a row above.
Kind kindOf(uint8_t filter, bool prior) {
  switch (filter) {
    case kPngFilterSub: return kSub;
    case kPngFilterUp: return prior ? kUp : kNone;
    case kPngFilterAverage: return prior ? kAverage : kFirstAverage;
    case kPngFilterPaeth: return prior ? kPaeth : kSub;
    default: return kNone;
  }
}

RVL_PNG_INLINE uint8_t paethScalar(uint8_t a, uint8_t b, uint8_t c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

template <int K>
RVL_PNG_INLINE uint8_t predictScalar(uint8_t a, uint8_t b, uint8_t c) {
  if constexpr (K == kNone) return 0;
  else if constexpr (K == kSub) return a;
  else if constexpr (K == kUp) return b;
  else if constexpr (K == kAverage) return uint8_t((a + b) >> 1);
  else if constexpr (K == kPaeth) return paethScalar(a, b, c);
  else return uint8_t(a >> 1);
}

// |v| of the byte read as signed: the smaller of v and 256 - v.
RVL_PNG_INLINE uint32_t magnitude(uint8_t v) { return std::min<uint8_t>(v, uint8_t(0 - v)); }

// N bytes at a time (16: SSE2, 32: AVX2).
template <int N>
struct Lanes {
  typedef uint8_t Bytes __attribute__((vector_size(N)));
  typedef uint16_t Words __attribute__((vector_size(N)));
};

template <class B>
RVL_PNG_INLINE B load(const uint8_t* p) {
  B v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class B>
RVL_PNG_INLINE void store(uint8_t* p, B v) {
  std::memcpy(p, &v, sizeof v);
}
// Bytes of x where the mask is set, else of y.
template <class B>
RVL_PNG_INLINE B pick(B mask, B x, B y) {
  return (mask & x) | (~mask & y);
}
template <class B>
RVL_PNG_INLINE B distance(B x, B y) {
  return pick(B(x > y), x - y, y - x);
}

// Paeth in bytes. With pa = |b - c| and pb = |a - c|, pc = |(b - c) + (a - c)| is
// |pa - pb| when b - c and a - c have opposite signs and pa + pb otherwise; a sum over 255
// only has to stay above pa and pb, so it saturates.
template <class B>
RVL_PNG_INLINE B paethVector(B a, B b, B c) {
  const B pa = distance(b, c), pb = distance(a, c);
  const B opposite = B(b > c) ^ B(a > c);
  const B sum = pa + pb;
  const B pc = pick(opposite, distance(pa, pb), sum | B(sum < pa));
  const B takeA = B(pa <= pb) & B(pa <= pc);
  return pick(takeA, a, pick(B(pb <= pc), b, c));
}

template <int K, class B>
RVL_PNG_INLINE B predictVector(const uint8_t* row, const uint8_t* prior, size_t i, size_t bpp) {
  if constexpr (K == kNone) return B{};
  else if constexpr (K == kSub) return load<B>(row + i - bpp);
  else if constexpr (K == kUp) return load<B>(prior + i);
  else if constexpr (K == kAverage) {
    const B a = load<B>(row + i - bpp), b = load<B>(prior + i);
    return (a >> 1) + (b >> 1) + (a & b & 1);
  } else if constexpr (K == kPaeth) {
    return paethVector(load<B>(row + i - bpp), load<B>(prior + i), load<B>(prior + i - bpp));
  } else {
    return load<B>(row + i - bpp) >> 1;
  }
}

template <int K>
RVL_PNG_INLINE uint8_t filteredScalar(const uint8_t* row, const uint8_t* prior, size_t i, size_t bpp) {
  const bool left = i >= bpp;
  const uint8_t a = left ? row[i - bpp] : 0;
  const uint8_t b = (K == kUp || K == kAverage || K == kPaeth) ? prior[i] : 0;
  const uint8_t c = (K == kPaeth && left) ? prior[i - bpp] : 0;
  return uint8_t(row[i] - predictScalar<K>(a, b, c));
}

// The cost of kind K: bytes left of the first whole vector one by one, then N at a time
// summed in 16-bit lanes (two bytes of at most 128 per lane and step, 128 steps at most
// before the lanes are added up), then the tail.
template <int N, int K>
RVL_PNG_INLINE uint32_t costKernel(const uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp) {
  using B = typename Lanes<N>::Bytes;
  using W = typename Lanes<N>::Words;
  uint32_t total = 0;
  size_t i = 0;
  for (; i < std::min(bpp, bytes); ++i) total += magnitude(filteredScalar<K>(row, prior, i, bpp));
  while (i + N <= bytes) {
    W sums = {};
    for (int step = 0; step < 128 && i + N <= bytes; ++step, i += N) {
      const B d = load<B>(row + i) - predictVector<K, B>(row, prior, i, bpp);
      const B negated = B{} - d;
      const W m = W(pick(B(d < negated), d, negated));
      sums += (m & 0xFF) + (m >> 8);
    }
    for (int lane = 0; lane < N / 2; ++lane) total += sums[lane];
  }
  for (; i < bytes; ++i) total += magnitude(filteredScalar<K>(row, prior, i, bpp));
  return total;
}

template <int N, int K>
RVL_PNG_INLINE void applyKernel(const uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp,
                                uint8_t* out) {
  using B = typename Lanes<N>::Bytes;
  size_t i = 0;
  for (; i < std::min(bpp, bytes); ++i) out[i] = filteredScalar<K>(row, prior, i, bpp);
  for (; i + N <= bytes; i += N) store(out + i, load<B>(row + i) - predictVector<K, B>(row, prior, i, bpp));
  for (; i < bytes; ++i) out[i] = filteredScalar<K>(row, prior, i, bpp);
}

template <int N>
RVL_PNG_INLINE uint32_t costOf(Kind kind, const uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp) {
  switch (kind) {
    case kNone: return costKernel<N, kNone>(row, prior, bytes, bpp);
    case kSub: return costKernel<N, kSub>(row, prior, bytes, bpp);
    case kUp: return costKernel<N, kUp>(row, prior, bytes, bpp);
    case kAverage: return costKernel<N, kAverage>(row, prior, bytes, bpp);
    case kPaeth: return costKernel<N, kPaeth>(row, prior, bytes, bpp);
    default: return costKernel<N, kFirstAverage>(row, prior, bytes, bpp);
  }
}

template <int N>
RVL_PNG_INLINE void applyOf(Kind kind, const uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp,
                            uint8_t* out) {
  switch (kind) {
    case kNone: std::memcpy(out, row, bytes); return;
    case kSub: applyKernel<N, kSub>(row, prior, bytes, bpp, out); return;
    case kUp: applyKernel<N, kUp>(row, prior, bytes, bpp, out); return;
    case kAverage: applyKernel<N, kAverage>(row, prior, bytes, bpp, out); return;
    case kPaeth: applyKernel<N, kPaeth>(row, prior, bytes, bpp, out); return;
    default: applyKernel<N, kFirstAverage>(row, prior, bytes, bpp, out); return;
  }
}

// The filter choice: the costs in type order, stopping at a cost of 0 (nothing later can
// be smaller), the first smallest kept.
template <int N>
RVL_PNG_INLINE uint8_t chooseAndApply(const uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp,
                                      uint8_t* out) {
  const bool above = prior != nullptr;
  uint8_t best = kPngFilterNone;
  uint32_t bestCost = UINT32_MAX;
  for (uint8_t filter = kPngFilterNone; filter <= kPngFilterPaeth; ++filter) {
    // Without a row above, Up and Paeth repeat None and Sub and cannot win.
    if (!above && (filter == kPngFilterUp || filter == kPngFilterPaeth)) continue;
    const uint32_t cost = costOf<N>(kindOf(filter, above), row, prior, bytes, bpp);
    if (cost < bestCost) {
      best = filter;
      bestCost = cost;
      if (cost == 0) break;
    }
  }
  out[0] = best;
  applyOf<N>(kindOf(best, above), row, prior, bytes, bpp, out + 1);
  return best;
}

uint32_t costBaseline(Kind kind, const uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp) {
  return costOf<16>(kind, row, prior, bytes, bpp);
}
void applyBaseline(Kind kind, const uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp, uint8_t* out) {
  applyOf<16>(kind, row, prior, bytes, bpp, out);
}
uint8_t filterBaseline(const uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp, uint8_t* out) {
  return chooseAndApply<16>(row, prior, bytes, bpp, out);
}

#if defined(__x86_64__)
#define RVL_PNG_AVX2 1
__attribute__((target("avx2"))) uint32_t costAvx2(Kind kind, const uint8_t* row, const uint8_t* prior,
                                                  size_t bytes, size_t bpp) {
  return costOf<32>(kind, row, prior, bytes, bpp);
}
__attribute__((target("avx2"))) void applyAvx2(Kind kind, const uint8_t* row, const uint8_t* prior,
                                               size_t bytes, size_t bpp, uint8_t* out) {
  applyOf<32>(kind, row, prior, bytes, bpp, out);
}
__attribute__((target("avx2"))) uint8_t filterAvx2(const uint8_t* row, const uint8_t* prior, size_t bytes,
                                                   size_t bpp, uint8_t* out) {
  return chooseAndApply<32>(row, prior, bytes, bpp, out);
}
#endif

bool forceBaseline = false;

bool useAvx2() {
#ifdef RVL_PNG_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && !forceBaseline;
#else
  return false;
#endif
}

constexpr uint32_t kAdlerModulus = 65521;

// ---- chunks ----

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The Adam7 passes: first column and row, column and row steps.
struct Pass {
  uint32_t x0, y0, dx, dy;
};
constexpr Pass kPasses[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
uint32_t passSpan(uint32_t size, uint32_t first, uint32_t step) {
  return size > first ? (size - first + step - 1) / step : 0;
}

// The filtered bytes of the whole picture, every row with its filter byte.
uint64_t filteredBytesOf(const PngFormat& format, uint32_t channels) {
  if (!format.interlaced) return uint64_t(format.height) * (1 + uint64_t(format.width) * channels);
  uint64_t total = 0;
  for (const Pass& p : kPasses) {
    const uint64_t w = passSpan(format.width, p.x0, p.dx), h = passSpan(format.height, p.y0, p.dy);
    if (w && h) total += h * (1 + w * channels);
  }
  return total;
}

// The window of the first try at every band: 16 bytes, four pixels of RGBA.
constexpr uint32_t kNearWindowBits = 4;

// The most a tuning may ask for.
constexpr uint32_t kMostLanes = 64;
constexpr uint32_t kMostBandBytes = 16u << 20;

}  // namespace

uint32_t pngFilterCost(uint8_t filter, const uint8_t* row, const uint8_t* prior, size_t bytes,
                       uint32_t bytesPerPixel) {
  const Kind kind = kindOf(filter, prior != nullptr);
#ifdef RVL_PNG_AVX2
  if (useAvx2()) return costAvx2(kind, row, prior, bytes, bytesPerPixel);
#endif
  return costBaseline(kind, row, prior, bytes, bytesPerPixel);
}

void applyPngFilter(uint8_t filter, const uint8_t* row, const uint8_t* prior, size_t bytes,
                    uint32_t bytesPerPixel, uint8_t* out) {
  const Kind kind = kindOf(filter, prior != nullptr);
#ifdef RVL_PNG_AVX2
  if (useAvx2()) return applyAvx2(kind, row, prior, bytes, bytesPerPixel, out);
#endif
  applyBaseline(kind, row, prior, bytes, bytesPerPixel, out);
}

uint8_t filterPngRow(const uint8_t* row, const uint8_t* prior, size_t bytes, uint32_t bytesPerPixel,
                     uint8_t* out) {
#ifdef RVL_PNG_AVX2
  if (useAvx2()) return filterAvx2(row, prior, bytes, bytesPerPixel, out);
#endif
  return filterBaseline(row, prior, bytes, bytesPerPixel, out);
}

// Adler-32 keeps s1 = 1 + the sum of the bytes and s2 = the sum of s1 after each byte,
// both modulo 65521. After n more bytes whose own checksum has s1' and s2', s1 becomes
// s1 + s1' - 1 and s2 becomes s2 + s2' + n (s1 - 1).
uint32_t combineAdler32(uint32_t first, uint32_t second, uint64_t secondLength) {
  const uint64_t s1a = first & 0xFFFF, s2a = first >> 16;
  const uint64_t s1b = second & 0xFFFF, s2b = second >> 16;
  const uint64_t n = secondLength % kAdlerModulus;
  const uint64_t s1 = (s1a + s1b + kAdlerModulus - 1) % kAdlerModulus;
  const uint64_t s2 = (s2a + s2b + n * ((s1a + kAdlerModulus - 1) % kAdlerModulus)) % kAdlerModulus;
  return uint32_t(s2 << 16 | s1);
}

uint32_t pngChannels(uint32_t colourType) {
  switch (colourType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

namespace testing {
void forceBaselinePngFilters(bool on) { forceBaseline = on; }
}  // namespace testing

// ---- the encoder ----

struct PngEncoder::Band {
  const uint8_t* first = nullptr;  // its first row
  ptrdiff_t stride = 0;            // from one row to the next
  const uint8_t* prior = nullptr;  // the row above the first; null at a pass start
  uint32_t rows = 0;
  size_t rowBytes = 0;
  size_t filteredBytes = 0;        // rows × (1 + rowBytes)
  size_t copiedBytes = 0;          // of its region of rows_
  uint8_t* out = nullptr;          // compressBound(bandBytes_) bytes
  size_t outBytes = 0;
  uint32_t adler = 1;
};

struct PngEncoder::Lane {
  deflate::Compressor* compressor = nullptr;
  uint8_t* filtered = nullptr;  // bandBytes_ bytes
  uint8_t* spare = nullptr;     // a second output, compressBound(bandBytes_) bytes
};

PngEncoder::~PngEncoder() {
  if (lanes_) {
    for (uint32_t i = 0; i < laneCount_; ++i) {
      deflate::destroyCompressor(lanes_[i].compressor);
      deallocate(lanes_[i].filtered);
      deallocate(lanes_[i].spare);
    }
    deallocate(lanes_);
  }
  if (bands_) {
    for (uint32_t i = 0; i < laneCount_; ++i) deallocate(bands_[i].out);
    deallocate(bands_);
  }
  deallocate(rows_);
  deallocate(carried_);
  deallocate(gather_);
}

bool PngEncoder::fail(uint32_t code) {
  if (!failed_) error_ = code;
  failed_ = true;
  return false;
}

bool PngEncoder::writeChunk(const char type[4], const uint8_t* data, size_t bytes) {
  uint8_t head[8];
  putBE32(head, uint32_t(bytes));
  std::memcpy(head + 4, type, 4);
  uint8_t crc[4];
  putBE32(crc, deflate::crc32(deflate::crc32(0, head + 4, 4), data, bytes));
  if (!destinationWrite(destination_, head, 8) || (bytes && !destinationWrite(destination_, data, bytes)) ||
      !destinationWrite(destination_, crc, 4))
    return fail(kLibraryFailure);
  return true;
}

bool PngEncoder::start(DestinationHandle destination, const PngFormat& format, PngInput input,
                       const PngTuning& tuning) {
  if (started_) return fail(kBadArgument);
  started_ = true;
  const uint32_t channels = pngChannels(format.colourType);
  if (!destination || !channels || !pictureSizeOk(format.width, format.height) ||
      (format.colourType == 3 && (!format.palette || format.paletteColours < 1 || format.paletteColours > 256)) ||
      (input == PngInput::Lines && format.interlaced))
    return fail(kBadArgument);
  destination_ = destination;
  format_ = format;
  input_ = input;
  level_ = std::clamp(tuning.level, deflate::kFastestLevel, deflate::kBestLevel);
  bytesPerPixel_ = channels;
  maxRowBytes_ = size_t(format.width) * channels;
  rowsLeft_ = format.height;

  // Bands hold at least one row and no more than the picture; as many lanes as there are
  // bands' worth of rows, up to the tuning's.
  const uint64_t total = filteredBytesOf(format, channels);
  bandBytes_ = std::clamp<size_t>(tuning.bandBytes, 1 + maxRowBytes_, std::max<size_t>(kMostBandBytes, 1 + maxRowBytes_));
  bandBytes_ = size_t(std::min<uint64_t>(bandBytes_, std::max<uint64_t>(total, 1 + maxRowBytes_)));
  const uint64_t bandsNeeded = (total + bandBytes_ - 1) / bandBytes_;
  laneCount_ = uint32_t(std::clamp<uint64_t>(bandsNeeded, 1, std::clamp<uint32_t>(tuning.lanes, 1, kMostLanes)));

  lanes_ = allocateArray<Lane>(laneCount_);
  bands_ = allocateArray<Band>(laneCount_);
  if (!lanes_ || !bands_) {
    deallocate(lanes_);
    deallocate(bands_);
    lanes_ = nullptr;
    bands_ = nullptr;
    return fail(kOutOfMemory);
  }
  for (uint32_t i = 0; i < laneCount_; ++i) {
    new (&lanes_[i]) Lane();
    new (&bands_[i]) Band();
  }
  const size_t outCapacity = deflate::compressBound(bandBytes_);
  for (uint32_t i = 0; i < laneCount_; ++i) {
    lanes_[i].compressor = deflate::makeCompressor(level_);
    lanes_[i].filtered = static_cast<uint8_t*>(allocate(bandBytes_));
    lanes_[i].spare = static_cast<uint8_t*>(allocate(outCapacity));
    bands_[i].out = static_cast<uint8_t*>(allocate(outCapacity));
    if (!lanes_[i].compressor || !lanes_[i].filtered || !lanes_[i].spare || !bands_[i].out)
      return fail(kOutOfMemory);
  }
  // Rows that do not stay where they are given are copied into the bands' regions: every
  // row given by line, and the rows an interlace pass gathers.
  if (input == PngInput::Lines || format.interlaced) {
    rows_ = static_cast<uint8_t*>(allocate(size_t(laneCount_) * bandBytes_));
    carried_ = static_cast<uint8_t*>(allocate(maxRowBytes_));
    if (!rows_ || !carried_) return fail(kOutOfMemory);
  }
  if (format.interlaced) {
    gather_ = static_cast<uint8_t*>(allocate(maxRowBytes_));
    if (!gather_) return fail(kOutOfMemory);
  }

  if (!destinationWrite(destination_, kSignature, sizeof kSignature)) return fail(kLibraryFailure);
  uint8_t header[13];
  putBE32(header, format.width);
  putBE32(header + 4, format.height);
  header[8] = 8;   // bit depth
  header[9] = uint8_t(format.colourType);
  header[10] = 0;  // deflate
  header[11] = 0;  // adaptive filtering
  header[12] = format.interlaced ? 1 : 0;
  if (!writeChunk("IHDR", header, sizeof header)) return false;
  if (format.gamma) {
    uint8_t gamma[4];
    putBE32(gamma, format.gamma);
    if (!writeChunk("gAMA", gamma, 4)) return false;
  }
  if (format.colourType == 3 && !writeChunk("PLTE", format.palette, size_t(format.paletteColours) * 3))
    return false;
  if (format.hasResolution) {
    uint8_t resolution[9];
    putBE32(resolution, format.resolutionX);
    putBE32(resolution + 4, format.resolutionY);
    resolution[8] = format.resolutionUnit;
    if (!writeChunk("pHYs", resolution, sizeof resolution)) return false;
  }
  beginPass(maxRowBytes_);
  return true;
}

void PngEncoder::beginPass(size_t rowBytes) {
  passRowBytes_ = rowBytes;
  lastRow_ = nullptr;
  passChanged_ = true;
}

bool PngEncoder::addRowAt(const uint8_t* row, ptrdiff_t stride, bool copy) {
  if (failed_) return false;
  const size_t need = 1 + passRowBytes_;
  const bool fits = bandsUsed_ && !passChanged_ && bands_[bandsUsed_ - 1].filteredBytes + need <= bandBytes_;
  if (!fits) {
    if (bandsUsed_ == laneCount_ && !compressGroup(false)) return false;
    Band& band = bands_[bandsUsed_++];
    band.first = nullptr;
    band.stride = copy ? ptrdiff_t(passRowBytes_) : stride;
    band.prior = lastRow_;
    band.rows = 0;
    band.rowBytes = passRowBytes_;
    band.filteredBytes = 0;
    band.copiedBytes = 0;
    passChanged_ = false;
  }
  Band& band = bands_[bandsUsed_ - 1];
  const uint8_t* at = row;
  if (copy) {
    uint8_t* slot = rows_ + size_t(bandsUsed_ - 1) * bandBytes_ + band.copiedBytes;
    std::memcpy(slot, row, passRowBytes_);
    band.copiedBytes += passRowBytes_;
    at = slot;
  }
  if (band.rows == 0) band.first = at;
  ++band.rows;
  band.filteredBytes += need;
  lastRow_ = at;
  return true;
}

void PngEncoder::compressBand(uint32_t index, uint32_t laneIndex, bool last) noexcept {
  Band& band = bands_[index];
  Lane& lane = lanes_[laneIndex];
  uint8_t* out = lane.filtered;
  const uint8_t* row = band.first;
  const uint8_t* prior = band.prior;
  for (uint32_t r = 0; r < band.rows; ++r) {
    filterPngRow(row, prior, band.rowBytes, bytesPerPixel_, out);
    out += 1 + band.rowBytes;
    prior = row;
    row += band.stride;
  }
  band.adler = deflate::adler32(1, lane.filtered, band.filteredBytes);
  // Filtered rows of paintings and photographs are mostly small differences with a little
  // noise, where short matches far back cost more than the literals they replace: a
  // window of a few pixels keeps the runs and the repeats of a pixel or two and leaves the
  // rest to the Huffman codes. Rows that compress well even so (to a quarter or less:
  // flat areas, drawings, text) may repeat much further back, and are compressed again
  // with the whole window; the smaller result is kept.
  const size_t capacity = deflate::compressBound(bandBytes_);
  band.outBytes = deflate::compressPiece(lane.compressor, lane.filtered, band.filteredBytes, band.out, capacity,
                                         last, kNearWindowBits);
  if (band.outBytes && band.outBytes <= band.filteredBytes / 4) {
    const size_t whole = deflate::compressPiece(lane.compressor, lane.filtered, band.filteredBytes, lane.spare,
                                                capacity, last, deflate::kLargestWindowBits);
    if (whole && whole < band.outBytes) {
      std::swap(band.out, lane.spare);
      band.outBytes = whole;
    }
  }
}

bool PngEncoder::compressGroup(bool last) {
  if (failed_) return false;
  // Each range of bands runs on one thread at a time and takes the lane of its first band,
  // which no other range shares.
  eachBand(int64_t(bandsUsed_), int64_t(bandBytes_), [&](int64_t first, int64_t end) noexcept {
    for (int64_t b = first; b < end; ++b)
      compressBand(uint32_t(b), uint32_t(first), last && b + 1 == int64_t(bandsUsed_));
  });
  for (uint32_t b = 0; b < bandsUsed_; ++b)
    if (!bands_[b].outBytes) return fail(kLibraryFailure);
  if (!writeGroup(last)) return false;
  // The next group's first row reads the last row as the one above it; a copied row
  // is kept apart from the regions the next group fills.
  if (!last && lastRow_ && rows_ && lastRow_ >= rows_ && lastRow_ < rows_ + size_t(laneCount_) * bandBytes_) {
    std::memcpy(carried_, lastRow_, passRowBytes_);
    lastRow_ = carried_;
  }
  bandsUsed_ = 0;
  return true;
}

bool PngEncoder::writeGroup(bool last) {
  // The zlib header: deflate with a 32 KiB window, no dictionary, the level hint "fastest"
  // or "fast"; the two bytes read as one number are a multiple of 31.
  const uint8_t zlibHeader[2] = {0x78, uint8_t(level_ == 1 ? 0x01 : 0x5E)};
  size_t length = streamStarted_ ? 0 : 2;
  for (uint32_t b = 0; b < bandsUsed_; ++b) {
    length += bands_[b].outBytes;
    adler_ = combineAdler32(adler_, bands_[b].adler, bands_[b].filteredBytes);
  }
  uint8_t trailer[4];
  putBE32(trailer, adler_);
  if (last) length += 4;

  uint8_t head[8];
  putBE32(head, uint32_t(length));
  std::memcpy(head + 4, "IDAT", 4);
  uint32_t crc = deflate::crc32(0, head + 4, 4);
  bool ok = destinationWrite(destination_, head, 8);
  const auto put = [&](const uint8_t* data, size_t bytes) {
    crc = deflate::crc32(crc, data, bytes);
    ok = ok && destinationWrite(destination_, data, bytes);
  };
  if (!streamStarted_) put(zlibHeader, 2);
  streamStarted_ = true;
  for (uint32_t b = 0; b < bandsUsed_; ++b) put(bands_[b].out, bands_[b].outBytes);
  if (last) put(trailer, 4);
  uint8_t crcBytes[4];
  putBE32(crcBytes, crc);
  ok = ok && destinationWrite(destination_, crcBytes, 4);
  return ok ? true : fail(kLibraryFailure);
}

bool PngEncoder::addRow(const uint8_t* row) {
  if (failed_ || !started_) return false;
  if (!row || input_ != PngInput::Lines || rowsLeft_ == 0) return fail(kBadArgument);
  --rowsLeft_;
  return addRowAt(row, 0, true);
}

bool PngEncoder::finish() {
  if (failed_ || !started_) return false;
  if (input_ != PngInput::Lines || rowsLeft_ != 0) return fail(kBadArgument);
  return endStream();
}

bool PngEncoder::endStream() {
  return compressGroup(true) && writeChunk("IEND", nullptr, 0);
}

bool PngEncoder::encodePicture(ConstImageView rows) {
  if (failed_ || !started_) return false;
  if (input_ != PngInput::WholePicture || rows.width != format_.width || rows.height != format_.height ||
      rows.bytesPerPixel != bytesPerPixel_ || rowsLeft_ != format_.height)
    return fail(kBadArgument);
  rowsLeft_ = 0;
  if (!format_.interlaced) {
    for (int64_t y = 0; y < rows.height; ++y)
      if (!addRowAt(rows.row(y), ptrdiff_t(rows.pitch), false)) return false;
    return endStream();
  }
  const size_t bpp = bytesPerPixel_;
  for (const Pass& p : kPasses) {
    const uint32_t w = passSpan(format_.width, p.x0, p.dx), h = passSpan(format_.height, p.y0, p.dy);
    if (!w || !h) continue;
    beginPass(w * bpp);
    for (uint32_t j = 0; j < h; ++j) {
      const uint8_t* source = rows.row(int64_t(p.y0) + int64_t(j) * p.dy) + p.x0 * bpp;
      for (uint32_t i = 0; i < w; ++i) std::memcpy(gather_ + i * bpp, source + size_t(i) * p.dx * bpp, bpp);
      if (!addRowAt(gather_, 0, true)) return false;
    }
  }
  return endStream();
}

}  // namespace rvl::imaging
