// PDF documents, checked by independent programs: qpdf checks the structure, pdfinfo counts
// the pages and their sizes, pdftoppm renders them. Each check is skipped with a message
// where its program is not installed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/media.h"
#include "support/engine_fixture.h"
#include "support/file_scratch.h"

namespace rvl::test {
namespace {

// Uses the shell's command -v, so the program only has to be on the PATH to count.
bool have(const char* program) { return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0; }

// status, when given, receives pclose's raw wait status, which is 0 on a clean exit with code 0.
std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
  const int s = pclose(p);
  if (status) *status = s;
  return out;
}

// A picture of four solid quadrants: red, green, blue, yellow.
std::vector<uint8_t> quadrants(int w, int h, int channels, uint8_t alpha = 255) {
  // The index is (y >= h / 2) * 2 + (x >= w / 2). For a 40x30 picture, pixel (10, 7) is red, (30,
  // 7) green, (10, 22) blue and (30, 22) yellow. Alpha is written only when channels is 4.
  static const uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {230, 220, 40}};
  std::vector<uint8_t> p(size_t(w) * h * channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = colours[(y >= h / 2) * 2 + (x >= w / 2)];
      uint8_t* q = &p[(size_t(y) * w + x) * channels];
      q[0] = c[0];
      q[1] = c[1];
      q[2] = c[2];
      if (channels == 4) q[3] = alpha;
    }
  return p;
}

// The first page rendered at 96 dpi as RGB rows (a binary PPM from pdftoppm).
std::vector<uint8_t> renderFirstPage(const std::string& pdf, int& w, int& h) {
  // Without an output root, pdftoppm writes the PPM to standard output.
  const std::string out = run("pdftoppm -r 96 -f 1 -l 1 '" + pdf + "' 2>/dev/null");
  w = h = 0;
  int maxValue = 0, consumed = 0;
  // %n records how far the header went; the +1 below then skips the single whitespace byte after
  // the largest value. A header that is not P6, a largest value other than 255, or short pixel
  // data gives an empty result.
  if (std::sscanf(out.c_str(), "P6 %d %d %d%n", &w, &h, &maxValue, &consumed) != 3 || maxValue != 255) return {};
  const size_t start = size_t(consumed) + 1;
  if (out.size() < start + size_t(w) * h * 3) return {};
  return std::vector<uint8_t>(out.begin() + long(start), out.begin() + long(start + size_t(w) * h * 3));
}

class Pdf : public EngineTest {
 protected:
  // Writes the picture file with the engine's own writer.
  std::string picture(const std::string& name, const char* extension, int w, int h, int channels, uint8_t alpha = 255) {
    const std::string path = scratch.path(name + extension);
    const auto pixels = quadrants(w, h, channels, alpha);
    const int32_t written = channels == 3 ? RVL_WriteToFileRGB24(pixels.data(), w, h, path.c_str(), extension, 96)
                                          : RVL_WriteToFileRGBA32(pixels.data(), w, h, path.c_str(), extension, 96);
    EXPECT_EQ(written, 1) << path;
    return path;
  }
  Scratch scratch{"ravelin-pdf"};
};

TEST_F(Pdf, OnePagePerPictureInsideTheGreyBorder) {
  const std::string jpeg = picture("photo", ".jpg", 40, 30, 3);
  const std::string png = picture("drawing", ".png", 48, 24, 4, 128);
  const std::string bmp = picture("plain", ".bmp", 12, 12, 3);
  const auto jpegBytes = readBytes(jpeg);
  // Adding a picture returns 0 on success.
  for (const std::string& p : {jpeg, png, bmp}) ASSERT_EQ(RVL_I2PDF_AddImage(p.c_str()), 0);
  const std::string pdf = scratch.path("album.pdf");
  ASSERT_EQ(RVL_I2PDF_MakePDF(pdf.c_str()), 0);
  EXPECT_TRUE(pdfCollection.pictures.empty());
  // The pictures went once the document was written.
  EXPECT_FALSE(fileExists(jpeg) || fileExists(png) || fileExists(bmp));
  const auto bytes = readBytes(pdf);
  const std::string text(bytes.begin(), bytes.end());
  // The JPEG file is in the document byte for byte, under the DCT filter; the others deflated.
  EXPECT_NE(text.find(std::string(jpegBytes.begin(), jpegBytes.end())), std::string::npos);
  EXPECT_NE(text.find("/DCTDecode"), std::string::npos);
  EXPECT_NE(text.find("/FlateDecode"), std::string::npos);
  // The picture written with alpha 128 needs a soft mask; /Trans must be absent, because a plain
  // document has no page transitions.
  EXPECT_NE(text.find("/SMask"), std::string::npos);  // the half-transparent picture
  EXPECT_EQ(text.find("/Trans"), std::string::npos);

  if (have("qpdf")) {
    int status = -1;
    const std::string out = run("qpdf --check '" + pdf + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
  } else {
    std::printf("qpdf is not installed: structure check skipped\n");
  }
  if (have("pdfinfo")) {
    const std::string info = run("pdfinfo -f 1 -l 3 '" + pdf + "' 2>/dev/null");
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 3) << info;
    // 96 dpi: a pixel is 0.75 points, and 20 points of border on each side.
    EXPECT_NE(info.find("70 x 62.5 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("76 x 58 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("49 x 49 pts"), std::string::npos) << info;
  } else {
    std::printf("pdfinfo is not installed: page check skipped\n");
  }
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  int w = 0, h = 0;
  const auto page = renderFirstPage(pdf, w, h);
  // 40 x 30 pixels and 20 points (26.7 pixels) on each side, rounded up.
  ASSERT_EQ(w, 94);
  ASSERT_EQ(h, 84);
  auto at = [&](int x, int y) { return &page[(size_t(y) * w + x) * 3]; };
  // The corners and the middles of two edges lie in the border, which must be grey 196.
  for (const auto& [x, y] : {std::pair{3, 3}, {w - 4, h - 4}, {w / 2, 10}, {10, h / 2}})
    for (int c = 0; c < 3; ++c) EXPECT_EQ(at(x, y)[c], 196) << x << "," << y;
  const auto expected = quadrants(40, 30, 3);
  // Page pixel 27 + x falls about on picture pixel x, since 26.7 pixels of border come first. The
  // samples sit at the centres of the quadrants, and the tolerance of 12 allows for JPEG.
  for (const auto& [x, y] : {std::pair{10, 7}, {30, 7}, {10, 22}, {30, 22}})
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(at(27 + x, 27 + y)[c], expected[(size_t(y) * 40 + x) * 3 + size_t(c)], 12) << x << "," << y;
}

TEST_F(Pdf, SlideShowPagesComeInWithATransition) {
  const std::string a = picture("a", ".png", 8, 8, 3), b = picture("b", ".png", 8, 8, 3);
  RVL_I2PDF_AddImage(a.c_str());
  RVL_I2PDF_AddImage(b.c_str());
  const std::string pdf = scratch.path("show.pdf");
  ASSERT_EQ(RVL_I2PDF_MakePDFSlideshow(pdf.c_str()), 0);
  const auto bytes = readBytes(pdf);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("/FullScreen"), std::string::npos);
  // Each search starts one byte past the last hit, so every occurrence is counted once: one
  // transition for each of the two pages.
  size_t transitions = 0;
  for (size_t at = text.find("/Type /Trans"); at != std::string::npos; at = text.find("/Type /Trans", at + 1))
    ++transitions;
  EXPECT_EQ(transitions, 2u);
  // Box style, moving inward, one second to play and four seconds on each page.
  EXPECT_NE(text.find("/S /Box"), std::string::npos);
  EXPECT_NE(text.find("/M /I"), std::string::npos);
  EXPECT_NE(text.find("/D 1"), std::string::npos);
  EXPECT_NE(text.find("/Dur 4"), std::string::npos);
  if (have("qpdf")) {
    int status = -1;
    const std::string out = run("qpdf --check '" + pdf + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
  }
}

// Failures leave no document, keep the pictures, and still empty the list.
TEST_F(Pdf, FailuresLeaveNoDocumentAndKeepThePictures) {
  const std::string good = picture("good", ".png", 8, 8, 3);
  const std::string broken = scratch.path("broken.png");
  writeText(broken, "this is no picture");
  const std::string pdf = scratch.path("out.pdf");
  struct Case {
    std::vector<std::string> pictures;
    std::string output;
    int32_t result;
  };
  // Each case fails differently, and each must still empty the list, write no document and delete
  // no picture.
  const Case cases[] = {{{good, broken}, pdf, kPdfPictureUnreadable},
                        {{good}, scratch.path("no/such/folder/out.pdf"), kPdfCannotWrite},
                        {{good}, "", kPdfBadArgument},
                        {{}, pdf, kPdfNothingCollected}};
  for (const Case& c : cases) {
    for (const std::string& p : c.pictures) ASSERT_EQ(RVL_I2PDF_AddImage(p.c_str()), 0);
    EXPECT_EQ(RVL_I2PDF_MakePDF(c.output.c_str()), c.result) << c.output;
    EXPECT_TRUE(pdfCollection.pictures.empty());
    EXPECT_FALSE(fileExists(pdf));
    EXPECT_TRUE(fileExists(good));
    EXPECT_TRUE(fileExists(broken));
  }
  EXPECT_EQ(RVL_I2PDF_MakePDF(nullptr), kPdfBadArgument);
  // Nothing else was left in the folder (no temporary document).
  size_t files = 0;
  // Only good.png and broken.png may be left in the folder.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.dir())) ++files;
  EXPECT_EQ(files, 2u);
}

TEST_F(Pdf, AddingChecksThePath) {
  EXPECT_EQ(RVL_I2PDF_AddImage(nullptr), kPdfBadArgument);
  EXPECT_EQ(RVL_I2PDF_AddImage(""), kPdfBadArgument);
  // A 5000-character path is refused as a bad argument.
  EXPECT_EQ(RVL_I2PDF_AddImage(std::string(5000, 'a').c_str()), kPdfBadArgument);
  EXPECT_EQ(RVL_I2PDF_AddImage(scratch.path("missing.png").c_str()), kPdfPictureUnreadable);
  EXPECT_TRUE(pdfCollection.pictures.empty());
  const std::string good = picture("good", ".png", 4, 4, 3);
  EXPECT_EQ(RVL_I2PDF_AddImage(good.c_str()), 0);
  EXPECT_EQ(pdfCollection.pictures.size(), 1u);
  // Resetting empties the list without deleting the picture files.
  EXPECT_EQ(RVL_I2PDF_Reset(), 0);
  EXPECT_TRUE(pdfCollection.pictures.empty());
  EXPECT_TRUE(fileExists(good));
}

// A document written over one of its own pictures is kept, not deleted with the pictures.
TEST_F(Pdf, DocumentOverItsOwnPictureIsKept) {
  const std::string a = picture("a", ".png", 8, 8, 3), b = picture("b", ".png", 8, 8, 3);
  RVL_I2PDF_AddImage(a.c_str());
  RVL_I2PDF_AddImage(b.c_str());
  // The document is written onto a's own path: a survives as the PDF, while b is deleted like any
  // collected picture.
  ASSERT_EQ(RVL_I2PDF_MakePDF(a.c_str()), 0);
  ASSERT_TRUE(fileExists(a));
  EXPECT_FALSE(fileExists(b));
  const auto bytes = readBytes(a);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
}

}  // namespace
}  // namespace rvl::test
