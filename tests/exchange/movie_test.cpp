// AVI movies, read back by independent programs: ffprobe counts the frames and reads their
// size and rate, ffmpeg decodes them to RGB24. Skipped with a message where FFmpeg is not
// installed; the file-level checks (headers, refusals) run everywhere.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "exchange/media.h"
#include "platform/movie.h"
#include "support/engine_fixture.h"
#include "support/file_scratch.h"

namespace rvl::test {
namespace {

// True only when both ffprobe and ffmpeg exit with status 0 on -version; their output is thrown
// away, and each FFmpeg test skips itself on false.
bool haveFfmpeg() {
  return std::system("ffprobe -version > /dev/null 2>&1") == 0 && std::system("ffmpeg -version > /dev/null 2>&1") == 0;
}

// Collects everything the shell command writes to standard output through popen, in 4096-byte
// reads; the exit status is ignored, and a failed popen gives an empty string.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
  pclose(p);
  return out;
}

// The first video stream as ffprobe sees it: key=value lines.
std::map<std::string, std::string> probe(const std::string& path) {
  std::map<std::string, std::string> fields;
  // The path is wrapped in single quotes and error output is dropped. With -count_frames,
  // nb_read_frames is the number of frames ffprobe actually decoded, not a header value.
  const std::string out = run("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                              "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
                              path + "' 2>/dev/null");
  // Splits the output into lines; a last line with no newline still counts, because a missing '\n'
  // ends it at the end of the output. Lines without '=' are skipped, and a repeated key keeps its
  // last value.
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

// Every frame decoded by ffmpeg as RGB24, one after the other.
std::vector<uint8_t> decodeFrames(const std::string& path) {
  // The frames come back end to end at 3 bytes a pixel; a failed decode gives an empty vector,
  // which the tests' size assertions then catch.
  const std::string out = run("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  return std::vector<uint8_t>(out.begin(), out.end());
}

// A smooth picture (JPEG keeps it close) that differs from frame to frame.
std::vector<uint8_t> framePixels(int w, int h, int frame) {
  // Red ramps across x and green down y; blue is 60 + 70 * frame, so frames 0, 1 and 2 get 60, 130
  // and 200. w and h must be at least 2, since w - 1 and h - 1 are divisors. For example, w = 33
  // and x = 16 give red 16 * 255 / 32 = 127.
  std::vector<uint8_t> p(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * w + x) * 3];
      q[0] = uint8_t(x * 255 / (w - 1));
      q[1] = uint8_t(y * 255 / (h - 1));
      q[2] = uint8_t(60 + frame * 70);
    }
  return p;
}

// The largest absolute difference between matching bytes; it is 0 when n is 0.
int largestDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  int worst = 0;
  for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// Little-endian, as bitmap and AVI headers store it; bits above the low 16 are dropped.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}
// Reads the little-endian 32-bit value at byte offset at; the caller must make sure four bytes are
// there.
uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

// A bitmap file of the RGB24 picture, laid out by hand: bits 8 (a palette of the picture's
// own colours), 24 or 32, bottom-up or top-down.
std::vector<uint8_t> bitmapFile(const std::vector<uint8_t>& rgb, int w, int h, int bits, bool topDown) {
  // The palette lists colours in order of first appearance, as 0x00RRGGBB, which put32 stores as
  // blue, green, red, 0. Each index is stored in one byte, so an 8-bit file can hold at most 256
  // colours.
  std::vector<uint32_t> palette;
  if (bits == 8)
    for (size_t i = 0; i < rgb.size(); i += 3) {
      const uint32_t c = uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
      if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
    }
  // Each row is padded to a multiple of 4 bytes: w = 33 at 24 bits gives (792 + 31) / 32 * 4 = 100
  // bytes, and w = 7 at 8 bits gives 8 bytes.
  const size_t row = ((size_t(w) * bits + 31) / 32) * 4;
  // A 14-byte file header and a 40-byte info header come before the palette, and the pixels follow
  // right after it.
  const size_t offset = 14 + 40 + palette.size() * 4;
  std::vector<uint8_t> f(offset + row * size_t(h), 0);
  f[0] = 'B';
  f[1] = 'M';
  put32(f, 2, uint32_t(f.size()));
  put32(f, 10, uint32_t(offset));
  put32(f, 14, 40);
  put32(f, 18, uint32_t(w));
  // A negative height marks a top-down file. The compression field at offset 30 stays zero from
  // the initialisation, which means uncompressed.
  put32(f, 22, uint32_t(topDown ? -h : h));
  put16(f, 26, 1);
  put16(f, 28, uint32_t(bits));
  put32(f, 46, uint32_t(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) put32(f, 54 + i * 4, palette[i]);
  for (int y = 0; y < h; ++y) {
    // A bottom-up file stores the picture's last row first.
    const int fileRow = topDown ? y : h - 1 - y;
    uint8_t* out = &f[offset + size_t(fileRow) * row];
    for (int x = 0; x < w; ++x) {
      const uint8_t* in = &rgb[(size_t(y) * w + x) * 3];
      if (bits == 8) {
        const uint32_t c = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        out[x] = uint8_t(std::find(palette.begin(), palette.end(), c) - palette.begin());
      } else {
        // Pixels are stored blue, green, red; at 32 bits the fourth byte stays zero from the
        // vector's initialisation.
        uint8_t* o = out + size_t(x) * (bits / 8);
        o[0] = in[2];
        o[1] = in[1];
        o[2] = in[0];
      }
    }
  }
  return f;
}

// Hooks are reset both before and after each test, so a compressor choice or size limit set in one
// test never reaches the next. Uncompressed is the default answer to the compressor choice.
class Movie : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::testing::resetMovieHooks();
    platform::testing::setCompressorChoice(platform::testing::CompressorChoice::Uncompressed);
  }
  void TearDown() override {
    platform::testing::resetMovieHooks();
    EngineTest::TearDown();
  }
  Scratch scratch{"ravelin-movie"};
};

TEST_F(Movie, Rgb24FramesReadBackInSizeRateAndPixels) {
  if (!haveFfmpeg()) GTEST_SKIP() << "FFmpeg (ffprobe, ffmpeg) is not installed";
  struct Case {
    platform::testing::CompressorChoice choice;
    int32_t frameTime;
    const char* codec;
    const char* rate;
    int tolerance;
  };
  // The frame time is in milliseconds: 40 gives a rate of 25/1 and 1000 gives 1/1. Raw frames must
  // come back exact; MJPEG is lossy, so bytes may differ by up to 12.
  const Case cases[] = {{platform::testing::CompressorChoice::Uncompressed, 40, "rawvideo", "25/1", 0},
                        {platform::testing::CompressorChoice::Uncompressed, 1000, "rawvideo", "1/1", 0},
                        {platform::testing::CompressorChoice::MotionJpeg, 40, "mjpeg", "25/1", 12}};
  const int w = 33, h = 18;  // rows of 99 bytes: padded in the file
  for (const Case& c : cases) {
    platform::testing::setCompressorChoice(c.choice);
    // Each case gets its own file, such as rawvideo40.avi or mjpeg40.avi.
    const std::string path = scratch.path(std::string(c.codec) + std::to_string(c.frameTime) + ".avi");
    ASSERT_EQ(RVL_CreateAVI(path.c_str(), c.frameTime), 1);
    // The source frames are kept end to end, the same layout decodeFrames returns, so one size
    // check and one comparison cover all three frames.
    std::vector<uint8_t> all;
    for (int f = 0; f < 3; ++f) {
      const auto pixels = framePixels(w, h, f);
      all.insert(all.end(), pixels.begin(), pixels.end());
      EXPECT_EQ(RVL_WriteAVI_RGB24(pixels.data(), w, h), 1);
    }
    EXPECT_EQ(RVL_CloseAVI(), 0);
    auto fields = probe(path);
    EXPECT_EQ(fields["codec_name"], c.codec);
    EXPECT_EQ(fields["width"], std::to_string(w));
    EXPECT_EQ(fields["height"], std::to_string(h));
    EXPECT_EQ(fields["r_frame_rate"], c.rate);
    EXPECT_EQ(fields["nb_read_frames"], "3");
    const auto decoded = decodeFrames(path);
    ASSERT_EQ(decoded.size(), all.size()) << c.codec;
    EXPECT_LE(largestDifference(decoded.data(), all.data(), all.size()), c.tolerance) << c.codec;
  }
  // The dialog count builds up over the three movies, because hooks are reset only between tests.
  EXPECT_EQ(platform::testing::compressorDialogCount(), 3);  // once per movie
}

TEST_F(Movie, BitmapFilesOfEveryLayoutBecomeTheSameFrames) {
  if (!haveFfmpeg()) GTEST_SKIP() << "FFmpeg (ffprobe, ffmpeg) is not installed";
  const int w = 7, h = 5;
  // Few colours, so the 8-bit file can hold them in its palette.
  std::vector<uint8_t> pixels(size_t(w) * h * 3);
  // Each byte is 0, 60, 120, 180 or 240, so the 35 pixels have at most 125 colours. For example, i
  // = 1 gives 37 / 3 = 12, 12 % 5 = 2, and 2 * 60 = 120.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 37 / 3) % 5 * 60);
  struct Layout {
    int bits;
    bool topDown;
  };
  // The layouts cover a bottom-up 24-bit file, a bottom-up paletted 8-bit file and a top-down
  // 32-bit file; the decoded frames must all match.
  const Layout layouts[] = {{24, false}, {8, false}, {32, true}};
  const std::string path = scratch.path("bitmaps.avi");
  // A frame time of 100 ms gives the 10/1 rate checked below.
  ASSERT_EQ(RVL_CreateAVI(path.c_str(), 100), 1);
  for (const Layout& l : layouts) {
    const std::string bmp = scratch.path("frame" + std::to_string(l.bits) + ".bmp");
    writeBytes(bmp, bitmapFile(pixels, w, h, l.bits, l.topDown));
    EXPECT_EQ(RVL_WriteAVI(bmp.c_str()), 1) << l.bits;
  }
  RVL_CloseAVI();
  auto fields = probe(path);
  EXPECT_EQ(fields["width"], "7");
  EXPECT_EQ(fields["height"], "5");
  EXPECT_EQ(fields["r_frame_rate"], "10/1");
  EXPECT_EQ(fields["nb_read_frames"], "3");
  const auto decoded = decodeFrames(path);
  // The movie is uncompressed, so each frame must decode byte for byte to the same source picture.
  ASSERT_EQ(decoded.size(), pixels.size() * 3);
  for (int f = 0; f < 3; ++f)
    EXPECT_EQ(std::vector<uint8_t>(decoded.begin() + f * long(pixels.size()), decoded.begin() + (f + 1) * long(pixels.size())),
              pixels)
        << "frame " << f;
}

TEST_F(Movie, CodecFromTheEnvironmentWhenNobodyChooses) {
  if (!haveFfmpeg()) GTEST_SKIP() << "FFmpeg (ffprobe, ffmpeg) is not installed";
  platform::testing::setCompressorChoice(platform::testing::CompressorChoice::FromEnvironment);
  const auto pixels = framePixels(16, 16, 0);
  // MJPEG first, then an empty value, which must fall back to raw video.
  for (const char* codec : {"mjpeg", ""}) {
    setenv("RAVELIN_AVI_CODEC", codec, 1);
    const std::string path = scratch.path(std::string("env") + codec + ".avi");
    ASSERT_EQ(RVL_CreateAVI(path.c_str(), 40), 1);
    RVL_WriteAVI_RGB24(pixels.data(), 16, 16);
    RVL_CloseAVI();
    EXPECT_EQ(probe(path)["codec_name"], *codec ? "mjpeg" : "rawvideo");
  }
  // Removed so that later tests do not see the variable.
  unsetenv("RAVELIN_AVI_CODEC");
}

// The file is a movie only once closed: until then its RIFF size is 0 and it has no index.
TEST_F(Movie, CompleteOnlyAfterClose) {
  const std::string path = scratch.path("open.avi");
  ASSERT_EQ(RVL_CreateAVI(path.c_str(), 40), 1);
  const auto pixels = framePixels(4, 4, 0);
  RVL_WriteAVI_RGB24(pixels.data(), 4, 4);
  RVL_WriteAVI_RGB24(pixels.data(), 4, 4);
  auto bytes = readBytes(path);
  ASSERT_GE(bytes.size(), 12u);
  // The RIFF size sits at offset 4, and it stays 0 until the movie is closed.
  EXPECT_EQ(get32(bytes, 4), 0u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("idx1"), std::string::npos);
  RVL_CloseAVI();
  bytes = readBytes(path);
  // The RIFF size counts every byte after the "RIFF" tag and the size field itself.
  EXPECT_EQ(get32(bytes, 4), bytes.size() - 8);
  // The index: its header, then one 16-byte entry a frame (frames of 4 rows of 12 bytes).
  const size_t index = bytes.size() - 8 - 2 * 16;
  EXPECT_EQ(std::string(bytes.begin() + long(index), bytes.begin() + long(index) + 4), "idx1");
  // The idx1 chunk is 32 bytes: two entries of 16.
  EXPECT_EQ(get32(bytes, index + 4), 32u);
  // Skips the 8-byte idx1 header, then the first entry's id, flags and offset, to reach its size:
  // 4 rows of 12 bytes make 48.
  EXPECT_EQ(get32(bytes, index + 8 + 12), 48u);
  EXPECT_EQ(get32(bytes, 32), 40000u);  // microseconds per frame
  EXPECT_EQ(get32(bytes, 48), 2u);      // frames
}

// A frame of another size marks the writer as failed; every later frame is refused.
TEST_F(Movie, FailureIsStickyAfterAFrameOfAnotherSize) {
  const std::string path = scratch.path("sizes.avi");
  ASSERT_EQ(RVL_CreateAVI(path.c_str(), 40), 1);
  const auto big = framePixels(8, 6, 0), small = framePixels(6, 6, 1);
  RVL_WriteAVI_RGB24(big.data(), 8, 6);
  // The first frame makes the compressor choice, and both results report success.
  EXPECT_EQ(movie.lastCompressionResult, platform::kAviOk);
  EXPECT_EQ(movie.lastFrameResult, platform::kAviOk);
  RVL_WriteAVI_RGB24(big.data(), 8, 6);
  EXPECT_EQ(movie.lastCompressionResult, platform::kAviCompressor);  // chosen already: normal
  // frameIndex counts the frames written so far.
  EXPECT_EQ(movie.frameIndex, 2u);
  // A 6x6 frame after 8x6 frames marks the writer failed with a bad-format result.
  RVL_WriteAVI_RGB24(small.data(), 6, 6);
  EXPECT_TRUE(movie.failed);
  EXPECT_EQ(movie.lastFrameResult, platform::kAviBadFormat);
  // Once the writer has failed, even a frame of the right size is refused with a general error,
  // and the count stays at 2.
  RVL_WriteAVI_RGB24(big.data(), 8, 6);
  EXPECT_EQ(movie.lastFrameResult, platform::kAviError);
  EXPECT_EQ(movie.frameIndex, 2u);
  RVL_CloseAVI();
  const auto bytes = readBytes(path);
  // The header records only the two frames that were written.
  EXPECT_EQ(get32(bytes, 48), 2u);
  if (haveFfmpeg()) {
    EXPECT_EQ(probe(path)["nb_read_frames"], "2");
  }
}

TEST_F(Movie, CancelledChoiceLeavesAMovieWithoutFrames) {
  platform::testing::setCompressorChoice(platform::testing::CompressorChoice::Cancel);
  const std::string path = scratch.path("cancel.avi");
  ASSERT_EQ(RVL_CreateAVI(path.c_str(), 40), 1);
  const auto pixels = framePixels(4, 4, 0);
  RVL_WriteAVI_RGB24(pixels.data(), 4, 4);
  // Cancelling the choice fails the writer at its first frame.
  EXPECT_EQ(movie.lastCompressionResult, platform::kAviUserAbort);
  EXPECT_TRUE(movie.failed);
  // Changing the answer afterwards does not help: the writer stays failed and does not ask again,
  // as the dialog count of 1 shows.
  platform::testing::setCompressorChoice(platform::testing::CompressorChoice::Uncompressed);
  RVL_WriteAVI_RGB24(pixels.data(), 4, 4);
  EXPECT_EQ(movie.lastCompressionResult, platform::kAviError);
  EXPECT_EQ(platform::testing::compressorDialogCount(), 1);
  RVL_CloseAVI();
  const auto bytes = readBytes(path);
  EXPECT_EQ(get32(bytes, 4), bytes.size() - 8);
  // Closing still leaves a consistent RIFF size, with zero frames and zero streams in the main
  // header.
  EXPECT_EQ(get32(bytes, 48), 0u);  // frames
  EXPECT_EQ(get32(bytes, 56), 0u);  // streams
}

// Inputs that give no frame append nothing and leave the writer usable.
TEST_F(Movie, BadFramesAppendNothingAndDoNotFail) {
  const std::string path = scratch.path("bad.avi");
  ASSERT_EQ(RVL_CreateAVI(path.c_str(), 40), 1);
  const auto pixels = framePixels(4, 4, 0);
  const std::string text = scratch.path("not.bmp"), cut = scratch.path("cut.bmp");
  writeText(text, "not a bitmap at all");
  auto bmp = bitmapFile(pixels, 4, 4, 24, false);
  // Cutting 5 bytes off the end leaves the pixel data short.
  bmp.resize(bmp.size() - 5);
  writeBytes(cut, bmp);
  // A null picture, a zero width, a negative height and an excessive width each return 0.
  EXPECT_EQ(RVL_WriteAVI_RGB24(nullptr, 4, 4), 0);
  EXPECT_EQ(RVL_WriteAVI_RGB24(pixels.data(), 0, 4), 0);
  EXPECT_EQ(RVL_WriteAVI_RGB24(pixels.data(), 4, -4), 0);
  EXPECT_EQ(RVL_WriteAVI_RGB24(pixels.data(), 100000, 1), 0);
  EXPECT_EQ(RVL_WriteAVI(nullptr), 0);
  EXPECT_EQ(RVL_WriteAVI(scratch.path("missing.bmp").c_str()), 0);
  EXPECT_EQ(RVL_WriteAVI(text.c_str()), 0);
  EXPECT_EQ(RVL_WriteAVI(cut.c_str()), 0);
  // Every refusal comes before the compressor is chosen: no dialog appears, and the writer is not
  // marked failed.
  EXPECT_EQ(movie.lastCompressionResult, platform::kAviBadParameter);
  EXPECT_FALSE(movie.failed);
  EXPECT_EQ(platform::testing::compressorDialogCount(), 0);
  // The writer still takes a good frame after all those refusals.
  EXPECT_EQ(RVL_WriteAVI_RGB24(pixels.data(), 4, 4), 1);
  EXPECT_EQ(movie.frameIndex, 1u);
  RVL_CloseAVI();
  EXPECT_EQ(get32(readBytes(path), 48), 1u);
}

TEST_F(Movie, NoWriterNoFileNoFrame) {
  const auto pixels = framePixels(4, 4, 0);
  // With no movie open, both writing and closing return 0.
  EXPECT_EQ(RVL_WriteAVI_RGB24(pixels.data(), 4, 4), 0);
  EXPECT_EQ(RVL_CloseAVI(), 0);
  EXPECT_EQ(RVL_CreateAVI(scratch.path("no/such/folder/x.avi").c_str(), 40), 0);
  EXPECT_EQ(RVL_CreateAVI(nullptr, 40), 0);
  const std::string zero = scratch.path("zero.avi");
  // A frame time of zero or below is refused before any file is made.
  EXPECT_EQ(RVL_CreateAVI(zero.c_str(), 0), 0);
  EXPECT_EQ(RVL_CreateAVI(zero.c_str(), -40), 0);
  EXPECT_FALSE(fileExists(zero));
  EXPECT_EQ(movie.file, nullptr);
}

// Frames that would take the file past its size limit are refused; what was written stays a
// complete movie within the limit.
TEST_F(Movie, RefusesFramesPastTheSizeLimit) {
  const int w = 32, h = 32;  // 3072 bytes a frame
  // 512 + 12 + 2 * 3080 + 8 + 32 = 6724 bytes. Two frames fit; a third would need another 3080
  // bytes for the frame chunk and 16 for its index entry.
  const uint64_t limit = 512 + 12 + 2 * (8 + 3072) + 8 + 2 * 16;
  platform::testing::setAviSizeLimit(limit);
  const std::string path = scratch.path("limit.avi");
  ASSERT_EQ(RVL_CreateAVI(path.c_str(), 40), 1);
  const auto pixels = framePixels(w, h, 0);
  for (int f = 0; f < 3; ++f) RVL_WriteAVI_RGB24(pixels.data(), w, h);
  EXPECT_TRUE(movie.failed);
  EXPECT_EQ(movie.lastFrameResult, platform::kAviFileWrite);
  EXPECT_EQ(movie.frameIndex, 2u);
  RVL_CloseAVI();
  const auto bytes = readBytes(path);
  // The closed file, with its index, fills the limit exactly.
  EXPECT_EQ(bytes.size(), limit);
  EXPECT_EQ(get32(bytes, 48), 2u);
  if (haveFfmpeg()) {
    EXPECT_EQ(probe(path)["nb_read_frames"], "2");
  }
}

}  // namespace
}  // namespace rvl::test
