/*
 * Tests open_uri() by putting a shell script named xdg-open first on the PATH and reading back the
 * arguments it was given. SetUp() writes the script and changes PATH, and TearDown() restores it.
 * The script runs as a process of its own and may finish after open_uri() returns, so tests wait
 * for its output file before reading it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/os/open_uri.hpp"
#include "tests/support/test_env.hpp"

using namespace jv;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool wait_for_file(const std::string& path, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        struct stat st{};
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// A stand-in xdg-open, first on the PATH, writes how many arguments it got and each one, NUL-ended.
class OpenUriTest : public test::JorvaneTest {
protected:
    void SetUp() override {
        JorvaneTest::SetUp();
        out = bin.file("args.out");
        std::ofstream script(bin.file("xdg-open"));
        // The script writes a .tmp file and then renames it. A rename within one directory is
        // atomic, so whoever sees args.out sees all of it.
        script << "#!/bin/sh\n"
               << "{ printf '%s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"" << out
               << ".tmp\" && mv \"" << out << ".tmp\" \"" << out << "\"\n";
        // Closing writes out the text, and Linux refuses to run a file that is still open for
        // writing.
        script.close();
        chmod(bin.file("xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        saved_path = path ? path : "";
        // The old PATH stays behind the new entry because the script itself needs mv.
        setenv("PATH", (bin.path() + ":" + saved_path).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        JorvaneTest::TearDown();
    }
    test::TempDir bin;
    std::string out, saved_path;
};

TEST_F(OpenUriTest, MailtoWithQueryReachesTheProgramAsOneUnchangedArgument) {
    // A shell reading this address would split it at the spaces or expand $(...) and the
    // backticks, and the recorded argument would differ.
    const std::string uri =
        "mailto:help@example.com?subject=Jorvane%20report&body=line 1; $(rm -rf ~) `id` 'q' \"dq\" & more|ทดสอบ";
    ASSERT_TRUE(open_uri(uri));
    ASSERT_TRUE(wait_for_file(out, 5.0));
    // The length 2 is given because a string built from a plain literal would stop at the first
    // NUL and lose it.
    EXPECT_EQ(read_file(out), std::string("1\0", 2) + uri + std::string("\0", 1));
}

TEST_F(OpenUriTest, HttpsIsOpened) {
    const std::string uri = "https://example.com/news?a=1&b=two#top";
    ASSERT_TRUE(open_uri(uri));
    ASSERT_TRUE(wait_for_file(out, 5.0));
    EXPECT_EQ(read_file(out), std::string("1\0", 2) + uri + std::string("\0", 1));
}

TEST_F(OpenUriTest, OtherAddressesAreRefusedAndNothingStarts) {
    const std::string refused[] = {
        "javascript:alert(1)",
        "/etc/passwd",
        "file:///etc/passwd",
        "http://example.com",
        "https://example.com/\nrm -rf ~",
        "mailto:a@b.c?body=\x01",
        "https://example.com/\x7f",
        "https://",
        "mailto:",
        "",
        "https://example.com/" + std::string(OPEN_URI_MAX_LENGTH, 'a'),
    };
    for (const std::string& uri : refused) {
        SCOPED_TRACE(uri);
        EXPECT_FALSE(open_uri_allowed(uri));
        EXPECT_FALSE(open_uri(uri));
    }
    // Each address is put to both functions yet logged once, so only one of them may write the
    // line.
    EXPECT_EQ(log().count("OS: not opening the address"), int(std::size(refused)));
    // A script started by mistake would need a moment to write its file, so the check for its
    // absence waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    struct stat st{};
    EXPECT_NE(stat(out.c_str(), &st), 0);  // the stand-in never ran
}

TEST_F(OpenUriTest, MissingOpenerIsReportedNotHidden) {
    test::TempDir empty;
    setenv("PATH", empty.path().c_str(), 1);
    EXPECT_FALSE(open_uri("https://example.com/"));
    EXPECT_TRUE(log().contains("OS: cannot start xdg-open"));
}
