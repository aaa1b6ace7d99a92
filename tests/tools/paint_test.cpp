// The painting program driven as a person would drive it: on an X server of the test's own
// (Xvfb), with xdotool moving the pointer and pressing keys. The program reports every
// finished action on its standard output, so the test waits for those lines instead of
// sleeping; the pictures it saves are checked with the engine's own reader.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/file_scratch.h"
#include "support/xvfb.h"

namespace rvl::test {
namespace {

#ifdef RAVELIN_PAINT_PATH

using Clock = std::chrono::steady_clock;

bool installed(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// The program as a child process, its standard output read line by line.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      setenv("SDL_RENDER_DRIVER", "software", 1);
      // SDL loads D-Bus and driver libraries whose blocks live to the end of the process
      // and unloads them first, so a leak checker can no longer tell whose they are: the
      // program runs without one (every other test checks the engine's own blocks).
      static char options[1024];
      const char* asan = getenv("ASAN_OPTIONS");
      snprintf(options, sizeof options, "%s%sdetect_leaks=0", asan ? asan : "", asan && *asan ? ":" : "");
      setenv("ASAN_OPTIONS", options, 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The first line not taken yet that starts with prefix, taken now; empty when none
  // came within the time or the program ended.
  std::string next(const std::string& prefix, int seconds = 60) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      for (size_t i = 0; i < lines_.size(); ++i)
        if (!taken_[i] && lines_[i].rfind(prefix, 0) == 0) {
          taken_[i] = true;
          return lines_[i];
        }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || out_ < 0) return {};
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, int(std::min<long long>(left, 1000))) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n == 0) return {};  // the program closed its output
      if (n < 0) continue;
      pending_.append(chunk, size_t(n));
      for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
        lines_.push_back(pending_.substr(0, end)), taken_.push_back(false);
    }
  }
  // Asks the program to close and waits for it; its exit status, or -1 when it had to be killed.
  int stop(int seconds = 30) {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (Clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      poll(nullptr, 0, 20);
    }
    return -1;
  }
  bool started() const { return pid_ > 0 && out_ >= 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string pending_;
  std::vector<std::string> lines_;
  std::vector<bool> taken_;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Picture readPicture(const std::string& path) {
  Picture p;
  if (!RVL_ReadFromFile(path.c_str())) return p;
  p.width = RVL_GetNewRGBAWidth();
  p.height = RVL_GetNewRGBAHeight();
  p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
  RVL_GetNewRGBA32(p.rgba.data());
  RVL_DeleteNewRGBA();
  return p;
}

::testing::AssertionResult colourNear(const Picture& p, int x, int y, int r, int g, int b, int tolerance) {
  const uint8_t* c = p.at(x, y);
  if (std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(c[0]) << ", " << int(c[1])
                                       << ", " << int(c[2]) << "), not near (" << r << ", " << g << ", " << b << ")";
}

class PaintProgramTest : public EngineTest {
 protected:
  bool xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " > /dev/null 2>&1").c_str()) == 0;
  }
  // A left-button drag through the page positions, as pointer moves inside the window.
  bool drag(const std::vector<std::pair<int, int>>& points) {
    std::ostringstream s;
    for (size_t i = 0; i < points.size(); ++i) {
      s << " mousemove --window " << window_ << ' ' << points[i].first + viewX_ << ' ' << points[i].second + viewY_;
      if (i == 0) s << " mousedown 1";
    }
    s << " mouseup 1";
    return xdotool(s.str());
  }
  bool click(const std::string& widget) {
    const auto found = widgets_.find(widget);
    if (found == widgets_.end()) return false;
    return xdotool("mousemove --window " + window_ + " " + std::to_string(found->second.first) + " " +
                   std::to_string(found->second.second) + " click 1");
  }
  bool key(const std::string& keys) {
    xdotool("windowfocus " + window_);
    return xdotool("key --clearmodifiers " + keys);
  }

  Scratch scratch{"ravelin-paint"};
  std::string window_;
  int viewX_ = 0, viewY_ = 0;
  std::map<std::string, std::pair<int, int>> widgets_;
};

// Draw a stroke, undo it, redo it, add a layer in Multiply, paint across the first
// stroke, turn the new layer's paint negative and save: each step shows in the pictures.
TEST_F(PaintProgramTest, PaintsUndoesLayersEffectsAndSaves) {
  if (!installed("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  Xvfb server("1280x1024x24");
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  DisplayVariable display(server.display().c_str());
  // The server takes clients once it has said its number, but under load the first
  // connection can still be refused: try until one gets through.
  bool connected = false;
  for (int attempt = 0; attempt < 100 && !connected; ++attempt) {
    connected = xdotool("getmouselocation");
    if (!connected) poll(nullptr, 0, 100);
  }
  ASSERT_TRUE(connected) << "no connection to Xvfb on " << server.display();

  const std::string saved = scratch.path("painting.png");
  Program program({RAVELIN_PAINT_PATH, "--width", "800", "--height", "600", "--window", "1120x720", "--file", saved,
                   "--effect", "Negative"});
  ASSERT_TRUE(program.started());
  const std::string view = program.next("view ");
  ASSERT_FALSE(view.empty()) << "the program did not start";
  int magnify = 0, shrink = 0;
  ASSERT_EQ(std::sscanf(view.c_str(), "view %d %d %d %d", &viewX_, &viewY_, &magnify, &shrink), 4);
  ASSERT_EQ(magnify, 1) << "an 800 x 600 page shows one to one";
  ASSERT_EQ(shrink, 1);
  // The widgets' places come before the ready line.
  const std::string ready = program.next("ready window ");
  ASSERT_FALSE(ready.empty());
  for (std::string line; !(line = program.next("widget ", 0)).empty();) {
    char id[64];
    int x = 0, y = 0;
    if (std::sscanf(line.c_str(), "widget %63s %d %d", id, &x, &y) == 3) widgets_[id] = {x, y};
  }
  for (const char* id : {"add-layer", "layer-mode-next", "run-effect", "save"})
    ASSERT_EQ(widgets_.count(id), 1u) << id;
  window_ = ready.substr(std::string("ready window ").size());
  ASSERT_NE(window_, "0");
  ASSERT_TRUE(xdotool("search --sync --name '^ravelin-paint'"));
  // The title tells the time of the last render.
  {
    std::string title;
    if (FILE* f = popen(("xdotool getwindowname " + window_ + " 2>/dev/null").c_str(), "r")) {
      char text[512] = {};
      if (std::fgets(text, sizeof text, f)) title = text;
      pclose(f);
    }
    double ms = -1;
    const size_t at = title.find(" - render ");
    ASSERT_NE(at, std::string::npos) << title;
    EXPECT_EQ(std::sscanf(title.c_str() + at, " - render %lf ms", &ms), 1) << title;
    EXPECT_GE(ms, 0.0);
  }

  // A horizontal stroke on the first layer, in the default blue (30, 60, 200).
  ASSERT_TRUE(drag({{100, 150}, {250, 150}, {400, 150}, {550, 150}, {700, 150}}));
  ASSERT_EQ(program.next("stroke ").rfind("stroke layer 1 ", 0), 0u) << "no stroke on the first layer";

  // Undone, the page is white again; saved there to see it.
  ASSERT_TRUE(key("ctrl+z"));
  ASSERT_EQ(program.next("undo"), "undo");
  ASSERT_TRUE(key("ctrl+s"));
  ASSERT_EQ(program.next("save"), "saved " + saved);
  {
    const Picture undone = readPicture(saved);
    ASSERT_EQ(undone.width, 800);
    ASSERT_EQ(undone.height, 600);
    EXPECT_TRUE(colourNear(undone, 200, 150, 255, 255, 255, 0)) << "the undone stroke is gone";
  }
  ASSERT_TRUE(key("ctrl+y"));
  ASSERT_EQ(program.next("redo"), "redo");

  // A new layer above it in Multiply, and a vertical stroke across the first one.
  ASSERT_TRUE(click("add-layer"));
  ASSERT_EQ(program.next("layer "), "layer added 2");
  ASSERT_TRUE(click("layer-mode-next"));
  ASSERT_EQ(program.next("mode "), "mode Multiply");
  ASSERT_TRUE(drag({{400, 80}, {400, 200}, {400, 320}, {400, 440}, {400, 550}}));
  ASSERT_EQ(program.next("stroke ").rfind("stroke layer 2 ", 0), 0u) << "no stroke on the new layer";

  // The new layer's paint turned negative: blue becomes (225, 195, 55).
  ASSERT_TRUE(click("run-effect"));
  ASSERT_EQ(program.next("effect"), "effect Negative");
  ASSERT_TRUE(click("save"));
  ASSERT_EQ(program.next("save"), "saved " + saved);

  // The window as it looks now, for the README (copied where RAVELIN_PAINT_SCREENSHOT says).
  if (installed("import")) {
    const std::string shot = scratch.path("ravelin-paint.png");
    ASSERT_EQ(std::system(("import -window " + window_ + " " + shot + " > /dev/null 2>&1").c_str()), 0);
    const Picture screen = readPicture(shot);
    EXPECT_EQ(screen.width, 1120);
    EXPECT_EQ(screen.height, 720);
    if (screen.width == 1120 && screen.height == 720) {
      // The view shows what was saved: the first stroke's blue left of the crossing.
      EXPECT_TRUE(colourNear(screen, viewX_ + 200, viewY_ + 150, 30, 60, 200, 2));
      EXPECT_TRUE(colourNear(screen, viewX_ + 400, viewY_ + 450, 225, 195, 55, 2));
    }
    if (const char* copy = std::getenv("RAVELIN_PAINT_SCREENSHOT"))
      std::filesystem::copy_file(shot, copy, std::filesystem::copy_options::overwrite_existing);
  } else {
    std::printf("ImageMagick's import is not installed: no screenshot\n");
  }
  EXPECT_EQ(program.stop(), 0);

  const Picture page = readPicture(saved);
  ASSERT_EQ(page.width, 800);
  ASSERT_EQ(page.height, 600);
  EXPECT_TRUE(colourNear(page, 200, 150, 30, 60, 200, 2)) << "the redone stroke";
  EXPECT_TRUE(colourNear(page, 650, 150, 30, 60, 200, 2)) << "the redone stroke";
  EXPECT_TRUE(colourNear(page, 400, 450, 225, 195, 55, 2)) << "the negative stroke over white";
  // Where they cross, Multiply darkens: (30, 60, 200) x (225, 195, 55) / 255.
  EXPECT_TRUE(colourNear(page, 400, 150, 26, 46, 43, 3)) << "the crossing, multiplied";
  EXPECT_TRUE(colourNear(page, 50, 550, 255, 255, 255, 0)) << "untouched paper";
  EXPECT_TRUE(colourNear(page, 200, 100, 255, 255, 255, 0)) << "beside the first stroke";
}

// The benchmark needs no display: it replays its stroke through the window's event
// handling on a page of its own and reports what it measured (the times are not judged
// here).
TEST_F(PaintProgramTest, BenchmarkReplaysAStrokeWithoutADisplay) {
  DisplayVariable noDisplay(nullptr);
  const std::string command = std::string(RAVELIN_PAINT_PATH) + " --benchmark --side 512 --layers 3 --events 60 --brush 24";
  FILE* f = popen(command.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string output;
  char chunk[1024];
  while (size_t n = std::fread(chunk, 1, sizeof chunk, f)) output.append(chunk, n);
  ASSERT_EQ(pclose(f), 0) << output;
  int events = 0, brush = 0, dabs = 0;
  const size_t at = output.find("stroke: ");
  ASSERT_NE(at, std::string::npos) << output;
  ASSERT_EQ(std::sscanf(output.c_str() + at, "stroke: %d events, brush %d, %d dabs", &events, &brush, &dabs), 3);
  EXPECT_EQ(events, 60);
  EXPECT_EQ(brush, 24);
  EXPECT_GT(dabs, 60) << "the stroke is filled in between its events";
  double median = -1, p95 = -1, max = -1;
  const size_t times = output.find("event to updated texture: ");
  ASSERT_NE(times, std::string::npos) << output;
  ASSERT_EQ(std::sscanf(output.c_str() + times, "event to updated texture: median %lf ms, p95 %lf ms, max %lf ms",
                        &median, &p95, &max),
            3);
  EXPECT_LE(median, p95);
  EXPECT_LE(p95, max);
}

#endif  // RAVELIN_PAINT_PATH

}  // namespace
}  // namespace rvl::test
