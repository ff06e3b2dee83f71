/*
 * Keeps a crawl's state in one SQLite database that Open creates or checks. Each public call takes
 * the recursive mutex, opens a transaction through Write when it writes, and runs a statement that
 * Prepared caches by the address of its SQL text. CStatement wraps one prepared statement: it
 * binds values, steps rows, and resets itself when a run ends or fails, so the same object serves
 * every later call. Writes pile up in one transaction until Commit or Rollback. Each failure goes
 * through Fail, which throws CStoreError naming the file and SQLite's own message.
 */
#include "CaptureStore.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr std::string_view kFormat = "2";  // what this version writes and reads

// Run with the format value in the transaction that makes a new file. tasks_recorded indexes only
// recorded rows, which the recorded-order reads filter and sort by.
constexpr const char* kSchema = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE sites(id INTEGER PRIMARY KEY, start TEXT NOT NULL, done INTEGER NOT NULL, local_path TEXT NOT NULL,
                   folder_url TEXT NOT NULL);
CREATE TABLE tasks(
  id INTEGER PRIMARY KEY, site INTEGER NOT NULL, level INTEGER NOT NULL, address TEXT NOT NULL UNIQUE,
  local_path TEXT NOT NULL, flags INTEGER NOT NULL, redirects INTEGER NOT NULL, state INTEGER NOT NULL,
  fate INTEGER NOT NULL, same_as INTEGER NOT NULL, recorded INTEGER NOT NULL, status INTEGER NOT NULL,
  reason TEXT NOT NULL, type TEXT NOT NULL, size INTEGER NOT NULL, etag TEXT NOT NULL,
  last_modified TEXT NOT NULL, hash INTEGER NOT NULL, body_hash INTEGER NOT NULL, emails TEXT NOT NULL,
  left_out INTEGER NOT NULL, links BLOB NOT NULL, patches BLOB NOT NULL);
CREATE INDEX tasks_recorded ON tasks(recorded) WHERE recorded > 0;
CREATE TABLE robots(authority TEXT PRIMARY KEY, status INTEGER NOT NULL, text BLOB NOT NULL);
)";

// What a failed call means for the reader.
const char* Trouble(int result)
{
    // Open turns on extended codes, so results arrive as extended codes; the low byte is the
    // primary code these cases name.
    switch (result & 0xff) {
    case SQLITE_FULL: return "cannot be written: the disk is full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "is in use by another capture";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "is damaged";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return "cannot be opened for writing";
    default: return "cannot be read or written";
    }
}

// Twenty-one columns, which ReadTask reads by position 0 to 20. Each query appends one more
// column, read as 21.
constexpr const char* kTaskColumns =
    "id, site, level, address, local_path, flags, redirects, state, fate, same_as, recorded, status, reason, type, "
    "size, etag, last_modified, hash, body_hash, emails, left_out";

}  // namespace

// A prepared statement, reset for its next use once stepped through.
class CCaptureStore::CStatement {
public:
    CStatement(const CCaptureStore& store, const char* sql) : m_store(store)
    {
        // Persistent, since Prepared keeps each statement for the store's life.
        if (int result = sqlite3_prepare_v3(store.m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr))
            store.Fail(Trouble(result));
    }
    ~CStatement() { sqlite3_finalize(m_stmt); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    CStatement& Bind(int n, int64_t value)
    {
        Check(sqlite3_bind_int64(m_stmt, n, value));
        return *this;
    }
    CStatement& Bind(int n, std::string_view text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view may end once Bind
        // returns.
        Check(sqlite3_bind_text64(m_stmt, n, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
        return *this;
    }
    CStatement& BindBlob(int n, std::string_view bytes)
    {
        Check(sqlite3_bind_blob64(m_stmt, n, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
        return *this;
    }

    // True while a row is there to read.
    bool Step()
    {
        const int result = sqlite3_step(m_stmt);
        if (result == SQLITE_ROW)
            return true;
        // The statement is reset before any throw, so one that failed is ready for its next use.
        // Its bindings are cleared so no value carries into a later run.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        if (result != SQLITE_DONE)
            m_store.Fail(Trouble(result));
        return false;
    }
    void Run()
    {
        // Steps to the end, so a write statement is reset and its bindings cleared.
        while (Step()) {
        }
    }

    int64_t Int(int n) const { return sqlite3_column_int64(m_stmt, n); }
    std::string Text(int n) const { return std::string(View(n)); }
    // Valid until the next step.
    std::string_view View(int n) const
    {
        // Read as a blob, so texts come back byte for byte. A NULL or empty column gives a null
        // pointer, read as an empty view.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, n));
        return data ? std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(m_stmt, n)))
                    : std::string_view();
    }

private:
    void Check(int result) const
    {
        if (result != SQLITE_OK)
            m_store.Fail("cannot be written");
    }

    const CCaptureStore& m_store;
    sqlite3_stmt* m_stmt = nullptr;
};

std::unique_ptr<CCaptureStore> CCaptureStore::Open(const std::string& path, bool bCreate, Check check)
{
    struct stat st;
    // lstat counts a symbolic link as present, so a link is opened rather than called missing, and
    // SQLITE_OPEN_NOFOLLOW then refuses it.
    const bool bExists = lstat(path.c_str(), &st) == 0;
    if (!bExists && !bCreate)
        throw CStoreError("The capture state \"" + path + "\" is missing");
    sqlite3* db = nullptr;
    // Every call holds the store's own lock: SQLite's would be taken again for each column.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | (bCreate ? SQLITE_OPEN_CREATE : 0);
    const int result = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // The handle is wrapped before the result is checked, so Fail can add the handle's error text
    // and the destructor closes it.
    std::unique_ptr<CCaptureStore> store(new CCaptureStore(path, db));
    if (result != SQLITE_OK)
        store->Fail(Trouble(result));
    // From here on, results are extended codes, which Trouble and Fail reduce to their low byte.
    sqlite3_extended_result_codes(db, 1);
    // One capture at a time holds the state: its locks are taken once, not at every
    // statement, and a second capture into the destination is refused while it runs.
    store->Exec("PRAGMA locking_mode=EXCLUSIVE");
    // Set after the exclusive mode, so the log's index is kept in this process's memory, not in a
    // shared file.
    store->Exec("PRAGMA journal_mode=WAL");
    store->Exec("PRAGMA synchronous=NORMAL");
    // A new file gets its schema and its format in one commit, never one without the other.
    if (!bExists) {
        store->Write();
        store->Exec(kSchema);
        store->SetValue("format", kFormat);
        store->Commit();
        return store;
    }
    if (check == Check::Integrity) {
        // quick_check answers one row "ok" when it finds nothing; otherwise its rows name the
        // problems.
        CStatement quickCheck(*store, "PRAGMA quick_check");
        if (!quickCheck.Step() || quickCheck.Text(0) != "ok")
            store->Fail("is damaged");
        // Stepped to the end so the statement is reset before it is finalized.
        while (quickCheck.Step()) {
        }
    }
    std::optional<std::string> format;
    // Value throws when there is no meta table, as in a database this code did not create. That
    // case is reported as not a capture state.
    try {
        format = store->Value("format");
    } catch (const CStoreError&) {
        store->Fail("is not a capture state of Trawlex");
    }
    // A missing key compares unequal too. Against kFormat "2", a state holding "99" fails with
    // "(format 99)", and one with no key fails with "(format unknown)".
    if (format != kFormat)
        store->Fail("was written by another version of Trawlex (format " + format.value_or("unknown") + ")");
    return store;
}

CCaptureStore::CCaptureStore(std::string path, sqlite3* db) : m_strPath(std::move(path)), m_db(db) {}

CCaptureStore::~CCaptureStore()
{
    // Every statement is finalized before the close, so none of them keeps the connection open.
    m_statements.clear();
    // The log is left beside the database, its last commits made durable, for the next
    // open to fold in: folding it in here would hold the end of every capture.
    sqlite3_file* log = nullptr;
    // The log file's own handle, synced through its methods, so its last commits are on disk
    // although no checkpoint runs.
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log &&
        log->pMethods)
        log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    // Without this setting, the close would fold the log into the database.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(m_db);
}

void CCaptureStore::Fail(std::string_view what) const
{
    std::string message = "The capture state \"" + m_strPath + "\" " + std::string(what);
    // SQLite's message is added when there is one; without a handle only the plain reason is
    // given.
    if (const char* detail = m_db ? sqlite3_errmsg(m_db) : nullptr; detail && *detail)
        message += std::string(" (") + detail + ")";
    // The low byte of the extended code tells a full disk apart from every other failure, so the
    // caller can stop as it does for its files.
    throw CStoreError(message, m_db && (sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_FULL);
}

void CCaptureStore::Exec(const char* sql)
{
    // Runs each statement in the text in turn, as the schema needs; any nonzero result throws.
    if (const int result = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr))
        Fail(Trouble(result));
}

CCaptureStore::CStatement& CCaptureStore::Prepared(const char* sql)
{
    // Each statement's text is a constant of its caller: known by its address.
    for (const auto& [text, statement] : m_statements)
        if (text == sql)
            return *statement;
    // A text first seen is prepared and kept, and only the destructor finalizes it.
    return *m_statements.emplace_back(sql, std::make_unique<CStatement>(*this, sql)).second;
}

void CCaptureStore::Write()
{
    // Only the first write after a commit or rollback opens a transaction. Every caller but Open
    // already holds the mutex, so Write takes none.
    if (!m_bInTransaction) {
        Exec("BEGIN");
        m_bInTransaction = true;
    }
}

void CCaptureStore::Commit()
{
    const std::lock_guard lock(m_mutex);
    // Nothing is done when no write came since the last commit or rollback.
    if (m_bInTransaction) {
        Exec("COMMIT");
        m_bInTransaction = false;
    }
}

void CCaptureStore::Rollback()
{
    const std::lock_guard lock(m_mutex);
    if (m_bInTransaction) {
        Exec("ROLLBACK");
        m_bInTransaction = false;
    }
}

uint32_t CCaptureStore::AddSite(std::string_view start)
{
    const std::lock_guard lock(m_mutex);
    Write();
    Prepared("INSERT INTO sites(start, done, local_path, folder_url) VALUES(?, 0, '', '')").Bind(1, start).Run();
    // The rowid of the row just inserted; the held mutex keeps any other insert from coming
    // between. The first site gets 1.
    return static_cast<uint32_t>(sqlite3_last_insert_rowid(m_db));
}

void CCaptureStore::SetSite(uint32_t nSite, std::string_view startLocalPath, std::string_view folderUrl)
{
    const std::lock_guard lock(m_mutex);
    Write();
    Prepared("UPDATE sites SET local_path = ?, folder_url = ? WHERE id = ?")
        .Bind(1, startLocalPath)
        .Bind(2, folderUrl)
        .Bind(3, nSite)
        .Run();
}

void CCaptureStore::SetSiteDone(uint32_t nSite, bool bDone)
{
    const std::lock_guard lock(m_mutex);
    Write();
    Prepared("UPDATE sites SET done = ? WHERE id = ?").Bind(1, bDone ? 1 : 0).Bind(2, nSite).Run();
}

std::vector<CCaptureStore::CSite> CCaptureStore::Sites()
{
    const std::lock_guard lock(m_mutex);
    std::vector<CSite> sites;
    // Sites are ordered by id, the order AddSite numbered them.
    CStatement& query = Prepared("SELECT id, start, done, local_path, folder_url FROM sites ORDER BY id");
    while (query.Step())
        sites.push_back(
            {static_cast<uint32_t>(query.Int(0)), query.Text(1), query.Int(2) != 0, query.Text(3), query.Text(4)});
    return sites;
}

void CCaptureStore::Record(const CStoredTask& task)
{
    const std::lock_guard lock(m_mutex);
    Write();
    CStatement& put = Prepared(
        "INSERT INTO tasks(id, site, level, address, local_path, flags, redirects, state, fate, same_as, recorded, "
        "status, reason, type, size, etag, last_modified, hash, body_hash, emails, left_out, links, patches) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        // A row planned before is changed where it stands: its address's index entry stays.
        "ON CONFLICT(id) DO UPDATE SET site = excluded.site, level = excluded.level, address = excluded.address, "
        "local_path = excluded.local_path, flags = excluded.flags, redirects = excluded.redirects, "
        "state = excluded.state, fate = excluded.fate, same_as = excluded.same_as, recorded = excluded.recorded, "
        "status = excluded.status, reason = excluded.reason, type = excluded.type, size = excluded.size, "
        "etag = excluded.etag, last_modified = excluded.last_modified, hash = excluded.hash, "
        "body_hash = excluded.body_hash, emails = excluded.emails, left_out = excluded.left_out, "
        "links = excluded.links, patches = excluded.patches");
    // uint32_t values bind as int64_t, so even UINT32_MAX in same_as keeps its value.
    put.Bind(1, task.nId).Bind(2, task.nSite).Bind(3, task.nLevel).Bind(4, task.strAddress).Bind(5, task.strLocalPath);
    put.Bind(6, task.nFlags).Bind(7, task.nRedirects).Bind(8, static_cast<int>(task.state));
    put.Bind(9, static_cast<int>(task.fate)).Bind(10, task.nSameAs).Bind(11, task.nRecorded).Bind(12, task.nStatus);
    put.Bind(13, task.strReason).Bind(14, task.strType).Bind(15, task.nSize).Bind(16, task.strETag);
    // The hashes go in as signed 64-bit values, the only integers SQLite keeps, and ReadTask casts
    // them back. UINT64_MAX - 5 is stored as -6 and read again as UINT64_MAX - 5.
    put.Bind(17, task.strLastModified).Bind(18, static_cast<int64_t>(task.nHash));
    put.Bind(19, static_cast<int64_t>(task.nBodyHash)).Bind(20, task.strEmails).Bind(21, static_cast<int>(task.why));
    // Links and patches are bound as blobs, since their bytes may hold zeros.
    put.BindBlob(22, task.links).BindBlob(23, task.patches).Run();
}

void CCaptureStore::SetPatches(uint32_t nTask, std::string_view patches)
{
    const std::lock_guard lock(m_mutex);
    Write();
    Prepared("UPDATE tasks SET patches = ? WHERE id = ?").BindBlob(1, patches).Bind(2, nTask).Run();
}

void CCaptureStore::SetLinksAndPatches(uint32_t nTask, std::string_view links, std::string_view patches)
{
    const std::lock_guard lock(m_mutex);
    Write();
    Prepared("UPDATE tasks SET links = ?, patches = ? WHERE id = ?").BindBlob(1, links).BindBlob(2, patches).Bind(3, nTask).Run();
}

void CCaptureStore::SetFileAfterPatches(uint32_t nTask, uint64_t nHash, int64_t nSize, std::string_view links,
                                        std::string_view patches)
{
    const std::lock_guard lock(m_mutex);
    Write();
    Prepared("UPDATE tasks SET hash = ?, size = ?, links = ?, patches = ? WHERE id = ?")
        .Bind(1, static_cast<int64_t>(nHash))
        .Bind(2, nSize)
        .BindBlob(3, links)
        .BindBlob(4, patches)
        .Bind(5, nTask)
        .Run();
}

namespace {

// Fills a row read before in place: its texts keep their memory.
template <class Statement>
void ReadTask(const Statement& row, CStoredTask& task)
{
    task.nId = static_cast<uint32_t>(row.Int(0));
    task.nSite = static_cast<uint32_t>(row.Int(1));
    task.nLevel = static_cast<int>(row.Int(2));
    task.strAddress.assign(row.View(3));
    task.strLocalPath.assign(row.View(4));
    task.nFlags = static_cast<uint8_t>(row.Int(5));
    task.nRedirects = static_cast<uint8_t>(row.Int(6));
    // Any state other than 1 reads as Planned.
    task.state = row.Int(7) == 1 ? CStoredTask::State::Recorded : CStoredTask::State::Planned;
    // Out-of-range values are clamped, not cast. A fate of 7 reads as NotSaved (2), a left_out of
    // 20 reads as NotSaved (14), and a negative one reads as the lowest value.
    task.fate = static_cast<CStoredTask::Fate>(std::clamp<int64_t>(row.Int(8), 0, 2));
    task.nSameAs = static_cast<uint32_t>(row.Int(9));
    task.nRecorded = static_cast<uint32_t>(row.Int(10));
    task.nStatus = static_cast<int>(row.Int(11));
    task.strReason.assign(row.View(12));
    task.strType.assign(row.View(13));
    task.nSize = row.Int(14);
    task.strETag.assign(row.View(15));
    task.strLastModified.assign(row.View(16));
    task.nHash = static_cast<uint64_t>(row.Int(17));
    task.nBodyHash = static_cast<uint64_t>(row.Int(18));
    task.strEmails.assign(row.View(19));
    task.why = static_cast<LeftOut>(std::clamp<int64_t>(row.Int(20), 0, kLeftOutReasons - 1));
}

template <class Statement>
CStoredTask TaskOf(const Statement& row)
{
    CStoredTask task;
    ReadTask(row, task);
    return task;
}

}  // namespace

void CCaptureStore::ForEachTask(const std::function<void(const CStoredTask&)>& visit)
{
    const std::lock_guard lock(m_mutex);
    // static, so the text keeps one address across calls, the key Prepared finds it by. A new
    // string each call would prepare a new statement each time.
    static const std::string sql = std::string("SELECT ") + kTaskColumns + ", patches FROM tasks ORDER BY id";
    CStatement& query = Prepared(sql.c_str());
    // One task is reused for every row, so its strings keep their memory. Its links are never read
    // here and stay empty.
    CStoredTask task;
    while (query.Step()) {
        ReadTask(query, task);
        task.patches.assign(query.View(21));
        visit(task);
    }
}

void CCaptureStore::ForEachRecorded(const std::function<void(const CStoredTask&)>& visit)
{
    const std::lock_guard lock(m_mutex);
    static const std::string sql =
        std::string("SELECT ") + kTaskColumns + ", links FROM tasks WHERE recorded > 0 ORDER BY recorded";
    CStatement& query = Prepared(sql.c_str());
    CStoredTask task;
    while (query.Step()) {
        ReadTask(query, task);
        // Its patches are never read here and stay empty.
        task.links.assign(query.View(21));
        visit(task);
    }
}

void CCaptureStore::ForEachSavedFile(
    const std::function<void(std::string_view, std::string_view, std::string_view)>& visit)
{
    const std::lock_guard lock(m_mutex);
    CStatement& query = Prepared(
        "SELECT local_path, address, type FROM tasks WHERE recorded > 0 AND fate = 1 AND same_as = 4294967295 "
        "ORDER BY recorded");
    while (query.Step())
        visit(query.View(0), query.View(1), query.View(2));
}

void CCaptureStore::ForEachEmails(const std::function<void(std::string_view)>& visit)
{
    const std::lock_guard lock(m_mutex);
    // Only rows that have some addresses, read in the order recorded.
    CStatement& query = Prepared("SELECT emails FROM tasks WHERE recorded > 0 AND emails <> '' ORDER BY recorded");
    while (query.Step())
        visit(query.View(0));
}

std::optional<CStoredTask> CCaptureStore::Task(uint32_t nTask)
{
    // A single id goes through Tasks. Its one slot is empty when no row has that id.
    return std::move(Tasks({nTask}).front());
}

std::vector<std::optional<CStoredTask>> CCaptureStore::Tasks(const std::vector<uint32_t>& tasks)
{
    const std::lock_guard lock(m_mutex);
    static const std::string sql = std::string("SELECT ") + kTaskColumns + ", links FROM tasks WHERE id = ?";
    CStatement& query = Prepared(sql.c_str());
    // One slot per id, in the order asked; an id asked twice is read twice.
    std::vector<std::optional<CStoredTask>> rows(tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
        query.Bind(1, tasks[i]);
        // id is the key, so there is at most one row. Stepping to the end resets the statement for
        // the next id's binding.
        while (query.Step()) {
            rows[i] = TaskOf(query);
            rows[i]->links = query.Text(21);
        }
    }
    return rows;
}

void CCaptureStore::SetRobots(std::string_view authority, int nStatus, std::string_view text)
{
    const std::lock_guard lock(m_mutex);
    Write();
    // A second call for the same authority replaces its row.
    Prepared("INSERT OR REPLACE INTO robots(authority, status, text) VALUES(?, ?, ?)")
        .Bind(1, authority)
        .Bind(2, nStatus)
        .BindBlob(3, text)
        .Run();
}

std::vector<CCaptureStore::CRobots> CCaptureStore::Robots()
{
    const std::lock_guard lock(m_mutex);
    std::vector<CRobots> robots;
    CStatement& query = Prepared("SELECT authority, status, text FROM robots");
    while (query.Step())
        robots.push_back({query.Text(0), static_cast<int>(query.Int(1)), query.Text(2)});
    return robots;
}

void CCaptureStore::SetValue(std::string_view key, std::string_view value)
{
    const std::lock_guard lock(m_mutex);
    Write();
    // A second call for the same key replaces its value.
    Prepared("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)").Bind(1, key).Bind(2, value).Run();
}

std::optional<std::string> CCaptureStore::Value(std::string_view key)
{
    const std::lock_guard lock(m_mutex);
    CStatement& query = Prepared("SELECT value FROM meta WHERE key = ?");
    query.Bind(1, key);
    std::optional<std::string> value;
    // key is the primary key, so at most one row; the result is empty when there is none.
    while (query.Step())
        value = query.Text(0);
    return value;
}
