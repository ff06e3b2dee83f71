#include "Destination.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "FileText.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct DestinationTest : ::testing::Test {
    CTempFolder temp{"trawlex-crawler-"};
    std::string dest = temp.Path().string() + "/dest";
    CDestination destination{dest};

    // Everything below the temporary folder but the partial-files folder.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(temp.Path()))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), temp.Path()).string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(DestinationTest, WritesAFileOnceThroughATemporaryFile)
{
    EXPECT_FALSE(destination.Holds("h:80/d/sub/x.gif"));
    EXPECT_EQ(destination.Save("h:80/d/sub/x.gif", std::string("a\0b", 3)).outcome, CSaveResult::Written);
    EXPECT_EQ(ReadFile(dest + "/h:80/d/sub/x.gif"), std::string("a\0b", 3));
    EXPECT_TRUE(destination.Holds("h:80/d/sub/x.gif"));
    EXPECT_FALSE(destination.Holds("h:80/d/sub"));

    // The same local path again: kept as it is, unless replaced on purpose.
    EXPECT_EQ(destination.Save("h:80/d/sub/x.gif", "other").outcome, CSaveResult::Existed);
    EXPECT_EQ(ReadFile(dest + "/h:80/d/sub/x.gif"), std::string("a\0b", 3));
    EXPECT_EQ(destination.Save("h:80/d/sub/x.gif", "new", true).outcome, CSaveResult::Written);
    EXPECT_EQ(ReadFile(dest + "/h:80/d/sub/x.gif"), "new");

    // A folder the capture made that went away is made again.
    fs::remove_all(dest + "/h:80/d/sub");
    EXPECT_EQ(destination.Save("h:80/d/sub/y.gif", "y").outcome, CSaveResult::Written);
    EXPECT_EQ(destination.Save("h:80/empty.gif", "").outcome, CSaveResult::Written);
    EXPECT_EQ(Files(), (std::vector<std::string>{"dest/h:80/d/sub/y.gif", "dest/h:80/empty.gif"}));
}

TEST_F(DestinationTest, StreamedFilesCopiesAndWhatIsLeftBehind)
{
    {
        CPartialFile file(destination);
        ASSERT_EQ(file.Write("part one, "), 0);
        ASSERT_EQ(file.Write("part two"), 0);
        EXPECT_EQ(file.Size(), 18);
        EXPECT_EQ(file.Commit("h/big.bin").outcome, CSaveResult::Written);
    }
    {
        CPartialFile abandoned(destination);
        ASSERT_EQ(abandoned.Write("never kept"), 0);
    }
    EXPECT_EQ(ReadFile(dest + "/h/big.bin"), "part one, part two");
    EXPECT_EQ(Files(), std::vector<std::string>{"dest/h/big.bin"});

    // A copy from outside replaces what is there; a source that cannot be read gives nothing.
    const std::string source = temp.Path().string() + "/source.gif";
    const std::string picture = "GIF89a" + std::string(200000, 'p');
    WriteFile(source, picture);
    WriteFile(dest + "/bar.gif", "older");
    const std::optional<CSaveResult> copied = destination.CopyIn(source, "bar.gif");
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->outcome, CSaveResult::Written);
    EXPECT_EQ(ReadFile(dest + "/bar.gif"), picture);
    // The same bytes again leave the copy as it is (not replaced: the same file).
    struct stat before {}, after {};
    ASSERT_EQ(stat((dest + "/bar.gif").c_str(), &before), 0);
    EXPECT_EQ(destination.CopyIn(source, "bar.gif")->outcome, CSaveResult::Written);
    ASSERT_EQ(stat((dest + "/bar.gif").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    WriteFile(source, picture + "!");
    EXPECT_EQ(destination.CopyIn(source, "bar.gif")->outcome, CSaveResult::Written);
    EXPECT_EQ(ReadFile(dest + "/bar.gif"), picture + "!");
    EXPECT_FALSE(destination.CopyIn(source + ".missing", "other.gif"));
    EXPECT_FALSE(fs::exists(dest + "/other.gif"));

    // A temporary file of a capture that was killed goes at the next one.
    WriteFile(dest + "/" + std::string(kPartialFolder) + "/123-4", "left over");
    destination.ClearPartialFiles();
    EXPECT_FALSE(fs::exists(dest + "/" + std::string(kPartialFolder)));
    EXPECT_EQ(destination.Save("h/after.gif", "after").outcome, CSaveResult::Written);
}

TEST_F(DestinationTest, NothingIsWrittenOutsideTheDestination)
{
    const char* paths[] = {"../../../x.gif", "h/../../escape/x.gif", "h/a/../../../../x.gif", "../dest2/x.gif",
                           "h/..", ".."};
    for (const char* path : paths) {
        const CSaveResult result = destination.Save(path, "evil");
        EXPECT_EQ(result.outcome, CSaveResult::Failed) << path;
        EXPECT_EQ(result.Reason(), "outside destination") << path;
        EXPECT_EQ(destination.OpenToRead(path).Error(), EXDEV) << path;
    }
    EXPECT_TRUE(Files().empty()) << Files().front();
}

// The text-only walk a save uses gives what the path library gives.
TEST(PathBelow, AgreesWithThePathLibrary)
{
    const std::pair<const char*, const char*> cases[] = {
        {"h/a/x.gif", "h/a/x.gif"}, {"a/./b/../c", "a/c"}, {"/x", "x"}, {"a//b", "a/b"}, {"a/b/../../c", "c"},
        {"..", nullptr},           {"h/..", nullptr},      {"a/", nullptr}, {"a/.", nullptr}, {"", nullptr},
        {"../x", nullptr},         {"a/../../x", nullptr}, {".", nullptr},  {"a/b/..", nullptr},
    };
    for (const auto& [path, below] : cases) {
        const std::optional<std::string> walked = PathBelow(path);
        EXPECT_EQ(walked, below ? std::optional<std::string>(below) : std::nullopt) << path;
        // The path library's view: inside when its normal form is below "/d" and names a file.
        const fs::path normal = fs::path(std::string("/d/") + path).lexically_normal();
        const fs::path relative = normal.lexically_relative("/d");
        const bool bInside = !relative.empty() && *relative.begin() != ".." && relative != "." &&
                             !normal.filename().empty() && normal.filename() != "." && normal.filename() != "..";
        EXPECT_EQ(bInside, walked.has_value()) << path;
        if (bInside && walked) {
            EXPECT_EQ(normal, fs::path("/d") / *walked) << path;
        }
    }
}

TEST_F(DestinationTest, FailuresSayWhy)
{
    fs::create_directories(dest + "/h/d/x.gif");  // a folder holds the name
    const CSaveResult folder = destination.Save("h/d/x.gif", "pic");
    EXPECT_EQ(folder.outcome, CSaveResult::Failed);
    EXPECT_FALSE(folder.Fatal());
    EXPECT_EQ(folder.Reason(), "a folder has this name");

    WriteFile(dest + "/h/file", "a file");  // a file where a folder must be
    const CSaveResult notFolder = destination.Save("h/file/y.gif", "pic");
    EXPECT_EQ(notFolder.Reason(), "not a folder");
    EXPECT_EQ(Files(), std::vector<std::string>{"dest/h/file"});

    struct Case {
        int nError;
        bool bFatal;
        const char* reason;
    } cases[] = {{ENOSPC, true, "disk full"},      {EDQUOT, true, "disk quota exceeded"},
                 {EIO, true, "I/O error"},         {EROFS, true, "read-only file system"},
                 {EACCES, false, "permission denied"}, {ENAMETOOLONG, false, "name too long"},
                 {ELOOP, false, "symbolic link in the way"}};
    for (const Case& c : cases) {
        const CSaveResult result{CSaveResult::Failed, c.nError};
        EXPECT_EQ(result.Fatal(), c.bFatal) << c.reason;
        EXPECT_EQ(result.Reason(), c.reason);
    }
}

// Links planted in a destination, each where a capture writes: every way of writing
// there is refused as "symbolic link in the way", nothing lands in the folder outside
// and nothing changes there, and the link stays as it was. Gives what went wrong.
std::vector<std::string> PlantedLinkProblems()
{
    struct Case {
        const char* link;    // planted in the destination
        const char* target;  // below the outside folder
        const char* path;    // the local path written
    } cases[] = {
        {"h/esc/sub", "dir", "h/esc/sub/x.gif"},      // a folder on the way
        {"h", "dir", "h/a/b/x.gif"},                  // a server's folder, folders to make below it
        {"h/dir", "absent-dir", "h/dir/x.gif"},       // a folder on the way that leads nowhere yet
        {"h/page.htm", "file.txt", "h/page.htm"},     // the file itself
        {"_StatHtml.htm", "file.txt", "_StatHtml.htm"},  // a report page at the root
        {"h/new.htm", "absent.htm", "h/new.htm"},     // the file itself, leading nowhere yet
    };
    std::vector<std::string> problems;
    CTempFolder temp("trawlex-links-");
    const fs::path outside = temp.Path() / "outside", source = temp.Path() / "source.gif";
    WriteFile(outside / "file.txt", "precious");
    WriteFile(outside / "dir" / "keep.txt", "keep");
    WriteFile(source, "GIF89a");
    const std::map<std::string, std::string> before = TreeOf(outside);
    const std::string links = "symbolic link in the way";
    int n = 0;
    for (const Case& c : cases) {
        const fs::path root = temp.Path() / ("dest" + std::to_string(n++));
        fs::create_directories((root / c.link).parent_path());
        fs::create_symlink(outside / c.target, root / c.link);
        CDestination destination(root.string());
        auto expect = [&](bool bHeld, const std::string& what) {
            if (!bHeld)
                problems.push_back(std::string(c.link) + ": " + what);
        };
        for (bool bReplace : {false, true}) {
            const CSaveResult saved = destination.Save(c.path, "new", bReplace);
            expect(saved.outcome == CSaveResult::Failed && saved.Reason() == links,
                   "Save gives " + saved.Reason() + (bReplace ? " (replacing)" : ""));
        }
        {
            CPartialFile streamed(destination);
            const bool bWritten = streamed.Write("streamed") == 0;
            const CSaveResult committed = streamed.Commit(c.path);
            expect(bWritten && committed.Reason() == links, "Commit gives " + committed.Reason());
        }
        const std::optional<CSaveResult> copied = destination.CopyIn(source.string(), c.path);
        expect(copied && copied->Reason() == links, "CopyIn gives " + (copied ? copied->Reason() : "nothing"));
        expect(destination.OpenToRead(c.path).Error() == ELOOP, "OpenToRead reads through it");
        expect(!destination.Holds(c.path), "Holds looks through it");
        expect(fs::read_symlink(root / c.link) == outside / c.target, "the link was replaced");
        expect(TreeOf(outside) == before, "the outside folder changed");
        expect(!fs::exists(root / kPartialFolder) || fs::is_empty(root / kPartialFolder), "a temporary file was left");
    }

    // A partial-files folder that is a link receives nothing; it goes as a link.
    const fs::path root = temp.Path() / "dest-partial";
    fs::create_directories(root);
    fs::create_symlink(outside / "dir", root / kPartialFolder);
    CDestination destination(root.string());
    const CSaveResult saved = destination.Save("h/x.gif", "new");
    if (saved.Reason() != links)
        problems.push_back("partial folder: Save gives " + saved.Reason());
    destination.ClearPartialFiles();
    if (fs::exists(fs::symlink_status(root / kPartialFolder)) || TreeOf(outside) != before)
        problems.push_back("partial folder: not removed as a link");
    // What is not a link is still made and written, folders included.
    if (destination.Save("h/a/b/ok.gif", "ok").outcome != CSaveResult::Written ||
        ReadFile(root / "h/a/b/ok.gif") != "ok" || !destination.OpenToRead("h/a/b/ok.gif"))
        problems.push_back("a plain file could not be written and read back");
    return problems;
}

TEST(PlantedLinks, AreNeitherFollowedNorReplaced)
{
    EXPECT_EQ(PlantedLinkProblems(), std::vector<std::string>{});
}

// Runs the table where the kernel has no openat2 (a seccomp filter makes it answer
// ENOSYS); ends the process: 0 when nothing went wrong.
[[noreturn]] void RunTableWithoutOpenat2()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0 ||
        syscall(SYS_openat2, AT_FDCWD, ".", nullptr, 0) != -1 || errno != ENOSYS) {
        std::fprintf(stderr, "openat2 could not be taken away\n");
        std::_Exit(2);
    }
    const std::vector<std::string> problems = PlantedLinkProblems();
    for (const std::string& problem : problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    std::_Exit(problems.empty() ? 0 : 1);
}

// The same where the kernel has no openat2: the walk goes one name at a time.
TEST(PlantedLinks, AreNeitherFollowedNorReplacedWithoutOpenat2)
{
    EXPECT_EXIT(RunTableWithoutOpenat2(), ::testing::ExitedWithCode(0), "");
}

// A reader never finds a file half written: the final name appears once, by a rename
// of a whole file, and is never created, opened or written in place. inotify reports
// every such step at the final name.
TEST_F(DestinationTest, AFileAppearsOnlyWhole)
{
    WriteFile(dest + "/h/replaced.htm", "old");
    WriteFile(temp.Path() / "source.gif", std::string(300000, 's'));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dest + "/h").c_str(),
                                IN_CREATE | IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO),
              0);

    EXPECT_EQ(destination.Save("h/whole.htm", std::string(1 << 20, 'w')).outcome, CSaveResult::Written);
    EXPECT_EQ(destination.Save("h/replaced.htm", "new", true).outcome, CSaveResult::Written);
    const std::optional<CSaveResult> copied = destination.CopyIn((temp.Path() / "source.gif").string(), "h/copy.gif");
    EXPECT_TRUE(copied && copied->outcome == CSaveResult::Written);
    CPartialFile streamed(destination);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(streamed.Write(std::string(100000, 'b')), 0);
    EXPECT_EQ(streamed.Commit("h/streamed.bin").outcome, CSaveResult::Written);

    std::vector<std::string> events;
    alignas(inotify_event) std::array<char, 65536> buffer;
    for (ssize_t n; (n = read(watch, buffer.data(), buffer.size())) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if (event->len > 0)
                events.push_back(event->name + std::string((event->mask & IN_MOVED_TO) != 0 ? " moved in" : " touched"));
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    close(watch);
    EXPECT_EQ(events, (std::vector<std::string>{"whole.htm moved in", "replaced.htm moved in", "copy.gif moved in",
                                                "streamed.bin moved in"}));
    EXPECT_EQ(ReadFile(dest + "/h/whole.htm").size(), size_t{1} << 20);
}

}  // namespace
