// Movie files: AVI files written frame by frame, the bitmap loader that gives their frames,
// and the video compressor choice.
//
// The AVI file is a RIFF AVI 1.0 file with one video stream: the header list (`hdrl`), the
// frames in the `movi` list and the `idx1` index. While frames are being written its RIFF
// size is 0 and it has no index; closing writes the headers with the frame count and the
// index, and only then is the file a complete movie. A file stays below 1 GiB: a frame
// that would take it past that (with its index entry) is refused.
//
// The compressor choice stands in for the desktop system's compression dialog. Headless,
// nobody can choose: uncompressed frames are taken, or Motion JPEG when the environment
// variable RAVELIN_AVI_CODEC is "mjpeg". Tests choose, or cancel, with the hook below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace rvl::platform {

// Step results (the values of the desktop system's movie-file interface).
inline constexpr uint32_t kAviOk = 0;
inline constexpr uint32_t kAviBadFormat = 0x80044066;
inline constexpr uint32_t kAviBadParameter = 0x8004406A;
inline constexpr uint32_t kAviBadHandle = 0x8004406C;
inline constexpr uint32_t kAviFileWrite = 0x8004406E;
inline constexpr uint32_t kAviCompressor = 0x80044070;
inline constexpr uint32_t kAviUserAbort = 0x800440C6;
inline constexpr uint32_t kAviError = 0x800440C7;

// A frame picture: a 24-bit bottom-up device-independent bitmap, rows of blue, green, red
// padded to four bytes, the bottom row first.
struct FrameBitmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bits;
  size_t rowBytes() const { return (size_t(width) * 3 + 3) & ~size_t(3); }
};

// Largest side of a frame, in pixels.
inline constexpr int32_t kMaxFrameSide = 16384;

// Loads a bitmap file (.bmp with 1, 4, 8, 16, 24 or 32 bits per pixel, uncompressed or with
// bit-field masks) as a frame bitmap. False, with frame untouched, when the file is not
// such a bitmap or cannot be read.
bool loadBitmapFile(const char* path, FrameBitmap& frame) noexcept;
// Builds a frame bitmap from width × height RGB24 pixels (top row first). False for null
// pixels, sizes below 1 or above kMaxFrameSide, or no memory.
bool makeFrameBitmap(const uint8_t* rgb, int32_t width, int32_t height, FrameBitmap& frame) noexcept;

enum class VideoCompressor { Uncompressed, MotionJpeg };

// The compressor dialog for the one video stream, owned by owner. False when the user
// cancelled it.
bool chooseVideoCompressor(WindowHandle owner, VideoCompressor& chosen) noexcept;

class AviFile;

// Creates (or truncates) the file at path for writing; null when it cannot be created.
AviFile* aviOpen(const char* path) noexcept;
// Creates the video stream: frameTime milliseconds per frame, frames of width × height.
// kAviError when a stream exists already.
uint32_t aviCreateVideoStream(AviFile* file, uint32_t frameTime, int32_t width, int32_t height) noexcept;
// Sets how frames are stored; once, after the stream is made.
uint32_t aviSetCompressor(AviFile* file, VideoCompressor compressor) noexcept;
// Appends the frame as a key frame. kAviBadFormat for a frame of another size than the
// stream's, kAviFileWrite when the file would pass its size limit or cannot be written,
// kAviError when no stream and compressor are set.
uint32_t aviWriteFrame(AviFile* file, const FrameBitmap& frame) noexcept;
// Writes the headers and the index and closes the file; the handle is gone afterwards.
void aviClose(AviFile* file) noexcept;
// Closes the file as it is, unfinished (RIFF size 0, no index); the handle is gone.
void aviAbandon(AviFile* file) noexcept;

namespace testing {

enum class CompressorChoice { FromEnvironment, Uncompressed, MotionJpeg, Cancel };
// What the compressor dialog answers from now on (FromEnvironment at load).
void setCompressorChoice(CompressorChoice choice);
// The dialog's owner the last time it was shown, and how often it was shown.
WindowHandle lastCompressorOwner();
int64_t compressorDialogCount();
// The size limit of AVI files (0: the normal 1 GiB).
void setAviSizeLimit(uint64_t bytes);
// Back to load-time behaviour: choice from the environment, counters cleared, 1 GiB.
void resetMovieHooks();

}  // namespace testing

}  // namespace rvl::platform
