/*
 * Builds a PDF through libharu in steps that must come in order: pdfBegin makes the libharu
 * document and keeps the settings, pdfAddPage adds one page per picture, pdfSave writes the
 * result, and pdfEnd frees it. libharu reports errors through noteError, which sets the document's
 * failed flag. Each step clears that flag and libharu's error state before its own calls, so only
 * its own failures count. pdfSave writes to a mkstemp file beside the output and renames it onto
 * path only after a complete write.
 */
#include "platform/pdf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <new>
#include <string>

#include <hpdf.h>

namespace rvl::platform {

namespace {

// The user pointer is the owning document's failed flag, so any libharu error during a step marks
// that step as failed; the error and detail codes are ignored.
void noteError(HPDF_STATUS, HPDF_STATUS, void* user) { *static_cast<bool*>(user) = true; }

}  // namespace

class PdfDocument {
 public:
  HPDF_Doc doc = nullptr;
  PdfSettings settings;
  bool failed = false;  // set by libharu's error handler
};

PdfDocument* pdfBegin(const PdfSettings& settings) noexcept {
  PdfDocument* document = new (std::nothrow) PdfDocument;
  if (!document) return nullptr;
  document->settings = settings;
  // The handler gets the address of document->failed, which lives as long as the object does;
  // pdfEnd frees the libharu document before deleting the object.
  document->doc = HPDF_New(noteError, &document->failed);
  if (!document->doc || HPDF_SetCompressionMode(document->doc, HPDF_COMP_ALL) != HPDF_OK ||
      (settings.slideShow && HPDF_SetPageMode(document->doc, HPDF_PAGE_MODE_FULL_SCREEN) != HPDF_OK)) {
    // pdfEnd copes with a null doc, so the same cleanup also serves when HPDF_New itself failed.
    pdfEnd(document);
    return nullptr;
  }
  return document;
}

bool pdfAddPage(PdfDocument* document, const PdfPicture& picture) noexcept {
  if (!document) return false;
  HPDF_Doc doc = document->doc;
  // Clearing both libharu's error and the flag first keeps a failure left over from an earlier
  // call from failing this page.
  HPDF_ResetError(doc);
  document->failed = false;
  HPDF_Image image = nullptr;
  if (picture.jpegPath) {
    image = HPDF_LoadJpegImageFromFile(doc, picture.jpegPath);
  } else if (picture.rgb && picture.width && picture.height) {
    image = HPDF_LoadRawImageFromMem(doc, picture.rgb, picture.width, picture.height, HPDF_CS_DEVICE_RGB, 8);
    if (image && picture.alpha) {
      HPDF_Image mask =
          HPDF_LoadRawImageFromMem(doc, picture.alpha, picture.width, picture.height, HPDF_CS_DEVICE_GRAY, 8);
      // A mask that cannot be loaded or attached drops the whole picture rather than showing it
      // opaque.
      if (!mask || HPDF_Image_AddSMask(image, mask) != HPDF_OK) image = nullptr;
    }
  }
  if (!image || document->failed) {
    // An image object libharu made stays unused in the document, never on a page.
    HPDF_ResetError(doc);
    document->failed = false;
    return false;
  }
  const PdfSettings& s = document->settings;
  // Pixels become points at 72 per inch, so at 96 dpi a 960-pixel-wide image is 720 points wide; a
  // dpi of 0 or below counts as 72, one point per pixel.
  const float scale = 72.0f / float(s.dotsPerInch > 0 ? s.dotsPerInch : 72);
  const float w = float(HPDF_Image_GetWidth(image)) * scale, h = float(HPDF_Image_GetHeight(image)) * scale;
  const float left = s.border[0], top = s.border[1], right = s.border[2], bottom = s.border[3];
  HPDF_Page page = HPDF_AddPage(doc);
  if (!page) return false;
  // The page is the image plus its borders: a 720 × 540 image with 20-point borders gives a 760 ×
  // 580 page, first filled entirely with the border colour.
  HPDF_Page_SetWidth(page, w + left + right);
  HPDF_Page_SetHeight(page, h + top + bottom);
  HPDF_Page_SetRGBFill(page, s.borderColour[0] / 255.0f, s.borderColour[1] / 255.0f, s.borderColour[2] / 255.0f);
  HPDF_Page_Rectangle(page, 0, 0, w + left + right, h + top + bottom);
  HPDF_Page_Fill(page);
  // PDF coordinates start at the bottom left, so the image sits at the left and bottom border
  // offsets.
  HPDF_Page_DrawImage(page, image, left, bottom, w, h);
  if (s.slideShow)
    HPDF_Page_SetSlideShow(page, HPDF_TransitionStyle(s.transition), s.displaySeconds, s.transitionSeconds);
  return !document->failed;
}

bool pdfSave(PdfDocument* document, const char* path) noexcept {
  if (!document || !path || !*path) return false;
  try {
    // A fresh temporary name beside the output, readable as a new file would be.
    std::string part = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(part.data());
    if (fd < 0) return false;
    // umask can only be read by setting it, so it is set to 0 and put back at once; the file then
    // gets 0666 less the umask, as a newly created file would, instead of mkstemp's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    const bool opened = fchmod(fd, 0666 & ~mask) == 0;
    // Only the name is kept; libharu opens the file again by that name.
    close(fd);
    document->failed = false;
    HPDF_ResetError(document->doc);
    const bool written = opened && HPDF_SaveToFile(document->doc, part.c_str()) == HPDF_OK && !document->failed;
    // Because the temporary file is in the same directory, rename replaces path in one step; on
    // any failure the temporary file is removed, so nothing is left behind.
    if (!written || std::rename(part.c_str(), path) != 0) {
      std::remove(part.c_str());
      return false;
    }
    return true;
  } catch (...) {
    return false;  // no memory for the temporary name
  }
}

void pdfEnd(PdfDocument* document) noexcept {
  if (!document) return;
  if (document->doc) HPDF_Free(document->doc);
  delete document;
}

}  // namespace rvl::platform
