/*
 * Builds a local crawl test bed and inspects what a crawl leaves behind. The constructor writes an
 * error page into the app folder and fills settings with limits, destination and fast retries.
 * Crawl opens a capture store under dest/.trawlex and runs a CSiteCrawler over one address.
 * Listed, Unresolved, Emails and Sites read that store, so they need a prior Crawl. SavedFiles and
 * DanglingLinks walk the destination tree, and RepeatedRequests counts the request log.
 */
#include "CrawlFixture.h"

#include <algorithm>
#include <cctype>

#include "Address.h"
#include "LinkScanner.h"

namespace fs = std::filesystem;

namespace {

// File types handed to settings.types, each with its extension and MIME type.
const std::vector<CFileType> kTypes = {
    {"html", "text/html", true},  {"htm", "text/html", true},        {"css", "text/css", true},
    {"js", "text/javascript", true}, {"gif", "image/gif", true},     {"jpg", "image/jpeg", true},
    {"png", "image/png", true},   {"svg", "image/svg+xml", true},    {"woff2", "font/woff2", true},
    {"pdf", "application/pdf", true}, {"zip", "application/zip", false}, {"xml", "application/xml", false},
    {"ttf", "font/ttf", true},    {"bin", "application/octet-stream", true},
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement is never rescanned:
    // Replace("{H}{H}", "{H}", "x") gives "xx".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string PercentDecoded(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it. "a%20b" gives "a b", while "%zz"
        // and a trailing "%4" are copied as they are.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            // Skips the two digits; the loop's ++i then steps past the escape.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

CrawlFixture::CrawlFixture()
{
    KeepRequestsLocal();
    ClearRequestLog();
    fs::create_directories(app);
    // SavedFiles leaves out every file named _Erreur.htm, so this page never shows among the saved
    // files.
    WriteFile(app + "/_Erreur.htm", "<html>not captured</html>");
    settings.types = CFileTypes(kTypes, 100);
    Prepare();
    settings.lMaxFileSize = 100000;
    settings.nMaxLevels = 3;
    settings.nMaxFiles = 1000;
    settings.nMaxMinutes = 10;
    // The minute limit counts from construction; tests move timeStart back to leave only seconds.
    settings.timeStart = std::time(nullptr);
    settings.strDest = dest + "/";
    settings.strAppDir = app;
    // Robots rules are ignored unless a test turns them on.
    settings.fetch.bObeyRobots = false;
    settings.times.retryPause = std::chrono::milliseconds(10);
}

void CrawlFixture::Prepare()
{
    fs::create_directories(dest);
}

void CrawlFixture::StopAfterRows(int nRows)
{
    // A stop, once requested, cannot be withdrawn, so each call needs a new source. Crawl takes
    // its token when it starts.
    stop = std::stop_source();
    view = CRecordingView();
    // nEnded lives in the lambda and counts EndRow calls. The stop is requested on exactly the
    // nRows-th call, and later ends do nothing more.
    view.onEndRow = [this, nRows, nEnded = 0]() mutable {
        if (++nEnded == nRows)
            stop.request_stop();
    };
}

int CrawlFixture::Crawl(const std::string& address)
{
    // The state holds a reference to *store, so it must go before the store does.
    state.reset();
    store.reset();
    const std::string path = dest + "/.trawlex/capture.db";
    fs::create_directories(dest + "/.trawlex");
    // A new capture deletes the database and its -wal and -shm companions, so no earlier records
    // carry over. Continue mode keeps them.
    if (settings.mode == CaptureMode::New)
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(path + suffix);
    store = CCaptureStore::Open(path, true);
    state = std::make_unique<CCrawlState>(view, settings, *store, stop.get_token());
    int nRow = 0;
    // nRow is updated by the crawler and returned as the last grid row used.
    CSiteCrawler(*state).Crawl(address, nRow);
    state->Checkpoint(true);
    return nRow;
}

std::vector<std::string> CrawlFixture::Listed(const std::string& type) const
{
    std::vector<std::string> files;
    store->ForEachRecorded([&](const CStoredTask& task) {
        // A task is kept only if it was saved and nSameAs holds UINT32_MAX. An empty type matches
        // every type.
        if (task.fate == CStoredTask::Fate::Saved && task.nSameAs == UINT32_MAX && (type.empty() || task.strType == type))
            files.push_back(task.strLocalPath + " " + task.strAddress);
    });
    return files;
}

std::vector<std::string> CrawlFixture::Unresolved() const
{
    std::vector<std::string> addresses;
    store->ForEachRecorded([&](const CStoredTask& task) {
        if (task.IsUnresolved())
            addresses.push_back(task.strAddress);
    });
    return addresses;
}

std::string CrawlFixture::Emails() const
{
    std::string emails;
    store->ForEachRecorded([&](const CStoredTask& task) { emails += task.strEmails; });
    return emails;
}

std::vector<std::string> CrawlFixture::Sites() const
{
    std::vector<std::string> sites;
    for (const CCaptureStore::CSite& kept : store->Sites())
        sites.push_back(kept.strStartLocalPath + " " + kept.strFolderUrl);
    return sites;
}

std::string CrawlFixture::Fill(std::string text) const
{
    std::string otherLink = other.Authority();
    otherLink.replace(otherLink.find(':'), 1, "%3A");
    text = Replace(std::move(text), "{HA}", site.Authority());
    text = Replace(std::move(text), "{OA}", other.Authority());
    text = Replace(std::move(text), "{OL}", otherLink);
    text = Replace(std::move(text), "{H}", "http://" + site.Authority());
    return Replace(std::move(text), "{O}", "http://" + other.Authority());
}

std::set<std::string> CrawlFixture::SavedFiles() const
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dest)) {
        const std::string name = entry.path().filename().string();
        const fs::path relative = fs::relative(entry.path(), dest);
        // Skips anything that is not a regular file, any _Erreur.htm, files lying directly in
        // dest, and everything under .trawlex.
        if (!entry.is_regular_file() || name == "_Erreur.htm" || entry.path().parent_path() == fs::path(dest) ||
            relative.begin()->string() == ".trawlex")
            continue;
        files.insert(fs::relative(entry.path(), dest).string());
    }
    return files;
}

std::vector<std::string> CrawlFixture::DanglingLinks() const
{
    std::vector<std::string> dangling;
    for (const std::string& file : SavedFiles()) {
        // Style sheets go through ScanCss and .htm or .html pages through ScanHtml; every other
        // file is skipped.
        const bool bSheet = file.ends_with(".css");
        if (!bSheet && !file.ends_with(".htm") && !file.ends_with(".html"))
            continue;
        const std::string text = Saved(file);
        for (const CFoundLink& link : bSheet ? ScanCss(text) : ScanHtml(text)) {
            std::string value(link.value);
            // Drops the fragment: "p.htm#part" becomes "p.htm", and "#top" becomes empty and is
            // skipped.
            value = value.substr(0, value.find('#'));
            // Links with a non-empty LinkScheme and base links are not checked as local files.
            if (value.empty() || !LinkScheme(value).empty() || link.role == LinkRole::Base)
                continue;
            // Resolves against the page's own folder after percent-decoding. For page
            // "h/d/Index.htm", "../x%20y.gif" becomes dest/h/x y.gif once lexically_normal removes
            // the "..".
            const fs::path target = (fs::path(dest) / file).parent_path() / PercentDecoded(value);
            if (!fs::is_regular_file(target.lexically_normal()))
                dangling.push_back(file + ": " + std::string(link.value));
        }
    }
    return dangling;
}

std::vector<std::string> CrawlFixture::RepeatedRequests() const
{
    // The map sorts the output by request; an address asked three times reads "REQUEST x3".
    std::map<std::string, int> counts;
    for (const std::string& request : RequestLog())
        counts[request] += 1;
    std::vector<std::string> repeated;
    for (const auto& [request, count] : counts)
        if (count > 1)
            repeated.push_back(request + " x" + std::to_string(count));
    return repeated;
}
