// Every picture the PNG writers are given must come back exactly. The first eight bytes
// choose the picture and how it is cut: width (1..300), height (1..64), colour type (grey,
// RGB, palette, grey and alpha, RGBA), Adam7 or not, the bands' size and lanes and the
// compression level; the rest are the pixels (repeated to fill the picture). The encoder
// writes the picture whole and, when it is not interlaced, row by row; the library's
// reader (libpng) must read every file back to the same pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "external/imaging/file_io.h"
#include "external/imaging/png_encoder.h"
#include "platform/global_memory.h"

using namespace rvl::imaging;

namespace {

// The encoder's output, written through a FILE in memory.
struct MemoryFile {
  char* data = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&data, &size);
  DestinationData destination{file, false};
  ~MemoryFile() {
    if (file) std::fclose(file);
    std::free(data);
  }
  std::vector<uint8_t> bytes() {
    std::fflush(file);
    return std::vector<uint8_t>(data, data + size);
  }
};

std::vector<uint8_t> encode(const PngFormat& format, const PngTuning& tuning, PngInput input,
                            const std::vector<uint8_t>& pixels, uint32_t channels) {
  MemoryFile f;
  if (!f.file) return {};
  PngEncoder encoder;
  bool ok = encoder.start(&f.destination, format, input, tuning);
  const size_t rowBytes = size_t(format.width) * channels;
  if (input == PngInput::WholePicture) {
    ok = ok && encoder.encodePicture(imageView(pixels.data(), format.width, format.height, int64_t(rowBytes), channels));
  } else {
    for (uint32_t y = 0; y < format.height && ok; ++y) ok = encoder.addRow(pixels.data() + y * rowBytes);
    ok = ok && encoder.finish();
  }
  if (!ok) __builtin_trap();
  return f.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > (1u << 16)) return 0;
  static const uint32_t kTypes[5] = {0, 2, 3, 4, 6};
  PngFormat format;
  format.width = 1 + (uint32_t(data[0]) | uint32_t(data[1]) << 8) % 300;
  format.height = 1 + data[2] % 64;
  format.colourType = kTypes[data[3] % 5];
  format.interlaced = data[4] & 1;
  PngTuning tuning;
  tuning.bandBytes = 1 + uint32_t(data[5]) * 37;
  tuning.lanes = 1 + data[6] % 5;
  tuning.level = 1 + data[7] % 3;
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 37 + 11);
  format.palette = palette;
  format.paletteColours = 256;

  const uint32_t channels = pngChannels(format.colourType);
  std::vector<uint8_t> pixels(size_t(format.width) * format.height * channels, 0);
  const size_t given = size - 8;
  if (given)
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = data[8 + i % given];

  std::vector<std::vector<uint8_t>> files;
  files.push_back(encode(format, tuning, PngInput::WholePicture, pixels, channels));
  if (!format.interlaced) files.push_back(encode(format, tuning, PngInput::Lines, pixels, channels));
  for (const std::vector<uint8_t>& file : files) {
    Picture back;
    if (!decodePNG(ByteView(file.data(), file.size()), back)) __builtin_trap();
    if (back.width != format.width || back.height != format.height) __builtin_trap();
    const uint8_t* rgba = back.pixels();
    for (size_t p = 0; p < size_t(format.width) * format.height; ++p) {
      const uint8_t* s = &pixels[p * channels];
      uint8_t want[4];
      switch (format.colourType) {
        case 0: want[0] = want[1] = want[2] = s[0], want[3] = 255; break;
        case 2: want[0] = s[0], want[1] = s[1], want[2] = s[2], want[3] = 255; break;
        case 3: std::memcpy(want, palette + 3 * s[0], 3), want[3] = 255; break;
        case 4: want[0] = want[1] = want[2] = s[0], want[3] = s[1]; break;
        default: std::memcpy(want, s, 4); break;
      }
      if (std::memcmp(want, rgba + 4 * p, 4) != 0) __builtin_trap();
    }
    rvl::platform::globalFree(back.block);
  }
  return 0;
}
