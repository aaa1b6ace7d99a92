// The names of the effects the engine runs (RVL_IPLImageProcess), "Lua Filter" last.
#pragma once

#include <string>
#include <vector>

namespace paint {

const std::vector<std::string>& effectNames();

}  // namespace paint
