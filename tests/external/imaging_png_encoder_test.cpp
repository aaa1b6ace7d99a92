// The PNG encoder: row filters against their definitions, the deflate pieces and the
// Adler-32 join against zlib, and files from both writers read back by libpng (and
// ImageMagick where installed) to exactly the samples written.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "external/imaging/file_io.h"
#include "external/imaging/imaging.h"
#include "external/imaging/png_encoder.h"
#include "external/imaging/row_bands.h"
#include "frame/parallel_rows.h"
#include "support/engine_fixture.h"
#include "support/file_scratch.h"
#include "support/image_magick.h"
#include "support/layer_fixture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

// ---- pictures ----

uint32_t hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352d;
  v ^= v >> 15;
  v *= 0x846ca68b;
  v ^= v >> 16;
  return v;
}

enum Content { kFlat, kNoisy, kPainting };

// w x h pixels of channels bytes: one colour; random bytes; or soft gradients with a few
// soft-edged blobs and noise of +-2.
std::vector<uint8_t> picture(Content content, uint32_t w, uint32_t h, uint32_t channels, uint32_t seed = 1) {
  std::vector<uint8_t> p(size_t(w) * h * channels);
  // A wave across the picture from tables of each column's and row's sine and cosine.
  std::vector<double> sx(w + 40 * channels), cx(w + 40 * channels), sy(h), cy(h);
  for (size_t x = 0; x < sx.size(); ++x) sx[x] = std::sin(x / 23.0), cx[x] = std::cos(x / 23.0);
  for (size_t y = 0; y < h; ++y) sy[y] = std::sin(y / 31.0), cy[y] = std::cos(y / 31.0);
  struct Blob {
    double x, y, r2;
  };
  Blob blobs[4];
  for (uint32_t b = 0; b < 4; ++b) {
    const double r = 3 + hash(seed + b + 17) % 40;
    blobs[b] = {double(hash(seed + b) % w), double(hash(seed + b + 9) % h), r * r};
  }
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < channels; ++c) {
        const size_t i = (size_t(y) * w + x) * channels + c;
        if (content == kFlat) {
          p[i] = uint8_t(200 - 20 * c);
        } else if (content == kNoisy) {
          p[i] = uint8_t(hash(uint32_t(i) * 2654435761u + seed));
        } else {
          const size_t u = x + 40 * c;
          double v = 60 + 120.0 * x / w + 50.0 * y / h + 30 * (sx[u] * cy[y] + cx[u] * sy[y]);
          for (uint32_t b = 0; b < 4; ++b) {
            const double d2 = ((x - blobs[b].x) * (x - blobs[b].x) + (y - blobs[b].y) * (y - blobs[b].y)) / blobs[b].r2;
            if (d2 < 1) v += ((hash(seed + b * 3 + c) % 256) - v) * (1 - d2) * (1 - d2) * 0.7;
          }
          v += int(hash(uint32_t(i) + seed) % 5) - 2;
          p[i] = uint8_t(std::clamp(v, 0.0, 255.0) + 0.5);
        }
      }
  return p;
}

// ---- reference filters, straight from the format's definition ----

uint8_t paethReference(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  if (pb <= pc) return uint8_t(b);
  return uint8_t(c);
}

std::vector<uint8_t> filterReference(uint8_t filter, const std::vector<uint8_t>& row, const uint8_t* prior,
                                     uint32_t bpp) {
  std::vector<uint8_t> out(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = prior ? prior[i] : 0;
    const int c = prior && i >= bpp ? prior[i - bpp] : 0;
    int guess = 0;
    switch (filter) {
      case 1: guess = a; break;
      case 2: guess = b; break;
      case 3: guess = (a + b) / 2; break;
      case 4: guess = paethReference(a, b, c); break;
      default: break;
    }
    out[i] = uint8_t(row[i] - guess);
  }
  return out;
}

uint32_t costReference(const std::vector<uint8_t>& filtered) {
  uint32_t sum = 0;
  for (uint8_t v : filtered) sum += uint32_t(std::abs(int(int8_t(v))));
  return sum;
}

// Runs f with the AVX2 kernels (where the processor has them) and with the baseline.
template <class F>
void bothKernels(F&& f) {
  for (bool baseline : {false, true}) {
    SCOPED_TRACE(baseline ? "baseline kernels" : "best kernels");
    imaging::testing::forceBaselinePngFilters(baseline);
    f();
  }
  imaging::testing::forceBaselinePngFilters(false);
}

// ---- reading back ----

struct Decoded {
  bool ok = false;
  uint32_t width = 0, height = 0;
  int colourType = -1, bitDepth = 0, interlace = -1;
  std::vector<uint8_t> samples;  // rows of width x channels bytes
  std::vector<uint8_t> palette;  // red, green, blue
  int warnings = 0;
};

struct Input {
  const uint8_t* data;
  size_t size, at;
};
void readInput(png_structp png, png_bytep out, size_t count) {
  auto* in = static_cast<Input*>(png_get_io_ptr(png));
  if (count > in->size - in->at) png_error(png, "truncated");
  std::memcpy(out, in->data + in->at, count);
  in->at += count;
}
void noteWarning(png_structp png, png_const_charp) { ++static_cast<Decoded*>(png_get_error_ptr(png))->warnings; }

// libpng's read without transformations; only what lives outside this frame changes
// between setjmp and a longjmp.
bool readProtected(png_structp png, png_infop info, Decoded* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->colourType = png_get_color_type(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  out->interlace = png_get_interlace_type(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  png_bytepp rows = png_get_rows(png, info);
  out->samples.resize(rowBytes * out->height);
  for (uint32_t y = 0; y < out->height; ++y) std::memcpy(&out->samples[y * rowBytes], rows[y], rowBytes);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries))
    for (int i = 0; i < entries; ++i) out->palette.insert(out->palette.end(), {palette[i].red, palette[i].green, palette[i].blue});
  return true;
}

Decoded decodeWithLibpng(const std::vector<uint8_t>& file) {
  Decoded out;
  Input in{file.data(), file.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out, nullptr, noteWarning);
  png_infop info = png_create_info_struct(png);
  png_set_user_limits(png, 100000, 100000);
  png_set_read_fn(png, &in, readInput);
  out.ok = readProtected(png, info, &out);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

// A destination in memory (the encoder writes through the destination's FILE).
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&data_, &size_)), destination_{file_, false} {}
  ~MemoryFile() {
    if (file_) std::fclose(file_);
    std::free(data_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  DestinationHandle handle() { return &destination_; }
  std::vector<uint8_t> bytes() {
    std::fflush(file_);
    return std::vector<uint8_t>(data_, data_ + size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
  DestinationData destination_;
};

std::vector<uint8_t> writeWhole(const std::vector<uint8_t>& p, uint32_t w, uint32_t h, uint32_t colourType,
                                uint32_t interlace = 0, const uint8_t* palette = nullptr) {
  MemoryFile f;
  const uint32_t channels = pngChannels(colourType);
  EXPECT_EQ(IS3WritePNG(f.handle(), p.data(), w, h, w * channels, 8, palette ? 256 : 0, palette, colourType, 0,
                        interlace, nullptr, 0),
            1u);
  return f.bytes();
}

std::vector<uint8_t> writeLines(const std::vector<uint8_t>& p, uint32_t w, uint32_t h, uint32_t colourType,
                                const uint8_t* palette = nullptr) {
  MemoryFile f;
  const uint32_t channels = pngChannels(colourType);
  LineWriterHandle lines =
      IS3InitWritePNGLines(f.handle(), w, h, w * channels, 8, palette ? 256 : 0, palette, colourType, 0, 0, nullptr, 0);
  EXPECT_NE(lines, nullptr);
  for (uint32_t y = 0; y < h; ++y) EXPECT_EQ(IS3WriteNextLine(lines, p.data() + size_t(y) * w * channels), 1u);
  EXPECT_EQ(IS3DestroyWriteLines(lines), 1u);
  return f.bytes();
}

std::vector<uint8_t> encodeTuned(const std::vector<uint8_t>& p, uint32_t w, uint32_t h, uint32_t colourType,
                                 const PngTuning& tuning, PngInput input) {
  MemoryFile f;
  PngFormat format;
  format.width = w;
  format.height = h;
  format.colourType = colourType;
  const uint32_t channels = pngChannels(colourType);
  PngEncoder encoder;
  bool ok = encoder.start(f.handle(), format, input, tuning);
  if (input == PngInput::WholePicture) {
    ok = ok && encoder.encodePicture(imageView(p.data(), w, h, int64_t(w) * channels, channels));
  } else {
    for (uint32_t y = 0; y < h && ok; ++y) ok = encoder.addRow(p.data() + size_t(y) * w * channels);
    ok = ok && encoder.finish();
  }
  EXPECT_TRUE(ok);
  return f.bytes();
}

// The chunks of a PNG file in order, each checked against its CRC (zlib's).
struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};
std::vector<Chunk> chunksOf(const std::vector<uint8_t>& file) {
  std::vector<Chunk> chunks;
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(file.size() >= 8 && std::equal(signature, signature + 8, file.begin()));
  const auto be32 = [&](size_t at) {
    return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
  };
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = be32(at);
    if (length > file.size() - at - 12) {
      ADD_FAILURE() << "chunk runs past the end";
      break;
    }
    Chunk c{std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8),
            std::vector<uint8_t>(file.begin() + long(at) + 8, file.begin() + long(at) + 8 + length)};
    const uint32_t crc = uint32_t(::crc32(0, file.data() + at + 4, 4 + length));
    EXPECT_EQ(be32(at + 8 + length), crc) << c.type;
    chunks.push_back(std::move(c));
    at += 12 + size_t(length);
  }
  return chunks;
}

// The chunk types in order, IDAT chunks counted.
std::vector<std::string> layoutOf(const std::vector<uint8_t>& file) {
  std::vector<std::string> types;
  for (const Chunk& c : chunksOf(file)) types.push_back(c.type);
  return types;
}

// ---- filters ----

using ImagingPngEncoder = EngineTest;

TEST_F(ImagingPngEncoder, FiltersMatchTheirDefinitions) {
  bothKernels([] {
    for (uint32_t bpp = 1; bpp <= 4; ++bpp)
      for (size_t length : {1, 2, 3, 5, 15, 16, 17, 31, 32, 33, 36, 63, 64, 65, 100, 257, 4099}) {
        for (int kind = 0; kind < 3; ++kind) {
          SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " length " << length << " rows " << kind);
          // Random rows; smooth rows (small differences, so filters tie or reach 0); a
          // row equal to the one above.
          std::vector<uint8_t> row(length), above(length);
          for (size_t i = 0; i < length; ++i) {
            above[i] = uint8_t(hash(uint32_t(i * 7 + length)));
            row[i] = kind == 0 ? uint8_t(hash(uint32_t(i + 1000 * length)))
                     : kind == 1 ? uint8_t(100 + i / bpp % 3 + (hash(uint32_t(i)) & 1))
                                 : above[i];
            if (kind == 1) above[i] = uint8_t(row[i] + 1 - int(hash(uint32_t(i + 5)) % 3));
          }
          for (const uint8_t* prior : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(above.data())}) {
            uint32_t bestCost = UINT32_MAX;
            uint8_t best = 0;
            for (uint8_t filter = 0; filter <= 4; ++filter) {
              const auto want = filterReference(filter, row, prior, bpp);
              std::vector<uint8_t> got(length, 0xEE);
              applyPngFilter(filter, row.data(), prior, length, bpp, got.data());
              EXPECT_EQ(got, want) << "filter " << int(filter) << (prior ? "" : " first row");
              const uint32_t cost = costReference(want);
              EXPECT_EQ(pngFilterCost(filter, row.data(), prior, length, bpp), cost) << "filter " << int(filter);
              if (cost < bestCost) bestCost = cost, best = filter;
            }
            std::vector<uint8_t> out(length + 1, 0xEE);
            EXPECT_EQ(filterPngRow(row.data(), prior, length, bpp, out.data()), best);
            EXPECT_EQ(out[0], best);
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end()), filterReference(best, row, prior, bpp));
          }
        }
      }
  });
}

TEST_F(ImagingPngEncoder, FilterChoiceKeepsTheLowerTypeOnTies) {
  // A row of zeros under a row of zeros costs 0 with every filter: None. A row equal to
  // the one above (and not flat): Up, at 0. A row of one repeated pixel without a row
  // above: Sub, which leaves only the first pixel.
  const std::vector<uint8_t> zeros(40, 0);
  std::vector<uint8_t> out(41);
  EXPECT_EQ(filterPngRow(zeros.data(), zeros.data(), 40, 4, out.data()), kPngFilterNone);
  std::vector<uint8_t> row(40);
  for (size_t i = 0; i < 40; ++i) row[i] = uint8_t(17 * i + 3);
  EXPECT_EQ(filterPngRow(row.data(), row.data(), 40, 4, out.data()), kPngFilterUp);
  for (size_t i = 0; i < 40; ++i) row[i] = uint8_t(90 + i % 4);
  EXPECT_EQ(filterPngRow(row.data(), nullptr, 40, 4, out.data()), kPngFilterSub);
  EXPECT_EQ(std::count(out.begin() + 5, out.end(), 0), 36);
}

// Paeth against its definition for all 2^24 (left, above, above-left) triples, through the
// vector kernels: rows of one byte per pixel where the row above walks a sequence that holds
// every ordered pair of bytes once (a de Bruijn sequence), one row per left value.
TEST_F(ImagingPngEncoder, PaethMatchesItsDefinitionForEveryTriple) {
  std::vector<uint8_t> sequence;
  {
    // Lyndon-word construction of the de Bruijn sequence of order 2 over 256 symbols.
    std::vector<int> a(3, 0);
    std::vector<uint8_t> s;
    const auto db = [&](auto&& self, int t, int p) -> void {
      if (t > 2) {
        if (2 % p == 0)
          for (int j = 1; j <= p; ++j) s.push_back(uint8_t(a[size_t(j)]));
        return;
      }
      a[size_t(t)] = a[size_t(t - p)];
      self(self, t + 1, p);
      for (int j = a[size_t(t - p)] + 1; j < 256; ++j) {
        a[size_t(t)] = j;
        self(self, t + 1, t);
      }
    };
    db(db, 1, 1);
    sequence = s;
    sequence.push_back(s[0]);
  }
  ASSERT_EQ(sequence.size(), 65537u);
  bothKernels([&] {
    const size_t n = sequence.size();
    std::vector<uint8_t> row(n), out(n);
    int wrong = 0;
    for (int left = 0; left < 256 && wrong < 5; ++left) {
      // Every byte is the left neighbour of the next; row[i] itself only shifts the result.
      std::fill(row.begin(), row.end(), uint8_t(left));
      applyPngFilter(kPngFilterPaeth, row.data(), sequence.data(), n, 1, out.data());
      for (size_t i = 1; i < n && wrong < 5; ++i) {
        const uint8_t guess = uint8_t(row[i] - out[i]);
        if (guess != paethReference(left, sequence[i], sequence[i - 1])) {
          ++wrong;
          ADD_FAILURE() << "a " << left << " b " << int(sequence[i]) << " c " << int(sequence[i - 1]);
        }
      }
    }
  });
}

// ---- deflate pieces and checksums ----

TEST_F(ImagingPngEncoder, Adler32JoinsPieces) {
  const auto data = picture(kNoisy, 200000, 1, 1);
  for (size_t split : {size_t(0), size_t(1), size_t(5552), size_t(65521), size_t(65522), size_t(131042), data.size()}) {
    const uint32_t first = uint32_t(::adler32(1, data.data(), uInt(split)));
    const uint32_t second = uint32_t(::adler32(1, data.data() + split, uInt(data.size() - split)));
    EXPECT_EQ(combineAdler32(first, second, data.size() - split), uint32_t(::adler32(1, data.data(), uInt(data.size()))))
        << split;
    EXPECT_EQ(deflate::adler32(1, data.data(), split), first);
  }
  EXPECT_EQ(deflate::crc32(0, data.data(), data.size()), uint32_t(::crc32(0, data.data(), uInt(data.size()))));
}

// Pieces compressed on their own, one after another, with any window, make one stream that
// zlib inflates to the input; incompressible pieces stay within compressBound.
TEST_F(ImagingPngEncoder, DeflatePiecesJoinIntoOneStream) {
  const auto noisy = picture(kNoisy, 300000, 1, 1), painted = picture(kPainting, 600, 200, 3);
  std::vector<uint8_t> input(noisy);
  input.insert(input.end(), painted.begin(), painted.end());
  input.insert(input.end(), 70000, 0);
  for (uint32_t level = deflate::kFastestLevel; level <= deflate::kBestLevel; ++level) {
    deflate::Compressor* compressor = deflate::makeCompressor(level);
    ASSERT_NE(compressor, nullptr);
    std::vector<uint8_t> stream = {0x78, 0x01};
    const size_t pieces[] = {1, 65535, 65536, 200000, 333, 400000, input.size()};
    size_t at = 0;
    for (size_t k = 0; at < input.size(); ++k) {
      const size_t bytes = std::min(pieces[k % 7], input.size() - at);
      std::vector<uint8_t> out(deflate::compressBound(bytes));
      const bool last = at + bytes == input.size();
      const uint32_t window = k % 2 ? deflate::kLargestWindowBits : 4;
      const size_t written = deflate::compressPiece(compressor, input.data() + at, bytes, out.data(), out.size(), last, window);
      ASSERT_GT(written, 0u);
      stream.insert(stream.end(), out.begin(), out.begin() + long(written));
      at += bytes;
    }
    const uint32_t adler = uint32_t(::adler32(1, input.data(), uInt(input.size())));
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(uint8_t(adler >> shift));
    std::vector<uint8_t> back(input.size() + 1);
    uLongf backSize = back.size();
    ASSERT_EQ(uncompress(back.data(), &backSize, stream.data(), uLong(stream.size())), Z_OK) << "level " << level;
    back.resize(backSize);
    EXPECT_TRUE(back == input) << "level " << level;
    // Too little room, or a window outside 2^1 .. 2^15, is refused.
    std::vector<uint8_t> small(deflate::compressBound(1000) - 1);
    EXPECT_EQ(deflate::compressPiece(compressor, input.data(), 1000, small.data(), small.size(), true, 15), 0u);
    std::vector<uint8_t> room(deflate::compressBound(1000));
    EXPECT_EQ(deflate::compressPiece(compressor, input.data(), 1000, room.data(), room.size(), true, 0), 0u);
    EXPECT_EQ(deflate::compressPiece(compressor, input.data(), 1000, room.data(), room.size(), true, 16), 0u);
    deflate::destroyCompressor(compressor);
  }
}

// ---- whole files ----

// Every colour type, the sizes at the edges and contents that compress to almost nothing,
// not at all and in between, from both writers (and Adam7 from the whole-picture one):
// libpng reads exactly the samples written, with nothing left over or missing. Both
// writers cut the stream into the same chunks. (The deflate blocks themselves are
// igzip's choice and are not compared byte for byte.)
TEST_F(ImagingPngEncoder, FilesDecodeToExactlyThePixelsWritten) {
  std::vector<uint8_t> palette(768);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(hash(uint32_t(i)));
  struct Size {
    uint32_t w, h;
  };
  const Size sizes[] = {{1, 1}, {7, 5}, {333, 17}, {10000, 1}, {1, 10000}};
  for (uint32_t colourType : {0u, 2u, 3u, 4u, 6u})
    for (const Size s : sizes)
      for (Content content : {kFlat, kNoisy, kPainting}) {
        SCOPED_TRACE(::testing::Message() << "type " << colourType << " " << s.w << " x " << s.h << " content " << content);
        const uint32_t channels = pngChannels(colourType);
        const auto p = picture(content, s.w, s.h, channels, s.w + colourType);
        const uint8_t* pal = colourType == 3 ? palette.data() : nullptr;
        const auto whole = writeWhole(p, s.w, s.h, colourType, 0, pal);
        for (int form = 0; form < 3; ++form) {
          SCOPED_TRACE(form == 0 ? "whole" : form == 1 ? "lines" : "interlaced");
          const auto file = form == 0 ? whole : form == 1 ? writeLines(p, s.w, s.h, colourType, pal)
                                                          : writeWhole(p, s.w, s.h, colourType, 1, pal);
          if (form == 1) {
            EXPECT_EQ(layoutOf(file), layoutOf(whole));
          }
          const Decoded d = decodeWithLibpng(file);
          ASSERT_TRUE(d.ok);
          EXPECT_EQ(d.warnings, 0);
          EXPECT_EQ(d.width, s.w);
          EXPECT_EQ(d.height, s.h);
          EXPECT_EQ(d.colourType, int(colourType));
          EXPECT_EQ(d.bitDepth, 8);
          EXPECT_EQ(d.interlace, form == 2 ? 1 : 0);
          EXPECT_TRUE(d.samples == p);
          if (colourType == 3) {
            EXPECT_TRUE(d.palette == palette);
          }
        }
      }
}

// Rows with bytes after their pixels (a pitch above width x channels) are read where they
// lie: the padding never reaches the file.
TEST_F(ImagingPngEncoder, PaddedRowsAreReadWhereTheyLie) {
  const uint32_t w = 7, h = 5, pitch = 7 * 3 + 5;
  const auto packed = picture(kPainting, w, h, 3);
  std::vector<uint8_t> padded(size_t(pitch) * h, 0xA5);
  for (uint32_t y = 0; y < h; ++y) std::copy_n(packed.begin() + long(y * w * 3), w * 3, padded.begin() + long(y * pitch));
  MemoryFile f;
  ASSERT_EQ(IS3WritePNG(f.handle(), padded.data(), w, h, pitch, 8, 0, nullptr, 2, 0, 0, nullptr, 0), 1u);
  const Decoded d = decodeWithLibpng(f.bytes());
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.samples == packed);
}

// Bands and groups: bands of one row and three lanes cross every boundary the pipeline
// has. However the bands are run (in order, last first, on several threads) and whichever
// writer takes the rows, the stream is cut into the same chunks and decodes exactly.
std::vector<int> bandOrder;
void lastFirstBands(int64_t rows, int64_t, void* context, BandBody body) noexcept {
  for (int64_t b = rows - 1; b >= 0; --b) {
    bandOrder.push_back(int(b));
    body(context, b, b + 1);
  }
}
void threadedBands(int64_t rows, int64_t, void* context, BandBody body) noexcept {
  parallelRows(int32_t(rows), 1, 0, [&](int32_t first, int32_t end, int32_t) { body(context, first, end); });
}

TEST_F(ImagingPngEncoder, BandsDecodeTheSameHoweverTheyRun) {
  const uint32_t w = 61, h = 97;
  for (uint32_t colourType : {2u, 6u}) {
    SCOPED_TRACE(colourType);
    const uint32_t channels = pngChannels(colourType);
    const auto p = picture(kPainting, w, h, channels);
    for (const PngTuning tuning : {PngTuning{1, 1, 3}, PngTuning{1, 700, 2}, PngTuning{3, 5000, 4}, PngTuning{}}) {
      SCOPED_TRACE(::testing::Message() << "band " << tuning.bandBytes << " lanes " << tuning.lanes);
      const auto alone = encodeTuned(p, w, h, colourType, tuning, PngInput::WholePicture);
      const auto layout = layoutOf(alone);
      const auto check = [&](const std::vector<uint8_t>& file, const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(layoutOf(file), layout);
        const Decoded d = decodeWithLibpng(file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.warnings, 0);
        EXPECT_TRUE(d.samples == p);
      };
      check(alone, "whole, in order");
      check(encodeTuned(p, w, h, colourType, tuning, PngInput::Lines), "lines, in order");
      bandOrder.clear();
      const BandRunner engineRunner = setBandRunner(lastFirstBands);
      check(encodeTuned(p, w, h, colourType, tuning, PngInput::Lines), "lines, last first");
      rvl::testing::setParallelRowWorkers(2);
      setBandRunner(threadedBands);
      check(encodeTuned(p, w, h, colourType, tuning, PngInput::WholePicture), "whole, threads");
      setBandRunner(engineRunner);
      rvl::testing::setParallelRowWorkers(0);
      // One IDAT chunk per group: with one-row bands, three rows per group.
      if (tuning.bandBytes == 1) {
        EXPECT_EQ(std::count(layout.begin(), layout.end(), "IDAT"), long((h + 2) / 3));
      }
    }
  }
  EXPECT_FALSE(bandOrder.empty());
}

TEST_F(ImagingPngEncoder, ChunksFollowTheLayout) {
  std::vector<uint8_t> palette(768, 7);
  const auto indices = picture(kNoisy, 9, 4, 1);
  const WriteResolution resolution{3780, 2835, 1};
  MemoryFile f;
  ASSERT_EQ(IS3WritePNG(f.handle(), indices.data(), 9, 4, 9, 8, 16, palette.data(), 3, 0.45455, 0, &resolution, 0), 1u);
  const auto chunks = chunksOf(f.bytes());
  ASSERT_GE(chunks.size(), 6u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[0].data, (std::vector<uint8_t>{0, 0, 0, 9, 0, 0, 0, 4, 8, 3, 0, 0, 0}));
  EXPECT_EQ(chunks[1].type, "gAMA");
  EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{0, 0, 0xB1, 0x8F}));  // 45455
  EXPECT_EQ(chunks[2].type, "PLTE");
  EXPECT_EQ(chunks[2].data.size(), 48u);
  EXPECT_EQ(chunks[3].type, "pHYs");
  EXPECT_EQ(chunks[3].data, (std::vector<uint8_t>{0, 0, 0x0E, 0xC4, 0, 0, 0x0B, 0x13, 1}));
  for (size_t i = 4; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT");
  EXPECT_EQ(chunks.back().type, "IEND");
  EXPECT_TRUE(chunks.back().data.empty());
  // A zlib stream: deflate, 32 KiB window, header a multiple of 31.
  const auto& idat = chunks[4].data;
  EXPECT_EQ(idat[0], 0x78);
  EXPECT_EQ((idat[0] * 256 + idat[1]) % 31, 0);

  // A gamma whose value would be below 16 is not stored; resolution unit 0 stays 0.
  MemoryFile plain;
  const WriteResolution aspect{1, 2, 0};
  const auto rgb = picture(kFlat, 3, 3, 3);
  ASSERT_EQ(IS3WritePNG(plain.handle(), rgb.data(), 3, 3, 9, 8, 0, nullptr, 2, 0.00015, 0, &aspect, 0), 1u);
  const auto plainChunks = chunksOf(plain.bytes());
  ASSERT_EQ(plainChunks.size(), 4u);
  EXPECT_EQ(plainChunks[1].type, "pHYs");
  EXPECT_EQ(plainChunks[1].data, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 2, 0}));
}

// The page export and the picture-file writer keep their settings: colour type 2 or 6, bit
// depth 8, no interlacing, pHYs in pixels per metre (96 dpi: 3779.5 rounded for the
// export, 300 dpi truncated to 11811 for the file writer).
class ImagingPngPage : public LayerFixture {};

TEST_F(ImagingPngPage, PageExportAndFileWriterKeepTheirChunks) {
  Scratch scratch;
  struct Case {
    const char* name;
    int colourType;
    uint32_t perMetre;
  };
  const std::string rgb = scratch.path("rgb.png"), rgba = scratch.path("rgba.png"), file = scratch.path("file.png");
  EXPECT_EQ(RVL_SavePageToFileRGB24(rgb.c_str(), ".png", 96), 0);
  EXPECT_EQ(RVL_SavePageToFileRGB32(rgba.c_str(), ".PNG", 96), 0);
  const auto pixels = picture(kPainting, 5, 3, 3);
  ASSERT_EQ(RVL_WriteToFileRGB24(pixels.data(), 5, 3, file.c_str(), ".png", 300), 1);
  for (const Case c : {Case{"rgb.png", 2, 3780}, Case{"rgba.png", 6, 3780}, Case{"file.png", 2, 11811}}) {
    SCOPED_TRACE(c.name);
    const auto chunks = chunksOf(readBytes(scratch.path(c.name)));
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data[8], 8);
    EXPECT_EQ(chunks[0].data[9], c.colourType);
    EXPECT_EQ(chunks[0].data[12], 0);
    EXPECT_EQ(chunks[1].type, "pHYs");
    const uint8_t m[4] = {uint8_t(c.perMetre >> 24), uint8_t(c.perMetre >> 16), uint8_t(c.perMetre >> 8), uint8_t(c.perMetre)};
    EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{m[0], m[1], m[2], m[3], m[0], m[1], m[2], m[3], 1}));
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks.back().type, "IEND");
  }
  const Decoded d = decodeWithLibpng(readBytes(file));
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.samples == pixels);
}

// ---- ImageMagick ----

TEST_F(ImagingPngEncoder, ImageMagickReadsWhatWeWrite) {
  if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick (identify, convert) is not installed";
  Scratch scratch;
  struct Size {
    int w, h;
  };
  for (int channels : {3, 4})
    for (const Size s : {Size{1, 1}, Size{333, 17}, Size{10000, 1}, Size{1, 10000}})
      for (Content content : {kNoisy, kPainting}) {
        SCOPED_TRACE(::testing::Message() << channels << " channels " << s.w << " x " << s.h << " content " << content);
        const auto pixels = picture(content, uint32_t(s.w), uint32_t(s.h), uint32_t(channels));
        const std::string path = scratch.path("im.png");
        const int32_t written = channels == 3 ? RVL_WriteToFileRGB24(pixels.data(), s.w, s.h, path.c_str(), ".png", 96)
                                              : RVL_WriteToFileRGBA32(pixels.data(), s.w, s.h, path.c_str(), ".png", 96);
        ASSERT_EQ(written, 1);
        int w = 0, h = 0;
        const auto decoded = decodeWithImageMagick(path, channels == 3 ? "rgb" : "rgba", w, h);
        EXPECT_EQ(w, s.w);
        EXPECT_EQ(h, s.h);
        EXPECT_TRUE(decoded == pixels);
      }
}

// ---- failures ----

TEST_F(ImagingPngEncoder, BadArgumentsWriteNothing) {
  const auto rgb = picture(kFlat, 4, 4, 3);
  std::vector<uint8_t> palette(768);
  struct Case {
    const char* what;
    uint32_t w, h, rowBytes, depth, colours;
    const uint8_t* palette;
    uint32_t type;
    double gamma;
  };
  const Case cases[] = {
      {"depth 16", 4, 4, 12, 16, 0, nullptr, 2, 0},
      {"colour type 5", 4, 4, 12, 8, 0, nullptr, 5, 0},
      {"palette type without palette", 4, 4, 12, 8, 16, nullptr, 3, 0},
      {"palette of no colours", 4, 4, 12, 8, 0, palette.data(), 3, 0},
      {"palette of 257 colours", 4, 4, 12, 8, 257, palette.data(), 3, 0},
      {"width 0", 0, 4, 12, 8, 0, nullptr, 2, 0},
      {"height 10001", 4, 10001, 12, 8, 0, nullptr, 2, 0},
      {"rows shorter than the pixels", 4, 4, 11, 8, 0, nullptr, 2, 0},
      {"gamma too large for the chunk", 4, 4, 12, 8, 0, nullptr, 2, 1e5},
      {"gamma infinite", 4, 4, 12, 8, 0, nullptr, 2, HUGE_VAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFile whole, lines;
    EXPECT_EQ(IS3WritePNG(whole.handle(), rgb.data(), c.w, c.h, c.rowBytes, c.depth, c.colours, c.palette, c.type,
                          c.gamma, 0, nullptr, 0),
              0u);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    EXPECT_TRUE(whole.bytes().empty());
    EXPECT_EQ(IS3InitWritePNGLines(lines.handle(), c.w, c.h, c.rowBytes, c.depth, c.colours, c.palette, c.type,
                                   c.gamma, 0, nullptr, 0),
              nullptr);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    EXPECT_TRUE(lines.bytes().empty());
  }
  MemoryFile f;
  EXPECT_EQ(IS3WritePNG(nullptr, rgb.data(), 4, 4, 12, 8, 0, nullptr, 2, 0, 0, nullptr, 0), 0u);
  EXPECT_EQ(IS3WritePNG(f.handle(), nullptr, 4, 4, 12, 8, 0, nullptr, 2, 0, 0, nullptr, 0), 0u);
  // Interlacing needs every row seven times over: no line writer for it.
  EXPECT_EQ(IS3InitWritePNGLines(f.handle(), 4, 4, 12, 8, 0, nullptr, 2, 0, 1, nullptr, 0), nullptr);
  EXPECT_TRUE(f.bytes().empty());
  // Rows after the last are refused; a picture short of rows is not completed.
  LineWriterHandle lines = IS3InitWritePNGLines(f.handle(), 4, 2, 12, 8, 0, nullptr, 2, 0, 0, nullptr, 0);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(IS3WriteNextLine(lines, rgb.data()), 1u);
  EXPECT_EQ(IS3WriteNextLine(lines, rgb.data()), 1u);
  EXPECT_EQ(IS3WriteNextLine(lines, rgb.data()), 0u);
  EXPECT_EQ(IS3DestroyWriteLines(lines), 1u);
  EXPECT_TRUE(decodeWithLibpng(f.bytes()).ok);
  // The encoder itself refuses to run twice or out of order.
  PngEncoder encoder;
  EXPECT_FALSE(encoder.addRow(rgb.data()));
  EXPECT_FALSE(encoder.finish());
}

// A failed write (a full disk) and every allocation failing in turn: 0 with the cause.
TEST_F(ImagingPngEncoder, FailuresAreReported) {
  const auto noisy = picture(kNoisy, 1000, 1000, 4);
  DestinationHandle full = IS3OpenFileDest("/dev/full", 0);
  if (full) {
    EXPECT_EQ(IS3WritePNG(full, noisy.data(), 1000, 1000, 4000, 8, 0, nullptr, 6, 0, 0, nullptr, 0), 0u);
    EXPECT_EQ(IS3GetLastError(), kLibraryFailure);
    IS3CloseDest(full);
  }
  const auto small = picture(kPainting, 40, 30, 4);
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form == 0 ? "whole" : form == 1 ? "interlaced" : "lines");
    const auto run = [&]() -> uint32_t {
      MemoryFile f;
      if (form < 2) return IS3WritePNG(f.handle(), small.data(), 40, 30, 160, 8, 0, nullptr, 6, 0, uint32_t(form), nullptr, 0);
      LineWriterHandle lines = IS3InitWritePNGLines(f.handle(), 40, 30, 160, 8, 0, nullptr, 6, 0, 0, nullptr, 0);
      if (!lines) return 0;
      for (uint32_t y = 0; y < 30; ++y) IS3WriteNextLine(lines, small.data() + y * 160);
      return IS3DestroyWriteLines(lines);
    };
    rvl::testing::clearAllocationFaults();
    ASSERT_EQ(run(), 1u);
    const uint64_t count = rvl::testing::allocationCount();
    ASSERT_GT(count, 0u);
    for (uint64_t n = 1; n <= count; ++n) {
      rvl::testing::clearAllocationFaults();
      rvl::testing::failNthAllocation(n);
      EXPECT_EQ(run(), 0u) << n;
      EXPECT_EQ(IS3GetLastError(), kOutOfMemory) << n;
    }
    rvl::testing::clearAllocationFaults();
  }
}

// The writers' memory does not grow with the picture: a 10000 x 300 RGBA picture (12 MB)
// is written with no single allocation above 600 KB and a handful of blocks.
TEST_F(ImagingPngEncoder, MemoryStaysBoundedWhateverThePictureSize) {
  const uint32_t w = 10000, h = 300;
  const auto p = picture(kPainting, w, h, 4);
  rvl::testing::failAllocationsAbove(600 * 1024);
  const int64_t before = rvl::testing::liveBlocks();
  MemoryFile whole, lines;
  EXPECT_EQ(IS3WritePNG(whole.handle(), p.data(), w, h, w * 4, 8, 0, nullptr, 6, 0, 0, nullptr, 0), 1u);
  LineWriterHandle writer = IS3InitWritePNGLines(lines.handle(), w, h, w * 4, 8, 0, nullptr, 6, 0, 0, nullptr, 0);
  ASSERT_NE(writer, nullptr);
  EXPECT_LE(rvl::testing::liveBlocks() - before, 32);
  for (uint32_t y = 0; y < h; ++y) ASSERT_EQ(IS3WriteNextLine(writer, p.data() + size_t(y) * w * 4), 1u);
  EXPECT_EQ(IS3DestroyWriteLines(writer), 1u);
  EXPECT_EQ(rvl::testing::liveBlocks(), before);
  rvl::testing::clearAllocationFaults();
  for (MemoryFile* f : {&whole, &lines}) {
    const Decoded d = decodeWithLibpng(f->bytes());
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.samples == p);
  }
}

}  // namespace
}  // namespace rvl::test
