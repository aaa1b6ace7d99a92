// The fast deflate behind the PNG writer: Intel ISA-L's igzip (levels 1 to 3) and its
// checksums. igzip compresses a whole piece in one call ("stateless"), which suits the
// writer's bands: each band is one piece, compressed on its own, and a piece that is not
// the last ends on a byte boundary with an empty stored block, so the next band's blocks
// can follow it in the same stream. No type of ISA-L leaves this unit.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <new>

#include "external/imaging/memory.h"
#include "external/imaging/png_encoder.h"

namespace rvl::imaging::deflate {

struct Compressor {
  isal_zstream stream;
  uint8_t* levelBuffer = nullptr;
  uint32_t levelBufferSize = 0;
  uint32_t level = 1;
};

namespace {

// The working memory igzip asks for at each level (its "default" sizes).
uint32_t levelBufferBytes(uint32_t level) {
  switch (level) {
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    default: return ISAL_DEF_LVL3_DEFAULT;
  }
}

}  // namespace

Compressor* makeCompressor(uint32_t level) {
  level = std::clamp<uint32_t>(level, kFastestLevel, kBestLevel);
  void* memory = allocate(sizeof(Compressor));
  if (!memory) return nullptr;
  auto* compressor = new (memory) Compressor();
  compressor->level = level;
  compressor->levelBufferSize = levelBufferBytes(level);
  compressor->levelBuffer = static_cast<uint8_t*>(allocate(compressor->levelBufferSize));
  if (!compressor->levelBuffer) {
    destroyCompressor(compressor);
    return nullptr;
  }
  return compressor;
}

void destroyCompressor(Compressor* compressor) {
  if (!compressor) return;
  deallocate(compressor->levelBuffer);
  compressor->~Compressor();
  deallocate(compressor);
}

size_t compressBound(size_t bytes) {
  // Stored blocks of at most 65535 bytes cost 5 bytes each; the rest is room for a block
  // header and the closing empty stored block.
  return bytes + 5 * (bytes / 65535 + 1) + ISAL_DEF_MAX_HDR_SIZE + 64;
}

size_t compressPiece(Compressor* compressor, const uint8_t* in, size_t bytes, uint8_t* out,
                     size_t capacity, bool last, uint32_t windowBits) {
  if (!compressor || !in || !out || bytes > UINT32_MAX || capacity < compressBound(bytes) ||
      windowBits < kSmallestWindowBits || windowBits > kLargestWindowBits)
    return 0;
  isal_zstream& s = compressor->stream;
  isal_deflate_stateless_init(&s);
  s.level = compressor->level;
  s.level_buf = compressor->levelBuffer;
  s.level_buf_size = compressor->levelBufferSize;
  s.gzip_flag = IGZIP_DEFLATE;
  s.hist_bits = uint16_t(windowBits);
  s.end_of_stream = last ? 1 : 0;
  s.flush = last ? NO_FLUSH : FULL_FLUSH;
  // (igzip only reads the input)
  s.next_in = const_cast<uint8_t*>(in);
  s.avail_in = uint32_t(bytes);
  s.next_out = out;
  s.avail_out = uint32_t(std::min<size_t>(capacity, UINT32_MAX));
  if (isal_deflate_stateless(&s) != COMP_OK || s.avail_in != 0) return 0;
  return s.total_out;
}

uint32_t adler32(uint32_t adler, const uint8_t* data, size_t bytes) {
  return isal_adler32(adler, data, bytes);
}

uint32_t crc32(uint32_t crc, const uint8_t* data, size_t bytes) {
  return crc32_gzip_refl(crc, data, bytes);
}

}  // namespace rvl::imaging::deflate
