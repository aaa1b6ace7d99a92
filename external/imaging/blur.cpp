// The blur family: views and arguments checked here. The Gaussian runs in the OpenCV glue
// on one float plane per channel; the box blur (running sums) and the contrast mask's
// blends are our own.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "external/imaging/effects.h"
#include "external/imaging/blur_kernels.h"
#include "external/imaging/image_view.h"
#include "external/imaging/kernel_support.h"
#include "external/imaging/memory.h"
#include "external/imaging/opencv_glue.h"

namespace rvl::imaging {

namespace {
constexpr PixelSizes kBlurFormats = kGrey8 | kRGB24 | kRGBA32;

// From this sigma on, three box filters stand in for the sampled Gaussian, whose kernel
// (out to four sigma) would cost 8 sigma reads per sample and pass.
constexpr double kBoxCascadeSigma = 8.0;
// The largest sigma the Gaussian calls take: 2 × the longer side, and never more than this.
constexpr double kMaxSigma = 65536.0;
// The largest box radius of the box blur; its sums stay exact in 64 bits and in a double.
constexpr int64_t kMaxBoxRadius = int64_t{1} << 20;

double sigmaFor(double radius, ConstImageView view) {
  return std::min({radius, 2.0 * double(std::max(view.width, view.height)), kMaxSigma});
}

// Two float planes of one picture's size from the library's allocator, released when the
// pair goes.
class PlanePair {
 public:
  PlanePair(int64_t width, int64_t height)
      : count_(static_cast<size_t>(width) * static_cast<size_t>(height)),
        planes_(count_ <= SIZE_MAX / 2 ? allocateArray<float>(2 * count_) : nullptr) {}
  ~PlanePair() { deallocate(planes_); }
  PlanePair(const PlanePair&) = delete;
  PlanePair& operator=(const PlanePair&) = delete;

  explicit operator bool() const { return planes_ != nullptr; }
  float* first() const { return planes_; }
  float* second() const { return planes_ + count_; }

 private:
  size_t count_;
  float* planes_;
};

// The three box widths that stand in for a Gaussian of sigma from kBoxCascadeSigma on
// (Kovesi, "Fast almost-Gaussian filtering", 2010: m boxes of width wl and 3 − m of width
// wl + 2, whose variances (k² − 1) / 12 add up to sigma² as nearly as odd widths allow).
struct BoxCascade {
  int64_t widths[3];
};
BoxCascade boxCascade(double sigma) {
  const double variance12 = 12.0 * sigma * sigma;
  int64_t lower = static_cast<int64_t>(std::floor(std::sqrt(variance12 / 3.0 + 1.0)));
  if (lower % 2 == 0) --lower;
  const double lw = double(lower);
  const int64_t narrow =
      std::llround((variance12 - 3.0 * lw * lw - 12.0 * lw - 9.0) / (-4.0 * lw - 4.0));
  BoxCascade cascade{};
  for (int64_t pass = 0; pass < 3; ++pass) cascade.widths[pass] = pass < narrow ? lower : lower + 2;
  return cascade;
}

// Gaussian blur of sigma (above 0) of the width × height plane a, with b as the second
// plane of the same size. Below kBoxCascadeSigma the kernel is the sampled Gaussian; from
// there three box filters in a row, each along rows and then columns. Returns the plane
// that holds the result, null on a failure (the last error set).
float* gaussianPlane(float* a, float* b, int64_t width, int64_t height, double sigma) {
  if (sigma < kBoxCascadeSigma) return gaussianBlurPlaneWithOpenCV(a, b, width, height, sigma) ? b : nullptr;
  const BoxCascade cascade = boxCascade(sigma);
  for (const int64_t box : cascade.widths)
    if (!boxBlurPlaneWithOpenCV(a, b, width, height, box, true) ||
        !boxBlurPlaneWithOpenCV(b, a, width, height, box, false))
      return nullptr;
  return a;
}

float* gaussianPlane(const PlanePair& planes, int64_t width, int64_t height, double sigma) {
  return gaussianPlane(planes.first(), planes.second(), width, height, sigma);
}

// How many rows above and below an output row of gaussianPlane reaches (one more than the
// kernels' radii, for safety): OpenCV takes a float Gaussian out to four sigma.
int64_t gaussianReach(double sigma) {
  if (sigma < kBoxCascadeSigma) return static_cast<int64_t>(std::ceil(4.0 * sigma)) + 2;
  int64_t reach = 1;
  for (const int64_t box : boxCascade(sigma).widths) reach += box / 2;
  return reach;
}

// Pictures from this many pixels on are blurred in bands of rows, each band with the
// rows it reaches on either side, so the float planes hold a band instead of the picture.
constexpr int64_t kBandedPixels = int64_t{1} << 22;
constexpr int64_t kBandRows = 256;

// One selected channel c of src blurred into dst band by band. A band's rows (with their
// reach) are read before the band above it is written, so dst may be src: no row is
// written before every band that reads it has read it. held keeps a band's result
// (band × width bytes) until then.
bool gaussianChannelInBands(ConstImageView src, ImageView dst, double sigma, int64_t c, int64_t band,
                            int64_t reach, const PlanePair& planes, uint8_t* held) {
  const int64_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
  int64_t heldFirst = 0, heldEnd = 0;
  auto writeHeld = [&] {
    for (int64_t y = heldFirst; y < heldEnd; ++y) {
      const uint8_t* in = held + (y - heldFirst) * w;
      uint8_t* out = dst.row(y) + c;
      for (int64_t x = 0; x < w; ++x) out[x * bpp] = in[x];
    }
  };
  for (int64_t first = 0; first < h; first += band) {
    const int64_t end = std::min(h, first + band);
    const int64_t top = std::max<int64_t>(0, first - reach), bottom = std::min(h, end + reach);
    float* plane = planes.first();
    for (int64_t y = top; y < bottom; ++y) {
      const uint8_t* in = src.row(y) + c;
      float* out = plane + (y - top) * w;
      for (int64_t x = 0; x < w; ++x) out[x] = in[x * bpp];
    }
    writeHeld();
    const float* blurred = gaussianPlane(planes.first(), planes.second(), w, bottom - top, sigma);
    if (!blurred) return false;
    for (int64_t y = first; y < end; ++y) {
      const float* in = blurred + (y - top) * w;
      uint8_t* out = held + (y - first) * w;
      for (int64_t x = 0; x < w; ++x) out[x] = roundToByte(in[x]);
    }
    heldFirst = first;
    heldEnd = end;
  }
  writeHeld();
  return true;
}

// The Gaussian of a large picture, band by band (see gaussianChannelInBands); the other
// channels are copied from src.
uint32_t gaussianInBands(ConstImageView src, ImageView dst, double sigma, uint32_t channels, int64_t band,
                         int64_t reach) {
  const int64_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
  const PlanePair planes(w, band + 2 * reach);
  uint8_t* held = allocateArray<uint8_t>(static_cast<size_t>(band) * static_cast<size_t>(w));
  if (!planes || !held) {
    deallocate(held);
    setLastError(kOutOfMemory);
    return 0;
  }
  if (dst.data != src.data)
    for (int64_t y = 0; y < h; ++y) std::memmove(dst.row(y), src.row(y), src.rowBytes());
  bool done = true;
  for (int64_t c = 0; c < bpp && done; ++c)
    if ((channels >> c) & 1u) done = gaussianChannelInBands(src, dst, sigma, c, band, reach, planes, held);
  deallocate(held);
  return done ? 1 : 0;
}

// Gaussian blur of the selected channels of src into dst, one float plane per channel;
// the other channels are copied from src. dst may be src (a channel is read whole before
// it is written). Large pictures go band by band, their planes a band high.
uint32_t gaussianKernel(ConstImageView src, ImageView dst, double sigma, uint32_t channels) {
  const int64_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
  const int64_t reach = gaussianReach(sigma);
  const int64_t band = std::max(kBandRows, reach);
  if (w * h >= kBandedPixels && h > band + 2 * reach) return gaussianInBands(src, dst, sigma, channels, band, reach);
  const PlanePair planes(w, h);
  if (!planes) {
    setLastError(kOutOfMemory);
    return 0;
  }
  const int64_t stripes = stripeCount(h, w);
  if (dst.data != src.data &&
      !forEachStripe(stripes, [&](int64_t s) {
        const RowRange rows = stripeRows(h, stripes, s);
        for (int64_t y = rows.first; y < rows.end; ++y) std::memmove(dst.row(y), src.row(y), src.rowBytes());
      }))
    return 0;
  for (int64_t c = 0; c < bpp; ++c) {
    if (!((channels >> c) & 1u)) continue;
    float* plane = planes.first();
    if (!forEachStripe(stripes, [&](int64_t s) {
          const RowRange rows = stripeRows(h, stripes, s);
          for (int64_t y = rows.first; y < rows.end; ++y) {
            const uint8_t* in = src.row(y) + c;
            float* out = plane + y * w;
            for (int64_t x = 0; x < w; ++x) out[x] = in[x * bpp];
          }
        }))
      return 0;
    const float* blurred = gaussianPlane(planes, w, h, sigma);
    if (!blurred || !forEachStripe(stripes, [&](int64_t s) {
          const RowRange rows = stripeRows(h, stripes, s);
          for (int64_t y = rows.first; y < rows.end; ++y) {
            const float* in = blurred + y * w;
            uint8_t* out = dst.row(y) + c;
            for (int64_t x = 0; x < w; ++x) out[x * bpp] = roundToByte(in[x]);
          }
        }))
      return 0;
  }
  return 1;
}

// The sum of values[clamp(i)] for i in −r..r, where clamp keeps i in 0..count − 1 and
// values are step apart: (r + 1) × the first, the next min(r, count − 1), and the last
// once for each index past the end.
uint64_t edgeWindowSum(const uint64_t* values, int64_t count, int64_t step, int64_t r) {
  uint64_t sum = uint64_t(r + 1) * values[0];
  const int64_t inside = std::min(r, count - 1);
  for (int64_t i = 1; i <= inside; ++i) sum += values[i * step];
  return sum + uint64_t(r - inside) * values[(count - 1) * step];
}

// Box blur of radius r (1..kMaxBoxRadius) mixed with the source by amount (−1..1; below 0
// it sharpens), for the selected channels of rows rows.first .. rows.end − 1; the other
// channels are copied. Column sums over the 2r + 1 rows (edge rows repeated) move down one
// row at a time, and a running sum across them gives every box sum, so each sample costs
// the same whatever the radius. dst must not overlap src. columnSums holds width ×
// bytesPerPixel values.
void boxBlurRows(ConstImageView src, ImageView dst, int64_t r, double amount, uint32_t channels,
                 uint64_t* columnSums, RowRange rows) {
  const int64_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
  const int64_t samples = w * bpp;
  const double area = double(2 * r + 1) * double(2 * r + 1);
  auto clampRow = [h](int64_t y) { return std::clamp<int64_t>(y, 0, h - 1); };
  auto clampColumn = [w](int64_t x) { return std::clamp<int64_t>(x, 0, w - 1); };

  // The column sums of rows first − r .. first + r: those above the picture count as its
  // top row, those below as its bottom row.
  const int64_t top = rows.first - r, bottom = rows.first + r;
  const uint64_t above = uint64_t(std::max<int64_t>(0, -top));
  const uint64_t below = uint64_t(std::max<int64_t>(0, bottom - (h - 1)));
  for (int64_t i = 0; i < samples; ++i)
    columnSums[i] = above * src.row(0)[i] + below * src.row(h - 1)[i];
  for (int64_t y = std::max<int64_t>(top, 0); y <= std::min(bottom, h - 1); ++y)
    for (int64_t i = 0; i < samples; ++i) columnSums[i] += src.row(y)[i];

  for (int64_t y = rows.first; y < rows.end; ++y) {
    const uint8_t* in = src.row(y);
    uint8_t* out = dst.row(y);
    std::memcpy(out, in, src.rowBytes());
    for (int64_t c = 0; c < bpp; ++c) {
      if (!((channels >> c) & 1u)) continue;
      const uint64_t* sums = columnSums + c;
      uint64_t sum = edgeWindowSum(sums, w, bpp, r);
      for (int64_t x = 0; x < w; ++x) {
        const double value = in[x * bpp + c];
        out[x * bpp + c] = roundToByte(value + amount * (double(sum) / area - value));
        sum += sums[clampColumn(x + r + 1) * bpp];
        sum -= sums[clampColumn(x - r) * bpp];
      }
    }
    if (y + 1 < rows.end) {
      const uint8_t* entering = src.row(clampRow(y + r + 1));
      const uint8_t* leaving = src.row(clampRow(y - r));
      for (int64_t i = 0; i < samples; ++i) columnSums[i] += uint64_t(entering[i]) - leaving[i];
    }
  }
}

// The box blur (amount 0..1) or sharpen (amount −1..0) over the whole picture, in stripes
// with column sums of their own; fewer stripes for wide windows, whose first column sums
// cost up to a picture's height of rows per stripe.
uint32_t boxBlurKernel(ConstImageView src, ImageView dst, int64_t r, double amount, uint32_t channels) {
  const int64_t samples = src.width * src.bytesPerPixel;
  const int64_t stripes = std::min(stripeCount(src.height, samples),
                                   std::max<int64_t>(1, src.height / std::min(2 * r + 1, src.height)));
  uint64_t* sums = allocateArray<uint64_t>(static_cast<size_t>(stripes * samples));
  if (!sums) {
    setLastError(kOutOfMemory);
    return 0;
  }
  const uint32_t done = forEachStripe(stripes, [&](int64_t s) {
    boxBlurRows(src, dst, r, amount, channels, sums + s * samples, stripeRows(src.height, stripes, s));
  });
  deallocate(sums);
  return done;
}

// The checked arguments of the box blur and the box sharpen.
struct BoxArguments {
  ConstImageView in;
  ImageView out;
  int64_t radius = 0;
  double amount = 0;
  uint32_t channels = 0;
};

bool checkBox(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst, uint32_t bytesPerPixel,
              uint32_t srcPitch, uint32_t dstPitch, int32_t radius, double amount, uint32_t channelMask,
              BoxArguments& box) {
  box.in = imageView(src, width, height, srcPitch, bytesPerPixel);
  box.out = imageView(dst, width, height, dstPitch, bytesPerPixel);
  if (!validView(box.in, kBlurFormats) || !validView(box.out, kBlurFormats) || overlaps(box.in, box.out) ||
      radius < 0 || std::isnan(amount) || channelMask > 15)
    return false;
  box.radius = std::min({int64_t{std::max(radius, 1)}, std::max(box.in.width, box.in.height), kMaxBoxRadius});
  box.amount = std::clamp(amount, 0.0, 1.0);
  box.channels = selectedChannels(channelMask, bytesPerPixel);
  return true;
}

uint32_t boxBlur(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst, uint32_t bytesPerPixel,
                 uint32_t srcPitch, uint32_t dstPitch, int32_t radius, double amount, uint32_t channelMask) {
  BoxArguments box;
  if (!checkBox(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, amount, channelMask, box))
    return badArgument();
  return boxBlurKernel(box.in, box.out, box.radius, box.amount, box.channels);
}

// The contrast mask's blends of channel a over mask b, both 0..1.
double softLight(double a, double b) { return (1 - 2 * b) * a * a + 2 * b * a; }
double overlay(double a, double b) { return a < 0.5 ? 2 * a * b : 1 - 2 * (1 - a) * (1 - b); }

// The inverted grey of every pixel into the plane, blurred, then blended over the colour
// channels in place.
uint32_t contrastMaskKernel(ImageView image, double sigma, bool useOverlay) {
  const int64_t w = image.width, h = image.height, bpp = image.bytesPerPixel;
  const PlanePair planes(w, h);
  if (!planes) {
    setLastError(kOutOfMemory);
    return 0;
  }
  float* plane = planes.first();
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* p = image.row(y);
    for (int64_t x = 0; x < w; ++x, p += bpp) {
      const uint32_t grey = bpp == 1 ? p[0] : (77u * p[0] + 150u * p[1] + 29u * p[2] + 128u) >> 8;
      *plane++ = float(255 - grey);
    }
  }
  const float* mask = gaussianPlane(planes, w, h, sigma);
  if (!mask) return 0;
  const int64_t colours = std::min<int64_t>(bpp, 3);
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* p = image.row(y);
    for (int64_t x = 0; x < w; ++x, p += bpp) {
      const double b = std::clamp(double(*mask++) / 255.0, 0.0, 1.0);
      for (int64_t c = 0; c < colours; ++c) {
        const double a = p[c] / 255.0;
        p[c] = roundToByte(255.0 * (useOverlay ? overlay(a, b) : softLight(a, b)));
      }
    }
  }
  return 1;
}
}  // namespace

uint32_t IS3BlurImage(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                      uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t strength,
                      uint32_t mode) {
  (void)mode;
  const ConstImageView in = imageView(src, width, height, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, dstPitch, bytesPerPixel);
  if (strength < 1 || strength > 1000 || !validView(in, kBlurFormats) ||
      !validView(out, kBlurFormats))
    return badArgument();
  return gaussianBlurWithOpenCV(in, out, strength / 50.0);
}

uint32_t IS40_GaussianBlurImage(const uint8_t* src, uint32_t width, uint32_t height,
                                uint32_t bytesPerPixel, uint32_t srcPitch, uint8_t* dst,
                                uint32_t dstPitch, double radius, uint32_t channelMask) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, dstPitch, bytesPerPixel);
  if (!validView(in, kBlurFormats) || !validView(out, kBlurFormats) || !(radius > 0) ||
      !std::isfinite(radius) || channelMask > 15)
    return badArgument();
  return gaussianKernel(in, out, sigmaFor(radius, in),
                        selectedChannels(channelMask, bytesPerPixel));
}

uint32_t ISE3BlurImage(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                       uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch, int32_t radius,
                       double amount, uint32_t channelMask) noexcept {
  return boxBlur(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, amount,
                 channelMask);
}

uint32_t ISE40_BlurImage(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                         uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                         int32_t radius, double amount, uint32_t channelMask) noexcept {
  return boxBlur(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, amount,
                 channelMask);
}

uint32_t ISE40_ContrastMaskImage(uint8_t* image, uint32_t width, uint32_t height,
                                 uint32_t bytesPerPixel, uint32_t pitch, uint32_t flag,
                                 double strength, uint32_t mode) noexcept {
  (void)mode;
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kBlurFormats) || flag > 1 || !(strength > 0) || !std::isfinite(strength))
    return badArgument();
  return contrastMaskKernel(view, sigmaFor(strength, view), flag == 1);
}

uint32_t ISE3SharpenImage(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                          uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                          int32_t radius, double amount, uint32_t channelMask) noexcept {
  BoxArguments box;
  if (!checkBox(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, amount, channelMask, box))
    return badArgument();
  return boxBlurKernel(box.in, box.out, box.radius, -box.amount, box.channels);
}

uint32_t gaussianBlurAllChannels(ConstImageView src, ImageView dst, double sigma) {
  sigma = sigmaFor(sigma, src);
  if (sigma < kBoxCascadeSigma) return gaussianBlurWithOpenCV(src, dst, sigma);
  return gaussianKernel(src, dst, sigma, (1u << src.bytesPerPixel) - 1);
}

}  // namespace rvl::imaging
