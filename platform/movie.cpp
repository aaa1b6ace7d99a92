/*
 * Loads bitmap files into bottom-up 24-bit BGR frames, picks a video compressor from a test
 * setting or RAVELIN_AVI_CODEC, and writes AVI files. aviOpen reserves kMoviOffset zero bytes for
 * headers and opens the movi list. aviCreateVideoStream and then aviSetCompressor must precede
 * aviWriteFrame, which appends one raw or Motion JPEG chunk per frame. aviClose reads the chunk
 * headers back to write the idx1 index, fills in the headers and sizes at the start and trims the
 * file; aviAbandon only closes it. One unlocked MovieHooks value holds the test settings and
 * counters.
 */
#include "platform/movie.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include <new>
#include <utility>

#include <jpeglib.h>

#include "platform/little_endian.h"

namespace rvl::platform {

namespace {

// A chunk or list tag of an AVI file.
void putTag(uint8_t* p, const char* tag) { std::memcpy(p, tag, 4); }

// ---- bitmap files ---------------------------------------------------------------------

// A channel taken out of a pixel by a bit-field mask and scaled to 8 bits.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // Finds the lowest set bit of the mask and counts the run of set bits above it; for example,
  // 0x03E0 gives shift 5 and bits 5.
  explicit Field(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  uint8_t operator()(uint32_t pixel) const {
    if (!mask) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    // Fields of 8 bits or more keep their top 8 bits. Narrower fields scale to 0..255 with
    // rounding: at 5 bits, 31 gives 255 and 16 gives (4080+15)/31 = 132.
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    const uint32_t top = (1u << bits) - 1;
    return uint8_t((v * 255 + top / 2) / top);
  }
};

// Closes the file on every return path of loadBitmap, including an exception from the row buffers.
struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

bool loadBitmap(const char* path, FrameBitmap& frame) {
  FileCloser file{std::fopen(path, "rb")};
  if (!file.f) return false;
  // Room for the 14-byte file header and the largest, 124-byte, info header.
  uint8_t head[14 + 124] = {};
  // The file header and the info header's first four bytes, its size, are read before the rest of
  // the header.
  if (std::fread(head, 1, 18, file.f) != 18 || head[0] != 'B' || head[1] != 'M') return false;
  const uint32_t dataOffset = read32(head + 10);
  const uint32_t infoSize = read32(head + 14);
  // Only the 12-byte core header or headers of 40 to 124 bytes are accepted.
  if (infoSize != 12 && (infoSize < 40 || infoSize > 124)) return false;
  if (std::fread(head + 18, 1, infoSize - 4, file.f) != infoSize - 4) return false;
  const uint8_t* info = head + 14;
  int64_t width, height;
  uint32_t bitCount, compression = 0, coloursUsed = 0;
  if (infoSize == 12) {
    width = read16(info + 4);
    // The core header holds 16-bit sides, and its height is read signed so that a negative,
    // top-down height survives.
    height = int16_t(read16(info + 6));
    bitCount = read16(info + 10);
  } else {
    width = int32_t(read32(info + 4));
    height = int32_t(read32(info + 8));
    bitCount = read16(info + 14);
    compression = read32(info + 16);
    coloursUsed = read32(info + 32);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return false;
  // Uncompressed, or bit fields for 16 and 32 bits.
  Field red, green, blue;
  // At 16 and 32 bits, compression 3 takes its masks from headers of 52 bytes or more, else from
  // the 12 bytes after a 40-byte header; any other header size is refused.
  if (compression == 3 && (bitCount == 16 || bitCount == 32)) {
    uint8_t masks[12];
    if (infoSize >= 52) {
      std::memcpy(masks, info + 40, 12);
    } else if (infoSize != 40 || std::fread(masks, 1, 12, file.f) != 12) {
      return false;
    }
    red = Field(read32(masks));
    green = Field(read32(masks + 4));
    blue = Field(read32(masks + 8));
  } else if (compression != 0) {
    return false;
  } else if (bitCount == 16) {
    red = Field(0x7C00), green = Field(0x03E0), blue = Field(0x001F);
  } else if (bitCount == 32) {
    red = Field(0xFF0000), green = Field(0xFF00), blue = Field(0xFF);
  }
  // The colour table follows the header (three bytes an entry in the old header).
  uint8_t palette[256][3] = {};
  if (bitCount <= 8) {
    // coloursUsed sets the entry count only when it is non-zero and fits the bit depth; otherwise
    // the table has 2^bitCount entries.
    const uint32_t entries = coloursUsed && coloursUsed <= (1u << bitCount) ? coloursUsed : 1u << bitCount;
    const uint32_t entryBytes = infoSize == 12 ? 3 : 4;
    if (std::fseek(file.f, long(14 + infoSize), SEEK_SET) != 0) return false;
    for (uint32_t i = 0; i < entries; ++i) {
      uint8_t e[4];
      if (std::fread(e, 1, entryBytes, file.f) != entryBytes) return false;
      palette[i][0] = e[0];
      palette[i][1] = e[1];
      palette[i][2] = e[2];
    }
  }
  // File rows are padded to whole 32-bit words: 10 pixels at 24 bits take 30 bytes, padded to 32.
  const size_t fileRow = ((size_t(width) * bitCount + 31) / 32) * 4;
  FrameBitmap out;
  out.width = int32_t(width);
  out.height = int32_t(height);
  const size_t rowBytes = out.rowBytes();
  std::vector<uint8_t> row(fileRow);
  out.bits.assign(rowBytes * size_t(height), 0);
  // Pixel rows start at the file header's data offset, wherever that lies.
  if (std::fseek(file.f, long(dataOffset), SEEK_SET) != 0) return false;
  for (int64_t r = 0; r < height; ++r) {
    if (std::fread(row.data(), 1, fileRow, file.f) != fileRow) return false;
    // File rows run bottom first unless the height was negative; ours always do.
    const int64_t bottomUp = topDown ? height - 1 - r : r;
    uint8_t* o = out.bits.data() + size_t(bottomUp) * rowBytes;
    for (int64_t x = 0; x < width; ++x, o += 3) {
      if (bitCount <= 8) {
        const size_t bit = size_t(x) * bitCount;
        // Packed pixels run from each byte's high bit. At 4 bits, pixel 3 starts at bit 12, so it
        // sits in byte 1 with shift 8-4-4 = 0, the low nibble.
        const uint32_t index = (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
        std::memcpy(o, palette[index], 3);
      } else if (bitCount == 24) {
        // 24-bit file pixels are already blue, green, red, the order of the frame.
        std::memcpy(o, &row[size_t(x) * 3], 3);
      } else {
        const uint32_t pixel = bitCount == 16 ? read16(&row[size_t(x) * 2]) : read32(&row[size_t(x) * 4]);
        o[0] = blue(pixel);
        o[1] = green(pixel);
        o[2] = red(pixel);
      }
    }
  }
  // frame is replaced only here, so every early false leaves it as it was.
  frame = std::move(out);
  return true;
}

// ---- compressor choice ---------------------------------------------------------------

struct MovieHooks {
  testing::CompressorChoice choice = testing::CompressorChoice::FromEnvironment;
  WindowHandle lastOwner = nullptr;
  int64_t dialogs = 0;
  uint64_t sizeLimit = 0;
};
// chooseVideoCompressor updates this value on each call, and it has no lock.
MovieHooks hooks;

// The default cap on the whole file, 2^30 bytes; a non-zero setAviSizeLimit replaces it.
constexpr uint64_t kRiffLimit = uint64_t(1) << 30;

// ---- Motion JPEG ------------------------------------------------------------------------

struct JpegFailure {
  // The library's error manager comes first, so the err pointer the library holds can be cast back
  // to this struct and its jump buffer.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Jumps back to the setjmp in encodeJpeg instead of letting the library end the process.
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }
void jpegMessage(j_common_ptr) {}

// Encodes the bottom-up BGR frame as one baseline JPEG (quality 90) into a block from
// malloc; false on failure. No C++ object lives across the jump.
bool encodeJpeg(const FrameBitmap& frame, unsigned char** data, unsigned long* size) {
  jpeg_compress_struct info;
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpegFailed;
  failure.manager.output_message = jpegMessage;
  *data = nullptr;
  *size = 0;
  // Reached again with non-zero after a library error; the partial block from jpeg_mem_dest is
  // freed there.
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    std::free(*data);
    *data = nullptr;
    return false;
  }
  jpeg_create_compress(&info);
  // jpeg_mem_dest allocates and grows *data itself, and the caller releases it with free.
  jpeg_mem_dest(&info, data, size);
  info.image_width = JDIMENSION(frame.width);
  info.image_height = JDIMENSION(frame.height);
  info.input_components = 3;
  // JCS_EXT_BGR lets the frame's BGR bytes go in without swapping.
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t rowBytes = frame.rowBytes();
  while (info.next_scanline < info.image_height) {
    // Scanlines go top first, so scanline n is row height-1-n of the bottom-up bits.
    JSAMPROW row = const_cast<JSAMPROW>(frame.bits.data() + size_t(frame.height - 1 - int32_t(info.next_scanline)) * rowBytes);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool loadBitmapFile(const char* path, FrameBitmap& frame) noexcept {
  if (!path || !*path) return false;
  try {
    return loadBitmap(path, frame);
  } catch (...) {
    return false;  // no memory for the rows
  }
}

bool makeFrameBitmap(const uint8_t* rgb, int32_t width, int32_t height, FrameBitmap& frame) noexcept {
  if (!rgb || width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide) return false;
  try {
    FrameBitmap out;
    out.width = width;
    out.height = height;
    const size_t rowBytes = out.rowBytes();
    out.bits.assign(rowBytes * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* in = rgb + size_t(y) * size_t(width) * 3;
      // Input rows are top-down RGB, width*3 bytes each with no padding; output rows are bottom-up
      // BGR, padded to rowBytes.
      uint8_t* o = out.bits.data() + size_t(height - 1 - y) * rowBytes;
      for (int32_t x = 0; x < width; ++x, in += 3, o += 3) {
        o[0] = in[2];
        o[1] = in[1];
        o[2] = in[0];
      }
    }
    frame = std::move(out);
    return true;
  } catch (...) {
    return false;
  }
}

bool chooseVideoCompressor(WindowHandle owner, VideoCompressor& chosen) noexcept {
  // The owner is recorded and the call counted even when a test choice answers without asking.
  hooks.lastOwner = owner;
  ++hooks.dialogs;
  // A test choice overrides the environment. Cancel returns false and leaves chosen untouched.
  switch (hooks.choice) {
    case testing::CompressorChoice::Uncompressed:
      chosen = VideoCompressor::Uncompressed;
      return true;
    case testing::CompressorChoice::MotionJpeg:
      chosen = VideoCompressor::MotionJpeg;
      return true;
    case testing::CompressorChoice::Cancel:
      return false;
    case testing::CompressorChoice::FromEnvironment:
      break;
  }
  const char* codec = std::getenv("RAVELIN_AVI_CODEC");
  // Only mjpeg, in any case, selects Motion JPEG; an unset or other value gives uncompressed
  // frames.
  chosen = codec && strcasecmp(codec, "mjpeg") == 0 ? VideoCompressor::MotionJpeg : VideoCompressor::Uncompressed;
  return true;
}

// ---- the AVI file --------------------------------------------------------------------------

// Where the `movi` list starts: the header list and a JUNK filler come before it, so the
// headers can be written in place when the file is closed.
constexpr long kMoviOffset = 512;

class AviFile {
 public:
  FILE* file = nullptr;
  bool hasStream = false;
  bool hasCompressor = false;
  // Set by a frame write that failed part way; every later aviWriteFrame returns kAviError.
  bool writeFailed = false;
  VideoCompressor compressor = VideoCompressor::Uncompressed;
  // Treated as milliseconds per frame by the headers built at close.
  uint32_t frameTime = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t frames = 0;
  // The largest chunk payload so far, which the headers use for buffer and rate fields.
  uint32_t largestFrame = 0;
  uint64_t end = 0;  // file offset after the last frame chunk
};

AviFile* aviOpen(const char* path) noexcept {
  if (!path || !*path) return nullptr;
  FILE* f = std::fopen(path, "w+b");
  if (!f) return nullptr;
  // nothrow gives null instead of throwing; the check below handles that together with the write
  // failures.
  AviFile* avi = new (std::nothrow) AviFile;
  // The RIFF header with size 0 (not yet a complete file), room for the headers, and the
  // `movi` list's header.
  uint8_t start[kMoviOffset + 12] = {};
  putTag(start, "RIFF");
  putTag(start + 8, "AVI ");
  putTag(start + kMoviOffset, "LIST");
  putTag(start + kMoviOffset + 8, "movi");
  // On any failure the half-made file is closed and removed.
  if (!avi || std::fwrite(start, 1, sizeof start, f) != sizeof start || std::fflush(f) != 0) {
    delete avi;
    std::fclose(f);
    std::remove(path);
    return nullptr;
  }
  avi->file = f;
  // Frames are appended from here, just after the movi list's 12-byte header.
  avi->end = sizeof start;
  return avi;
}

uint32_t aviCreateVideoStream(AviFile* avi, uint32_t frameTime, int32_t width, int32_t height) noexcept {
  if (!avi) return kAviBadHandle;
  // A file gets one video stream only.
  if (avi->hasStream) return kAviError;
  if (frameTime < 1 || width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide)
    return kAviBadParameter;
  avi->hasStream = true;
  avi->frameTime = frameTime;
  avi->width = width;
  avi->height = height;
  return kAviOk;
}

uint32_t aviSetCompressor(AviFile* avi, VideoCompressor compressor) noexcept {
  if (!avi) return kAviBadHandle;
  if (!avi->hasStream) return kAviError;
  // A second compressor choice is refused with kAviCompressor.
  if (avi->hasCompressor) return kAviCompressor;
  avi->hasCompressor = true;
  avi->compressor = compressor;
  return kAviOk;
}

uint32_t aviWriteFrame(AviFile* avi, const FrameBitmap& frame) noexcept {
  if (!avi) return kAviBadHandle;
  if (!avi->hasStream || !avi->hasCompressor || avi->writeFailed) return kAviError;
  // The frame must match the stream's sides and hold exactly rowBytes times height bytes.
  if (frame.width != avi->width || frame.height != avi->height ||
      frame.bits.size() != frame.rowBytes() * size_t(frame.height))
    return kAviBadFormat;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  const uint8_t* data = frame.bits.data();
  uint64_t size = frame.bits.size();
  if (avi->compressor == VideoCompressor::MotionJpeg) {
    if (!encodeJpeg(frame, &jpeg, &jpegSize)) return kAviError;
    data = jpeg;
    size = jpegSize;
  }
  // The chunk, its pad byte, and at close the index with one more entry.
  const uint64_t limit = hooks.sizeLimit ? hooks.sizeLimit : kRiffLimit;
  // Where the next chunk would begin: the 8-byte chunk header, the payload and a pad byte when the
  // size is odd.
  const uint64_t after = avi->end + 8 + size + (size & 1);
  uint32_t result = kAviOk;
  // Counts the idx1 header and one 16-byte entry per frame, this one included. For example, end
  // 524, a 100-byte payload and no frames yet give 632+8+16 = 656. Refusing here leaves
  // writeFailed unset, so smaller frames may still follow.
  if (after + 8 + 16 * (uint64_t(avi->frames) + 1) > limit) {
    result = kAviFileWrite;
  } else {
    uint8_t head[8];
    // 00dc marks JPEG chunks and 00db raw ones.
    putTag(head, avi->compressor == VideoCompressor::MotionJpeg ? "00dc" : "00db");
    write32(head + 4, uint32_t(size));
    const uint8_t pad = 0;
    if (fseeko(avi->file, off_t(avi->end), SEEK_SET) != 0 || std::fwrite(head, 1, 8, avi->file) != 8 ||
        std::fwrite(data, 1, size_t(size), avi->file) != size ||
        ((size & 1) && std::fwrite(&pad, 1, 1, avi->file) != 1)) {
      // What was written past the last whole frame is cut off at close.
      avi->writeFailed = true;
      result = kAviFileWrite;
    } else {
      avi->end = after;
      ++avi->frames;
      if (size > avi->largestFrame) avi->largestFrame = uint32_t(size);
    }
  }
  // On the raw path jpeg is null, and free does nothing.
  std::free(jpeg);
  return result;
}

namespace {

// Writes the `idx1` index at the end of the frames, reading the chunk headers back from the
// `movi` list. False when the file cannot be read or written.
bool writeIndex(AviFile* avi) {
  // Entries are built 1024 at a time in a 16 KiB stack buffer, whatever the frame count.
  constexpr size_t kBatch = 1024;
  uint8_t entries[kBatch * 16];
  uint8_t head[8];
  putTag(head, "idx1");
  write32(head + 4, avi->frames * 16);
  if (fseeko(avi->file, off_t(avi->end), SEEK_SET) != 0 || std::fwrite(head, 1, 8, avi->file) != 8) return false;
  // The first chunk starts after the movi list's 12-byte header.
  uint64_t readAt = kMoviOffset + 12;
  uint64_t writeAt = avi->end + 8;
  for (uint32_t done = 0; done < avi->frames;) {
    size_t n = 0;
    for (; n < kBatch && done + n < avi->frames; ++n) {
      uint8_t chunk[8];
      if (fseeko(avi->file, off_t(readAt), SEEK_SET) != 0 || std::fread(chunk, 1, 8, avi->file) != 8) return false;
      const uint32_t size = read32(chunk + 4);
      uint8_t* e = entries + n * 16;
      std::memcpy(e, chunk, 4);
      write32(e + 4, 0x10);  // key frame
      // Offsets count from the movi tag at kMoviOffset+8, so the first chunk's offset is 4.
      write32(e + 8, uint32_t(readAt - (kMoviOffset + 8)));
      write32(e + 12, size);
      // Steps over the chunk header, the payload and its pad byte.
      readAt += 8 + uint64_t(size) + (size & 1);
    }
    // Reading chunks and writing entries share one file position, so each side seeks before it
    // reads or writes.
    if (fseeko(avi->file, off_t(writeAt), SEEK_SET) != 0 || std::fwrite(entries, 1, n * 16, avi->file) != n * 16)
      return false;
    writeAt += n * 16;
    done += uint32_t(n);
  }
  return true;
}

// The header list (`hdrl`: `avih`, and the stream's `strl` when there is a stream) and the
// JUNK filler up to the `movi` list.
void buildHeaders(const AviFile* avi, uint64_t riffSize, uint8_t* out) {
  std::memset(out, 0, kMoviOffset);
  putTag(out, "RIFF");
  write32(out + 4, uint32_t(riffSize));
  putTag(out + 8, "AVI ");
  const bool stream = avi->hasStream && avi->hasCompressor;
  // hdrlSize counts the hdrl tag, the avih chunk and, with a stream, the strl list holding strh
  // and strf: 68 without a stream, 68+12+64+48 = 192 with one.
  const uint32_t hdrlSize = 4 + (8 + 56) + (stream ? 12 + (8 + 56) + (8 + 40) : 0);
  uint8_t* p = out + 12;
  putTag(p, "LIST");
  write32(p + 4, hdrlSize);
  putTag(p + 8, "hdrl");
  p += 12;
  putTag(p, "avih");
  write32(p + 4, 56);
  uint8_t* h = p + 8;
  // For example, a frameTime of 40 gives 40000 microseconds per frame.
  write32(h + 0, avi->frameTime * 1000);  // microseconds per frame
  // The maximum bytes per second is the largest frame times the frame rate; 30000 bytes at 40 ms
  // give 750000.
  if (avi->frameTime) write32(h + 4, uint32_t(uint64_t(avi->largestFrame) * 1000 / avi->frameTime));
  write32(h + 12, 0x10);  // has an index
  write32(h + 16, avi->frames);
  write32(h + 24, stream ? 1 : 0);
  write32(h + 28, avi->largestFrame);
  write32(h + 32, uint32_t(avi->width));
  write32(h + 36, uint32_t(avi->height));
  p += 8 + 56;
  if (stream) {
    const bool mjpeg = avi->compressor == VideoCompressor::MotionJpeg;
    putTag(p, "LIST");
    write32(p + 4, 4 + (8 + 56) + (8 + 40));
    putTag(p + 8, "strl");
    p += 12;
    putTag(p, "strh");
    write32(p + 4, 56);
    uint8_t* s = p + 8;
    putTag(s, "vids");
    if (mjpeg) putTag(s + 4, "MJPG");
    write32(s + 20, avi->frameTime);  // scale
    // With frameTime 40 the rate is 1000/40 = 25 frames per second.
    write32(s + 24, 1000);            // rate: frames per second = rate / scale
    write32(s + 32, avi->frames);
    write32(s + 36, avi->largestFrame);
    write16(s + 52, uint32_t(avi->width));
    write16(s + 54, uint32_t(avi->height));
    p += 8 + 56;
    putTag(p, "strf");
    write32(p + 4, 40);
    uint8_t* b = p + 8;
    write32(b, 40);
    write32(b + 4, uint32_t(avi->width));
    write32(b + 8, uint32_t(avi->height));
    write16(b + 12, 1);
    write16(b + 14, 24);
    if (mjpeg) putTag(b + 16, "MJPG");
    // The size of one raw 24-bit frame with rows padded to 4 bytes: 10 wide by 2 high gives 32*2 =
    // 64.
    write32(b + 20, uint32_t(((size_t(avi->width) * 3 + 3) & ~size_t(3)) * size_t(avi->height)));
    p += 8 + 40;
  }
  putTag(p, "JUNK");
  // JUNK fills the rest up to the movi list, minus its own 8-byte header: with a stream, p is at
  // 212, so the size is 512-212-8 = 292.
  write32(p + 4, uint32_t(kMoviOffset - (p - out) - 8));
}

}  // namespace

void aviClose(AviFile* avi) noexcept {
  if (!avi) return;
  // When the index fails, the headers are skipped and the RIFF size stays 0 from aviOpen.
  bool ok = writeIndex(avi);
  // The end of the file: the frames, the idx1 header and 16 bytes per entry.
  const uint64_t fileEnd = avi->end + 8 + uint64_t(avi->frames) * 16;
  if (ok) {
    uint8_t headers[kMoviOffset + 12];
    // The RIFF size leaves out the 8 bytes of the RIFF tag and size field.
    buildHeaders(avi, fileEnd - 8, headers);
    putTag(headers + kMoviOffset, "LIST");
    // The movi list size runs from its list type to the end of the last whole frame chunk.
    write32(headers + kMoviOffset + 4, uint32_t(avi->end - (kMoviOffset + 8)));
    putTag(headers + kMoviOffset + 8, "movi");
    ok = fseeko(avi->file, 0, SEEK_SET) == 0 && std::fwrite(headers, 1, sizeof headers, avi->file) == sizeof headers &&
         std::fflush(avi->file) == 0;
    // Nothing after the index (a frame whose writing failed half way).
    if (ok) ok = ftruncate(fileno(avi->file), off_t(fileEnd)) == 0;
  }
  // The handle is freed whatever the outcome, so it must not be used again.
  std::fclose(avi->file);
  delete avi;
}

void aviAbandon(AviFile* avi) noexcept {
  if (!avi) return;
  // Closes without an index or headers, leaving the file as written so far with a RIFF size of 0.
  std::fclose(avi->file);
  delete avi;
}

namespace testing {

void setCompressorChoice(CompressorChoice choice) { hooks.choice = choice; }
WindowHandle lastCompressorOwner() { return hooks.lastOwner; }
int64_t compressorDialogCount() { return hooks.dialogs; }
void setAviSizeLimit(uint64_t bytes) { hooks.sizeLimit = bytes; }
// Restores the environment's choice, no owner, zero dialogs and the default size limit.
void resetMovieHooks() { hooks = MovieHooks{}; }

}  // namespace testing

}  // namespace rvl::platform
