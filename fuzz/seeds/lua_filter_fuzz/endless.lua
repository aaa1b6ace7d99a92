set_rgb(0, 0, 1, 1, 1)
while true do pcall(function() while true do is_escape() end end) end
