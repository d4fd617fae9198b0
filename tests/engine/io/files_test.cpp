/*
 * Runs the file helpers against a real folder and checks three things after most steps: the
 * returned result, what is on disk, and how many errors were logged. Writes, appends and copies
 * create missing parent folders, and a failed write must leave neither a temp file nor a changed
 * target. A missing file is a quiet answer when reading, while a path of the wrong kind or a file
 * over the size limit is a logged error. LogCapture objects are therefore placed just before the
 * calls whose log lines are counted.
 */
#include "engine/io/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.hpp"
#include "tests/support/test_env.hpp"

namespace jv {
namespace {

namespace fs = std::filesystem;

class FilesTest : public test::JorvaneTest {
protected:
    void SetUp() override {
        JorvaneTest::SetUp();
        dir = user_dir();
    }
    // Every entry of a folder, hidden ones included: catches temp files left behind.
    std::vector<std::string> entries(const std::string& d) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
        // directory_iterator promises no order, so the names are sorted before they are compared
        // with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string dir;
};

// The length is passed because the data starts with a NUL, at which a plain literal would end. The
// CRLF and 0x1a bytes would show any text-mode translation.
const std::string kBinary("\x00\x01\xff\xfe\r\n\x89PNG\x1a text", 15);

TEST_F(FilesTest, WriteAtomicRoundTripsBytesAndLeavesNoTempFile) {
    std::string path = dir + "/saves/slot_1.dat";  // the folder is made on demand
    ASSERT_TRUE(Files::write_atomic(path, kBinary));
    std::string back;
    ASSERT_TRUE(Files::read_bytes(path, back));
    EXPECT_EQ(back, kBinary);

    // The new content is shorter than the old, so bytes left over from the first write would show.
    ASSERT_TRUE(Files::write_atomic(path, std::string_view("short")));
    EXPECT_EQ(Files::read_text(path).value_or("?"), "short");
    EXPECT_EQ(entries(dir + "/saves"), std::vector<std::string>{"slot_1.dat"});

    std::vector<uint8_t> bytes(kBinary.begin(), kBinary.end()), bytes_back;
    ASSERT_TRUE(Files::write_atomic(path, bytes));
    ASSERT_TRUE(Files::read_bytes(path, bytes_back));
    EXPECT_EQ(bytes_back, bytes);
    EXPECT_EQ(Files::file_size(path), int64_t(bytes.size()));

    // An empty write still makes a file: its size is 0, whereas a missing file gives -1.
    ASSERT_TRUE(Files::write_atomic(path, std::string_view()));
    EXPECT_EQ(Files::file_size(path), 0);
}

TEST_F(FilesTest, FailedWritesReportFailureAndLeaveNothingBehind) {
    ASSERT_TRUE(Files::write_atomic(dir + "/plain", std::string_view("x")));
    ASSERT_TRUE(Files::make_dirs(dir + "/folder/inner"));
    LogCapture log;
    // The parent is a file.
    EXPECT_FALSE(Files::write_atomic(dir + "/plain/child.txt", std::string_view("data")));
    // The target is a folder: the temp file is written, the rename fails, the temp file goes.
    EXPECT_FALSE(Files::write_atomic(dir + "/folder", std::string_view("data")));
    // A path ending in a slash names no file, and neither does the empty path below.
    EXPECT_FALSE(Files::write_atomic(dir + "/", std::string_view("data")));
    EXPECT_FALSE(Files::write_atomic("", std::string_view("data")));
    // One error for each of the four refused writes.
    EXPECT_EQ(log.errors().size(), 4u);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"folder", "plain"}));
    // The folder that was the target of a failed rename still has its content.
    EXPECT_TRUE(Files::is_dir(dir + "/folder/inner"));
    EXPECT_EQ(Files::read_text(dir + "/plain").value_or("?"), "x");
}

TEST_F(FilesTest, AppendCreatesFoldersAndKeepsWhatTheFileHeld) {
    const std::string path = dir + "/logs/deep/lines.txt";  // neither folder exists yet
    ASSERT_TRUE(Files::append(path, "one\n"));
    ASSERT_TRUE(Files::append(path, "two\n"));
    EXPECT_EQ(Files::read_text(path).value_or("?"), "one\ntwo\n");
    // A file written before is added to, never emptied.
    ASSERT_TRUE(Files::write_atomic(dir + "/old.txt", std::string_view("kept\n")));
    ASSERT_TRUE(Files::append(dir + "/old.txt", "more\n"));
    EXPECT_EQ(Files::read_text(dir + "/old.txt").value_or("?"), "kept\nmore\n");

    LogCapture log;
    ASSERT_TRUE(Files::make_dirs(dir + "/folder"));
    EXPECT_FALSE(Files::append(dir + "/old.txt/child.txt", "x"));  // the parent is a file
    EXPECT_FALSE(Files::append(dir + "/folder", "x"));             // the target is a folder
    EXPECT_FALSE(Files::append("", "x"));
    // One error for each of the three refused appends, and none from make_dirs.
    EXPECT_EQ(log.errors().size(), 3u);
    EXPECT_EQ(Files::read_text(dir + "/old.txt").value_or("?"), "kept\nmore\n");
}

TEST_F(FilesTest, ReadsRefuseMissingOddAndOversizedFiles) {
    // Starts non-empty so that the check below proves a failed read clears the output and leaves
    // no old data to be mistaken for the file's.
    std::string out = "stale";
    {
        LogCapture log;
        EXPECT_FALSE(Files::read_bytes(dir + "/missing", out));
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(Files::read_text(dir + "/missing/deeper").has_value());
        EXPECT_TRUE(log.lines().empty()) << "a missing file is an answer, not an error";
    }
    LogCapture log;
    EXPECT_FALSE(Files::read_bytes(dir, out));  // a folder
    // Opening a named pipe for reading normally blocks until a writer appears, so a mistake here
    // would show as a test that hangs, not one that fails.
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(Files::read_bytes(dir + "/pipe", out));  // must not wait for a writer
    ASSERT_TRUE(Files::write_atomic(dir + "/big", std::string(1000, 'x')));
    // The limit is inclusive: 1000 bytes are refused with a limit of 999 and accepted with 1000.
    EXPECT_FALSE(Files::read_bytes(dir + "/big", out, 999));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(Files::read_bytes(dir + "/big", out, 1000));
    // The folder, the pipe and the file over the limit log one error each; the read that fits logs
    // none.
    EXPECT_EQ(log.errors().size(), 3u);
}

TEST_F(FilesTest, ListDirGivesSortedFileNamesBySuffix) {
    for (const char* name : {"b.json", "a.json", "c.txt", "a.json.bak", "10.json"})
        ASSERT_TRUE(Files::write_atomic(dir + "/" + name, std::string_view("{}")));
    // A folder whose name carries the suffix must still be left out, as must "a.json.bak", which
    // merely contains it.
    ASSERT_TRUE(Files::make_dirs(dir + "/sub.json"));
    // Names sort as text, so "10.json" comes before "a.json".
    EXPECT_EQ(Files::list_dir(dir, ".json"), (std::vector<std::string>{"10.json", "a.json", "b.json"}));
    EXPECT_EQ(Files::list_dir(dir).size(), 5u);
    EXPECT_TRUE(Files::list_dir(dir + "/missing", ".json").empty());
    EXPECT_TRUE(Files::list_dir(dir + "/a.json").empty());
}

TEST_F(FilesTest, CopyRenameRemoveAndQueries) {
    std::string a = dir + "/a.bin", b = dir + "/copy/b.bin";
    ASSERT_TRUE(Files::write_atomic(a, kBinary));
    // The "copy" folder does not exist yet; copying creates it.
    ASSERT_TRUE(Files::copy_file(a, b));
    std::string back;
    ASSERT_TRUE(Files::read_bytes(b, back));
    EXPECT_EQ(back, kBinary);
    {
        LogCapture log;
        EXPECT_FALSE(Files::copy_file(dir + "/missing", b));
        EXPECT_FALSE(log.errors().empty());
    }
    ASSERT_TRUE(Files::read_bytes(b, back));
    EXPECT_EQ(back, kBinary) << "a failed copy leaves the target alone";

    ASSERT_TRUE(Files::write_atomic(dir + "/c", std::string_view("old")));
    // The target already exists, and renaming replaces it.
    ASSERT_TRUE(Files::rename(b, dir + "/c"));
    EXPECT_FALSE(Files::exists(b));
    ASSERT_TRUE(Files::read_bytes(dir + "/c", back));
    EXPECT_EQ(back, kBinary);

    EXPECT_TRUE(Files::exists(a));
    EXPECT_TRUE(Files::is_file(a));
    EXPECT_FALSE(Files::is_dir(a));
    EXPECT_TRUE(Files::remove_file(a));
    EXPECT_FALSE(Files::exists(a));
    // Removing a file that is already gone gives false.
    EXPECT_FALSE(Files::remove_file(a));
    EXPECT_FALSE(Files::exists(""));
    EXPECT_EQ(Files::file_size(a), -1);
}

TEST_F(FilesTest, ModifiedTimeIsUnixSeconds) {
    std::string path = dir + "/f";
    EXPECT_EQ(Files::modified_time(path), 0);
    ASSERT_TRUE(Files::write_atomic(path, std::string_view("x")));
    // The tolerance of 5 seconds allows for time passing between the write and the check, and for
    // coarse file timestamps.
    EXPECT_NEAR(double(Files::modified_time(path)), double(time(nullptr)), 5.0);
    // The two entries are access and modification time. Setting them by hand makes the last check
    // exact.
    struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(Files::modified_time(path), 1700000000);
}

}  // namespace
}  // namespace jv
