// Running out of memory in the middle of each main path: every allocation a step makes is
// failed in turn (once, and from then on), as a small page goes through the same steps a
// host takes on a big one. Whatever fails, nothing crashes, the page and its layers stay
// whole (their sizes, their pixels there), whole-layer operations either happen or leave
// the layer as it was, and the engine can go on and delete everything.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "effects/filters.h"
#include "effects/ipl.h"
#include "page/page.h"
#include "support/engine_fixture.h"

namespace rvl::test {
namespace {

constexpr int kW = 48, kH = 40;
constexpr int kLayers = 4;  // slots 0 .. 4

struct PathStep {
  const char* name;
  std::function<void()> run;
  bool wholeLayer;  // changes layer 2 as a whole: on failure it must be as it was
  int sideAfter;    // the layers' width after the step when it succeeded (0: unchanged)
};

std::string scratchFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("ravelin-oom-") + name)).string();
}

std::vector<uint8_t> picture() {
  std::vector<uint8_t> p(size_t(kW) * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* q = &p[(size_t(y) * kW + x) * 4];
      q[0] = uint8_t(x * 5);
      q[1] = uint8_t(y * 6);
      q[2] = uint8_t((x ^ y) * 7);
      q[3] = uint8_t(128 + (x + y) % 128);
    }
  return p;
}

const std::vector<PathStep>& pathSteps() {
  static const std::vector<PathStep> steps = {
      {"create the page and layers",
       [] {
         RVL_IPLInit(0);
         RVL_CreateImage(nullptr, kW, kH, 64, 0);
         for (int i = 0; i <= kLayers; ++i) RVL_CreateLayer(i, kW, kH);
         for (int i = 2; i <= kLayers; ++i) RVL_SetLayerOptions(i, 1, 0, 100, "Normal");
         RVL_SetLayer(2);
         RVL_SetUndoLevels(5);
       },
       false, 0},
      {"load a picture",
       [] {
         static const std::vector<uint8_t> p = picture();
         RVL_LoadRGBA32(p.data(), kW * 4, 0);
       },
       false, 0},
      {"paint a stroke and save it for undo",
       [] {
         RVL_SetSize(9);
         RVL_SetTool(1.0f, 0, 0, 0, 200, 0, 20, 0, 0, 0, 0, 0, 0, "", "", 0);
         RVL_SetAlpha(100);
         RVL_SetDensity(256);
         RVL_SetMixMode(32, 256);
         for (int i = 0; i < 12; ++i) RVL_DrawDabGrit(4 + i * 3, kH / 2, 0xC800, 0x3200, 0x3200);
         RVL_SaveUndoBuffer(1, 0);
       },
       false, 0},
      {"undo", [] { RVL_Undo(); }, false, 0},
      {"merge layer 3 into layer 2", [] { RVL_MergeLayer(3, 2); }, false, 0},
      {"render",
       [] {
         std::vector<uint8_t> view(size_t(kW) * kH * 3);
         RVL_SetViewSize(kW, kH);
         RVL_Render(view.data(), kW * 3, 0, 0, kW, kH);
       },
       false, 0},
      {"allocate the working buffers",
       [] {
         RVL_IPLAllocSrcBuffer32();
         RVL_IPLAllocDstBuffer32();
       },
       false, 0},
      {"effect",
       [] { RVL_IPLImageProcess(0, "Gaussian Blur", 1, 100, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""); },
       true, 0},
      {"built-in filter",
       [] {
         FilterArgs args;
         args.slider[0] = 250;
         args.slider[1] = 500;
         RVL_IPLUpdateSrcBuffer32();
         runFilterOnPage("Value Blur", 1, args);
       },
       false, 0},
      {"resize to half", [] { RVL_IPLResize(kW / 2, kH / 2, "Lanczos3"); }, true, kW / 2},
      {"export as PNG",
       [] {
         const std::string path = scratchFile("page.png");
         RVL_SavePageToFileRGB32(path.c_str(), ".png", 96);
         std::remove(path.c_str());
       },
       false, 0},
      {"export as TIFF",
       [] {
         const std::string path = scratchFile("page.tif");
         RVL_SavePageToFileRGB32(path.c_str(), ".tif", 96);
         std::remove(path.c_str());
       },
       false, 0},
  };
  return steps;
}

std::vector<uint16_t> layerPixels(int index) {
  const LayerSlot* s = filledSlotAt(index);
  if (!s) return {};
  return {s->pixels.get(), s->pixels.get() + size_t(s->width) * s->height * 4};
}

struct LayerSize {
  int width, height;
  bool operator==(const LayerSize&) const = default;
};

std::vector<LayerSize> layerSizes() {
  std::vector<LayerSize> sizes;
  for (int i = 0; i <= kLayers; ++i) {
    const LayerSlot* s = filledSlotAt(i);
    sizes.push_back(s ? LayerSize{s->width, s->height} : LayerSize{0, 0});
  }
  return sizes;
}

// The page is whole: it keeps its size, and every created layer has pixels, of the size it
// had before the step or, after a step that resizes the layers, of the new one (a layer
// whose new pixels could not be had stays as it was).
void expectWholePage(const std::vector<LayerSize>& before, int resizedWidth) {
  ASSERT_EQ(page.pageWidth, kW);
  ASSERT_EQ(page.pageHeight, kH);
  const std::vector<LayerSize> after = layerSizes();
  for (int i = 0; i <= kLayers; ++i) {
    ASSERT_NE(filledSlotAt(i), nullptr) << "layer " << i;
    const LayerSize resized{resizedWidth, kH * resizedWidth / kW};
    EXPECT_TRUE(after[i] == before[i] || (resizedWidth != 0 && after[i] == resized))
        << "layer " << i << ": " << after[i].width << " x " << after[i].height;
  }
}

class MainPathsOutOfMemory : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MainPathsOutOfMemory, EveryAllocationOfEveryStepMayFail) {
  const bool persistent = GetParam();
  const std::vector<PathStep>& steps = pathSteps();
  for (size_t k = 1; k < steps.size(); ++k) {  // creating the page is its own case below
    const PathStep& step = steps[k];
    // What the step does when nothing fails.
    resetAll();
    for (size_t j = 0; j < k; ++j) steps[j].run();
    step.run();
    const std::vector<uint16_t> done = layerPixels(2);
    for (uint64_t n = 1;; ++n) {
      resetAll();
      for (size_t j = 0; j < k; ++j) steps[j].run();
      const std::vector<uint16_t> before = layerPixels(2);
      const std::vector<LayerSize> sizesBefore = layerSizes();
      RVL_SetLastError("");
      rvl::testing::clearAllocationFaults();
      rvl::testing::failNthAllocation(n, persistent);
      step.run();
      const uint64_t made = rvl::testing::allocationCount();
      rvl::testing::clearAllocationFaults();
      SCOPED_TRACE(::testing::Message() << step.name << ", allocation " << n << (persistent ? " on" : " alone"));
      expectWholePage(sizesBefore, step.sideAfter);
      if (step.wholeLayer) {
        const std::vector<uint16_t> after = layerPixels(2);
        EXPECT_TRUE(after == before || after == done) << "layer 2 changed in part";
      }
      if (step.sideAfter != 0) {  // a resize that did not reach every layer says so
        bool everyLayer = true;  // the trace layer (slot 0) is not resized
        const std::vector<LayerSize> sizes = layerSizes();
        for (size_t i = 1; i < sizes.size(); ++i) everyLayer &= sizes[i].width == step.sideAfter;
        if (!everyLayer) {
          EXPECT_STREQ(RVL_GetLastError(), "IPLResize Excpt");
        }
      }
      // The engine goes on: a stroke paints, and everything can be deleted.
      RVL_DrawDabGrit(page.pageWidth / 2, page.pageHeight / 2, 0, 0, 0);
      RVL_DeleteImage();
      if (HasFailure() || made < n) break;  // the fault no longer fell inside the step
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, MainPathsOutOfMemory, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "FromThenOn" : "Once"; });

// Creating the page and its layers: a layer that cannot be had is reported and missing;
// the layers before it and the page are there.
using PageCreationOutOfMemory = EngineTest;

TEST_F(PageCreationOutOfMemory, LayersThatCannotBeHadAreMissingAndTheRestWhole) {
  for (uint64_t n = 1;; ++n) {
    resetAll();
    rvl::testing::failNthAllocation(n, true);
    pathSteps()[0].run();
    const uint64_t made = rvl::testing::allocationCount();
    rvl::testing::clearAllocationFaults();
    SCOPED_TRACE(::testing::Message() << "allocation " << n);
    for (int i = 0; i <= kLayers; ++i) {
      const LayerSlot* s = filledSlotAt(i);
      if (s) {
        EXPECT_EQ(s->width, kW);
        EXPECT_EQ(s->height, kH);
      }
    }
    // Made again without faults, everything is there.
    for (int i = 0; i <= kLayers; ++i)
      if (!filledSlotAt(i)) RVL_CreateLayer(i, kW, kH);
    if (page.pageWidth == kW) {
      for (int i = 0; i <= kLayers; ++i) EXPECT_NE(filledSlotAt(i), nullptr) << i;
    }
    RVL_DeleteImage();
    if (HasFailure() || made < n) break;
  }
}

}  // namespace
}  // namespace rvl::test
