// PDF documents from picture files: the pictures are collected, then written as one page
// each (96 dpi, a 20-point border in grey 196), optionally as a slide show. The collected
// files are deleted once the document is completely written, never when it failed.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "exchange/exchange.h"
#include "exchange/media.h"
#include "frame/guard.h"
#include "platform/pdf.h"
#include "ravelin.h"

namespace rvl {

namespace {

// True when the file starts as a JPEG file does (start-of-image marker, then a marker).
bool looksLikeJpeg(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t head[3] = {};
  const bool jpeg = std::fread(head, 1, 3, f) == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
  std::fclose(f);
  return jpeg;
}

// Adds the picture file as a page: a JPEG file as it is, anything else decoded by the
// picture reader. False when it cannot be read.
bool addPicturePage(platform::PdfDocument* document, const std::string& path) {
  platform::PdfPicture page;
  if (looksLikeJpeg(path.c_str())) {
    page.jpegPath = path.c_str();
    if (platform::pdfAddPage(document, page)) return true;
    page.jpegPath = nullptr;  // a JPEG the document cannot embed: decoded like any picture
  }
  LibraryPicture picture;
  readExchangePicture(path.c_str(), true, picture);
  if (!picture.block || picture.width < 1 || picture.height < 1) return false;
  const size_t pixels = size_t(picture.width) * picture.height;
  EngineBuffer rgb(pixels * 3), alpha(pixels);
  const uint8_t* in = picture.pixels();
  bool opaque = true;
  for (size_t i = 0; i < pixels; ++i) {
    const size_t from = picture.rgb24 ? i * 3 : i * 4;
    std::memcpy(rgb.data() + i * 3, in + from, 3);
    alpha.data()[i] = picture.rgb24 ? 255 : in[from + 3];
    opaque = opaque && alpha.data()[i] == 255;
  }
  page.width = picture.width;
  page.height = picture.height;
  page.rgb = rgb.data();
  page.alpha = opaque ? nullptr : alpha.data();
  return platform::pdfAddPage(document, page);
}

bool sameFile(const struct stat& a, const std::string& path) {
  struct stat b;
  return stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct DocumentHolder {
  platform::PdfDocument* document;
  ~DocumentHolder() { platform::pdfEnd(document); }
};

int32_t makePdf(const char* path, bool slideShow) {
  if (!path || !*path || std::strlen(path) > kMaxPdfPathBytes) return kPdfBadArgument;
  if (pdfCollection.pictures.empty()) return kPdfNothingCollected;
  platform::PdfSettings settings;  // 96 dpi, 20-point borders, grey 196
  if (slideShow) {
    // Each page comes in with transition 9 (box inwards) over 1 second and shows for 4.
    settings.slideShow = true;
    settings.transition = 9;
    settings.transitionSeconds = 1;
    settings.displaySeconds = 4;
  }
  DocumentHolder holder{platform::pdfBegin(settings)};
  if (!holder.document) return kPdfCannotWrite;
  for (const std::string& picture : pdfCollection.pictures)
    if (!addPicturePage(holder.document, picture)) return kPdfPictureUnreadable;
  if (!platform::pdfSave(holder.document, path)) return kPdfCannotWrite;
  // The document is complete: the pictures go, but never the document itself.
  struct stat written;
  const bool known = stat(path, &written) == 0;
  for (const std::string& picture : pdfCollection.pictures)
    if (known && !sameFile(written, picture)) std::remove(picture.c_str());
  return kPdfOk;
}

int32_t resetPdf() noexcept {
  std::vector<std::string>().swap(pdfCollection.pictures);
  return kPdfOk;
}

}  // namespace

}  // namespace rvl

using namespace rvl;

extern "C" int32_t RVL_I2PDF_Reset(void) noexcept { return resetPdf(); }

extern "C" int32_t RVL_I2PDF_AddImage(const char* path) noexcept {
  return guarded(nullptr, kPdfBadArgument, [&]() -> int32_t {
    if (!path || !*path || std::strlen(path) > kMaxPdfPathBytes) return kPdfBadArgument;
    if (pdfCollection.pictures.size() >= kMaxPdfPictures) return kPdfBadArgument;
    FILE* f = std::fopen(path, "rb");
    if (!f) return kPdfPictureUnreadable;
    std::fclose(f);
    pdfCollection.pictures.emplace_back(path);
    return kPdfOk;
  });
}

extern "C" int32_t RVL_I2PDF_MakePDF(const char* path) noexcept {
  const int32_t made = guarded(nullptr, kPdfCannotWrite, [&] { return makePdf(path, false); });
  const int32_t reset = resetPdf();
  return made != kPdfOk ? made : reset;
}

extern "C" int32_t RVL_I2PDF_MakePDFSlideshow(const char* path) noexcept {
  const int32_t made = guarded(nullptr, kPdfCannotWrite, [&] { return makePdf(path, true); });
  const int32_t reset = resetPdf();
  return made != kPdfOk ? made : reset;
}
