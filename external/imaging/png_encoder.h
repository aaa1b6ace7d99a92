// Imaging library (internal): the PNG encoder behind IS3WritePNG and the PNG line writer.
//
// Rows are filtered one by one with the filter (None, Sub, Up, Average, Paeth) whose
// output has the smallest sum of absolute values, each byte read as a signed number; ties
// go to the lower filter type. The filtered rows are compressed into one zlib stream in
// bands: a band is a run of rows of at most bandBytes filtered bytes, compressed on its
// own by the deflate back end (deflate_glue.cpp), and every band but the last ends on a
// byte boundary so the next one follows it in the same stream. The bands of a group (at
// most `lanes` of them) are compressed at the same time through the library's band runner
// (row_bands.h) and written in order as one IDAT chunk, so memory stays at a few
// megabytes whatever the picture's size. The cut into bands and chunks does not depend on
// how many threads ran; the blocks inside a band are igzip's choice, which is not
// promised to be the same from one run to the next (every choice decodes the same).
//
// Chunks, in order: IHDR (bit depth 8, no interlace or Adam7), gAMA when a gamma is given,
// PLTE for palette pictures, pHYs when a resolution is given, the IDAT chunks, IEND.
#pragma once

#include <cstddef>
#include <cstdint>

#include "external/imaging/file_write.h"
#include "external/imaging/image_view.h"

namespace rvl::imaging {

// ---- the deflate back end (deflate_glue.cpp) ----
namespace deflate {

inline constexpr uint32_t kFastestLevel = 1;
inline constexpr uint32_t kBestLevel = 3;
// The distances matches may reach back: 2^windowBits bytes.
inline constexpr uint32_t kSmallestWindowBits = 1;
inline constexpr uint32_t kLargestWindowBits = 15;

// A compressor's working memory for one level (1 fastest .. 3 smallest); one thread at a
// time uses it. Null when memory runs out.
struct Compressor;
Compressor* makeCompressor(uint32_t level);
void destroyCompressor(Compressor* compressor);

// The output room compressPiece needs for bytes of input.
size_t compressBound(size_t bytes);

// Compresses bytes of input into raw deflate blocks at out (capacity at least
// compressBound(bytes)), with matches reaching back at most 2^windowBits bytes. last
// ends the stream with a final block; otherwise the output ends on a byte boundary after
// an empty stored block, and the next piece, compressed on its own, may follow it
// directly. Returns the bytes written, 0 on failure.
size_t compressPiece(Compressor* compressor, const uint8_t* in, size_t bytes, uint8_t* out,
                     size_t capacity, bool last, uint32_t windowBits);

// Running checksums: Adler-32 (start with 1) and the CRC-32 of zlib and PNG (start with 0).
uint32_t adler32(uint32_t adler, const uint8_t* data, size_t bytes);
uint32_t crc32(uint32_t crc, const uint8_t* data, size_t bytes);

}  // namespace deflate

// ---- row filters ----

enum PngFilter : uint8_t {
  kPngFilterNone = 0,
  kPngFilterSub = 1,
  kPngFilterUp = 2,
  kPngFilterAverage = 3,
  kPngFilterPaeth = 4,
};

// The filter's cost on a row: the sum over its filtered bytes of |v| with v read as a
// signed byte. prior is the row above, null for the first row of a picture or pass (read
// as zeros); bytesPerPixel 1 to 4 (the left neighbour's distance).
uint32_t pngFilterCost(uint8_t filter, const uint8_t* row, const uint8_t* prior, size_t bytes,
                       uint32_t bytesPerPixel);

// Writes the filtered row (bytes bytes) to out.
void applyPngFilter(uint8_t filter, const uint8_t* row, const uint8_t* prior, size_t bytes,
                    uint32_t bytesPerPixel, uint8_t* out);

// Chooses the row's filter (smallest cost, ties to the lower type) and writes the filter
// type byte and the filtered row to out (1 + bytes bytes). Returns the type.
uint8_t filterPngRow(const uint8_t* row, const uint8_t* prior, size_t bytes, uint32_t bytesPerPixel,
                     uint8_t* out);

// The Adler-32 of two pieces one after the other from the checksums of each: first's,
// second's and second's length.
uint32_t combineAdler32(uint32_t first, uint32_t second, uint64_t secondLength);

// ---- the encoder ----

struct PngFormat {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t colourType = 0;       // 0 grey, 2 RGB, 3 palette indices, 4 grey and alpha, 6 RGBA
  uint32_t paletteColours = 0;   // type 3: entries of palette (1..256) ...
  const uint8_t* palette = nullptr;  // ... of red, green, blue bytes each
  uint32_t gamma = 0;            // gAMA's value (gamma × 100000); 0 writes none
  bool interlaced = false;       // Adam7
  bool hasResolution = false;    // pHYs: pixels per unit across and down, unit 1 = metre
  uint32_t resolutionX = 0;
  uint32_t resolutionY = 0;
  uint8_t resolutionUnit = 0;
};

// How the work is cut: the compression level, the filtered bytes of a band (raised to
// hold at least one row) and the most bands compressed at the same time. The defaults are
// the writers'; tests make bands small to cross many band and group boundaries.
struct PngTuning {
  uint32_t level = 1;
  uint32_t bandBytes = 128 * 1024;
  uint32_t lanes = 4;
};

// The channels of a PNG colour type at bit depth 8; 0 for an unknown type.
uint32_t pngChannels(uint32_t colourType);

// How the rows arrive: all at once (encodePicture) or one call at a time (addRow).
enum class PngInput { WholePicture, Lines };

namespace testing {
// Runs the row filters' baseline (SSE2) kernels even where AVX2 is present.
void forceBaselinePngFilters(bool on);
}  // namespace testing

class PngEncoder {
 public:
  PngEncoder() = default;
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // Takes all its working memory and writes the signature and the chunks before the
  // image data. The format must be valid (sizes 1..10000, a known colour type, a palette
  // of 1..256 entries for type 3; Lines only without interlacing). False on failure, with
  // error() saying why (kBadArgument, kOutOfMemory, kLibraryFailure).
  bool start(DestinationHandle destination, const PngFormat& format, PngInput input,
             const PngTuning& tuning = {});
  // Lines: the next row, width × channels bytes, copied.
  bool addRow(const uint8_t* row);
  // Lines: after the last row, the rest of the stream and IEND.
  bool finish();
  // WholePicture: every row from a view of width pixels of channels bytes (read where
  // it lies when not interlaced), then the rest of the stream and IEND.
  bool encodePicture(ConstImageView rows);

  // The library's error code of the first failure (kOutOfMemory or kLibraryFailure).
  uint32_t error() const { return error_; }

 private:
  struct Band;
  struct Lane;

  bool fail(uint32_t code);
  bool writeChunk(const char type[4], const uint8_t* data, size_t bytes);
  void beginPass(size_t rowBytes);
  bool endStream();
  bool addRowAt(const uint8_t* row, ptrdiff_t stride, bool copy);
  bool compressGroup(bool last);
  bool writeGroup(bool last);
  void compressBand(uint32_t band, uint32_t lane, bool last) noexcept;

  DestinationHandle destination_ = nullptr;
  PngFormat format_{};
  uint32_t level_ = 1;
  uint32_t bytesPerPixel_ = 0;
  size_t maxRowBytes_ = 0;
  size_t bandBytes_ = 0;
  uint32_t laneCount_ = 0;
  uint32_t rowsLeft_ = 0;     // rows still expected
  PngInput input_ = PngInput::WholePicture;
  bool started_ = false;
  bool failed_ = false;
  bool streamStarted_ = false;
  uint32_t error_ = 0;

  Lane* lanes_ = nullptr;     // laneCount_ of them
  Band* bands_ = nullptr;     // laneCount_ of them
  uint32_t bandsUsed_ = 0;    // bands of the group holding rows
  uint8_t* rows_ = nullptr;   // copied rows: laneCount_ regions of bandBytes_
  uint8_t* carried_ = nullptr;  // the row above the group's first, when it was copied
  uint8_t* gather_ = nullptr;   // one row of an interlace pass
  const uint8_t* lastRow_ = nullptr;  // the row above the next one; null at a pass start
  size_t passRowBytes_ = 0;
  bool passChanged_ = false;
  uint32_t adler_ = 1;
};

}  // namespace rvl::imaging
