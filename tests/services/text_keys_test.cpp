// Every text key the game's code uses exists in i18n/strings.csv with a Thai and an English text.
//
// How a key is recognised in the sources of services/ world/ buildings/ agents/ systems/ ui/ app/
// (comments are ignored):
//   1. a string literal given as the first argument of tr(...) or notify(...), or as the second
//      argument of tr_in(locale, ...);
//   2. any other string literal that is a whole UPPER_SNAKE word with at least one underscore
//      ("MENU_NEW_GAME", "NOTIFY_RUMOUR"), unless it is listed in NOT_TEXT_KEYS below.
// Keys built at run time from a prefix ("WHO_" + kind) cannot be checked here: a prefix ending in
// "_" is no whole word, so it is not taken for a key.

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <set>

#include "engine/io/csv.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "tests/support/test_env.hpp"

namespace jv::test {
namespace {

// Upper-snake literals in the code that are not text keys (environment variables and such).
const std::set<std::string> NOT_TEXT_KEYS = {
    "GAME_LOCALE",
    // The village chips' word stems ("CHIP_UP_" + stem).
    "BIG_DAYS",
    // The villager's state names, written by the long-stay log.
    "TO_SALA", "IN_SALA", "TO_MONK", "AT_MONK", "TO_GATE", "TO_HOME", "TO_RESTROOM", "IN_RESTROOM", "TO_BODHI",
    "AT_BODHI",
    // The festival goer's state names, written by the same log.
    "TO_START", "IN_ROUTE"};

// The code without its comments; string and character literals are kept whole.
std::string strip_comments(const std::string& src) {
    std::string out;
    out.reserve(src.size());
    for (size_t i = 0; i < src.size();) {
        char c = src[i];
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? src.size() : end + 2;
            out += ' ';
        } else if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"') {
            size_t open = src.find('(', i);
            std::string delim = ")" + src.substr(i + 2, open - i - 2) + "\"";
            size_t end = open == std::string::npos ? std::string::npos : src.find(delim, open);
            size_t stop = end == std::string::npos ? src.size() : end + delim.size();
            out += "\"\"";  // raw literals hold data, never keys
            i = stop;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < src.size() && src[j] != c && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
            out.append(src, i, std::min(j + 1, src.size()) - i);
            i = j + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool is_upper_snake(const std::string& s) {
    if (s.empty() || s[0] < 'A' || s[0] > 'Z' || s.back() == '_' || s.find('_') == std::string::npos) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c == '_' && s[i - 1] != '_');
        if (!ok) return false;
    }
    return true;
}

// The name of the function whose call's '(' is at `open` ("" when none).
std::string callee(const std::string& code, size_t open) {
    size_t e = open;
    while (e > 0 && std::isspace(static_cast<unsigned char>(code[e - 1]))) --e;
    size_t b = e;
    while (b > 0 && is_ident(code[b - 1])) --b;
    return code.substr(b, e - b);
}

std::set<std::string> keys_in(const std::string& source) {
    const std::string code = strip_comments(source);
    std::set<std::string> keys;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\'') {  // skip character literals ('"' among them)
            size_t j = i + 1;
            while (j < code.size() && code[j] != '\'' && code[j] != '\n') j += code[j] == '\\' ? 2 : 1;
            i = j;
            continue;
        }
        if (code[i] != '"') continue;
        size_t j = i + 1;
        while (j < code.size() && code[j] != '"' && code[j] != '\n') j += code[j] == '\\' ? 2 : 1;
        const std::string text = code.substr(i + 1, std::min(j, code.size()) - i - 1);
        // What stands before the literal: "tr(", "notify(" or "tr_in(<locale>,".
        size_t b = i;
        while (b > 0 && std::isspace(static_cast<unsigned char>(code[b - 1]))) --b;
        bool by_call = false;
        if (b > 0 && code[b - 1] == '(') {
            const std::string f = callee(code, b - 1);
            by_call = f == "tr" || f == "notify";
        } else if (b > 0 && code[b - 1] == ',') {
            size_t o = b - 1;
            while (o > 0 && code[o - 1] != '(' && code[o - 1] != ')' && code[o - 1] != ',' && code[o - 1] != ';') --o;
            by_call = o > 0 && code[o - 1] == '(' && callee(code, o - 1) == "tr_in";
        }
        if (!text.empty() && (by_call || is_upper_snake(text)) && !NOT_TEXT_KEYS.count(text)) keys.insert(text);
        i = j;
    }
    return keys;
}

TEST(TextKeysTest, RecognisesKeysAsDocumented) {
    const std::string sample = R"src(
        label.set_text(tr("Menu_new"));                 // tr() takes any literal
        TranslationServer::tr_in("en", "SPLASH_PREPARING");
        bus()->notify("NOTIFY_RUMOUR", EventBus::BOOK_OTHER);
        String k = "UNLOCK_WHEN_ERA";
        String prefix = "WHO_";                          // a prefix is not a key
        const char* env = "GAME_LOCALE";                 // listed as no key
        const char* plain = "alms";
        // "IN_A_COMMENT" is ignored, /* "SO_IS_THIS" */
        auto url = "https://example.org"; String after = "AFTER_URL";
    )src";
    EXPECT_EQ(keys_in(sample), (std::set<std::string>{"Menu_new", "SPLASH_PREPARING", "NOTIFY_RUMOUR",
                                                       "UNLOCK_WHEN_ERA", "AFTER_URL"}));
}

TEST(TextKeysTest, EveryKeyInTheCodeHasBothTexts) {
    const std::string table_path = Paths::data_path("i18n/strings.csv");
    if (!Files::exists(table_path)) GTEST_SKIP() << "no translation table yet at " << table_path;
    CsvRows rows;
    std::string error;
    ASSERT_TRUE(csv_load_file(table_path, rows, &error)) << error;
    ASSERT_FALSE(rows.empty());
    const auto& header = rows[0];
    auto column = [&](const char* lang) {
        auto it = std::find(header.begin(), header.end(), lang);
        return it == header.end() ? size_t(0) : size_t(it - header.begin());
    };
    const size_t th = column("th"), en = column("en");
    ASSERT_GT(th, 0u) << "no \"th\" column";
    ASSERT_GT(en, 0u) << "no \"en\" column";
    std::set<std::string> complete, seen;
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        if (row.size() > std::max(th, en) && !row[th].empty() && !row[en].empty()) complete.insert(row[0]);
        // Rows added on two branches merge side by side: a key twice would keep only one text.
        if (!row.empty() && !row[0].empty()) EXPECT_TRUE(seen.insert(row[0]).second) << "text key " << row[0] << " twice";
    }

    namespace fs = std::filesystem;
    const std::string src = JORVANE_SOURCE_DIR;
    int files = 0;
    for (const char* dir : {"services", "world", "buildings", "agents", "systems", "ui", "app"}) {
        std::error_code ec;
        if (!fs::is_directory(src + "/" + dir, ec)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(src + "/" + dir, ec)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
            auto text = Files::read_text(entry.path().string());
            ASSERT_TRUE(text.has_value()) << entry.path();
            ++files;
            for (const std::string& key : keys_in(*text))
                EXPECT_TRUE(complete.count(key))
                    << "text key " << key << " (" << fs::relative(entry.path(), src).string()
                    << ") has no Thai and English text in i18n/strings.csv";
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace jv::test
