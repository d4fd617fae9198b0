/*
 * Builds the link buttons and carries a press from a site's name to the browser. The handler set
 * in button calls open, which fetches the address with url, tests it with acceptable and only then
 * hands it to open_uri. The address is read at each press and not stored in the button. Icons are
 * painted from fixed row tables and kept per site name, and row puts the caption and the buttons
 * into one box.
 */
#include "ui/kit/follow_links.hpp"

#include <map>
#include <set>

#include "engine/core/log.hpp"
#include "engine/os/open_uri.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {
// The white columns of each icon row, as (first, last) spans.
using Spans = std::vector<std::pair<int, int>>;
// Both ends of a span are included, and each table has twelve rows to match ICON. A name without a
// table of its own, "site" among them, gets the globe.
const std::array<Spans, 12>& white_rows(const String& site) {
    static const std::array<Spans, 12> globe{{{},
                                              {{5, 6}},
                                              {{3, 3}, {5, 6}, {8, 8}},
                                              {{2, 2}, {5, 6}, {9, 9}},
                                              {{1, 10}},
                                              {{1, 1}, {5, 6}, {10, 10}},
                                              {{1, 1}, {5, 6}, {10, 10}},
                                              {{1, 10}},
                                              {{2, 2}, {5, 6}, {9, 9}},
                                              {{3, 3}, {5, 6}, {8, 8}},
                                              {{5, 6}},
                                              {}}};
    static const std::array<Spans, 12> itch{{{},
                                             {},
                                             {{1, 10}},
                                             {{1, 1}, {3, 4}, {7, 8}, {10, 10}},
                                             {},
                                             {{2, 9}},
                                             {{2, 3}, {5, 6}, {8, 9}},
                                             {{2, 3}, {5, 6}, {8, 9}},
                                             {{2, 9}},
                                             {{2, 4}, {7, 9}},
                                             {},
                                             {}}};
    static const std::array<Spans, 12> facebook{{{},
                                                 {},
                                                 {{7, 9}},
                                                 {{6, 7}},
                                                 {{6, 7}},
                                                 {{4, 9}},
                                                 {{6, 7}},
                                                 {{6, 7}},
                                                 {{6, 7}},
                                                 {{6, 7}},
                                                 {{6, 7}},
                                                 {{6, 7}}}};
    static const std::array<Spans, 12> discord{{{},
                                                {},
                                                {},
                                                {{2, 3}, {8, 9}},
                                                {{1, 10}},
                                                {{1, 10}},
                                                {{1, 2}, {5, 6}, {9, 10}},
                                                {{1, 2}, {5, 6}, {9, 10}},
                                                {{1, 10}},
                                                {{2, 4}, {7, 9}},
                                                {},
                                                {}}};
    if (site == "itch") return itch;
    if (site == "facebook") return facebook;
    if (site == "discord") return discord;
    return globe;
}
// Pixels left clear at each end of a row: a rounded square, or the site's disc.
int clear_at(bool disc, int row) {
    // Folds the lower half onto the upper, so row 11 is treated as row 0. There a disc clears 4 at
    // each end and keeps columns 4 to 7, while a square clears 2 and keeps columns 2 to 9.
    const int r = row <= 5 ? row : 11 - row;
    if (disc) return r == 0 ? 4 : r == 1 ? 2 : (r == 2 || r == 3) ? 1 : 0;
    return r == 0 ? 2 : r == 1 ? 1 : 0;
}
// Names of the sites whose bad address has already been logged; kept until the program ends.
std::set<String>& refused_logged() {
    static std::set<String> s;
    return s;
}
}  // namespace

// A missing database, a "follow" section that is no dictionary, and an entry that is no string all
// end as empty text, so callers have one case to test.
String FollowLinks::url(const String& site) {
    const DataDB* db = data();
    if (!db) return {};
    const Variant follow = db->balance.get("follow", Variant());
    if (!follow.is_dict()) return {};
    const Variant v = follow.as_dict().get(site, Variant());
    return v.is_string() ? v.as_string() : String();
}

bool FollowLinks::acceptable(const String& address) {
    static const String scheme = "https://";
    // The length test turns down a bare scheme with nothing after it. The comparison is exact, so
    // a scheme in capitals is refused too.
    if (address.size() <= scheme.size() || address.compare(0, scheme.size(), scheme) != 0) return false;
    // Bytes are read as unsigned because, where char is signed, the bytes of non-ASCII letters
    // would be negative and be refused as control characters.
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F || c == ' ') return false;
    // The search starts behind the scheme so that its own slashes don't end the host. With
    // "host:80/a?b" after the scheme, the host is "host:80".
    const size_t host_end = address.find_first_of("/?#", scheme.size());
    const String host = address.substr(scheme.size(), host_end == String::npos ? String::npos : host_end - scheme.size());
    // Text before an "@" in this part is a user name, not the host, so such an address could lead
    // elsewhere than it seems to. An "@" later in the path is accepted. A leading ":" means a port
    // with no host before it.
    if (host.empty() || host.find('@') != String::npos || host.front() == '.' || host.front() == ':') return false;
    return open_uri_allowed(address);
}

bool FollowLinks::open(const String& site) {
    const String address = url(site);
    // A site without an address fails silently; only an address that is present but refused
    // reaches the log.
    if (address.empty()) return false;
    if (!acceptable(address)) {
        // insert reports true only for a name not yet in the set, so repeated presses log once per
        // site, even if the address has changed to another bad one.
        if (refused_logged().insert(site).second)
            log_warning("FollowLinks: the address for %s is not an https page; the button opens nothing", site.c_str());
        return false;
    }
    return open_uri(address);
}

Image FollowLinks::icon_image(const String& site) {
    Image img(ICON, ICON);
    img.fill(Color(0, 0, 0, 0));
    // Must name the same three sites as white_rows, so that the globe mask lands on the disc and
    // the other masks on the rounded square.
    const bool disc = site != "itch" && site != "facebook" && site != "discord";
    const Color colour = site == "itch" ? ITCH_RED : site == "facebook" ? FACEBOOK_BLUE : site == "discord" ? DISCORD_BLURPLE : Palette::ACCENT;
    const auto& whites = white_rows(site);
    for (int y = 0; y < ICON; ++y) {
        // The coloured shape goes down first and the white spans over it; the other way round the
        // mark would be covered. In row 2 of the globe, columns 1 to 10 are coloured, then 3, 5, 6
        // and 8 turn white.
        const int clear = clear_at(disc, y);
        for (int x = clear; x < ICON - clear; ++x) img.set_pixel(x, y, colour);
        for (const auto& [a, b] : whites[size_t(y)])
            for (int x = a; x <= b; ++x) img.set_pixel(x, y, WHITE);
    }
    return img;
}

TextureRef FollowLinks::icon(const String& site) {
    static std::map<String, TextureRef> cache;
    // The lookup adds an empty entry for a new name, which is then filled in place. The key is the
    // name as given, so two unknown names each get their own globe texture.
    TextureRef& t = cache[site];
    if (!t) t = Texture::from_image(icon_image(site), TextureFilter::NEAREST);
    return t;
}

String FollowLinks::tr_site(const String& site) {
    String key = "FOLLOW_";
    // The cast is needed because toupper is undefined for negative char values. "itch" becomes the
    // key "FOLLOW_ITCH".
    for (char c : site) key += char(std::toupper(static_cast<unsigned char>(c)));
    return TranslationServer::tr(key);
}

std::unique_ptr<Button> FollowLinks::button(const String& site, int font_size, bool mark_only) {
    auto b = std::make_unique<Button>("Follow_" + site, tr_site(site));
    b->set_icon(icon(site));
    b->add_theme_font_size_override("font_size", font_size);
    b->set_focus_mode(FocusMode::NONE);
    Cards::plain_button(b.get());
    // The "site" button keeps its words even when only marks are wanted. The others lose their
    // text, and the name moves to the tooltip.
    if (mark_only && site != "site") {
        b->set_text("");
        b->set_tooltip_text(tr_site(site));
    }
    // The handler needs its own copy: site is a reference, and in row it refers to a temporary
    // string that is gone once button returns.
    const String s = site;
    b->pressed.connect(b.get(), [s] { open(s); });
    return b;
}

std::unique_ptr<HBoxContainer> FollowLinks::row(std::unique_ptr<Label> caption, int font_size, bool marks_only) {
    auto box = std::make_unique<HBoxContainer>("Follow");
    box->set_separation(4);
    box->set_alignment(BoxAlignment::CENTER);
    // The caption may be null, which leaves a row of buttons alone. Otherwise the box takes it
    // over.
    if (caption) {
        caption->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        box->add_child(std::move(caption));
    }
    for (const char* site : SITES) box->add_child(button(site, font_size, marks_only));
    return box;
}

}  // namespace jv
