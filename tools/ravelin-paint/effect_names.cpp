/*
 * Supplies the fixed effect catalogue as strings in the form RVL_IPLImageProcess takes through
 * Canvas::runEffect's name argument. The vector is built once, on the first call, as a
 * function-local static and then returned by reference, so every caller shares one copy that lasts
 * to program exit and needs no freeing.
 */
#include "effect_names.h"

namespace paint {

// The effects the engine runs by name, in the order its catalogue lists them. The public
// interface has no way to list them, so the host keeps its own copy of the names.
const std::vector<std::string>& effectNames() {
  // A local static is initialised once even with concurrent first calls; each string must match
  // the engine's spelling exactly, since runEffect passes the name through unchanged, and "Lua
  // Filter" is the one that also uses runEffect's script path.
  static const std::vector<std::string> names = {
    "Brightness and Contrast", "Levels", "Contrast Mask", "Hyper Contrast", "Photo Pop", "Photo Detailer",
    "Gamma", "Histogram Equalize", "Histogram Stretch", "Histogram Equalize PHASED OUT",
    "Histogram Stretch PHASED OUT", "Brightness Histogram Stretch HSL", "Colorize", "Adjust Color Balance",
    "Adjust HSL", "Adjust HSV", "Adjust Lab", "Channel", "Fader", "Duotone", "Grayscale", "Hyper Saturation",
    "Negative", "Posterize", "Solarize", "Basic Threshold", "Threshold", "Line Art Cleaner", "Clamp", "Tint",
    "Watercolor Tint", "Mask Generate HSL", "Mask Detail", "Blur", "Blur More", "Gaussian Blur",
    "Motion Blur", "Radial Blur", "Zoom Blur", "Anti Alias", "Smart Blur", "Surface Blur",
    "Noise Reduction 2", "Adaptive Blur", "Detail Blur", "Value Blur", "Noise Reduction",
    "Noise Reduction RGB", "Despeckle", "Dust and Scratches", "Add Gaussian Noise",
    "Add Negative Exponential Noise", "Add Rayleigh Noise", "Add Uniform Noise", "Sharpen", "Sharpen More",
    "Unsharp Mask", "Arithmetic Mean", "Geometric Mean", "Harmonic Mean", "Maximum2", "Minimum2", "Midpoint",
    "Median", "Deinterlace", "Elliptical", "Lens", "Marble", "Offset", "Perspective", "Warp", "Warp Edge",
    "Warp 3 Point", "Stretch", "Stretch Edge", "Vertical Pivot", "Horizontal Pivot", "Skew", "Pinch",
    "Ripple", "Spin", "Spin Wave", "Wave", "Wow", "Zig Zag", "Twirl", "Sine Distortion", "Kaleidoscope",
    "Scratch", "Waves", "Divider", "Carpet", "Glass", "Voxel", "Zoom", "Rotate", "Horizontal Flip",
    "Vertical Flip", "Tilt", "Seamless", "Frosted Glass", "Charcoal", "Color Pencil", "Color Pencil 2",
    "Crayon", "Pointillism", "Oil Paint", "Stipple", "Watercolor and Ink", "Radiant", "Radiant 2", "Halftone",
    "Mosaic", "Bevel", "Bas Relief", "Crackle", "Drop Shadow", "Emboss", "Fingerprint", "Gausy", "Glow",
    "Scribble", "Vignette", "Borderize", "Reflection", "Edge2", "Edge3", "Edge", "Bump", "Emboss2", "Emboss3",
    "Outliner 1", "Outliner 2", "Maximum", "Minimum", "Patternizer", "Color Noise", "Hugo Noise",
    "Perlin Noise", "Lines", "Points", "Circles", "Rectangles", "Splines", "Worms", "Fibers", "Trees",
    "Generate Noise", "Blobs", "Plasma", "Sine Plasma", "Fractal Plasma", "Generate Perlin Noise", "Pattern",
    "Pattern Explorer", "Backgrounds Material", "Backgrounds Nature", "Backgrounds Surface",
    "Backgrounds Other", "Backgrounds Utility", "Texturize Emboss Material", "Texturize Emboss Nature",
    "Texturize Emboss Surface", "Texturize Emboss Other", "Texturize Emboss Utility",
    "Texturize Bump Material", "Texturize Bump Nature", "Texturize Bump Surface", "Texturize Bump Other",
    "Texturize Bump Utility", "Displacement Bump Material", "Displacement Bump Nature",
    "Displacement Bump Surface", "Displacement Bump Other", "Displacement Bump Utility", "Lua Filter",
  };
  // The reference stays valid for the whole run, so callers may index it or keep pointers into it.
  return names;
}

}  // namespace paint
