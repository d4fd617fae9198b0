#pragma once
// Clipboard: the system clipboard through SDL while a window's video system is up; otherwise (and
// when SDL refuses) a clipboard kept in this process, so copy and paste work in headless runs.

#include <string>

namespace jv {

class Clipboard {
public:
    static void set_text(const std::string& text);
    static std::string text();
    // Forgets the in-process text (tests).
    static void clear_local();
};

}  // namespace jv
