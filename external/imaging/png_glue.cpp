// PNG: the reader and header reader through libpng, the whole-picture and line writers
// through the library's own encoder (png_encoder.h). libpng's errors arrive as a longjmp
// to the setjmp of the function that called into it; no frame between the two holds an
// object with a destructor, and every failure leaves this unit as a 0 result with the
// last error set.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <new>

#include "external/imaging/file_io.h"
#include "external/imaging/png_encoder.h"

namespace rvl::imaging {

namespace {

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// ---- reading ----

struct MemoryInput {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void readMemory(png_structp png, png_bytep out, size_t count) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (count > in->size - in->at) png_error(png, "truncated");
  std::memcpy(out, in->data + in->at, count);
  in->at += count;
}

void readSource(png_structp png, png_bytep out, size_t count) {
  if (!sourceRead(static_cast<SourceHandle>(png_get_io_ptr(png)), out, count))
    png_error(png, "truncated");
}

// The bytes of compressed image data in the file: the IDAT chunks' data, as much of each
// as the file holds.
uint64_t imageDataBytes(ByteView file) {
  uint64_t total = 0;
  for (size_t at = 8; file.has(at, 8);) {
    const uint64_t length = file.be32(at);
    const uint8_t* type = file.data() + at + 4;
    const uint64_t held = file.size() - at - 8;
    if (std::memcmp(type, "IDAT", 4) == 0) total += std::min(length, held);
    if (std::memcmp(type, "IEND", 4) == 0 || length + 4 > held) break;
    at += size_t(length) + 12;
  }
  return total;
}

// The bytes the image data must inflate to: every row of every pass with its filter byte.
uint64_t rawImageBytes(png_structp png, png_infop info) {
  const uint64_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const uint64_t bits = uint64_t(png_get_bit_depth(png, info)) * png_get_channels(png, info);
  const auto rowBytes = [bits](uint64_t columns) { return (columns * bits + 7) / 8; };
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_ADAM7) return height * (1 + rowBytes(width));
  uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const uint64_t columns = PNG_PASS_COLS(width, pass), rows = PNG_PASS_ROWS(height, pass);
    if (columns && rows) total += rows * (1 + rowBytes(columns));
  }
  return total;
}

// Deflate gives at most 258 bytes for two bits (a length and a distance code of one bit
// each): 1032 bytes for every byte of data.
constexpr uint64_t kMostInflatedPerByte = 1032;

struct ReadJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytep* rows = nullptr;
  Picture* out = nullptr;
  uint32_t error = kCorruptData;
};

void limit(png_structp png) {
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
}

// The protected part of the read: everything libpng may leave by longjmp. Image data
// too short to inflate to the picture is refused before anything is allocated.
bool decodeProtected(ReadJob* job, uint64_t compressedBytes) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  limit(job->png);
  png_read_info(job->png, job->info);
  const uint32_t width = png_get_image_width(job->png, job->info);
  const uint32_t height = png_get_image_height(job->png, job->info);
  if (!pictureSizeOk(width, height)) return false;
  if (rawImageBytes(job->png, job->info) > compressedBytes * kMostInflatedPerByte) return false;
  png_set_expand(job->png);
  png_set_strip_16(job->png);
  png_set_gray_to_rgb(job->png);
  png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);
  if (png_get_rowbytes(job->png, job->info) != size_t(width) * 4) return false;
  if (!allocatePicture(*job->out, width, height)) {
    job->error = kOutOfMemory;
    return false;
  }
  job->rows = allocateArray<png_bytep>(height);
  if (!job->rows) {
    job->error = kOutOfMemory;
    return false;
  }
  for (uint32_t y = 0; y < height; ++y) job->rows[y] = job->out->row(y);
  png_read_image(job->png, job->rows);
  png_read_end(job->png, nullptr);
  return true;
}

bool headerProtected(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  limit(png);
  png_read_info(png, info);
  return true;
}

// ---- writing (png_encoder.h) ----

struct PngLines final : LineWriterData {
  PngEncoder encoder;
  bool writeLine(const uint8_t* row) override { return encoder.addRow(row); }
  bool finish() override { return encoder.finish(); }
};

// The gAMA value of a gamma: gamma × 100000 rounded. Values outside 16 .. 625000000 (as
// libpng, which ignores them on reading) and gammas of 0, below or not a number store
// none (value 0); false for a value too large for the chunk's 31 bits.
bool gammaValue(double gamma, uint32_t& value) {
  value = 0;
  if (!(gamma > 0)) return true;
  const double scaled = std::floor(gamma * 100000 + 0.5);
  if (!(scaled <= 2147483647.0)) return false;
  if (scaled >= 16 && scaled <= 625000000) value = uint32_t(scaled);
  return true;
}

// A pHYs value: rounded to a whole number, 0 for nothing positive, at most 2^31 - 1.
uint32_t resolutionValue(double v) {
  if (!(v > 0)) return 0;
  if (v >= 2147483647.0) return 2147483647u;
  return uint32_t(v + 0.5);
}

// The format of a writer's arguments; false for arguments no PNG of ours can have.
bool pngFormat(uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t bitDepth,
               uint32_t paletteColours, const uint8_t* palette, uint32_t colourType, double gamma,
               bool interlaced, const LineResolution* resolution, PngFormat& format) {
  const uint32_t channels = pngChannels(colourType);
  if (bitDepth != 8 || !channels || !pictureSizeOk(width, height) ||
      uint64_t(width) * channels > rowBytes ||
      (colourType == 3 && (!palette || paletteColours < 1 || paletteColours > 256)))
    return false;
  format = PngFormat{};
  format.width = width;
  format.height = height;
  format.colourType = colourType;
  if (colourType == 3) {
    format.paletteColours = paletteColours;
    format.palette = palette;
  }
  if (!gammaValue(gamma, format.gamma)) return false;
  format.interlaced = interlaced;
  if (resolution) {
    format.hasResolution = true;
    format.resolutionX = resolutionValue(resolution->x);
    format.resolutionY = resolutionValue(resolution->y);
    format.resolutionUnit = resolution->unit == 1 ? 1 : 0;
  }
  return true;
}

}  // namespace

bool decodePNG(ByteView file, Picture& out) {
  MemoryInput input{file.data(), file.size(), 0};
  ReadJob job;
  job.out = &out;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  bool ok = false;
  if (job.png && job.info) {
    png_set_read_fn(job.png, &input, readMemory);
    ok = decodeProtected(&job, imageDataBytes(file));
  } else {
    job.error = kOutOfMemory;
  }
  png_destroy_read_struct(&job.png, &job.info, nullptr);
  deallocate(job.rows);
  if (!ok) {
    platform::globalFree(out.block);
    out.block = nullptr;
    setLastError(job.error);
  }
  return ok;
}

uint32_t IS3GetPNGDimensions(SourceHandle source, uint32_t* width, uint32_t* height,
                             uint32_t* bitsPerPixel, Resolution* resolution) {
  if (!source) return failed(kBadArgument);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info) {
    png_set_read_fn(png, source, readSource);
    ok = headerProtected(png, info);
  }
  if (ok) {
    if (width) *width = png_get_image_width(png, info);
    if (height) *height = png_get_image_height(png, info);
    if (bitsPerPixel) *bitsPerPixel = uint32_t(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    if (resolution) {
      png_uint_32 x = 0, y = 0;
      int unit = 0;
      if (png_get_pHYs(png, info, &x, &y, &unit))
        *resolution = Resolution{x, y, uint32_t(unit)};
      else
        *resolution = Resolution{0, 0, 0};
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok ? 1 : failed(kCorruptData);
}

uint32_t IS3WritePNG(DestinationHandle destination, const uint8_t* pixels, uint32_t width,
                     uint32_t height, uint32_t rowBytes, uint32_t bitDepth,
                     uint32_t paletteColours, const uint8_t* palette, uint32_t colourType,
                     double gamma, uint32_t interlace, const WriteResolution* resolution,
                     uint32_t) {
  ConstImageView rows;
  PngFormat format;
  LineResolution lines{};
  if (resolution) lines = LineResolution{double(resolution->x), double(resolution->y), resolution->unit};
  if (!destination ||
      !writerRows(pixels, width, height, rowBytes, pngChannels(colourType), kGrey8 | kGrey16 | kRGB24 | kRGBA32, rows) ||
      !pngFormat(width, height, rowBytes, bitDepth, paletteColours, palette, colourType, gamma, interlace != 0,
                 resolution ? &lines : nullptr, format))
    return failed(kBadArgument);
  PngEncoder encoder;
  if (!encoder.start(destination, format, PngInput::WholePicture) || !encoder.encodePicture(rows))
    return failed(encoder.error());
  return 1;
}

LineWriterHandle IS3InitWritePNGLines(DestinationHandle destination, uint32_t width,
                                      uint32_t height, uint32_t rowBytes, uint32_t bitDepth,
                                      uint32_t paletteColours, const uint8_t* palette,
                                      uint32_t colourType, double gamma, uint32_t interlace,
                                      const LineResolution* resolution, uint32_t) {
  // One row per call cannot feed the seven passes of an interlaced picture.
  PngFormat format;
  if (!destination || interlace ||
      !pngFormat(width, height, rowBytes, bitDepth, paletteColours, palette, colourType, gamma, false, resolution,
                 format))
    return setLastError(kBadArgument), nullptr;
  PngLines* writer = makeLineWriter<PngLines>(width, height);
  if (!writer) return nullptr;
  if (!writer->encoder.start(destination, format, PngInput::Lines)) {
    setLastError(writer->encoder.error());
    destroyLineWriter(writer);
    return nullptr;
  }
  return writer;
}

}  // namespace rvl::imaging
