// Scanner, movie and PDF output: the movie writer and the collected PDF pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movie.h"

namespace rvl {

// The movie writer: one per engine, from RVL_CreateAVI to RVL_CloseAVI.
struct MovieWriter {
  platform::AviFile* file = nullptr;  // null: no writer
  uint32_t frameTime = 0;             // milliseconds per frame
  bool videoStream = false;           // made at the first frame
  bool compressedStream = false;      // compressor chosen at the first frame
  bool failed = false;                // once set, every later frame is refused
  uint32_t frameIndex = 0;            // index of the next frame
  uint32_t lastCompressionResult = 0;  // the step results of the last frame
  uint32_t lastFrameResult = 0;
};

extern MovieWriter movie;

// PDF results.
inline constexpr int32_t kPdfOk = 0;
inline constexpr int32_t kPdfNothingCollected = 1;
inline constexpr int32_t kPdfPictureUnreadable = 2;
inline constexpr int32_t kPdfCannotWrite = 3;
inline constexpr int32_t kPdfBadArgument = 4;

inline constexpr size_t kMaxPdfPictures = 10000;
inline constexpr size_t kMaxPdfPathBytes = 4096;

struct PdfCollection {
  std::vector<std::string> pictures;  // the added picture files, in order
};

extern PdfCollection pdfCollection;

// Lets an unfinished movie go (its file stays incomplete) and forgets the PDF pictures.
void resetMediaState();

}  // namespace rvl
