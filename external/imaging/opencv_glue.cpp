// OpenCV behind the imaging library. Caller buffers are wrapped, never copied, and every
// OpenCV exception ends here as an error code.
#include "external/imaging/opencv_glue.h"

#include <algorithm>
#include <new>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "external/imaging/library.h"

namespace rvl::imaging {

namespace {
int matType(int64_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: return CV_8UC1;
    case 2: return CV_16UC1;
    case 3: return CV_8UC3;
    case 4: return CV_8UC4;
    case 8: return CV_16UC4;
    default: return -1;
  }
}

// The adapter from views to OpenCV: a cv::Mat header over the view's memory (no copy).
// The view must be valid (its sides then fit int) and its format one matType knows.
cv::Mat matOf(ImageView view) {
  return cv::Mat(static_cast<int>(view.height), static_cast<int>(view.width),
                 matType(view.bytesPerPixel), view.data, static_cast<size_t>(view.pitch));
}
// OpenCV reads a const source through a non-const header; the operations given one only
// read it.
cv::Mat matOf(ConstImageView view) {
  return matOf(ImageView{const_cast<uint8_t*>(view.data), view.width, view.height, view.pitch,
                         view.bytesPerPixel});
}

int interpolation(Resampling how) {
  switch (how) {
    case Resampling::Nearest: return cv::INTER_NEAREST;
    case Resampling::Area: return cv::INTER_AREA;
    case Resampling::Bilinear: return cv::INTER_LINEAR;
    case Resampling::Bicubic: return cv::INTER_CUBIC;
  }
  return cv::INTER_LINEAR;
}

// Runs an OpenCV operation and turns every failure of it into the library's last error.
template <class Operation>
uint32_t runGuarded(Operation operation) noexcept {
  try {
    return operation() ? 1 : 0;
  } catch (const cv::Exception& e) {
    setLastError(e.code == cv::Error::StsNoMem ? kOutOfMemory : kLibraryFailure);
  } catch (const std::bad_alloc&) {
    setLastError(kOutOfMemory);
  } catch (...) {
    setLastError(kLibraryFailure);
  }
  return 0;
}

// A cv::Mat header over a packed float plane (no copy).
cv::Mat planeOf(const float* plane, int64_t width, int64_t height) {
  return cv::Mat(static_cast<int>(height), static_cast<int>(width), CV_32FC1,
                 const_cast<float*>(plane), static_cast<size_t>(width) * sizeof(float));
}

// Runs an OpenCV operation on two planes of the caller's; an operation that replaced the
// output with a buffer of its own is a failure.
template <class Operation>
uint32_t runOnPlanes(const float* in, float* out, int64_t width, int64_t height,
                     Operation operation) noexcept {
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || in == out) {
    setLastError(kBadArgument);
    return 0;
  }
  return runGuarded([&] {
    const cv::Mat source = planeOf(in, width, height);
    cv::Mat target = planeOf(out, width, height);
    operation(source, target);
    if (target.data != reinterpret_cast<uint8_t*>(out)) {
      setLastError(kLibraryFailure);
      return false;
    }
    return true;
  });
}

// Runs an OpenCV operation from src into the caller's buffer behind dst. Every OpenCV
// failure becomes the library's last error; an operation that replaced the output's
// buffer with one of its own (it would have, given a wrong size or type) is a failure
// too.
template <class Operation>
uint32_t runIntoCaller(ConstImageView src, ImageView dst, Operation operation) noexcept {
  if (matType(src.bytesPerPixel) < 0 || src.bytesPerPixel != dst.bytesPerPixel) {
    setLastError(kBadArgument);
    return 0;
  }
  return runGuarded([&] {
    const cv::Mat in = matOf(src);
    cv::Mat out = matOf(dst);
    operation(in, out);
    if (out.data != dst.data) {
      setLastError(kLibraryFailure);
      return false;
    }
    return true;
  });
}

}  // namespace

uint32_t resampleWithOpenCV(ConstImageView src, ImageView dst, Resampling how) noexcept {
  return runIntoCaller(src, dst, [how](const cv::Mat& in, cv::Mat& out) {
    cv::resize(in, out, out.size(), 0, 0, interpolation(how));
  });
}

uint32_t gaussianBlurWithOpenCV(ConstImageView src, ImageView dst, double sigma) noexcept {
  if (!(sigma > 0)) {
    setLastError(kBadArgument);
    return 0;
  }
  return runIntoCaller(src, dst, [sigma](const cv::Mat& in, cv::Mat& out) {
    cv::GaussianBlur(in, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
  });
}

uint32_t gaussianBlurPlaneWithOpenCV(const float* in, float* out, int64_t width, int64_t height,
                                     double sigma) noexcept {
  if (!(sigma > 0)) {
    setLastError(kBadArgument);
    return 0;
  }
  return runOnPlanes(in, out, width, height, [sigma](const cv::Mat& source, cv::Mat& target) {
    // (for float planes OpenCV takes the kernel out to four sigma on either side)
    cv::GaussianBlur(source, target, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
  });
}

uint32_t boxBlurPlaneWithOpenCV(const float* in, float* out, int64_t width, int64_t height,
                                int64_t boxWidth, bool horizontal) noexcept {
  if (boxWidth < 1 || boxWidth > kMaxSide || boxWidth % 2 == 0) {
    setLastError(kBadArgument);
    return 0;
  }
  const int k = static_cast<int>(boxWidth);
  const cv::Size box = horizontal ? cv::Size(k, 1) : cv::Size(1, k);
  return runOnPlanes(in, out, width, height, [box](const cv::Mat& source, cv::Mat& target) {
    cv::blur(source, target, box, cv::Point(-1, -1), cv::BORDER_REPLICATE);
  });
}

namespace {
// A window of the given radius as an OpenCV size; the radius is within 1 .. 2^20.
cv::Size windowOf(int64_t radius) {
  const int side = static_cast<int>(2 * radius + 1);
  return cv::Size(side, side);
}

bool validRadius(int64_t radius) { return radius >= 1 && radius <= (int64_t{1} << 20); }

uint32_t refuse() {
  setLastError(kBadArgument);
  return 0;
}
}  // namespace

uint32_t boxMeanWithOpenCV(ConstImageView src, ImageView dst, int64_t radius) noexcept {
  if (!validRadius(radius)) return refuse();
  return runIntoCaller(src, dst, [radius](const cv::Mat& in, cv::Mat& out) {
    cv::blur(in, out, windowOf(radius), cv::Point(-1, -1), cv::BORDER_REPLICATE);
  });
}

uint32_t medianWithOpenCV(ConstImageView src, ImageView dst, int64_t radius) noexcept {
  if (!validRadius(radius)) return refuse();
  // (OpenCV's median repeats the border pixel itself)
  return runIntoCaller(src, dst, [radius](const cv::Mat& in, cv::Mat& out) {
    cv::medianBlur(in, out, static_cast<int>(2 * radius + 1));
  });
}

uint32_t rankWithOpenCV(ConstImageView src, ImageView dst, int64_t radius, RankFilter which) noexcept {
  if (!validRadius(radius)) return refuse();
  return runIntoCaller(src, dst, [radius, which](const cv::Mat& in, cv::Mat& out) {
    const cv::Mat window = cv::getStructuringElement(cv::MORPH_RECT, windowOf(radius));
    if (which == RankFilter::Minimum)
      cv::erode(in, out, window, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    else
      cv::dilate(in, out, window, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
  });
}

uint32_t runStripes(int64_t stripes, void (*body)(void* context, int64_t stripe), void* context) noexcept {
  if (stripes <= 1) {
    if (stripes == 1) body(context, 0);
    return 1;
  }
  if (stripes > kMaxStripes) {
    setLastError(kBadArgument);
    return 0;
  }
  const int count = static_cast<int>(stripes);
  return runGuarded([&] {
    cv::parallel_for_(
        cv::Range(0, count),
        [&](const cv::Range& range) {
          for (int s = range.start; s < range.end; ++s) body(context, s);
        },
        count);
    return true;
  });
}

int64_t stripeCount(int64_t rows, int64_t workPerRow) noexcept {
  // Below this much work the hand-over to the pool costs more than it saves.
  constexpr int64_t kSplitWork = int64_t{1} << 17;
  const int64_t threads = std::max(1, cv::getNumThreads());
  if (rows < 2 || threads < 2 || workPerRow <= 0 || rows * workPerRow < kSplitWork) return 1;
  // A few stripes per thread even out stripes of unequal cost.
  return std::min(rows, 4 * threads);
}

}  // namespace rvl::imaging
