#pragma once
// TranslationServer: the current locale and one or more catalogues (key -> text) per locale.
//
// The game fills it from its translation table; everything that shows text asks it for the text
// of a key in the current locale. A key without a text shows as the key itself. Catalogues are
// shared handles, so whoever registered one can later withdraw exactly that one.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/variant.hpp"

namespace jv {

class TranslationServer {
public:
    // One language's texts.
    struct Catalogue {
        String locale;
        std::unordered_map<String, String> texts;

        explicit Catalogue(String loc = {}) : locale(std::move(loc)) {}
        void add(const String& key, const String& text) { texts[key] = text; }
        const String* find(const String& key) const {
            auto it = texts.find(key);
            return it == texts.end() ? nullptr : &it->second;
        }
    };
    using CataloguePtr = std::shared_ptr<Catalogue>;

    // The current locale; "th" until set.
    static void set_locale(const String& locale);
    static const String& locale();
    // The first two letters of the locale ("th" for "th_TH").
    static String language();

    static void add_catalogue(const CataloguePtr& catalogue);
    // Withdraws that very catalogue; false when it was not registered.
    static bool remove_catalogue(const CataloguePtr& catalogue);
    static void clear();
    // The catalogue registered last for the locale (exact code, else the same language); null when none.
    static CataloguePtr catalogue(const String& locale);
    static std::vector<CataloguePtr> catalogues();
    static std::vector<String> loaded_locales();

    // The text of `key` in the current locale; the key itself when there is none.
    static String tr(const String& key);
    static String tr_in(const String& locale, const String& key);
    // The text, or null when the locale has none for the key.
    static const String* find(const String& locale, const String& key);
    static bool has(const String& locale, const String& key) { return find(locale, key) != nullptr; }

    // Fills {name} placeholders; placeholders without a value stay as written.
    static String format(std::string_view text, const std::vector<std::pair<String, Variant>>& values);
    static String format_dict(std::string_view text, const Dictionary& values);
    // A value as placeholder text: strings as they are, whole numbers without a point.
    static String value_text(const Variant& v);
};

}  // namespace jv
