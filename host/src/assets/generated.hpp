#pragma once
// The page build embedded by host/tools/embed_page (see the generated source).
#include <span>

#include "assets/page_files.hpp"

namespace quorvel::assets::generated {

PageFiles page_files();
// 32x32 RGBA, rows top to bottom.
std::span<const unsigned char> window_icon_rgba();

}  // namespace quorvel::assets::generated
