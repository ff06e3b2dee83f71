/*
 * Tests the store across reopening. What a run committed must be read back whole by a later Open,
 * and a process killed midway must keep exactly its last commit. Every file Open cannot use must
 * throw CStoreError naming the file and the reason. Each test works in its own temporary folder.
 */
#include "CaptureStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "FileText.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct CaptureStoreTest : ::testing::Test {
    CTempFolder temp{"trawlex-state-"};
    std::string path = temp.Path().string() + "/capture.db";

    // A planned page task in site 1. Only the id and address vary, and the level cycles 0, 1, 2.
    static CStoredTask Task(uint32_t nId, std::string address)
    {
        CStoredTask task;
        task.nId = nId;
        task.nSite = 1;
        task.nLevel = static_cast<int>(nId % 3);
        task.strAddress = std::move(address);
        task.strLocalPath = "h/" + std::to_string(nId) + ".htm";
        task.nFlags = CStoredTask::Page;
        return task;
    }
    std::vector<uint32_t> TaskIds(CCaptureStore& store)
    {
        std::vector<uint32_t> ids;
        store.ForEachTask([&ids](const CStoredTask& task) { ids.push_back(task.nId); });
        return ids;
    }
};

TEST_F(CaptureStoreTest, KeepsWhatWasCommitted)
{
    {
        // The store closes at the end of this scope, so the reads below go through a fresh Open.
        auto store = CCaptureStore::Open(path, true);
        EXPECT_EQ(store->AddSite("http://h/d/"), 1u);
        for (uint32_t n = 0; n < 3; ++n)
            store->Record(Task(n, "http://h/" + std::to_string(n)));
        // Task 1 is recorded again, in full. The upsert replaces its planned row, so there are
        // still three tasks, one of them recorded.
        CStoredTask done = Task(1, "http://h/1");
        done.state = CStoredTask::State::Recorded;
        done.fate = CStoredTask::Fate::Saved;
        done.nRecorded = 1;
        done.nStatus = 200;
        done.strType = "htm";
        done.nSize = 1234;
        done.strETag = "\"e1\"";
        done.strLastModified = "Tue, 15 Dec 2026 10:00:00 GMT";
        // A value above INT64_MAX, to check that the hash survives its signed storage.
        done.nHash = UINT64_MAX - 5;
        // Eight bytes with zeros among them, compared byte for byte after the blob round trip.
        done.links = std::string("\0\1\2links", 8);
        done.patches = "patches";
        done.strEmails = "me@x.org\n";
        store->Record(done);
        store->SetRobots("h", 200, "User-agent: *\nDisallow: /x\n");
        store->SetValue("generated", "7");
        store->SetSiteDone(1, true);
        store->Commit();
    }
    // bCreate is false, so the file must exist and pass the integrity and format checks.
    auto store = CCaptureStore::Open(path, false);
    EXPECT_EQ(TaskIds(*store), (std::vector<uint32_t>{0, 1, 2}));
    std::vector<CStoredTask> recorded;
    store->ForEachRecorded([&](const CStoredTask& task) { recorded.push_back(task); });
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].strETag, "\"e1\"");
    EXPECT_EQ(recorded[0].nHash, UINT64_MAX - 5);
    EXPECT_EQ(recorded[0].nSize, 1234);
    EXPECT_EQ(recorded[0].fate, CStoredTask::Fate::Saved);
    EXPECT_EQ(store->Task(1)->links, std::string("\0\1\2links", 8));
    EXPECT_EQ(store->Task(1)->strLocalPath, "h/1.htm");
    EXPECT_FALSE(store->Task(9));
    // Answers come in the order asked, with nothing for the missing 9.
    const std::vector<std::optional<CStoredTask>> rows = store->Tasks({9, 1, 0});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0]);
    EXPECT_EQ(rows[1]->strETag, "\"e1\"");
    EXPECT_EQ(rows[2]->strAddress, "http://h/0");
    ASSERT_EQ(store->Robots().size(), 1u);
    EXPECT_EQ(store->Robots()[0].strText, "User-agent: *\nDisallow: /x\n");
    EXPECT_EQ(recorded[0].strEmails, "me@x.org\n");
    EXPECT_EQ(store->Value("generated"), "7");
    ASSERT_EQ(store->Sites().size(), 1u);
    EXPECT_TRUE(store->Sites()[0].bDone);
}

// A process killed at once keeps every commit it made and nothing after.
TEST_F(CaptureStoreTest, AKilledWriterLeavesItsLastCommit)
{
    // The writer runs in a child, so it can be killed before any destructor or final commit.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = CCaptureStore::Open(path, true);
        for (uint32_t n = 0; n < 1000; ++n) {
            store->Record(Task(n, "http://h/" + std::to_string(n)));
            // n runs 0 to 499 before the commit, so 500 tasks are committed. The other 500 sit in
            // the open transaction that the kill drops.
            if (n == 499)
                store->Commit();
        }
        // SIGKILL cannot be caught, so the child never leaves this branch.
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Checks that the child died by the signal, not by an exception from the store.
    ASSERT_TRUE(WIFSIGNALED(status));
    auto store = CCaptureStore::Open(path, false);
    EXPECT_EQ(TaskIds(*store).size(), 500u);
}

TEST_F(CaptureStoreTest, AStateThatCannotBeReadSaysWhy)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* message;
    } cases[] = {
        {"missing", [](const std::string&) {}, "is missing"},
        {"not a database", [](const std::string& p) { WriteFile(p, std::string(5000, 'x')); }, "is damaged"},
        {"cut short",
         [](const std::string& p) {
             {
                 auto store = CCaptureStore::Open(p, true);
                 // Two thousand rows with long addresses make a file of many pages, so cutting it
                 // in half removes stored data.
                 for (uint32_t n = 0; n < 2000; ++n)
                     store->Record(Task(n, "http://h/" + std::to_string(n) + std::string(200, 'p')));
                 store->Commit();
             }
             // The log folded in first: the database itself is cut.
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             // Half the file is dropped; Open must report damage instead of reading what is left.
             fs::resize_file(p, fs::file_size(p) / 2);
         },
         "is damaged"},
        {"another version",
         [](const std::string& p) {
             auto store = CCaptureStore::Open(p, true);
             // Any format other than kFormat is refused, and the value found is shown in the
             // message.
             store->SetValue("format", "99");
             store->Commit();
         },
         "another version of Trawlex (format 99)"},
        {"a link to elsewhere",
         [](const std::string& p) {
             const std::string elsewhere = p + ".elsewhere";
             // The returned store is destroyed at once, leaving a valid state at the link's
             // target.
             CCaptureStore::Open(elsewhere, true);
             // lstat sees the link as present and the no-follow open refuses it, so the message
             // starts "cannot be".
             fs::create_symlink(elsewhere, p);
         },
         "cannot be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so no file or log from the last case remains.
        fs::remove_all(temp.Path());
        fs::create_directories(temp.Path());
        c.make(path);
        try {
            CCaptureStore::Open(path, false);
            ADD_FAILURE() << "opened";
        } catch (const CStoreError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            // Every message must name the file, whatever the reason.
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}

}  // namespace
