// PDF documents made of pictures, through libharu: one page per picture, the picture at a
// given resolution inside a coloured border, optionally as a full-screen slide show with a
// page transition.
//
// JPEG files are embedded as they are (their data decoded by the reader, DCT); every other
// picture is given as pixels and stored deflated, with its alpha as a soft mask when it has
// one. The document is written to a temporary file beside the output and renamed onto it
// only when it is complete: a failed document leaves no file behind.
#pragma once

#include <cstdint>

namespace rvl::platform {

struct PdfSettings {
  int32_t dotsPerInch = 96;
  float border[4] = {20, 20, 20, 20};  // left, top, right, bottom, in points
  uint8_t borderColour[3] = {196, 196, 196};
  bool slideShow = false;
  int32_t transition = 0;        // libharu's transition style 0..16
  float transitionSeconds = 0;   // how long the transition runs
  float displaySeconds = 0;      // how long each page shows
};

// A page's picture: a JPEG file embedded as it is, or pixels.
struct PdfPicture {
  const char* jpegPath = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  const uint8_t* rgb = nullptr;    // width × height × 3 bytes, top row first
  const uint8_t* alpha = nullptr;  // width × height bytes, or null: opaque
};

class PdfDocument;

// A new, empty document; null when libharu cannot make one.
PdfDocument* pdfBegin(const PdfSettings& settings) noexcept;
// Adds a page with the picture. False when the picture cannot be taken (a JPEG file that
// libharu cannot read, sizes of 0, no memory); the document is then unchanged.
bool pdfAddPage(PdfDocument* document, const PdfPicture& picture) noexcept;
// Writes the document to path (through a temporary file renamed onto it). False when it
// cannot be written; no file is left at path then.
bool pdfSave(PdfDocument* document, const char* path) noexcept;
// Frees the document.
void pdfEnd(PdfDocument* document) noexcept;

}  // namespace rvl::platform
