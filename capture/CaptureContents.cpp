/*
 * Works out which files in a destination folder belong to a capture, and removes them. FindCapture
 * builds the list from the capture state database under kStateFolder, opened through
 * OpenCaptureState. Without that database, it uses the links of the _StatHtml.htm and _StatUrl.htm
 * report pages, and adds the report files and each site folder's _Erreur.htm. HoldsOtherThings
 * compares that list with what the folder really holds. RemoveCapture deletes the listed plain
 * files, the folders they leave empty, and the state and partial folders.
 */
#include "CaptureContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <set>

#include "CaptureStore.h"
#include "Fd.h"
#include "Destination.h"
#include "Report.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFilesPage = "_StatHtml.htm";
constexpr std::string_view kSitesPage = "_StatUrl.htm";

// What the reports and the capture itself add to the saved files.
const std::vector<std::string> kReportFiles = {"_StatUrl.htm", "_StatHtml.htm", "_StatLN.htm", "_StatEmail.txt",
                                                "bar.gif", "bullet.gif"};

std::string Unescaped(std::string text)
{
    // &amp; is undone last so that "&amp;lt;" becomes "&lt;", not "<".
    for (auto [escaped, plain] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (size_t at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at + 1))
            text.replace(at, std::string_view(escaped).size(), plain);
    return text;
}

// The HREF targets of a report page.
std::vector<std::string> Links(const std::string& page)
{
    std::vector<std::string> links;
    // Only links written exactly as <A HREF="..."> in capitals are found.
    static const std::regex href(R"re(<A HREF="([^"]*)">)re");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator(); ++it)
        links.push_back(Unescaped((*it)[1].str()));
    return links;
}

std::string FolderOf(std::string_view localPath)
{
    const size_t slash = localPath.rfind('/');
    // Keeps the slash: "a/b/c.htm" gives "a/b/". A name without a slash gives "", so appending
    // "_Erreur.htm" names the top folder's page.
    return slash == std::string_view::npos ? std::string() : std::string(localPath.substr(0, slash + 1));
}

// A report page of the destination, read only when it is a plain file (not through a
// link, not a pipe that would never end).
bool ReadText(const std::string& path, std::string& text)
{
    // O_NOFOLLOW fails on a final symbolic link, and O_NONBLOCK keeps a FIFO from blocking the
    // open. The fstat check then refuses anything but a regular file.
    const CFd file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!file || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    text.clear();
    char buffer[1 << 16];
    // Reads to end of file, retrying a read cut by a signal; any other read error gives false.
    for (ssize_t n; (n = read(file.Get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        text.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// Whether a path below the destination is reached through no symbolic link.
bool NoLinkOnTheWay(const fs::path& dest, const fs::path& relative)
{
    fs::path at = dest;
    // Each folder between dest and the file must be a real directory under lstat. For "a/b/c.htm",
    // dest/a and dest/a/b are checked; a top-level file checks nothing.
    for (const fs::path& part : relative.parent_path()) {
        at /= part;
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<CCaptureStore> OpenCaptureState(std::string_view dest, bool bNew, bool bCreate,
                                                CCaptureStore::Check check)
{
    const std::string folder = std::string(dest) + "/" + std::string(kStateFolder);
    const std::string path = folder + "/capture.db";
    CDestination destination{std::string(dest)};
    const CFd made = destination.MakeFolder(kStateFolder);
    if (!made)
        throw CStoreError("The capture state's folder \"" + folder + "\" cannot be made (" +
                          CSaveResult{CSaveResult::Failed, made.Error()}.Reason() + ")");
    // The database and the files SQLite keeps beside it are opened by name: nothing
    // planted there is written through.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        struct stat st;
        const std::string file = path + suffix;
        // With bNew every one of them is removed for a fresh start; otherwise only entries that
        // are not regular files go.
        if (lstat(file.c_str(), &st) == 0 && (bNew || !S_ISREG(st.st_mode)))
            unlink(file.c_str());
    }
    return CCaptureStore::Open(path, bCreate || bNew, check);
}

std::optional<CCaptureContents> FindCapture(std::string_view dest, CaptureDetail detail)
{
    const std::string root(dest);
    CCaptureContents capture;
    std::set<std::string> files;
    const std::string statePath = std::string(dest) + "/" + std::string(kStateFolder) + "/capture.db";
    std::error_code ec;
    // symlink_status makes a link at the state path count as present too.
    if (fs::exists(fs::symlink_status(statePath, ec))) {
        capture.bState = true;
        // Its presence is its sites; the capture that opens it next checks it whole.
        std::unique_ptr<CCaptureStore> store = OpenCaptureState(
            dest, false, false,
            detail == CaptureDetail::Presence ? CCaptureStore::Check::FormatOnly : CCaptureStore::Check::Integrity);
        for (const CCaptureStore::CSite& site : store->Sites()) {
            capture.starts.push_back(site.strStart);
            if (!site.strStartLocalPath.empty())
                files.insert(FolderOf(site.strStartLocalPath) + "_Erreur.htm");
        }
        if (detail == CaptureDetail::Presence)
            return capture;
        store->ForEachTask([&](const CStoredTask& task) {
            files.insert(task.strLocalPath);
            // Only saved tasks whose nSameAs is UINT32_MAX count toward nSaved, but every task's
            // local path is listed.
            if (task.fate == CStoredTask::Fate::Saved && task.nSameAs == UINT32_MAX)
                capture.nSaved += 1;
            if (!task.strType.empty())
                files.insert(TypePageName(task.strType));
        });
    } else {
        std::string page;
        if (!ReadText(root + "/" + std::string(kFilesPage), page))
            return std::nullopt;
        if (detail == CaptureDetail::Presence)
            return capture;
        for (const std::string& link : Links(page)) {
            files.insert(link);
            capture.nSaved += 1;
        }
        std::string sites;
        if (ReadText(root + "/" + std::string(kSitesPage), sites))
            for (const std::string& link : Links(sites)) {
                // Report pages are listed themselves; any other site link stands for its folder's
                // _Erreur.htm.
                if (link.starts_with("__") || link.starts_with("_Stat"))
                    files.insert(link);
                else
                    files.insert(FolderOf(link) + "_Erreur.htm");
            }
    }
    files.insert(kReportFiles.begin(), kReportFiles.end());
    files.erase("");
    capture.files.assign(files.begin(), files.end());
    return capture;
}

bool HoldsOtherThings(std::string_view dest, const std::optional<CCaptureContents>& capture)
{
    std::error_code ec;
    const fs::path root(dest);
    std::set<fs::path> own;
    if (capture)
        for (const std::string& file : capture->files)
            own.insert(fs::path(file).lexically_normal());
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(root);
        // The first part of the relative path tells whether the entry lies in the state or partial
        // folder, whose contents are skipped whole.
        const std::string first = relative.begin()->string();
        if (first == kStateFolder || first == kPartialFolder) {
            it.disable_recursion_pending();
            continue;
        }
        // A link is never a capture's own.
        if (!it->is_directory(ec) || it->is_symlink(ec)) {
            // Folders themselves never count. A file that is not listed, or any link, means the
            // folder holds other things. An iteration error ends the walk with false.
            if (it->is_symlink(ec) || !own.contains(relative))
                return true;
        }
    }
    return false;
}

std::vector<std::string> RemoveCapture(std::string_view dest, const CCaptureContents& capture)
{
    const fs::path root = fs::path(dest).lexically_normal();
    std::vector<std::string> kept;
    std::set<fs::path> folders;
    for (const std::string& file : capture.files) {
        const std::optional<std::string> below = PathBelow(file);
        // A name for which PathBelow gives nothing, or whose folders include a link, is not
        // touched and is returned as kept.
        const std::optional<fs::path> full = below ? std::optional<fs::path>(root / *below) : std::nullopt;
        if (!full || !NoLinkOnTheWay(root, *below)) {
            kept.push_back(file);
            continue;
        }
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(*full, ec);
        if (!fs::exists(status))
            continue;
        if (!fs::is_regular_file(status) || !fs::remove(*full, ec)) {
            kept.push_back(file);
            continue;
        }
        // Every folder from the file's own up to, but not including, the root is noted for the
        // empty-folder pass.
        for (fs::path folder = full->parent_path(); folder != root && folder.string().size() > root.string().size();
             folder = folder.parent_path())
            folders.insert(folder);
    }
    // The deepest first: a folder is removed only when it is left empty.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        std::error_code ec;
        // In path order a folder comes before those inside it, so walking backwards reaches inner
        // folders first.
        if (fs::is_empty(*it, ec) && !ec)
            fs::remove(*it, ec);
    }
    std::error_code ec;
    // The state and partial folders go whole, whatever they hold; errors are ignored.
    fs::remove_all(root / kStateFolder, ec);
    fs::remove_all(root / kPartialFolder, ec);
    return kept;
}
