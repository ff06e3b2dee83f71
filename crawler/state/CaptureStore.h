#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "LeftOut.h"

// What goes wrong with a capture state: it cannot be read (damaged, written by another
// version) or written (a full disk). The message names the file and says why.
class CStoreError : public std::runtime_error {
public:
    explicit CStoreError(const std::string& message, bool bDiskFull = false)
        : std::runtime_error(message), m_bDiskFull(bDiskFull)
    {
    }
    // The disk took no more: the capture stops as it does for its files.
    bool DiskFull() const { return m_bDiskFull; }

private:
    bool m_bDiskFull;
};

// A task as first planned: what it is and where its file is to lie. A burst of planning
// holds thousands of them until the state takes them, so it holds nothing more.
struct CPlannedTask {
    enum Flag : uint8_t { Page = 1, Picture = 2, Generated = 4, Start = 8, Moved = 16, Requisite = 32 };

    uint32_t nId = 0;    // tasks are numbered in the order they were planned
    uint32_t nSite = 0;  // the site whose crawl planned it
    int nLevel = 0;
    std::string strAddress;
    std::string strLocalPath;
    uint8_t nFlags = 0;
    uint8_t nRedirects = 0;
    uint32_t nSameAs = UINT32_MAX;  // a redirect: the task whose file stands for this one
};

// One task as the state keeps it. Planned: known and queued. Recorded: its fate is sure,
// and when it is saved its file is whole on disk.
struct CStoredTask : CPlannedTask {
    enum class State : uint8_t { Planned, Recorded };
    enum class Fate : uint8_t { Open, Saved, NotSaved };

    State state = State::Planned;
    Fate fate = Fate::Open;
    // Once recorded:
    uint32_t nRecorded = 0;  // the order of recording, from 1
    int nStatus = 0;         // the server's answer (0: none came)
    std::string strReason;   // why it was not saved, shortly ("URL not found", "refused"...)
    LeftOut why = LeftOut::No;  // the same, as the reports count it
    std::string strType;     // the capture type it is listed under, when saved
    int64_t nSize = 0;
    std::string strETag, strLastModified;  // the server's validators, for an update
    uint64_t nHash = 0;                    // of the saved file as written
    uint64_t nBodyHash = 0;                // of the body as the server sent it
    std::string strEmails;  // the e-mail addresses of its mailto: links, one a line
    std::string links;    // the links of a saved page or style sheet, for a later run
    std::string patches;  // its links still to point at their target's final place

    // Recorded as giving nothing: an answer other than 200 or a redirect (a file gone
    // from the server but kept in the copy is saved), or no answer at all because the
    // server could not be reached (a reason, but no status, and not the disk's).
    bool IsUnresolved() const
    {
        if (state != State::Recorded || fate == Fate::Saved)
            return false;
        if (nStatus == 0)
            return !strReason.empty() && !strReason.starts_with("not saved");
        return nStatus >= 100 && nStatus != 200 && (nStatus < 300 || nStatus >= 400);
    }
};

// The capture state of one destination: a SQLite database kept beside the copy, so that a
// capture stopped at any instant (a kill, a power cut) can be continued or updated, and
// the reports list the whole copy however many runs made it.
//
// Writes go into a transaction that Commit() ends: what it names must be whole on disk by
// then (the caller syncs the files first). A kill before loses only what was not
// committed; the database stays as the last commit left it (write-ahead log).
//
// Every failure throws CStoreError with a message naming the file. Any thread may call it.
class CCaptureStore {
public:
    // How much of an existing state Open checks: its format, and unless only that is
    // asked, its integrity (which reads the whole file).
    enum class Check { Integrity, FormatOnly };
    // Opens the state at path: created empty when missing and bCreate, else read and
    // checked.
    static std::unique_ptr<CCaptureStore> Open(const std::string& path, bool bCreate,
                                               Check check = Check::Integrity);
    ~CCaptureStore();
    CCaptureStore(const CCaptureStore&) = delete;
    CCaptureStore& operator=(const CCaptureStore&) = delete;

    const std::string& Path() const { return m_strPath; }

    // Sites: a start address each, in the order captured, with where its start page
    // lies and how the reports name it.
    uint32_t AddSite(std::string_view start);
    void SetSite(uint32_t nSite, std::string_view startLocalPath, std::string_view folderUrl);
    void SetSiteDone(uint32_t nSite, bool bDone);
    struct CSite {
        uint32_t nId = 0;
        std::string strStart;
        bool bDone = false;
        std::string strStartLocalPath;
        std::string strFolderUrl;
    };
    std::vector<CSite> Sites();

    // The whole row as it stands now, recorded or not.
    void Record(const CStoredTask& task);
    void SetPatches(uint32_t nTask, std::string_view patches);
    void SetLinksAndPatches(uint32_t nTask, std::string_view links, std::string_view patches);
    // The task's file has its patches written: its new hash and size, its links' new
    // places, and the patches left open.
    void SetFileAfterPatches(uint32_t nTask, uint64_t nHash, int64_t nSize, std::string_view links,
                             std::string_view patches);
    // Every task in the order planned, without its links.
    void ForEachTask(const std::function<void(const CStoredTask&)>& visit);
    // Recorded tasks in the order recorded, with their links, without patches.
    void ForEachRecorded(const std::function<void(const CStoredTask&)>& visit);
    // What the report pages list of the recorded tasks, in the order recorded, read
    // without the rest of their rows: each saved file (not a redirect) with its address
    // and type, and the e-mail addresses of those that have some (one a line). The texts
    // last until the visit returns.
    void ForEachSavedFile(
        const std::function<void(std::string_view localPath, std::string_view address, std::string_view type)>&
            visit);
    void ForEachEmails(const std::function<void(std::string_view emails)>& visit);
    // The row of a task, with its links, without its patches; nothing when there is none.
    std::optional<CStoredTask> Task(uint32_t nTask);
    // The same for each task, in one go: another thread's writes wait for them all.
    std::vector<std::optional<CStoredTask>> Tasks(const std::vector<uint32_t>& tasks);

    void SetRobots(std::string_view authority, int nStatus, std::string_view text);
    struct CRobots {
        std::string strAuthority;
        int nStatus = 0;
        std::string strText;
    };
    std::vector<CRobots> Robots();

    void SetValue(std::string_view key, std::string_view value);
    std::optional<std::string> Value(std::string_view key);

    // Ends the transaction of the writes since the last commit; or drops them.
    void Commit();
    void Rollback();

private:
    class CStatement;
    CCaptureStore(std::string path, sqlite3* db);
    [[noreturn]] void Fail(std::string_view what) const;
    void Exec(const char* sql);
    CStatement& Prepared(const char* sql);
    void Write();  // opens the transaction when none is

    std::string m_strPath;
    sqlite3* m_db;
    std::vector<std::pair<const char*, std::unique_ptr<CStatement>>> m_statements;
    bool m_bInTransaction = false;
    // Held by each call, so that the crawl may read while the writer's thread writes;
    // a visit may call the store again.
    std::recursive_mutex m_mutex;
};
