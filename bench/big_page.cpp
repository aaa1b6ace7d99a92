// big-page: the engine's main paths once each on a page at its size limit, with the time
// and the peak resident memory of every step.
//
//   build/bench/big-page [--side N] [--layers L] [--limit-gb G] [--out DIR]
//
// For every step it prints the time, the peak resident memory while the step ran, how
// much that peak lies above the memory held before the step ("extra"), and what the
// step must need: what it leaves allocated (the resident memory after the step minus
// before) plus the working buffers the engine takes for the length of the step. A step
// whose extra passes that by more than one page-sized 8-bit buffer (side² × 4 bytes) is
// flagged with "!".
//
// With --limit-gb the same steps run a second time in a child process whose address
// space is limited to G gigabytes (RLIMIT_AS); each step reports whether it did its work
// or failed, with the engine's last error text, and the child checks after every step
// that the page and its layers are still whole. The parent reports how the child ended.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "effects/filters.h"
#include "effects/ipl.h"
#include "page/page.h"
#include "ravelin.h"

namespace {

using rvl::LayerSlot;
using rvl::page;

int gSide = 10000;
int gLayers = 8;  // layers 1 .. gLayers (the background and the painted ones), plus the trace layer

// ---- memory figures from /proc ----

// A "Vm..." line of /proc/self/status in bytes (0 when it cannot be read).
int64_t statusBytes(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  int64_t kb = 0;
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
      kb = std::atoll(line + n + 1);
      break;
    }
  std::fclose(f);
  return kb * 1024;
}

// Resets the peak resident memory to the present one (Linux 4.0 and later).
void resetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

double gigabytes(int64_t bytes) { return double(bytes) / (1024.0 * 1024.0 * 1024.0); }

// ---- the steps ----

struct Step {
  const char* name;
  std::function<bool()> run;                // false: the step says it failed
  std::function<int64_t()> transientBytes;  // working buffers held only while it runs
};

int64_t pixels() { return int64_t(gSide) * gSide; }
int64_t halfPixels() { return int64_t(gSide / 2) * (gSide / 2); }

std::vector<uint8_t>& hostPicture() {
  static std::vector<uint8_t> picture;
  return picture;
}

std::vector<uint8_t>& viewBitmap() {
  static std::vector<uint8_t> view(size_t(1920) * 1080 * 3);
  return view;
}

std::string gOut = "/tmp";

// The sides of the layer slots (0: empty).
std::vector<int> layerSides() {
  std::vector<int> sides;
  for (int i = 0; i < rvl::kLayerSlots; ++i) {
    const LayerSlot* s = rvl::filledSlotAt(i);
    sides.push_back(s && s->width == s->height ? s->width : s ? -1 : 0);
  }
  return sides;
}

// The page is whole after a step: it keeps its size, no layer went missing, and every
// layer has the side it had before the step or, after a resize, the new one (a layer whose
// new pixels could not be had stays as it was).
bool pageWhole(const std::vector<int>& before, int resizedSide) {
  if (page.pageWidth != gSide || page.pageHeight != gSide) return false;
  const std::vector<int> after = layerSides();
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i] && !(resizedSide != 0 && after[i] == resizedSide)) return false;
  return true;
}

bool lastErrorEmpty() {
  const char* e = RVL_GetLastError();
  return !e || !*e;
}

std::vector<Step> steps() {
  const int64_t P = pixels(), Q = halfPixels();
  auto none = [] { return int64_t(0); };
  return {
      {"create the page and layers",
       [] {
         RVL_SetLastError("");
         RVL_IPLInit(0);
         RVL_CreateImage(nullptr, gSide, gSide, 256, 0);
         for (int i = 0; i <= gLayers; ++i)
           if (!RVL_CreateLayer(i, gSide, gSide)) return false;
         for (int i = 2; i <= gLayers; ++i) RVL_SetLayerOptions(i, 1, 0, 100, i % 2 ? "Multiply" : "Normal");
         RVL_SetLayer(2);
         RVL_SetUndoLevels(10);
         return RVL_GetLayerCount() == gLayers + 1;
       },
       none},
      {"load a picture into layer 2",
       [] {
         RVL_LoadRGBA32(hostPicture().data(), gSide * 4, 0);
         return true;
       },
       none},
      {"paint a stroke of 1000 dabs and save it for undo",
       [] {
         RVL_SetSize(100);
         RVL_SetTool(1.0f, 0, 0, 0, 200, 0, 20, 0, 0, 0, 0, 0, 0, "", "", 0);
         RVL_SetAlpha(100);
         RVL_SetDensity(256);
         RVL_SetMixMode(32, 256);
         for (int i = 0; i < 1000; ++i) RVL_DrawDabGrit(gSide / 10 + i * gSide * 8 / 10 / 1000, gSide / 2, 0xC800, 0x3200, 0x3200);
         RVL_SaveUndoBuffer(1, 0);
         return RVL_GetUndoCount() >= 1;
       },
       none},
      {"undo the stroke",
       [] {
         RVL_Undo();
         return true;
       },
       none},
      {"merge layer 3 into layer 2",
       [] {
         RVL_MergeLayer(3, 2);
         return true;
       },
       none},
      {"render a 1920 x 1080 view at 1:1",
       [] {
         RVL_SetViewSize(1920, 1080);
         RVL_SetScale(1, 1.0f);
         RVL_Render(viewBitmap().data(), 1920 * 3, gSide / 3, gSide / 3, 1920, 1080);
         return true;
       },
       none},
      {"render the whole page at the widest shrink",
       [] {
         const float step = float(gSide) / 1080.0f;
         RVL_SetScale(1, step);
         RVL_Render(viewBitmap().data(), 1920 * 3, 0, 0, gSide, gSide);
         RVL_SetScale(1, 1.0f);
         return true;
       },
       none},
      {"allocate the 32-bit working buffers",
       [] {
         RVL_IPLAllocSrcBuffer32();
         RVL_IPLAllocDstBuffer32();
         return rvl::iplSrc32() != nullptr && rvl::iplDst32() != nullptr;
       },
       none},
      {"effect \"Gaussian Blur\"",
       [] {
         RVL_IPLImageProcess(0, "Gaussian Blur", 1, 100, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "");
         return lastErrorEmpty();
       },
       none},
      {"built-in filter \"Value Blur\"",
       [] {
         RVL_IPLUpdateSrcBuffer32();
         rvl::FilterArgs args{};
         args.slider[0] = 250;
         args.slider[1] = 500;
         rvl::runFilterOnPage("Value Blur", 1, args);
         return true;
       },
       none},
      {"free the working buffers",
       [] {
         RVL_IPLFreeSrcBuffer32();
         RVL_IPLFreeDstBuffer32();
         return true;
       },
       none},
      {"resize to half the side (\"Lanczos3\")",
       [] {
         // Only the layers change size (the host makes the page anew for them); the result
         // is 0 whatever happened.
         RVL_IPLResize(gSide / 2, gSide / 2, "Lanczos3");
         const LayerSlot* s = rvl::filledSlotAt(2);
         return s && s->width == gSide / 2;
       },
       [P, Q] { return 4 * P + 4 * Q + 8 * Q; }},
      {"resize back to the full side (\"Lanczos3\")",
       [] {
         RVL_IPLResize(gSide, gSide, "Lanczos3");
         const LayerSlot* s = rvl::filledSlotAt(2);
         return s && s->width == gSide;
       },
       [P, Q] { return 4 * Q + 4 * P + 8 * Q; }},
      {"export the page as PNG",
       [] {
         const std::string path = gOut + "/big-page.png";
         RVL_SavePageToFileRGB32(path.c_str(), ".png", 96);
         return std::remove(path.c_str()) == 0;
       },
       none},
      {"export the page as TIFF",
       [] {
         const std::string path = gOut + "/big-page.tif";
         RVL_SavePageToFileRGB32(path.c_str(), ".tif", 96);
         return std::remove(path.c_str()) == 0;
       },
       none},
      {"delete everything",
       [] {
         RVL_DeleteImage();
         return true;
       },
       none},
  };
}

void makePicture() {
  std::vector<uint8_t>& p = hostPicture();
  p.resize(size_t(pixels()) * 4);
  for (int y = 0; y < gSide; ++y) {
    uint8_t* row = p.data() + size_t(y) * gSide * 4;
    for (int x = 0; x < gSide; ++x) {
      row[x * 4 + 0] = uint8_t(x * 255 / gSide);
      row[x * 4 + 1] = uint8_t(y * 255 / gSide);
      row[x * 4 + 2] = uint8_t((x ^ y) & 255);
      row[x * 4 + 3] = 255;
    }
  }
}

// The measured run: every step with its time and memory.
void measuredRun() {
  const int64_t pageBuffer = pixels() * 4;
  std::printf("%-50s %9s %9s %9s %9s\n", "step", "ms", "peak GB", "extra GB", "needs GB");
  for (const Step& s : steps()) {
    const int64_t before = statusBytes("VmRSS");
    resetPeak();
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = s.run();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const int64_t peak = statusBytes("VmHWM"), after = statusBytes("VmRSS");
    const int64_t extra = peak - before;
    const int64_t needs = std::max<int64_t>(0, after - before) + s.transientBytes();
    const bool flagged = extra > needs + pageBuffer;
    std::printf("%-50s %9.0f %9.2f %9.2f %9.2f %s%s\n", s.name, ms, gigabytes(peak), gigabytes(extra),
                gigabytes(needs), flagged ? "!" : "", ok ? "" : " (failed)");
    std::fflush(stdout);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory of the whole run (getrusage): %.2f GB\n", double(usage.ru_maxrss) / (1024.0 * 1024.0));
}

// The same steps under an address-space limit, in a child process.
int limitedRun(double limitGb) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    const rlim_t bytes = rlim_t(limitGb * 1024.0 * 1024.0 * 1024.0);
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    std::printf("\nthe same steps with the address space limited to %.1f GB:\n", limitGb);
    for (const Step& s : steps()) {
      const std::vector<int> before = layerSides();
      RVL_SetLastError("");
      const bool ok = s.run();
      const char* error = RVL_GetLastError();
      const int resizedSide = std::strstr(s.name, "half") ? gSide / 2 : std::strstr(s.name, "back") ? gSide : 0;
      const bool deleted = std::strstr(s.name, "delete") != nullptr;
      const bool whole = deleted || std::strstr(s.name, "create") || pageWhole(before, resizedSide);
      int layers = 0;
      for (int i = 0; i < rvl::kLayerSlots; ++i) layers += rvl::filledSlotAt(i) != nullptr;
      std::printf("  %-50s %s%s%s (%d layers)%s\n", s.name, ok ? "done" : "failed", error && *error ? ": " : "",
                  error ? error : "", layers, whole ? "" : "  PAGE NOT WHOLE");
      std::fflush(stdout);
      if (!whole) _exit(4);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    std::printf("the limited run was killed by signal %d\n", WTERMSIG(status));
    return 1;
  }
  std::printf("the limited run ended with status %d\n", WEXITSTATUS(status));
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  double limitGb = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--side") == 0)
      gSide = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--layers") == 0)
      gLayers = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--limit-gb") == 0)
      limitGb = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--out") == 0)
      gOut = argv[i + 1];
  }
  if (gSide < 64 || gSide > 10000 || gLayers < 3 || gLayers > 63) {
    std::fprintf(stderr, "big-page: --side 64..10000, --layers 3..63\n");
    return 2;
  }
  std::printf("big-page: %d x %d, %d layers and the trace layer\n", gSide, gSide, gLayers);
  makePicture();
  measuredRun();
  return limitGb > 0 ? limitedRun(limitGb) : 0;
}
