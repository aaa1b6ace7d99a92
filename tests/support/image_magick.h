// ImageMagick as an independent reader of the files the engine writes: its identify and
// convert programs decode a file back to raw pixels. Tests skip where it is not installed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace rvl::test {

inline bool haveImageMagick() { return std::system("identify -version > /dev/null 2>&1") == 0; }

// The picture as ImageMagick decodes it: raw bytes of the given map ("rgb" or "rgba"),
// with its width and height; empty when it cannot be read.
inline std::vector<uint8_t> decodeWithImageMagick(const std::string& path, const char* map, int& width,
                                                  int& height) {
  std::vector<uint8_t> bytes;
  FILE* size = popen(("identify -format '%w %h' '" + path + "[0]' 2>/dev/null").c_str(), "r");
  if (!size) return bytes;
  width = height = 0;
  if (std::fscanf(size, "%d %d", &width, &height) != 2) width = height = 0;
  pclose(size);
  FILE* raw = popen(("convert '" + path + "[0]' -depth 8 " + map + ":- 2>/dev/null").c_str(), "r");
  if (!raw) return bytes;
  uint8_t buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, raw)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  pclose(raw);
  return bytes;
}

}  // namespace rvl::test
