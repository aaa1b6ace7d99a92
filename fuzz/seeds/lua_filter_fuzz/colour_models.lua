for y = -1, height do
  for x = -1, width do
    local h, s, v = get_hsv(x, y) set_hsv(x, y, h + 400 * sliderVal1, s * 2, v - 0.1)
    local hh, ss, ll = get_hsl(x, y) set_hsl(x, y, hh - 30, ss, ll)
    local L, a, b = get_lab(x, y) set_lab(x, y, L, a * 3, b - 200)
    local c, m, ye, k = get_cmyk(x, y) set_cmyk(x, y, c, m, ye, k / 0)
    set_value(x, y, get_value(x, y) * 1.5) set_alpha(x, y, get_alpha(x, y))
    set_rgba(x, y, get_rgba(x, y)) set_mask(x, y, get_mask(x, y) + x / 3)
  end
end
single_buffer(flagVal1) flush()
merge(MERGE_MULTIPLY, 1) merge(styleVal1 + 40, -3) merge(0/0, 1e300)
local r, g, b = get_color() local r1 = get_color1() local r4 = get_color4()
output_debug_string(bit_xor(bit_shfl(bit_not(r * 255), 33), bit_shfr(-8, bit_and(g, 7))) .. ' ' .. bit_or(1e300, -1))
