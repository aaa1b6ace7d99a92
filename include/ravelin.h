/*
 * ravelin: the painting engine.
 *
 * The engine owns one open picture, the page: up to 64 layer slots of RGBA64 pixels
 * (slot 0 the trace layer, slot 1 the background), a 16-bit selection mask, the undo
 * store's back buffer and the brush's working buffers. A host reaches it only through
 * the plain functions below.
 *
 * Conventions
 *  - Integers are 32-bit signed; truth values are tested and returned in the low byte.
 *  - Text is NUL-terminated 8-bit text; the engine copies what it keeps.
 *  - Pointers and window handles are native pointers.
 *  - A failing call writes a fixed text into the last error text (RVL_GetLastError)
 *    and returns its failure value; success never clears the text.
 *  - The engine is single-threaded: calls must not overlap.
 */
#ifndef RAVELIN_H
#define RAVELIN_H

#include <stdint.h>

#if defined(__GNUC__)
#define RVL_API __attribute__((visibility("default")))
#else
#define RVL_API
#endif

/* Every function here returns normally: failures are reported, never thrown. */
#ifdef __cplusplus
#define RVL_NOEXCEPT noexcept
#else
#define RVL_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A window of the host (or of the engine): an opaque native handle. */
typedef void* RVL_Window;

/* ---- Frame: last error text --------------------------------------------------- */

/* Copies at most 511 characters of text into the last error text. */
RVL_API void RVL_SetLastError(const char* text) RVL_NOEXCEPT;
/* The last error text (512 bytes owned by the engine, always terminated). */
RVL_API const char* RVL_GetLastError(void) RVL_NOEXCEPT;

/* ---- Frame: system and display ------------------------------------------------ */

/* 1 once after the display or the system settings changed, else 0. */
RVL_API int32_t RVL_IsDisplayChanged(void) RVL_NOEXCEPT;
/* Sends the window the set-redraw message (flag's low byte); returns the send result. */
RVL_API int32_t RVL_SetWindowRedraw(RVL_Window window, int32_t flag) RVL_NOEXCEPT;
/* Asks for a redraw of the whole window and its children; returns the system result. */
RVL_API int32_t RVL_RedrawWindow(RVL_Window window) RVL_NOEXCEPT;
/* Keeps the host's start directory (texts of 1024 characters or more are ignored). */
RVL_API void RVL_SetStartDir(const char* dir) RVL_NOEXCEPT;
/* Seeds every random sequence the engine draws. */
RVL_API void RVL_SetRandomSeed(int32_t seed) RVL_NOEXCEPT;

/* System colours (0x00BBGGRR) and metrics in pixels. */
RVL_API int32_t RVL_GetWindowBackgroundColor(void) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetWindowTextColor(void) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetWindowCaptionSize(void) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetWindowSmallCaptionSize(void) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetWindowFixedFrameSize(void) RVL_NOEXCEPT;

/* Memory status in megabytes (truncated). */
RVL_API uint64_t RVL_GetTotalPhyMemory(void) RVL_NOEXCEPT;
RVL_API uint64_t RVL_GetAvailPhyMemory(void) RVL_NOEXCEPT;
RVL_API uint64_t RVL_GetTotalPgMemory(void) RVL_NOEXCEPT;
RVL_API uint64_t RVL_GetAvailPgMemory(void) RVL_NOEXCEPT;
RVL_API uint64_t RVL_GetTotalVirMemory(void) RVL_NOEXCEPT;
RVL_API uint64_t RVL_GetAvailVirMemory(void) RVL_NOEXCEPT;

/* 1 if desktop composition is on, else 0. */
RVL_API int32_t RVL_IsCompositionEnabled(void) RVL_NOEXCEPT;

/* ---- Frame: utilities ----------------------------------------------------------- */

/* A block of size bytes from the engine's heap (content undefined), or null. */
RVL_API void* RVL_Alloc(int32_t size) RVL_NOEXCEPT;
/* Frees a block from RVL_Alloc; null is ignored. */
RVL_API void RVL_Free(void* block) RVL_NOEXCEPT;
/* Copies length bytes forward when both addresses are non-null (no overlap handling). */
RVL_API void RVL_Memcpy(void* destination, const void* source, int32_t length) RVL_NOEXCEPT;
/* Returns its argument unchanged. */
RVL_API int32_t BankAdrs(int32_t value) RVL_NOEXCEPT;
/* Renames or moves a file; never replaces an existing file. 1 on success, else 0. */
RVL_API int32_t RVL_RenameFile(const char* oldPath, const char* newPath) RVL_NOEXCEPT;
/* The system directory (engine-owned text, valid until the next call). */
RVL_API const char* RVL_GetDirInfo(void) RVL_NOEXCEPT;

/* ---- Page and layers ----------------------------------------------------------------- */

/* Creates the page. Width and height above 10000 or below 0 become 100; b is the side of
 * the square brush buffers (0 to 10000); the fifth argument is kept and not used. */
RVL_API void RVL_CreateImage(RVL_Window hostWindow, int32_t width, int32_t height,
                             int32_t brushBufferSize, int32_t reserved) RVL_NOEXCEPT;
/* Gives the page a new size and new working buffers; the layers keep their pixels. */
RVL_API void RVL_NewSize(RVL_Window hostWindow, int32_t width, int32_t height,
                         int32_t brushBufferSize, int32_t reserved) RVL_NOEXCEPT;
/* Releases every buffer of the page. */
RVL_API void RVL_DeleteImage(void) RVL_NOEXCEPT;
/* Gives slot index (0 to 63) cleared pixels of the given size; 1 on success, else 0. */
RVL_API int32_t RVL_CreateLayer(int32_t index, int32_t width, int32_t height) RVL_NOEXCEPT;
/* Releases the slot's pixels. */
RVL_API void RVL_DeleteLayer(int32_t index) RVL_NOEXCEPT;
/* Makes a filled slot the current layer. */
RVL_API void RVL_SetLayer(int32_t index) RVL_NOEXCEPT;
/* Sets a slot's options; opacity in percent (0 to 100), mode by its exact name. */
RVL_API void RVL_SetLayerOptions(int32_t index, int32_t visible, int32_t lockTransparency,
                                 int32_t opacityPercent, const char* modeName) RVL_NOEXCEPT;
/* Exchanges two whole slots (pixels, size and options). */
RVL_API void RVL_SwapLayers(int32_t a, int32_t b) RVL_NOEXCEPT;
/* The number of slots holding pixels, the trace layer included. */
RVL_API int32_t RVL_GetLayerCount(void) RVL_NOEXCEPT;
/* The index of the current layer. */
RVL_API int32_t RVL_GetLayerNum(void) RVL_NOEXCEPT;
/* ---- Undo ------------------------------------------------------------------------------
 * The back buffer holds the current layer and the mask as they were before the change in
 * progress; each saved step keeps one rectangle, within a number of levels and a memory
 * budget. */

/* Empties the undo store and sets its number of levels (0 to 500); returns the stored value. */
RVL_API int32_t RVL_SetUndoLevels(int32_t levels) RVL_NOEXCEPT;
/* Records the changed rectangle of the current layer and / or the mask (flags in the low
 * byte); the back buffer then takes the new content. */
RVL_API void RVL_SaveUndoBuffer(int32_t saveLayer, int32_t saveMask) RVL_NOEXCEPT;
/* Copies the layer and the mask whole into the back buffer. */
RVL_API void RVL_SaveUndoBackBuffer(int32_t layerIndex) RVL_NOEXCEPT;
RVL_API void RVL_Undo(void) RVL_NOEXCEPT;
RVL_API void RVL_Redo(void) RVL_NOEXCEPT;
RVL_API int32_t RVL_CanUndo(void) RVL_NOEXCEPT;
RVL_API int32_t RVL_CanRedo(void) RVL_NOEXCEPT;
/* Steps undone so far (that can be redone). */
RVL_API int32_t RVL_GetRedoCount(void) RVL_NOEXCEPT;
/* Saved steps held, undone ones included. */
RVL_API int32_t RVL_GetUndoCount(void) RVL_NOEXCEPT;
RVL_API void RVL_ClearUndo(void) RVL_NOEXCEPT;
/* Releases the oldest steps until at least that many kilobytes were released. */
RVL_API void RVL_ReduceUndo(int32_t kilobytes) RVL_NOEXCEPT;
/* 0: the budget follows free memory; otherwise a fixed budget in megabytes. */
RVL_API void RVL_SetUndoMB(int32_t megabytes) RVL_NOEXCEPT;
RVL_API void RVL_PauseUndo(void) RVL_NOEXCEPT;
RVL_API void RVL_ResumeUndo(void) RVL_NOEXCEPT;
/* The budget and the memory in use, in megabytes. */
RVL_API int32_t RVL_GetTotalUndoMemory(void) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetCurrentUndoMemory(void) RVL_NOEXCEPT;

/* ---- Pixel exchange ------------------------------------------------------------------
 * Layers hold RGBA64; host buffers are RGBA32 (red, green, blue, alpha bytes), RGB24,
 * BGR24, RGBA64 or G16 (mask rows), each with its row pitch in bytes. 8 bits become
 * 16 as value * 256; 16 bits become 8 as the high byte. Operations on a whole layer walk
 * the page size; a layer of another size (not yet recreated after RVL_NewSize) is walked
 * only where it and the page overlap. An apply flag lets the mask and the paper texture
 * blend the picture over the layer. */

/* Writes an RGBA32 picture into slot index at (x, y), clipped to the slot. */
RVL_API void RVL_LoadRGBA32Layer(const uint8_t* source, int32_t pitch, int32_t index, int32_t x,
                                 int32_t y, int32_t width, int32_t height, int32_t apply) RVL_NOEXCEPT;
/* RVL_LoadRGBA32Layer into the whole current layer. */
RVL_API void RVL_LoadRGBA32(const uint8_t* source, int32_t pitch, int32_t apply) RVL_NOEXCEPT;
/* RVL_LoadRGBA32Layer with the apply flag set. */
RVL_API void RVL_LoadRGBA32Into(const uint8_t* source, int32_t pitch, int32_t index, int32_t x,
                                int32_t y, int32_t width, int32_t height) RVL_NOEXCEPT;
/* Loads a whole layer from zlib data made by RVL_GetRGBA32LayerCompressed; data that does
 * not inflate to exactly the layer leaves it unchanged. */
RVL_API void RVL_LoadRGBA32LayerCompressed(const void* data, int32_t ignored, int32_t length,
                                           int32_t index) RVL_NOEXCEPT;
/* Writes red, green and blue of the current layer (alpha kept). */
RVL_API void RVL_LoadRGB24(const uint8_t* source, int32_t pitch, int32_t apply) RVL_NOEXCEPT;
/* Writes the current layer's alpha from the source's red bytes (transparent pixels kept). */
RVL_API void RVL_LoadRGB24ToAlpha(const uint8_t* source, int32_t pitch, int32_t apply) RVL_NOEXCEPT;
/* Writes the current layer from BGR24, opaque. */
RVL_API void RVL_Load(const uint8_t* source, int32_t pitch, int32_t width, int32_t height) RVL_NOEXCEPT;
/* Copies RGBA64 pixels into the slot unchanged; returns pageHeight, 0 for an empty slot. */
RVL_API int32_t RVL_SetRGBA64Layer(const uint16_t* source, int32_t pitch, int32_t index) RVL_NOEXCEPT;
/* Raw layer data in and out (pageWidth * pageHeight * 8 bytes). */
RVL_API void RVL_SetLayerData(const void* source, int32_t index) RVL_NOEXCEPT;
RVL_API void RVL_CopyLayerData(int32_t from, int32_t to) RVL_NOEXCEPT;
RVL_API void RVL_GetLayerData(void* destination, int32_t index) RVL_NOEXCEPT;

/* Reads a slot or the current layer out; returns pageHeight, 0 for an empty slot. */
RVL_API int32_t RVL_GetRGBA32Layer(uint8_t* destination, int32_t pitch, int32_t index) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetRGBA32(uint8_t* destination, int32_t pitch) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetRGB24Layer(uint8_t* destination, int32_t pitch, int32_t index) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetRGB24(uint8_t* destination, int32_t pitch) RVL_NOEXCEPT;
/* A grey RGB24 picture of the current layer's alpha. */
RVL_API void RVL_GetRGB24FromAlpha(uint8_t* destination, int32_t pitch) RVL_NOEXCEPT;
/* Copies a rectangle of the slot unchanged; only the part inside the slot is written. */
RVL_API void RVL_GetRGBA64LayerRect(uint16_t* destination, int32_t pitch, int32_t index, int32_t x,
                                    int32_t y, int32_t width, int32_t height) RVL_NOEXCEPT;
RVL_API void RVL_GetRGBA64Layer(uint16_t* destination, int32_t pitch, int32_t index) RVL_NOEXCEPT;
/* Reduces the rectangle at (x, y) of an RGBA64 buffer whose rows are sourceWidth pixels
 * into packed RGBA32 / RGB24. */
RVL_API void RVL_RGBA64RectToRGBA32(const uint16_t* source, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t sourceWidth, int32_t ignored,
                                    uint8_t* destination) RVL_NOEXCEPT;
RVL_API void RVL_RGBA64RectToRGBA24(const uint16_t* source, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t sourceWidth, int32_t ignored,
                                    uint8_t* destination) RVL_NOEXCEPT;
/* Reduces height rows of width RGBA64 pixels starting at source (x and y are not used). */
RVL_API void RVL_GetRGBA32FromRGBA64Rect(uint8_t* destination, int32_t destinationPitch,
                                         const uint16_t* source, int32_t sourcePitch, int32_t x,
                                         int32_t y, int32_t width, int32_t height) RVL_NOEXCEPT;
RVL_API void RVL_GetRGBA32FromRGBA64(uint8_t* destination, int32_t destinationPitch, int32_t width,
                                     int32_t height, const uint16_t* source, int32_t sourcePitch) RVL_NOEXCEPT;
RVL_API void RVL_GetRGB24FromRGBA64Rect(uint8_t* destination, int32_t destinationPitch,
                                        const uint16_t* source, int32_t sourcePitch, int32_t x,
                                        int32_t y, int32_t width, int32_t height) RVL_NOEXCEPT;
RVL_API void RVL_GetRGB24FromRGBA64(uint8_t* destination, int32_t destinationPitch,
                                    const uint16_t* source, int32_t sourcePitch) RVL_NOEXCEPT;
/* Deflates the slot as packed RGBA32 into output. capacity: the bytes output can hold;
 * level: zlib compression level 0 (none) to 9 (smallest), any other value the default.
 * Returns the compressed length, 0 for an empty slot or when the output is too small. */
RVL_API int32_t RVL_GetRGBA32LayerCompressed(void* output, int32_t ignored, int32_t capacity,
                                             int32_t index, int32_t level) RVL_NOEXCEPT;
/* Bounding box of the pixels with non-zero alpha (left > right when there are none). */
RVL_API void RVL_FindDataExtentsLayer(int32_t index, int32_t* left, int32_t* top, int32_t* right,
                                      int32_t* bottom) RVL_NOEXCEPT;

/* ---- Run-length lines ----------------------------------------------------------------
 * RGBA32 runs: 5-byte records (count 1 to 255, red, green, blue, alpha high bytes).
 * G8 runs: 2-byte records (count, value high byte). The line length is not stored. */
RVL_API int32_t RVL_RLECompressRGBA64ToRGBA32(const uint16_t* source, uint8_t* destination,
                                              int32_t count) RVL_NOEXCEPT;
RVL_API void RVL_RLEUncompressRGBA32ToRGBA64(const uint8_t* runs, uint16_t* destination,
                                             int32_t count) RVL_NOEXCEPT;
RVL_API int32_t RVL_RLECompressG16ToG8(const uint16_t* source, uint8_t* destination, int32_t count) RVL_NOEXCEPT;
RVL_API void RVL_RLEUncompressG8ToG16(const uint8_t* runs, uint16_t* destination, int32_t count) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetRGBA32LayerLineRLE(uint8_t* destination, int32_t index, int32_t row) RVL_NOEXCEPT;
RVL_API void RVL_PutRGBA32LayerLineRLE(const uint8_t* runs, int32_t index, int32_t row) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetMaskLineRLE(uint8_t* destination, int32_t row) RVL_NOEXCEPT;
RVL_API void RVL_PutMaskLineRLE(const uint8_t* runs, int32_t row) RVL_NOEXCEPT;

/* ---- Clears --------------------------------------------------------------------------- */

/* The current layer becomes one colour (8-bit values). */
RVL_API void RVL_Clear(int32_t red, int32_t green, int32_t blue, int32_t alpha) RVL_NOEXCEPT;
/* Fill pageWidth * pageHeight pixels of a host buffer (16-bit / 8-bit values). */
RVL_API void RVL_ClearRGBA64(uint16_t* destination, int32_t pitch, int32_t red, int32_t green,
                             int32_t blue, int32_t alpha) RVL_NOEXCEPT;
RVL_API void RVL_ClearRGBA32(uint8_t* destination, int32_t pitch, int32_t red, int32_t green,
                             int32_t blue, int32_t alpha) RVL_NOEXCEPT;
/* Fills a packed width * height RGBA32 buffer. */
RVL_API void RVL_ClearRGBA32Buf(uint8_t* destination, int32_t width, int32_t height, int32_t red,
                                int32_t green, int32_t blue, int32_t alpha) RVL_NOEXCEPT;
/* Clears the current layer through the mask / through mask, texture and lock. */
RVL_API void RVL_ClearMasked(int32_t red, int32_t green, int32_t blue, int32_t alpha) RVL_NOEXCEPT;
RVL_API void RVL_ClearMaskedAlpha(int32_t red, int32_t green, int32_t blue, int32_t alpha) RVL_NOEXCEPT;

/* ---- Brush and tool settings -----------------------------------------------------------
 * 8-bit colour arguments use their low byte and become value * 256 (white is 65280). */
RVL_API void RVL_SetColor(int32_t red, int32_t green, int32_t blue) RVL_NOEXCEPT;
RVL_API void RVL_SetColor16(int32_t red, int32_t green, int32_t blue) RVL_NOEXCEPT;
RVL_API void RVL_SetColorBanks(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1,
                               int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3, int32_t b3) RVL_NOEXCEPT;
/* Blur of an image tip before scaling, 0 to 100. */
RVL_API void RVL_SetShapeBlur(int32_t blur) RVL_NOEXCEPT;
/* Blend-buffer weights, 0 to 256. */
RVL_API void RVL_SetBlendStrength(int32_t strength) RVL_NOEXCEPT;
RVL_API void RVL_SetBlendPrimaryColorStrength(int32_t strength) RVL_NOEXCEPT;
RVL_API void RVL_SetBlendRemix(int32_t flag) RVL_NOEXCEPT;
/* Density 1 to 256 (256 paints everywhere). */
RVL_API void RVL_SetDensity(int32_t density) RVL_NOEXCEPT;
/* Dab opacity in percent. */
RVL_API void RVL_SetAlpha(int32_t percent) RVL_NOEXCEPT;
RVL_API void RVL_SetColorVary(int32_t vary) RVL_NOEXCEPT;
RVL_API void RVL_SetAlphaLocked(int32_t flag) RVL_NOEXCEPT;
RVL_API void RVL_SetColorLocked(int32_t flag) RVL_NOEXCEPT;
RVL_API void RVL_SetBlobLocked(int32_t flag) RVL_NOEXCEPT;
RVL_API void RVL_SetAlphaLevel(int32_t level) RVL_NOEXCEPT;
RVL_API void RVL_SetImageBrushMode(int32_t flag) RVL_NOEXCEPT;
RVL_API void RVL_SetSolidBrushMode(int32_t flag) RVL_NOEXCEPT;
/* mode 1 samples the tip through a rotation of degrees. */
RVL_API void RVL_SetRotateBrushMode(int32_t mode, int32_t degrees) RVL_NOEXCEPT;
/* Paint kind and its amount (0 to 256). */
RVL_API void RVL_SetMixMode(int32_t kind, int32_t amount) RVL_NOEXCEPT;
/* Tip side in pixels (at most 1000 and the page's brush buffer size). */
RVL_API void RVL_SetSize(int32_t size) RVL_NOEXCEPT;
/* Dab side in page pixels: the tip sampled at the centres of n cells. */
RVL_API void RVL_SetScaleSize(int32_t n) RVL_NOEXCEPT;
RVL_API void RVL_SetPixColorVary(int32_t vary) RVL_NOEXCEPT;
RVL_API void RVL_SetPixLumVary(int32_t vary) RVL_NOEXCEPT;
/* One-shot switches for the next dab. */
RVL_API void RVL_TempDisableBlend(void) RVL_NOEXCEPT;
RVL_API void RVL_SetMaskMakerOn(void) RVL_NOEXCEPT;
RVL_API void RVL_SetEraseModeOn(void) RVL_NOEXCEPT;
RVL_API void RVL_DisplayMask(int32_t flag) RVL_NOEXCEPT;
RVL_API void RVL_EnableMask(int32_t flag) RVL_NOEXCEPT;
/* Counts one dab off the current grit pattern's length. */
RVL_API void RVL_DecDrawingLength(void) RVL_NOEXCEPT;
RVL_API void RVL_DeleteTexture(void) RVL_NOEXCEPT;
/* Writes the high bytes of 16-bit r, g, b at (x, y) of an RGB24 page-sized buffer. */
RVL_API void RVL_SetPixelRGB24(uint8_t* buffer, int32_t rowBytes, int32_t x, int32_t y, int32_t red,
                               int32_t green, int32_t blue) RVL_NOEXCEPT;
/* Installs a tool: settings, grit patterns (random, or from a grain picture or effect
 * script named by gritSource) and the tip (tipSource, tipAngle). */
RVL_API void RVL_SetTool(float tipOpacity, int32_t gritSize, int32_t gritCellThreshold,
                         int32_t gritPixelThreshold, int32_t shapeSoftness, int32_t colourVary,
                         int32_t drawingLength, int32_t blendStrength, int32_t primaryColourStrength,
                         int32_t blendRemix, int32_t unused11, int32_t shapeInvert, int32_t unused13,
                         const char* gritSource, const char* tipSource, int32_t tipAngle) RVL_NOEXCEPT;
/* Rebuilds the tip: an image tip from an effect script or picture file named by name
 * (rotated by angle degrees), else the round tip. The _ORIGINAL form reads picture files
 * only and never blurs. */
RVL_API void RVL_SetBrushShape(const char* name, int32_t angle) RVL_NOEXCEPT;
RVL_API void RVL_SetBrushShape_ORIGINAL(const char* name, int32_t angle) RVL_NOEXCEPT;

/* ---- Dabs ------------------------------------------------------------------------------
 * One stamp of the tip centred on page position (x, y) with a 16-bit colour, into the
 * paint layer when one exists, else the current layer; grows the changed rectangle the
 * undo store saves. The mask form paints the brush colour's grey into the mask. */
RVL_API void RVL_DrawDabGrit(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) RVL_NOEXCEPT;
RVL_API void RVL_DrawDabGritMask(int32_t x, int32_t y) RVL_NOEXCEPT;

/* ---- Blend buffer ----------------------------------------------------------------------
 * The brush's load of picked-up paint, in the tip's geometry. Copy and mix take the canvas
 * under a brush at (x, y) (a source is a page-sized RGBA64 buffer); k is the weight of the
 * brush colour (copy) or of the canvas (mix), 0 to 256. Nothing happens while the blend
 * strength is 0, except clear, fill and filter. */
RVL_API void RVL_DoCopyBlendBuffer(int32_t x, int32_t y, const uint16_t* source, int32_t k, int32_t flag) RVL_NOEXCEPT;
RVL_API void RVL_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t k, int32_t flag) RVL_NOEXCEPT;
RVL_API void RVL_CopyBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t k) RVL_NOEXCEPT;
RVL_API void RVL_CopyBlendBufferUnderLayer(int32_t x, int32_t y, int32_t k) RVL_NOEXCEPT;
RVL_API void RVL_CopyBlendBufferHistory(int32_t x, int32_t y, int32_t k) RVL_NOEXCEPT;
RVL_API void RVL_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t k) RVL_NOEXCEPT;
/* Copies the mask's grey values (the mask-maker layout). */
RVL_API void RVL_DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t k) RVL_NOEXCEPT;
RVL_API void RVL_DoMixBlendBuffer(int32_t x, int32_t y, const uint16_t* source, int32_t k) RVL_NOEXCEPT;
RVL_API void RVL_MixBlendBufferSurface(int32_t x, int32_t y, int32_t k) RVL_NOEXCEPT;
RVL_API void RVL_MixBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t k) RVL_NOEXCEPT;
RVL_API void RVL_MixBlendBufferUnderLayer(int32_t x, int32_t y, int32_t k) RVL_NOEXCEPT;
RVL_API void RVL_MixBlendBufferHistory(int32_t x, int32_t y, int32_t k) RVL_NOEXCEPT;
RVL_API void RVL_MixBlendBufferTrace(int32_t x, int32_t y, int32_t k) RVL_NOEXCEPT;
/* Tints the load towards (r, g, b) (8-bit). */
RVL_API void RVL_DoColorBlendBuffer(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue,
                                    int32_t ignored, int32_t k) RVL_NOEXCEPT;
RVL_API void RVL_ClearBlendBuffer(void) RVL_NOEXCEPT;
/* Every byte of the first quarter of the buffer becomes the low byte of value. */
RVL_API void RVL_FillBlendBuffer(int32_t ignored1, int32_t ignored2, int32_t ignored3, int32_t value) RVL_NOEXCEPT;
/* 289 grey, 290 invert, 291 channels below percent to 0, 292 channels above it to 65280. */
RVL_API void RVL_FilterBlendBuffer(int32_t kind, int32_t percent) RVL_NOEXCEPT;

/* ---- Paint layer and alpha operations --------------------------------------------------
 * While the paint layer exists, dabs paint into it; at the end of a stroke it is merged
 * into a layer with its own mode and opacity. */
RVL_API void RVL_CreatePaintLayer(int32_t opacityPercent, const char* modeName) RVL_NOEXCEPT;
RVL_API void RVL_ClearPaintLayer(void) RVL_NOEXCEPT;
/* All opaque white, then the changed rectangle transparent black. */
RVL_API void RVL_ClearPaintLayer_old(void) RVL_NOEXCEPT;
RVL_API void RVL_DeletePaintLayer(void) RVL_NOEXCEPT;
/* Merges the paint layer's changed rectangle into slot index with the paint layer's mode
 * and opacity, then clears the paint layer. */
RVL_API void RVL_MergePaintLayer(int32_t index) RVL_NOEXCEPT;
/* Softens the paint layer's alpha (alpha of 240 or more, as a byte, stays opaque). */
RVL_API void RVL_BlurPaintLayerAlpha(void) RVL_NOEXCEPT;
RVL_API void RVL_InvertAlpha(int32_t index) RVL_NOEXCEPT;
/* alpha = 255 - alpha over a page-sized RGBA32 buffer. */
RVL_API void RVL_InvertAlpha_RGBA32(uint8_t* buffer) RVL_NOEXCEPT;
RVL_API void RVL_SetLayerAlpha(int32_t index, int32_t value) RVL_NOEXCEPT;
/* Folds the slot's opacity into its alpha; the opacity becomes 256. */
RVL_API void RVL_NormalizeLayerAlpha(int32_t index) RVL_NOEXCEPT;
/* Pixels of the current layer with alpha below 256 become (r, g, b) * 257, alpha 0. */
RVL_API void RVL_SetColorAlpha(int32_t red, int32_t green, int32_t blue) RVL_NOEXCEPT;
/* Every pixel of a packed width * height RGBA32 buffer gets the colour bytes; alpha kept. */
RVL_API void RVL_SetColorRGBABuf(uint8_t* buffer, int32_t width, int32_t height, int32_t red,
                                 int32_t green, int32_t blue) RVL_NOEXCEPT;
/* Colour key over a page-sized RGBA32 buffer: pixels of exactly (r, g, b) get alpha 0. */
RVL_API void RVL_SetAlphaFromRGBAImageColor(uint8_t* buffer, int32_t red, int32_t green, int32_t blue) RVL_NOEXCEPT;
/* Turns the layer into a blob: an alpha relief from luminance (mode 1 keeps some colour). */
RVL_API void RVL_CreateBlobFromImage(int32_t index, int32_t mode) RVL_NOEXCEPT;

/* ---- Image brush and paper texture -----------------------------------------------------
 * An image brush is a small RGBA picture (each side at most the page's brush buffer size)
 * that is sized to the brush size, optionally rotated, and copied into the blend buffer,
 * from which dabs paint it (with the image-brush mode its alpha shapes the dab). A strip
 * holds square frames side by side; a position 0 <= p < 1 picks frame trunc(frames * p)
 * (positions outside are held to the first and last frame). Strength 0 to 100 is the
 * weight of the old blend content (0: the brush replaces it). 8-bit colours become
 * value * 257. */
RVL_API void RVL_LoadImageBrush(const char* fileName) RVL_NOEXCEPT;
RVL_API void RVL_LoadImageBrushFromRGBA32(const uint8_t* pixels, int32_t width, int32_t height) RVL_NOEXCEPT;
RVL_API void RVL_LoadImageBrushArray(const char* fileName) RVL_NOEXCEPT;
RVL_API void RVL_CopyFromImageBrushArray(float position) RVL_NOEXCEPT;
/* Writes the image brush as an RGBA PNG at 72 dpi. */
RVL_API void RVL_SaveImageBrush(const char* fileName) RVL_NOEXCEPT;
RVL_API void RVL_FillImageBrush(int32_t red, int32_t green, int32_t blue) RVL_NOEXCEPT;
RVL_API void RVL_ColorImageBrush(int32_t red, int32_t green, int32_t blue) RVL_NOEXCEPT;
/* The image brush becomes the brush-size square of the blend buffer. */
RVL_API void RVL_CopyToImageBrush(void) RVL_NOEXCEPT;
RVL_API void RVL_SizeImageBrush(void) RVL_NOEXCEPT;
/* Turns the sized brush clockwise by degrees. */
RVL_API void RVL_RotateImageBrush(int32_t degrees) RVL_NOEXCEPT;
RVL_API void RVL_CopyFromImageBrush(int32_t strength) RVL_NOEXCEPT;
RVL_API void RVL_CopyFromImageBrushRotate(int32_t strength) RVL_NOEXCEPT;
/* Builds the paper texture (values 4 to 250) from the brightness of slot index. */
RVL_API void RVL_CreateTexture(int32_t index) RVL_NOEXCEPT;

/* ---- Stroke spline ---------------------------------------------------------------------
 * A smooth curve through three stroke points (non-negative page positions), kept as 100
 * points from the first to the last; the getters return a point's coordinate truncated
 * toward zero, the last point for an index at or past the count, and 0 before any curve. */
RVL_API void RVL_CalcSpline3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             int32_t ignored) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetSplinePointCount(void) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetSplinePointX(int32_t index) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetSplinePointY(int32_t index) RVL_NOEXCEPT;

/* ---- Pixel probes ----------------------------------------------------------------------
 * RGBA packing: red in bits 31-24, green, blue, alpha in bits 7-0. Colour packing: alpha
 * in bits 31-24, red, green, blue in bits 7-0. Each channel is the high byte. The RGBA
 * family clamps (x, y) into the picture; the colour family answers 0xFFFFFF outside it.
 * A buffer argument is a page-sized RGBA64 buffer. */
RVL_API int32_t RVL_GetRed64(int32_t x, int32_t y) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetGreen64(int32_t x, int32_t y) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetBlue64(int32_t x, int32_t y) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetAlpha64(int32_t x, int32_t y) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetRGBAAt(int32_t x, int32_t y, const uint16_t* buffer) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetRGBAAtSurface(int32_t x, int32_t y) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetRGBAAtUnderLayer(int32_t x, int32_t y) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetRGBAAtLayer(int32_t x, int32_t y, int32_t index) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetRGBAAtTrace(int32_t x, int32_t y) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetColorAt(int32_t x, int32_t y, const uint16_t* buffer) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetColorAtSurface(int32_t x, int32_t y) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetColorAtUnderLayer(int32_t x, int32_t y) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetColorAtLayer(int32_t x, int32_t y, int32_t index) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetColorAtTrace(int32_t x, int32_t y) RVL_NOEXCEPT;
/* The back buffer's colour while an undo step is available, else 0. */
RVL_API int32_t RVL_GetColorAtHistory(int32_t x, int32_t y) RVL_NOEXCEPT;
/* The colour of the flattened picture at (x, y). */
RVL_API int32_t RVL_GetColorAtMerged(int32_t x, int32_t y) RVL_NOEXCEPT;
/* How much the point is masked out (65535 - mask value); 0 while the mask is disabled. */
RVL_API int32_t RVL_GetMask64(int32_t x, int32_t y) RVL_NOEXCEPT;
/* The whole mask out of / into a buffer of pageWidth * pageHeight values; returns the bytes. */
RVL_API int32_t RVL_GetMaskData16(uint16_t* destination) RVL_NOEXCEPT;
RVL_API int32_t RVL_SetMaskData16(const uint16_t* source) RVL_NOEXCEPT;

/* ---- Compositing and view -------------------------------------------------------------
 * Layers merge by their merge mode (codes of RVL_SetLayerOptions), opacity and the Layer
 * Mask layer directly above them. Host buffers are packed RGBA64. Empty slots do nothing;
 * rectangles are clipped to the page and to the layers they touch. */

/* Merges the whole source layer into the destination layer. */
RVL_API void RVL_MergeLayer(int32_t sourceIndex, int32_t destinationIndex) RVL_NOEXCEPT;
/* Merges rectangle (x, y, width, height) of the source layer into a buffer of width * height
 * pixels, the rectangle's corner at the buffer's first pixel. */
RVL_API void RVL_MergeLayerIntoRect(int32_t sourceIndex, uint16_t* destination, int32_t x,
                                    int32_t y, int32_t width, int32_t height) RVL_NOEXCEPT;
/* RVL_MergeLayerIntoRect over the whole page. */
RVL_API void RVL_MergeLayerInto(int32_t sourceIndex, uint16_t* destination) RVL_NOEXCEPT;
/* Flattens the visible layers (not the trace layer) into a buffer of width * height pixels:
 * transparent black, the background copied as it is, then layers 2 to 63 merged. */
RVL_API void RVL_MergeRect(uint16_t* destination, int32_t x, int32_t y, int32_t width,
                           int32_t height) RVL_NOEXCEPT;
/* RVL_MergeRect over the whole page. */
RVL_API void RVL_Merge(uint16_t* destination) RVL_NOEXCEPT;
/* The alpha most alpha modes give the pixels they keep: trunc(percent * 0.01 * 65535). */
RVL_API void RVL_SetAlphaLayerOpacity(int32_t percent) RVL_NOEXCEPT;

/* Draws the page rectangle into a BGR24 bitmap (row j at output + j * pitch): the visible
 * layers with the paint layer above the current layer, the trace layer averaged in when
 * tracing, a grey checkerboard under transparency and the mask overlay. At most viewWidth
 * columns and viewHeight rows are written; nothing without a current layer. */
RVL_API void RVL_Render(uint8_t* output, int32_t pitch, int32_t x, int32_t y, int32_t width,
                        int32_t height) RVL_NOEXCEPT;
/* whole = scale: one to one; whole > scale: each page pixel as a whole x whole block;
 * whole < scale: every scale-th page pixel. Settings that cannot be drawn (scale not a
 * finite number, magnification below 1, a step of 0 or less) draw one to one. */
RVL_API void RVL_SetScale(int32_t whole, float scale) RVL_NOEXCEPT;
/* Kept for the host; the renderer does not use it. */
RVL_API void RVL_SetOffset(int32_t x, int32_t y) RVL_NOEXCEPT;
/* The most output columns and rows one render writes. */
RVL_API void RVL_SetViewSize(int32_t width, int32_t height) RVL_NOEXCEPT;
/* Non-zero (low byte): the view is averaged with the trace layer. */
RVL_API void RVL_SetTracingMode(int32_t flag) RVL_NOEXCEPT;
/* Accepted and ignored: the engine draws no grid. */
RVL_API void RVL_SetGrid(int32_t value) RVL_NOEXCEPT;
RVL_API void RVL_SetGridSpacing(int32_t value) RVL_NOEXCEPT;

/* ---- Masks and selection --------------------------------------------------------------
 * The mask holds one 16-bit value per page pixel: 65535 selected, 0 protected. Host
 * buffers are packed and page-sized unless a width and height are passed (then cut to the
 * page, rows still width pixels apart); RGBA32 pixels are bytes R, G, B, A, RGB24 ones
 * R, G, B. Null buffers do nothing. The builders set the value (255 - v) * 256 (v's low
 * byte: 0 selects, 255 protects) where a pixel matches and leave the rest; tolerances are
 * percentages (0 to 100) scaled to bytes by 2.56 or to degrees by 1.8, a negative one
 * matches nothing. */

/* The view's overlay colours A (odd squares) and B (even squares), 8-bit; full non-zero
 * draws the overlay at full strength, 0 at half. */
RVL_API void RVL_SetMaskOptions(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2,
                                int32_t full) RVL_NOEXCEPT;
/* m = 65535 - m everywhere. */
RVL_API void RVL_InvertMask(void) RVL_NOEXCEPT;
/* The whole mask = the mask grey of the 16-bit colour (low 16 bits of each): 65535 for a
 * mean below 256, else 65280 - mean, 0 at least. */
RVL_API void RVL_ClearMask(int32_t red, int32_t green, int32_t blue) RVL_NOEXCEPT;
/* Writes the mask as grey RGB24 (each byte 255 - (m >> 8)), pitch bytes per row. */
RVL_API void RVL_SaveMask(uint8_t* destination, int32_t pitch) RVL_NOEXCEPT;
/* Reads width * height grey RGB24 pixels into the mask (black selects, white protects). */
RVL_API void RVL_LoadMask(const uint8_t* source, int32_t pitch, int32_t width, int32_t height) RVL_NOEXCEPT;
/* The current layer becomes an opaque grey picture of the mask (selected black). */
RVL_API void RVL_CreateImageFromMask(void) RVL_NOEXCEPT;
/* The current layer's alpha = the mask. */
RVL_API void RVL_CreateAlphaFromMask(void) RVL_NOEXCEPT;
/* The mask = the current layer's alpha. */
RVL_API void RVL_CreateMaskFromAlpha(void) RVL_NOEXCEPT;
/* The mask = the mask grey of the current layer's colour. */
RVL_API void RVL_CreateMaskFromImage(void) RVL_NOEXCEPT;
/* m = value (16-bit) where any byte of the two RGBA32 pixels differs. */
RVL_API void RVL_CreateMaskFromDiff_RGBA32(const uint8_t* a, const uint8_t* b, int32_t value) RVL_NOEXCEPT;
/* Selects the pixels whose colour bytes equal (r, g, b), in RGBA32 / RGB24. */
RVL_API void RVL_CreateMaskFromRGBAImageColor(const uint8_t* source, int32_t r, int32_t g, int32_t b,
                                              int32_t v) RVL_NOEXCEPT;
RVL_API void RVL_CreateMaskFromRGB24ImageColor(const uint8_t* source, int32_t r, int32_t g, int32_t b,
                                               int32_t v) RVL_NOEXCEPT;
/* Selects the pixels whose flood byte (one per page pixel) is 1. */
RVL_API void RVL_CreateMaskFromFloodMask(const uint8_t* flood, int32_t v) RVL_NOEXCEPT;
/* Selects the pixels whose R, G and B each lie within the tolerance of (r, g, b). */
RVL_API void RVL_CreateMaskFromRGBAImageColorRange(const uint8_t* source, int32_t r, int32_t g, int32_t b,
                                                   int32_t tolerance, int32_t v) RVL_NOEXCEPT;
/* Selects the pixels whose alpha lies within the tolerance of a. */
RVL_API void RVL_CreateMaskFromRGBAImageAlphaRange(const uint8_t* source, int32_t a, int32_t tolerance,
                                                   int32_t v) RVL_NOEXCEPT;
/* Selects the pixels whose (R + G + B) / 3 lies within the tolerance of (r + g + b) / 3. */
RVL_API void RVL_CreateMaskFromRGBAImageLuminanceRange(const uint8_t* source, int32_t r, int32_t g, int32_t b,
                                                       int32_t tolerance, int32_t v) RVL_NOEXCEPT;
/* Selects the pixels whose hue lies within tolerance * 1.8 degrees of the hue of (r, g, b),
 * either way round (greys, which have no hue, match greys). */
RVL_API void RVL_CreateMaskFromRGBAImageHueRange(const uint8_t* source, int32_t r, int32_t g, int32_t b,
                                                 int32_t tolerance, int32_t v) RVL_NOEXCEPT;
/* Selects the pixels within the HSL tolerances of (r, g, b): hue tolerance * 180 degrees,
 * saturation and lightness tolerances on 0..1; a NaN tolerance matches nothing. */
RVL_API void RVL_CreateMaskFromRGBAImageHSLRange(const uint8_t* source, int32_t r, int32_t g, int32_t b,
                                                 double hueTolerance, double saturationTolerance,
                                                 double lightnessTolerance, int32_t v) RVL_NOEXCEPT;
/* Scales the alpha of an RGBA32 rectangle (inclusive corners, first pixel at page (x0, y0),
 * pitch bytes per row) by the mask's high byte h: 0 clears it, 255 keeps it, else
 * alpha * (h + 1) >> 8. Only its part on the page is touched. */
RVL_API void RVL_ApplyMaskToAlphaRect_RGBA32(uint8_t* buffer, int32_t pitch, int32_t x0, int32_t y0, int32_t x1,
                                             int32_t y1) RVL_NOEXCEPT;
/* RVL_ApplyMaskToAlphaRect_RGBA32 over the whole page. */
RVL_API void RVL_ApplyMaskToAlpha_RGBA32(uint8_t* buffer) RVL_NOEXCEPT;
/* Pixels whose alpha lies within the tolerance of a become (r, g, b, newAlpha). */
RVL_API void RVL_ReplaceFromRGBAImageAlphaRange(uint8_t* buffer, int32_t a, int32_t tolerance, int32_t r,
                                                int32_t g, int32_t b, int32_t newAlpha) RVL_NOEXCEPT;
/* RGB24 = (A, A, A) of the RGBA32 source. */
RVL_API void RVL_RGBAlphaToRGB(uint8_t* destination, int32_t width, int32_t height,
                               const uint8_t* source) RVL_NOEXCEPT;
/* RGBA32 alpha = (R + G + B) / 3 of the RGB24 source, colour kept. */
RVL_API void RVL_RGBToRGBAlpha(uint8_t* destination, int32_t width, int32_t height,
                               const uint8_t* source) RVL_NOEXCEPT;
/* RGBA32 colour = the RGB24 source, alpha kept. */
RVL_API void RVL_RGBToRGBA(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source) RVL_NOEXCEPT;
/* RGB24 = the colour of the RGBA32 source. */
RVL_API void RVL_RGBAToRGB(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source) RVL_NOEXCEPT;

/* ---- Mask and texture adjustment of results ---------------------------------------------
 * A result's alpha is restricted by the mask (when enabled) and the paper texture: with
 * f = 65535, a texture byte t with 2t < 255 gives f = (2t * 65535) >> 8, a mask value
 * m < 65535 then f = (m * f) >> 16; alpha becomes trunc(f / 65535 * alpha). Colour is
 * kept. Buffers are packed; width and height are cut to the page. */

/* Restricts a width * height RGBA32 picture lying on the page from (0, 0); nothing when
 * the mask is disabled and there is no texture. */
RVL_API void RVL_AdjustRGBA32ByMaskAndTexture(uint8_t* buffer, int32_t width, int32_t height) RVL_NOEXCEPT;
/* The same for a picture placed at page (x, y): only its part on the page. */
RVL_API void RVL_AdjustRGBA32RectByMaskAndTexture(uint8_t* buffer, int32_t x, int32_t y, int32_t width,
                                                  int32_t height) RVL_NOEXCEPT;
/* flag non-zero: the colour of a page-sized RGBA32 buffer divided by its alpha a > 0:
 * min(255, c * 255 / a). */
RVL_API void RVL_AdjustRGBA32ForAlphaComp(int32_t flag, uint8_t* buffer) RVL_NOEXCEPT;
/* Premultiplies before a filter: alpha a other than 0 and 255 gives c = trunc(a / 255 * (c + 1)). */
RVL_API void RVL_AdjustRGBA32PreFilter(uint8_t* buffer, int32_t width, int32_t height) RVL_NOEXCEPT;
/* Restores after a filter: alpha other than 0 and 255 gives c = min(255, trunc(c * 255 / a)). */
RVL_API void RVL_AdjustRGBA32PostFilter(uint8_t* buffer, int32_t width, int32_t height) RVL_NOEXCEPT;
/* The RGBA64 pair, for alpha a > 0: c = trunc(a / 65535 * c), then
 * min(65535, trunc(c * 65535 / a)). */
RVL_API void RVL_AdjustRGBA64PreFilter(uint16_t* buffer, int32_t width, int32_t height) RVL_NOEXCEPT;
RVL_API void RVL_AdjustRGBA64PostFilter(uint16_t* buffer, int32_t width, int32_t height) RVL_NOEXCEPT;
/* Superseded load of a page-sized RGBA32 picture into slot index: restricted as
 * RVL_AdjustRGBA32ByMaskAndTexture(source, width, height) when apply is set, the slot
 * cleared through the mask when it is the current layer, then the picture merged over it
 * (Normal, full opacity, the slot's transparency lock). */
RVL_API void RVL_LoadRGBA32Layer_BAD(uint8_t* source, int32_t ignored, int32_t index, int32_t width,
                                     int32_t height, int32_t apply) RVL_NOEXCEPT;

/* ---- Flood fill, magic wand and shape selections ---------------------------------------
 * Tools on the current layer, read through the RGBA32 working source: each call makes the
 * source, fills it from the layer and releases it when it ends. Modes are chosen by exact
 * name (case and spaces count); a null or unknown name, a click outside the page or an
 * empty current layer changes nothing and returns 0. The tolerance t runs from 0 (the
 * exact colour) to 50000 (everything) and is held to that range: colours match within the
 * squared RGB distance trunc(t * 0.00002 * 195075) (3 * 255^2 at 50000), ranges within
 * t / 500 percent, HSL within t * 0.00002. Regions are 4-connected. A level is a
 * percentage held to 0..100; its strength trunc(level * 2.559) selects at 0 and protects
 * at 255. */

/* The bucket fill of the clicked colour with (r, g, b) (low bytes): "Paint Non-connected"
 * (every pixel within the tolerance gets the colour, alpha kept), "Erase Non-connected"
 * (those pixels become transparent), "Paint Connected" (the region connected to the click
 * gets the colour, opaque), "Erase Connected", "Paint Alpha Connected" (the region
 * connected by alpha gets the colour, opaque; only above the background), "Paint Alpha
 * Non-Connected" (pixels whose alpha lies within t / 500 percent of the click's). On the
 * background the erase modes paint. Erased pixels keep their colour. The result is written
 * through the mask, the paper texture and the layer's transparency lock. Returns 1 when
 * the layer was written. */
RVL_API int32_t RVL_IPLFloodFill(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t tolerance,
                                 const char* mode) RVL_NOEXCEPT;
/* Pixels of a page-sized RGBA32 buffer whose flood byte (one per page pixel) is 1 become
 * (r, g, b, a) (low bytes). */
RVL_API void RVL_ColorRGBA32FromFloodMask(uint8_t* buffer, const uint8_t* flood, int32_t r, int32_t g, int32_t b,
                                          int32_t a) RVL_NOEXCEPT;
/* Sets the mask with the level's strength on the pixels like the clicked one:
 * "Non-connected" (within the colour distance), "Connected" (the region connected to the
 * click), "Color Range", "Luminance Range", "Hue Range", "HSL Range" (the mask builders
 * around the click's colour), "Alpha Connected" (the region connected by alpha; only above
 * the background), "Alpha Non-connected" (alpha within t / 500 percent). Returns 1 when
 * the mask was set; 0 without a mask. */
RVL_API int32_t RVL_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t level, const char* mode) RVL_NOEXCEPT;
/* Sets the mask inside the filled ellipse of the box (x1, y1)-(x2, y2): radii
 * max(2, side / 2), centre the box's top-left corner plus the radii. The mask takes the
 * level's grey g as a mask grey: 65535 for level 0, else 65280 - 256 g (0 for 100); the
 * rest of the mask is kept. Returns 1 when drawn (a shape off the page draws nothing);
 * 0 without a mask. */
RVL_API int32_t RVL_IPLMaskEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level) RVL_NOEXCEPT;
/* The same for the rectangle of the two corners, both included. */
RVL_API int32_t RVL_IPLMaskRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level) RVL_NOEXCEPT;

/* ---- Image-processing working buffers ------------------------------------------------
 * Four page-sized 8-bit copies of the current layer that whole-layer image operations work
 * on: a source and a destination in RGBA32 (rows of pageWidth * 4 bytes) and in RGB24
 * (pageWidth * 3). A buffer keeps the page size of the moment it was allocated; a buffer
 * of another size than the page counts as absent. Changing or deleting the page releases
 * all four. */
/* Starts the imaging library; returns what its last start-up returns. */
RVL_API int32_t RVL_IPLInit(int32_t unused) RVL_NOEXCEPT;
RVL_API void RVL_IPLExit(void) RVL_NOEXCEPT;
/* Allocates the RGBA32 source (replacing any) and fills it from the current layer. */
RVL_API void RVL_IPLAllocSrcBuffer32(void) RVL_NOEXCEPT;
/* Refills the RGBA32 source from the current layer: pageHeight, or 0 when the source is
 * absent or the current slot is empty (the buffer then keeps what it held). */
RVL_API int32_t RVL_IPLUpdateSrcBuffer32(void) RVL_NOEXCEPT;
/* Copies pageWidth * pageHeight * 4 bytes into the RGBA32 source; nothing when either is
 * null. */
RVL_API void RVL_IPLSetSrcBuffer32(const uint8_t* pixels) RVL_NOEXCEPT;
RVL_API void RVL_IPLFreeSrcBuffer32(void) RVL_NOEXCEPT;
/* Allocates the RGBA32 destination (replacing any), not initialised. */
RVL_API void RVL_IPLAllocDstBuffer32(void) RVL_NOEXCEPT;
RVL_API void RVL_IPLSetDstBuffer32(const uint8_t* pixels) RVL_NOEXCEPT;
RVL_API void RVL_IPLFreeDstBuffer32(void) RVL_NOEXCEPT;
/* Allocates the RGB24 source (replacing any) and fills it with the current layer's
 * colours. */
RVL_API void RVL_IPLAllocSrcBuffer24(void) RVL_NOEXCEPT;
RVL_API void RVL_IPLFreeSrcBuffer24(void) RVL_NOEXCEPT;
/* Allocates the RGB24 destination (replacing any), not initialised. */
RVL_API void RVL_IPLAllocDstBuffer24(void) RVL_NOEXCEPT;
RVL_API void RVL_IPLFreeDstBuffer24(void) RVL_NOEXCEPT;
/* With the mask enabled, scales the RGBA32 source's alpha by the mask
 * (RVL_ApplyMaskToAlpha_RGBA32). Returns the source buffer (null when absent). */
RVL_API uint8_t* RVL_ApplyMaskToAlpha_IPLSrcRGBA(void) RVL_NOEXCEPT;

/* ---- Effects, colour adjustments and warps ---------------------------------------------
 * Effects run by name on the current layer through the working buffers, which must both
 * exist in RGBA32. Sliders are normally 0..1000, styles 0-based list choices, flags 0 or
 * 1 (low byte), the colour 0..255 per channel, path a file the effect reads. */
/* Runs the effect of that exact (case-sensitive) name; an unknown name changes nothing.
 * 0 when a 32-bit working buffer is absent, else 1. The 24-bit working buffers are
 * released on return. */
RVL_API int32_t RVL_IPLImageProcess(int32_t reserved, const char* name, int32_t seed, int32_t slider1,
                                    int32_t slider2, int32_t slider3, int32_t slider4, int32_t slider5,
                                    int32_t slider6, int32_t style1, int32_t style2, int32_t flag1, int32_t flag2,
                                    int32_t flag3, int32_t flag4, int32_t flag5, int32_t flag6, int32_t red,
                                    int32_t green, int32_t blue, const char* path) RVL_NOEXCEPT;
/* Shifts hue (degrees), saturation and lightness (percent) of width x height RGBA32 pixels
 * in place, alpha kept; returns width. */
RVL_API int32_t RVL_ProcessBuffer_HSLAdjust(uint8_t* buffer, int32_t width, int32_t height, int32_t hueShift,
                                            int32_t saturationShift, int32_t lightnessShift) RVL_NOEXCEPT;
/* The same in HSV (value for lightness); greys stay grey. */
RVL_API int32_t RVL_ProcessBuffer_HSVAdjust(uint8_t* buffer, int32_t width, int32_t height, int32_t hueShift,
                                            int32_t saturationShift, int32_t valueShift) RVL_NOEXCEPT;
/* Sharpens, raises contrast (slider 0..1000, twice with extraContrast) and changes the
 * saturation (0..100, 50 unchanged) of the current layer; 0 when the saturation step
 * fails. */
RVL_API int32_t RVL_IPLPhotoPop(int32_t contrastSlider, double saturation, int32_t extraContrast) RVL_NOEXCEPT;
/* Displaces the current layer by the grey of the picture the effect script at path
 * renders, tiled over the page; uncovered places take fillColour (red | green << 8 |
 * blue << 16). A script that cannot be loaded changes nothing. */
RVL_API void RVL_IPLDisplacementBummp(const char* path, double strength, int32_t fillColour) RVL_NOEXCEPT;
/* Blurs a width x height RGB24 buffer in place: radius radius / 5, amount percent. */
RVL_API void RVL_BlurMoreBufferRGB24(uint8_t* buffer, int32_t width, int32_t height, int32_t radius,
                                     int32_t amount) RVL_NOEXCEPT;
/* Pushes the content of the RGBA32 working source at (x1, y1) towards (x2, y2) and writes
 * the result into the current layer. The source is premultiplied in place and stays so:
 * refresh it between independent pushes. */
RVL_API void RVL_WarpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2) RVL_NOEXCEPT;

/* ---- Lua filter scripts --------------------------------------------------------------
 * A Lua 5.1 filter script computes a new version of the current layer pixel by pixel on
 * the 32-bit working buffers: it reads the source, writes the destination, and may read
 * and write the mask, merge with a merge mode and record a paint script
 * (scripts/luapaint.srp under the start directory). Scripts run sandboxed: no file,
 * process or native-library access, precompiled chunks refused, memory capped at 1 GiB,
 * and Escape stops a script that does not stop itself. */
/* Runs the script file at path with the globals sliderVal1..6 = slider * 0.001,
 * styleVal1..2 = style + 1 and flagVal1..6 = (low byte of flag != 0); on success the
 * destination buffer is stored into the current layer through mask and texture. A script
 * that cannot be loaded or fails shows a "Lua Script Error" box and leaves the layer as
 * its flush and merge calls made it. Nothing happens unless both 32-bit working buffers
 * exist. */
RVL_API void RVL_LuaFilterRun(const char* path, int32_t slider1, int32_t slider2, int32_t slider3, int32_t slider4,
                              int32_t slider5, int32_t slider6, int32_t style1, int32_t style2, int32_t flag1,
                              int32_t flag2, int32_t flag3, int32_t flag4, int32_t flag5, int32_t flag6) RVL_NOEXCEPT;

/* ---- Page geometry ---------------------------------------------------------------------
 * Each of these changes every layer of slots 1 to topLayerIndex that holds pixels (never
 * the trace layer) through an RGBA32 copy, so the low byte of each 16-bit channel is lost.
 * The page's own size, the mask and the undo store stay as they are (RVL_NewSize sets the
 * page size). A layer keeps its pixels when the pixels of its new size cannot be had.
 * Transparency locks hold back none of these changes and stay set. Sizes are 1 to 10000;
 * a bad size, rectangle or name changes nothing. */
RVL_API void RVL_IPLFlipHorizontal(void) RVL_NOEXCEPT;
RVL_API void RVL_IPLFlipVertical(void) RVL_NOEXCEPT;
/* Quarter turns: every layer becomes pageHeight x pageWidth. */
RVL_API void RVL_IPLRotateLeft(void) RVL_NOEXCEPT;
RVL_API void RVL_IPLRotateRight(void) RVL_NOEXCEPT;
/* Resamples every layer to width x height with the filter of that exact name: "Area
 * Average", "Nearest Neighbor", "Bilinear", "Bicubic", "Box", "Triangle", "Hamming",
 * "Gaussian", "Bell", "B-Spline", "Cubic 1", "Cubic 2", "Lanczos3", "Mitchell", "Sinc",
 * "Hermite", "Hanning" or "Catrom". Transparent pixels lend no colour. Returns 0. */
RVL_API int32_t RVL_IPLResize(int32_t width, int32_t height, const char* filter) RVL_NOEXCEPT;
/* Narrows or widens every layer to width by seam carving; while the mask is enabled the
 * seams go round the selected area. height must be pageHeight; the third argument is not
 * used. */
RVL_API void RVL_IPLSeamCarvingRGBA(int32_t width, int32_t height, int32_t ignored) RVL_NOEXCEPT;
/* Gives every layer a width x height canvas (opaque white for slot 1, transparent for the
 * others) with the old pixels placed by the anchor "TL", "TC", "TR", "ML", "MC", "MR",
 * "BL", "BC" or "BR" (top, middle, bottom; left, centre, right). */
RVL_API void RVL_IPLResizePage(int32_t width, int32_t height, const char* anchor) RVL_NOEXCEPT;
/* Keeps the rectangle of every layer (right and bottom exclusive): it must lie inside the
 * page and hold pixels. */
RVL_API void RVL_IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom) RVL_NOEXCEPT;

/* ---- Drawn shapes and text ------------------------------------------------------------
 * Shapes, gradients and pans are drawn into the RGBA32 working destination over a
 * transparent background, limited by the mask and the paper texture and merged over the
 * current layer (Normal, the layer's transparency lock). Colours are 0..255 per channel;
 * opacity percent 0..100 becomes trunc(percent * 2.559). Text is drawn into the RGBA32
 * working source refreshed from the current layer and loaded back without mask, texture
 * or opacity, in the engine font. */
/* Asks the user for the engine font (the font dialog; headless: the configured font).
 * Non-zero when a font was chosen; 0 when cancelled (the font unchanged) or failed. */
RVL_API int32_t RVL_ChooseFont(void) RVL_NOEXCEPT;
/* Draws text (UTF-8, or Windows-1252 when not valid UTF-8; line breaks start new lines)
 * with its top-left at (x, y), clipped to the rectangle from (x, y) to the page's
 * bottom-right corner; smooth (low byte) non-zero antialiases. Nothing without the RGBA32
 * working source. */
RVL_API void RVL_IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t ignored1,
                         int32_t ignored2, int32_t ignored3, int32_t ignored4, const char* text,
                         int32_t smooth) RVL_NOEXCEPT;
/* Fills the rectangle of the corners (x0, y0) and (x1, y1): the column of x1 is left out,
 * both rows belong to it. */
RVL_API void RVL_IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1,
                              int32_t y1, int32_t opacityPercent) RVL_NOEXCEPT;
/* Fills the antialiased ellipse inside the same rectangle (radii at least 2). */
RVL_API void RVL_IPLEllipse(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1,
                            int32_t y1, int32_t opacityPercent) RVL_NOEXCEPT;
/* A gradient of count colours (0: the first colour fading in from (x0, y0); 1: fading
 * out; 2..4 evenly spaced; above 4 counts as 4) from (x0, y0) to (x1, y1): linear when
 * kind is exactly "Linear", otherwise radial about (x0, y0) through (x1, y1). */
RVL_API void RVL_IPLGradient(int32_t red1, int32_t green1, int32_t blue1, int32_t red2, int32_t green2,
                             int32_t blue2, int32_t red3, int32_t green3, int32_t blue3, int32_t red4,
                             int32_t green4, int32_t blue4, int32_t count, int32_t x0, int32_t y0, int32_t x1,
                             int32_t y1, const char* kind) RVL_NOEXCEPT;
/* Merges the RGBA32 working source, moved by (dx, dy), over the current layer: mode 0
 * leaves uncovered parts transparent, mode 1 wraps the picture round, and uncovered parts
 * of other modes take the colour (c1, c2, c3, c4) = (red, green, blue, alpha). mask (low
 * byte) non-zero limits it by mask and texture. Nothing without both RGBA32 buffers. */
RVL_API void RVL_IPLPan(int32_t dx, int32_t dy, int32_t mode, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                        int32_t mask) RVL_NOEXCEPT;

/* ---- Transfer image and picture files ----------------------------------------------
 * Pictures from outside arrive in the transfer image, the new RGBA: one engine-owned
 * RGBA32 picture (rows of width * 4 bytes, red first), replaced by every successful read.
 * Picture files are recognised by their content; written files are chosen by extension,
 * with its dot, compared ignoring case. Resolutions are in dots per inch. */

/* Last width and height of the new RGBA (kept after a delete). */
RVL_API int32_t RVL_GetNewRGBAWidth(void) RVL_NOEXCEPT;
RVL_API int32_t RVL_GetNewRGBAHeight(void) RVL_NOEXCEPT;
/* Frees the new RGBA's pixels; returns 0. */
RVL_API int32_t RVL_DeleteNewRGBA(void) RVL_NOEXCEPT;
/* Copies the new RGBA out as RGBA32 / RGB24 rows; nothing when it holds no picture. */
RVL_API void RVL_GetNewRGBA32(uint8_t* destination) RVL_NOEXCEPT;
RVL_API void RVL_GetNewRGBA24(uint8_t* destination) RVL_NOEXCEPT;
/* Resamples the new RGBA to newWidth * newHeight and writes it as RGB24 rows. */
RVL_API void RVL_GetResizedNewRGBA24(uint8_t* destination, int32_t newWidth, int32_t newHeight) RVL_NOEXCEPT;
/* 1 when any pixel of the new RGBA has alpha below 255, else 0. */
RVL_API int32_t RVL_IsNewRGBA32Transparent(void) RVL_NOEXCEPT;
/* Loads the new RGBA into the current layer at (0, 0) through mask and texture. */
RVL_API void RVL_SetInNewRGBA(void) RVL_NOEXCEPT;
/* Reads a picture file into the new RGBA (metafiles rendered at the page size on the brush
 * colour); 1 on success, else 0 with the new RGBA unchanged. */
RVL_API int32_t RVL_ReadFromFile(const char* path) RVL_NOEXCEPT;
/* Reads a picture file into the caller's RGB24 / RGBA32 rows when it is exactly width *
 * height pixels; 1 on success, else 0 with the buffer untouched. */
RVL_API int32_t RVL_ReadFromFileRGB24(uint8_t* destination, int32_t width, int32_t height,
                                      const char* path) RVL_NOEXCEPT;
RVL_API int32_t RVL_ReadFromFileRGBA32(uint8_t* destination, int32_t width, int32_t height,
                                       const char* path) RVL_NOEXCEPT;
/* The file's resolution snapped to 72, 96, 150, 200, 300, 450 or 600; 72 when unknown. */
RVL_API int32_t RVL_GetDPIFromFile(const char* path) RVL_NOEXCEPT;
/* Writes packed RGB24 (".bmp", ".png", ".jpg", ".gif", ".pcx", ".psd", ".emf", ".wmf") or
 * RGBA32 (".png", ".tga", ".tif") pixels; non-zero on success, 0 for any other extension. */
RVL_API int32_t RVL_WriteToFileRGB24(const uint8_t* pixels, int32_t width, int32_t height,
                                     const char* path, const char* extension,
                                     int32_t dotsPerInch) RVL_NOEXCEPT;
RVL_API int32_t RVL_WriteToFileRGBA32(const uint8_t* pixels, int32_t width, int32_t height,
                                      const char* path, const char* extension,
                                      int32_t dotsPerInch) RVL_NOEXCEPT;
/* A 24-bit BMP whose longer side is size pixels, transparent pixels white; returns 0. */
RVL_API int32_t RVL_MakeThumbnail(const char* sourcePath, const char* destinationPath,
                                  int32_t size) RVL_NOEXCEPT;
/* A JPEG (quality 75) fitted into largestWidth * largestHeight, never enlarged; returns 0. */
RVL_API int32_t RVL_MakeWebPic(const char* sourcePath, const char* destinationPath,
                               int32_t largestWidth, int32_t largestHeight) RVL_NOEXCEPT;
/* Pixels of a packed width * height RGBA32 buffer whose alpha is 0 get the colour bytes. */
RVL_API void RVL_SetColorAlphaRGBABuf(uint8_t* buffer, int32_t width, int32_t height,
                                      int32_t red, int32_t green, int32_t blue) RVL_NOEXCEPT;
/* Saves the merged visible layers row by row as RGB24 (".bmp", ".png", ".jpg") or RGBA32
 * (".png", ".tga", ".tif"); always 0 (the host checks the file). */
RVL_API int32_t RVL_SavePageToFileRGB24(const char* path, const char* extension,
                                        int32_t dotsPerInch) RVL_NOEXCEPT;
RVL_API int32_t RVL_SavePageToFileRGB32(const char* path, const char* extension,
                                        int32_t dotsPerInch) RVL_NOEXCEPT;

/* ---- Scanner, movies and PDF documents ---------------------------------------------
 * The scanner is the first device the system's scanner service lists (or the one chosen
 * with RVL_TwainSelectSource). A movie is an AVI file written frame by frame; it is
 * complete only after RVL_CloseAVI (until then its RIFF size is 0 and it has no index).
 * The video compressor is chosen when the first frame is written. PDF documents are made
 * from collected picture files, one page per picture at 96 dpi inside a 20-point grey
 * (196) border. */

/* 1 when a scanner is available, else 0. */
RVL_API int32_t RVL_IsTwain(void) RVL_NOEXCEPT;
/* 1 when a scanner is available and one was chosen, else 0. */
RVL_API int32_t RVL_TwainSelectSource(void) RVL_NOEXCEPT;
/* Scans one RGB picture into the new RGBA (alpha 255); 1 on success, else 0 with the new
 * RGBA unchanged. */
RVL_API int32_t RVL_TwainAcquire(void) RVL_NOEXCEPT;
/* Creates the AVI file at path for frames of frameTime milliseconds each (1 or more) and
 * makes it the movie being written (an earlier one is left unfinished); 1 on success, 0
 * when the file cannot be created or the frame time is below 1. */
RVL_API int32_t RVL_CreateAVI(const char* path, int32_t frameTime) RVL_NOEXCEPT;
/* Appends the bitmap file (.bmp: 1, 4, 8, 24 or 32 bits) as a frame; 1 when the file was a
 * bitmap, else 0. Frames of another size than the first, and every frame after a failure,
 * are refused, as is a frame that would take the file past 1 GiB. */
RVL_API int32_t RVL_WriteAVI(const char* bitmapPath) RVL_NOEXCEPT;
/* Appends width * height RGB24 pixels (rows of width * 3 bytes, top row first) as a frame;
 * 1 when there was a movie and a picture to append, else 0. */
RVL_API int32_t RVL_WriteAVI_RGB24(const uint8_t* pixels, int32_t width, int32_t height) RVL_NOEXCEPT;
/* Finishes the movie (headers, index) and closes it; returns 0. */
RVL_API int32_t RVL_CloseAVI(void) RVL_NOEXCEPT;
/* Forgets the collected pictures; returns 0. */
RVL_API int32_t RVL_I2PDF_Reset(void) RVL_NOEXCEPT;
/* Adds a picture file to the collection: 0 when added, 2 when it cannot be opened, 4 for a
 * null, empty or overlong path or a full collection (10000 pictures). */
RVL_API int32_t RVL_I2PDF_AddImage(const char* path) RVL_NOEXCEPT;
/* Writes the collected pictures as a PDF at path and forgets them; the picture files are
 * deleted once the PDF is completely written. 0 on success; 1 when nothing was collected,
 * 2 when a picture cannot be read, 3 when the PDF cannot be written, 4 for a null or empty
 * path (no file is left behind on failure). */
RVL_API int32_t RVL_I2PDF_MakePDF(const char* path) RVL_NOEXCEPT;
/* The same as a full-screen slide show: each page shows for 4 seconds and comes in with a
 * 1-second box transition. */
RVL_API int32_t RVL_I2PDF_MakePDFSlideshow(const char* path) RVL_NOEXCEPT;

/* ---- Tablet: pen position, pressure and the eraser end ------------------------ */

/* Opens the tablet for the painting window: nonzero when a tablet with a pressure axis was
 * found and its context opened, 0 when there is none (no display, no pressure device). A
 * context opened earlier is closed first. */
RVL_API int32_t RVL_InitTablet(RVL_Window window) RVL_NOEXCEPT;
/* Takes the window's client origin on the screen as the origin of the pen positions; the
 * system's result (nonzero on success), 0 without a context. */
RVL_API int32_t RVL_SetTabletOrigin(void) RVL_NOEXCEPT;
/* Closes the context; nonzero when one was closed, 0 without a context. */
RVL_API int32_t RVL_CloseTablet(void) RVL_NOEXCEPT;
/* Starts a stroke: the fallback pressure becomes 10 (also without a context) and the queued
 * packets are dropped; returns how many were dropped, 0 without a context. */
RVL_API int32_t RVL_ResetTabletPressure(void) RVL_NOEXCEPT;
/* Reads up to 256 of the oldest queued packets; returns how many (0 without a context). */
RVL_API int32_t RVL_ReadTabletPackets(void) RVL_NOEXCEPT;
/* The pressure of packet index, 1 to 100. Without a context the last pressure; past the
 * packets read, the last pressure, which then climbs by 25 up to 100 for the next call. */
RVL_API int32_t RVL_ReadTabletPressure(int32_t index) RVL_NOEXCEPT;
/* The pressure of packet index, 0 to 100, without the fallback (0 for no such packet). */
RVL_API int32_t RVL_ReadRawTabletPressure(int32_t index) RVL_NOEXCEPT;
/* 1 when packet index comes from the pen's eraser end, else 0. */
RVL_API int32_t RVL_IsPacketInvert(int32_t index) RVL_NOEXCEPT;
/* The status word of packet index, 0 for no such packet. */
RVL_API int32_t RVL_PacketStatus(int32_t index) RVL_NOEXCEPT;
/* The pen position of packet index relative to the origin, 0 for no such packet. */
RVL_API int32_t RVL_ReadTabletX(int32_t index) RVL_NOEXCEPT;
RVL_API int32_t RVL_ReadTabletY(int32_t index) RVL_NOEXCEPT;

/* Clipboard and screen capture. The clipboard holds one picture as a device-independent
 * bitmap (BITMAPINFOHEADER and bottom-up 32-bit pixels). Copies: the whole current layer,
 * the rectangle with corners (x0, y0) and (x1, y1), the caller's RGBA32 picture (alpha scaled
 * by the mask over the page rectangle at (x, y) when the switch's low byte and the mask are
 * on) and a picture file (0 when none was read, else 1). */
RVL_API void RVL_ToClipboard(void) RVL_NOEXCEPT;
RVL_API void RVL_ToClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) RVL_NOEXCEPT;
RVL_API void RVL_RGBA32ToClipboardRect(const uint8_t* pixels, int32_t x, int32_t y, int32_t width,
                                       int32_t height, int32_t maskSwitch) RVL_NOEXCEPT;
RVL_API int32_t RVL_ToClipboardFromFile(const char* path) RVL_NOEXCEPT;
/* 1 when the new RGBA holds the clipboard picture (alpha 255 where it has none), else 0. */
RVL_API int32_t RVL_FromClipboard(void) RVL_NOEXCEPT;
/* Overlays the clipboard picture onto the current layer at (x, y) (centred there when
 * centre is 1); 1 when it was placed, 0 otherwise. */
RVL_API int32_t RVL_FromClipboardInto(int32_t x, int32_t y, int32_t centre) RVL_NOEXCEPT;
/* Scales by scale, turns by angle degrees and merges through mask and texture; returns 0. */
RVL_API int32_t RVL_FromClipboardIntoEX(int32_t x, int32_t y, float scale, int32_t angle,
                                        int32_t centre, int32_t smooth) RVL_NOEXCEPT;
/* Fits the longer side to size, turns, clips to the page and merges (opacity 255 or the
 * given one); returns 0. */
RVL_API int32_t RVL_FromClipboardIntoEX2_1602(int32_t x, int32_t y, int32_t size, int32_t angle,
                                              int32_t centre, int32_t smooth) RVL_NOEXCEPT;
RVL_API int32_t RVL_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle,
                                         int32_t centre, int32_t smooth,
                                         int32_t opacity) RVL_NOEXCEPT;
/* Writes the clipboard picture to a file by extension. */
RVL_API void RVL_FromClipboardToFile(const char* path, const char* extension,
                                     int32_t dotsPerInch) RVL_NOEXCEPT;
/* Loads the clipboard picture, fitted and centred in size x size, as the image brush. */
RVL_API void RVL_FromClipboardToImageBrush(int32_t size) RVL_NOEXCEPT;
/* The screen into the new RGBA (alpha 255); 1 on success. */
RVL_API int32_t RVL_ScreenCapture(void) RVL_NOEXCEPT;
/* The screen laid over the current layer at (0, 0); 1 when it was placed. */
RVL_API int32_t RVL_ScreenCaptureInto(void) RVL_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* RAVELIN_H */
