-- invert the colours, keep alpha, respect the mask
local get_rgb, set_rgb = get_rgb, set_rgb
for y = bound_y0, bound_y1 do
  for x = bound_x0, bound_x1 do
    local r, g, b = get_rgb(x, y)
    set_rgb(x, y, 1 - r, 1 - g, 1 - b)
  end
  if is_escape() == 1 then return end
end
progress(1)
