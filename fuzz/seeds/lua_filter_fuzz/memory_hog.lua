set_rgb(1, 1, 0, 0, 0) flush()
local ok = pcall(function() local t = {} for i = 1, 1e9 do t[i] = {i} end end)
collectgarbage()
local s = 'x' while true do s = s .. s end
