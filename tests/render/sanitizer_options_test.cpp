// Mesa's EGL and llvmpipe keep some allocations until the process ends (and its JIT code hides the
// stacks that suppressions would match), so leak checking is off in the binaries that open an
// OpenGL context. Address and undefined-behaviour checks stay on.

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
