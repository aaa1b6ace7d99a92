// Resampling every layer to a new size with a filter chosen by its exact name.
#include <cstring>
#include <iterator>

#include "external/imaging/geometry.h"
#include "frame/allocator.h"
#include "frame/guard.h"
#include "geometry/geometry.h"
#include "geometry/layer_steps.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::geometry {

namespace {

struct NamedFilter {
  const char* name;
  uint32_t code;  // the imaging library's filtered-resizer code
};

// Every filter goes through the library's one separable resampler, which resamples with
// premultiplied alpha; the first four are its interpolating and averaging resamplers.
constexpr NamedFilter kResizeFilters[] = {
    {"Area Average", imaging::kFilterAreaAverage}, {"Nearest Neighbor", imaging::kFilterNearest},
    {"Bilinear", imaging::kFilterBilinear},        {"Bicubic", imaging::kFilterBicubic},
    {"Box", imaging::kFilterBox},                  {"Triangle", imaging::kFilterTriangle},
    {"Hamming", imaging::kFilterHamming},          {"Gaussian", imaging::kFilterGaussian},
    {"Bell", imaging::kFilterBell},                {"B-Spline", imaging::kFilterBSpline},
    {"Cubic 1", imaging::kFilterCubic1},           {"Cubic 2", imaging::kFilterCubic2},
    {"Lanczos3", imaging::kFilterLanczos3},        {"Mitchell", imaging::kFilterMitchell},
    {"Sinc", imaging::kFilterSinc},                {"Hermite", imaging::kFilterHermite},
    {"Hanning", imaging::kFilterHanning},          {"Catrom", imaging::kFilterCatrom},
};

void resizeLayers(int32_t width, int32_t height, uint32_t code) {
  WorkBuffers work;
  if (pagePixels() == 0) return;
  if (!work.allocate(width, height)) throw OutOfMemory();
  const uint32_t w = uint32_t(page.pageWidth), h = uint32_t(page.pageHeight);
  bool allReplaced = true;
  eachVisitedLayer([&](int32_t index) {
    readLayer(index, work.copy);
    if (imaging::IS3ResizeImageFiltered(work.copy, w, h, w * 4, work.result, uint32_t(width), uint32_t(height),
                                        uint32_t(width) * 4, 4, code))
      allReplaced &= replaceLayer(index, work.result, width, height);
    else
      allReplaced = false;
  });
  // A layer that could not be transformed or given new pixels stays as it was (each
  // layer is whole, of its old size or its new one): the export fails with its text.
  if (!allReplaced) throw OutOfMemory();
}

}  // namespace

int32_t resizeFilterCode(const char* name) noexcept {
  if (!name) return -1;
  for (const NamedFilter& filter : kResizeFilters)
    if (std::strcmp(filter.name, name) == 0) return int32_t(filter.code);
  return -1;
}

}  // namespace rvl::geometry

extern "C" int32_t RVL_IPLResize(int32_t width, int32_t height, const char* filter) noexcept {
  rvl::guarded("IPLResize Excpt", [&] {
    const int32_t code = rvl::geometry::resizeFilterCode(filter);
    if (code < 0 || !rvl::geometry::validLayerSize(width, height)) return;
    rvl::geometry::resizeLayers(width, height, uint32_t(code));
  });
  return 0;
}
