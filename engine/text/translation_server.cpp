/*
 * Keeps the current locale and an ordered list of catalogues in one function-local state shared by
 * all the static methods. A lookup walks the list from newest to oldest, first for the exact
 * locale and then for the same two-letter language, and translation falls back to the key itself.
 * Placeholder filling is separate from this state: both format functions feed one scanner and
 * differ just in how they look up a name.
 */
#include "engine/text/translation_server.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace jv {

namespace {

struct State {
    String locale = "th";
    std::vector<TranslationServer::CataloguePtr> catalogues;  // in registration order
};

// Built on first call, so it is ready even when used from another static's initialiser.
State& state() {
    static State s;
    return s;
}

// "th_TH" gives "th"; a shorter or empty locale is returned whole.
String lang_of(const String& locale) { return locale.substr(0, std::min<size_t>(2, locale.size())); }

}  // namespace

void TranslationServer::set_locale(const String& locale) { state().locale = locale; }

const String& TranslationServer::locale() { return state().locale; }

String TranslationServer::language() { return lang_of(state().locale); }

// Null is ignored. Adding a handle that is already listed leaves it at its old place, so it does
// not gain priority; remove it first to make it the newest.
void TranslationServer::add_catalogue(const CataloguePtr& catalogue) {
    if (!catalogue) return;
    auto& list = state().catalogues;
    if (std::find(list.begin(), list.end(), catalogue) == list.end()) list.push_back(catalogue);
}

// Compares handles, not locales, so another catalogue for the same locale stays registered.
bool TranslationServer::remove_catalogue(const CataloguePtr& catalogue) {
    auto& list = state().catalogues;
    auto it = std::find(list.begin(), list.end(), catalogue);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// The current locale is kept.
void TranslationServer::clear() { state().catalogues.clear(); }

// An exact match wins over a newer catalogue that shares just the language. With "th" alone
// registered, a request for "th_TH" returns it.
TranslationServer::CataloguePtr TranslationServer::catalogue(const String& locale) {
    const auto& list = state().catalogues;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->locale == locale) return *it;
    const String lang = lang_of(locale);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (lang_of((*it)->locale) == lang) return *it;
    return nullptr;
}

// The list is a copy, but its handles point to the registered catalogues, so edits to their texts
// take effect.
std::vector<TranslationServer::CataloguePtr> TranslationServer::catalogues() { return state().catalogues; }

// Compares full codes, so "th" and "th_TH" are both listed, in order of first registration.
std::vector<String> TranslationServer::loaded_locales() {
    std::vector<String> out;
    for (const auto& c : state().catalogues)
        if (std::find(out.begin(), out.end(), c->locale) == out.end()) out.push_back(c->locale);
    return out;
}

// Falls through key by key, unlike catalogue(): if the newest match lacks the key, older ones are
// still asked. The pointer leads into the catalogue's own map, so it must not be kept beyond that
// catalogue's life.
const String* TranslationServer::find(const String& locale, const String& key) {
    const auto& list = state().catalogues;
    // Exact locale first (latest registered wins), then any catalogue of the same language.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->locale == locale)
            if (const String* t = (*it)->find(key)) return t;
    const String lang = lang_of(locale);
    // Exact matches were already searched above and are skipped here.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->locale != locale && lang_of((*it)->locale) == lang)
            if (const String* t = (*it)->find(key)) return t;
    return nullptr;
}

String TranslationServer::tr(const String& key) { return tr_in(state().locale, key); }

String TranslationServer::tr_in(const String& locale, const String& key) {
    const String* t = find(locale, key);
    return t ? *t : key;
}

String TranslationServer::value_text(const Variant& v) {
    switch (v.type()) {
        case Variant::Type::STRING: return v.as_string();
        case Variant::Type::INT: return std::to_string(v.as_int());
        case Variant::Type::FLOAT: {
            double d = v.as_float();
            // 3.0 becomes "3", while 2.5 goes on to %g. The bound keeps the cast well within
            // int64_t; 1e15 itself prints as "1e+15", and infinities and NaN also take the %g
            // path.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
                return std::to_string(int64_t(d));
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", d);
            return buf;
        }
        default: return v.to_string();
    }
}

namespace {

// Scans once from left to right; lookup returns null for an unknown name. Inserted values are not
// scanned again, so a value containing "{b}" appears literally.
template <class Lookup>
String fill(std::string_view text, Lookup lookup) {
    String out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            size_t close = text.find('}', i + 1);
            if (close != std::string_view::npos) {
                std::string_view name = text.substr(i + 1, close - i - 1);
                const Variant* v = lookup(name);
                if (v) {
                    out += TranslationServer::value_text(*v);
                    i = close + 1;
                    continue;
                }
            }
        }
        // Just one character is copied after a failed match, so a later brace still gets its
        // chance: "{a {b}" with b = 1 gives "{a 1".
        out += text[i];
        ++i;
    }
    return out;
}

}  // namespace

// A linear search in which the first pair wins if a name occurs twice.
String TranslationServer::format(std::string_view text, const std::vector<std::pair<String, Variant>>& values) {
    return fill(text, [&](std::string_view name) -> const Variant* {
        for (const auto& [k, v] : values)
            if (k == name) return &v;
        return nullptr;
    });
}

String TranslationServer::format_dict(std::string_view text, const Dictionary& values) {
    return fill(text, [&](std::string_view name) -> const Variant* { return values.find(String(name)); });
}

}  // namespace jv
