// Movies: an AVI file written frame by frame from bitmap files or RGB24 pixels. The video
// compressor is chosen when the first frame comes; any failing step marks the writer as
// failed, and every later frame is then refused until a new writer is made.
#include "exchange/media.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl {

MovieWriter movie{};
PdfCollection pdfCollection{};

void resetMediaState() {
  platform::aviAbandon(movie.file);
  movie = MovieWriter{};
  pdfCollection = PdfCollection{};
}

namespace {

using namespace platform;

// Makes the stream and asks for the compressor, once; from the second frame on the answer
// is kAviCompressor (already chosen).
uint32_t compressionStep(const FrameBitmap* bitmap) noexcept {
  if (!movie.file) return kAviBadHandle;
  if (!bitmap) return kAviBadParameter;
  if (movie.failed) return kAviError;
  if (movie.compressedStream) return kAviCompressor;
  if (!movie.videoStream) {
    const uint32_t made = aviCreateVideoStream(movie.file, movie.frameTime, bitmap->width, bitmap->height);
    if (made != kAviOk) {
      movie.failed = true;
      return made;
    }
    movie.videoStream = true;
  }
  VideoCompressor compressor;
  if (!chooseVideoCompressor(page.hostWindow, compressor)) {
    movie.failed = true;
    return kAviUserAbort;
  }
  const uint32_t set = aviSetCompressor(movie.file, compressor);
  if (set != kAviOk) {
    movie.failed = true;
    return set;
  }
  movie.compressedStream = true;
  return kAviOk;
}

uint32_t frameStep(const FrameBitmap* bitmap) noexcept {
  if (!movie.file) return kAviBadHandle;
  if (!bitmap) return kAviBadParameter;
  if (movie.failed) return kAviError;
  const uint32_t written = aviWriteFrame(movie.file, *bitmap);
  if (written != kAviOk) {
    movie.failed = true;
    return written;
  }
  ++movie.frameIndex;
  return kAviOk;
}

// Both steps for one frame (null: no frame bitmap could be had).
void appendFrame(const FrameBitmap* bitmap) noexcept {
  movie.lastCompressionResult = compressionStep(bitmap);
  movie.lastFrameResult = frameStep(bitmap);
}

}  // namespace

}  // namespace rvl

using namespace rvl;

extern "C" int32_t RVL_CreateAVI(const char* path, int32_t frameTime) noexcept {
  if (frameTime < 1 || !path || !*path) return 0;
  // An earlier movie is let go first, so a new file at the same path is never written
  // by the old one.
  platform::aviAbandon(movie.file);
  movie = MovieWriter{};
  platform::AviFile* file = platform::aviOpen(path);
  if (!file) return 0;
  movie.file = file;
  movie.frameTime = uint32_t(frameTime);
  return 1;
}

extern "C" int32_t RVL_WriteAVI(const char* bitmapPath) noexcept {
  if (!movie.file) return 0;
  platform::FrameBitmap bitmap;
  if (!platform::loadBitmapFile(bitmapPath, bitmap)) {
    appendFrame(nullptr);
    return 0;
  }
  appendFrame(&bitmap);
  return 1;
}

extern "C" int32_t RVL_WriteAVI_RGB24(const uint8_t* pixels, int32_t width, int32_t height) noexcept {
  if (!movie.file) return 0;
  platform::FrameBitmap bitmap;
  if (!platform::makeFrameBitmap(pixels, width, height, bitmap)) {
    appendFrame(nullptr);
    return 0;
  }
  appendFrame(&bitmap);
  return 1;
}

extern "C" int32_t RVL_CloseAVI(void) noexcept {
  if (!movie.file) return 0;
  platform::aviClose(movie.file);
  movie = MovieWriter{};
  return 0;
}
