// Clipboard pictures: the device-independent bitmap (DIB) block the clipboard holds, its
// conversion to and from RGBA32, the free rotation of pastes, and the two clipboard
// exchanges every copy and paste shares.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rvl {

// Longest side of a DIB the reader accepts, and of any picture a paste makes.
inline constexpr int32_t kMaxClipboardSide = 30000;
// Most pixels of a picture a paste makes (scaled, turned or fitted).
inline constexpr size_t kMaxClipboardPixels = size_t(1) << 28;

// Bytes of the block a width x height picture is written into: a 40-byte
// BITMAPINFOHEADER, then width * height * 4 bytes of pixels, with room to spare (4000
// bytes). 0 when either side is below 1 or the picture is too large.
size_t dibBlockBytes(int32_t width, int32_t height);
// Writes the DIB of the width x height RGBA32 picture into out (at least
// 40 + width * height * 4 bytes): BITMAPINFOHEADER, 32 bits, BI_RGB, rows bottom-up,
// pixels blue, green, red, alpha.
void writeDIB(const uint8_t* rgba32, int32_t width, int32_t height, uint8_t* out);

// The size of the picture in a DIB block of size bytes, or 0 x 0 when the block is not
// one the reader takes: a BITMAPINFOHEADER (40 bytes), V2, V3, V4 or V5 header; 24 or 32
// bits per pixel; BI_RGB, or BI_BITFIELDS at 32 bits with contiguous masks; rows bottom-up
// or top-down; at most 256 colour-table entries; every row inside the block.
void dibSize(const uint8_t* block, size_t size, int32_t& width, int32_t& height);
// Converts the DIB into width x height RGBA32 pixels (out holds width * height * 4 bytes,
// the size dibSize reports). Alpha comes from the alpha mask of a bit-field DIB, or from
// the fourth byte of a 32-bit BI_RGB DIB when any pixel has one other than 0; otherwise
// every pixel gets defaultAlpha. False, out untouched, for a block dibSize refuses.
bool dibToRGBA32(const uint8_t* block, size_t size, uint8_t* out, uint8_t defaultAlpha);

// The size a width x height picture takes when turned by radians: the rounded sides of
// the turned rectangle's bounding box, each at least 1 (0 x 0 for a size below 1 or a
// turn that is not a finite number).
void rotatedSize(float radians, int32_t width, int32_t height, int32_t& rotatedWidth,
                 int32_t& rotatedHeight);
// Turns the RGBA32 picture counter-clockwise (as seen) by radians about its centre into
// dst (rotatedWidth x rotatedHeight, the centres matched). Mode 0 takes the nearest source
// pixel, mode 2 interpolates bilinearly with colours weighted by alpha; destination
// pixels whose source lies outside the picture become transparent black.
void rotateRGBA32(const uint8_t* src, int32_t width, int32_t height, float radians, uint8_t* dst,
                  int32_t rotatedWidth, int32_t rotatedHeight, int32_t mode);

// Puts the RGBA32 picture on the clipboard as a DIB; false when the block could not be
// had or the clipboard did not take it (the block is then freed).
bool putOnClipboard(const uint8_t* rgba32, int32_t width, int32_t height);
// Reads the clipboard's DIB into the new RGBA (alpha 255 where the DIB has none). False
// when the clipboard could not be opened. created tells whether the new RGBA now holds
// the clipboard's picture; otherwise it is left as it was. Raises OutOfMemory when the
// new RGBA cannot be had (the clipboard is closed first).
bool readClipboard(bool& created);

}  // namespace rvl
