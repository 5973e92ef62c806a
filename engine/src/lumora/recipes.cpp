/*
 * Builds the fixed recipe table that select_layout filters by id and minimum density, then orders
 * by family; its fallback reads the first entry, so the table must never be empty.
 */
#include "quorvel/engine/lumora.hpp"

namespace quorvel::engine::lumora {

std::vector<LayoutRecipe> recipes() {
    return {
        {"M01", "风格 1·单图大标题", 0.2f, RecipeFamily::Editorial},
        {"M04", "风格 1·多段信息卡", 0.5f, RecipeFamily::Editorial},
        {"M09", "风格 1·高密度清单", 0.7f, RecipeFamily::Editorial},
        {"S01", "风格 2·极简居中", 0.2f, RecipeFamily::Swiss},
        {"S05", "风格 2·网格分区", 0.5f, RecipeFamily::Swiss},
        {"S09", "风格 2·强对比排版", 0.7f, RecipeFamily::Swiss},
    };
}

}  // namespace quorvel::engine::lumora
