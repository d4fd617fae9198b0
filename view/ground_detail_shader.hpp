#pragma once
// The ground shader's code (view/ground_detail.glsl), compiled into the program.

namespace jv {

const char* ground_detail_glsl();

}  // namespace jv
