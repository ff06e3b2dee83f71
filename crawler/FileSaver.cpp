#include "FileSaver.h"

#include "AddressRules.h"
#include "CrawlState.h"
#include "DirTools.h"
#include "ParamStore.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

bool CanRead(const fs::path& path)
{
    return CParamStore().Exists(path.filename().string(), path.parent_path().string());
}

}  // namespace

std::string LocalPath(const CSiteValues& site, std::string_view relFolder, std::string_view file)
{
    std::string path = site.g_strDestRoot;
    path.append("/").append(site.g_strSiteFolder);
    if (!relFolder.empty())
        path.append("/").append(relFolder);
    path.append("/").append(file.empty() ? "Index.htm" : file);
    CollapseRepeats(path, '/');
    return path;
}

std::optional<fs::path> InsideFolder(std::string_view root, std::string_view path)
{
    fs::path normal = fs::path(path).lexically_normal();
    fs::path relative = normal.lexically_relative(fs::path(root).lexically_normal());
    fs::path name = normal.filename();
    if (relative.empty() || *relative.begin() == ".." || relative == "." || name.empty() || name == "." ||
        name == "..")
        return std::nullopt;
    return normal;
}

bool ExistsLocally(const CSiteValues& site, std::string_view relFolder, std::string_view file)
{
    std::optional<fs::path> path = InsideFolder(site.g_strDestRoot, LocalPath(site, relFolder, file));
    return path && CanRead(*path);
}

void SaveFile(CCrawlState& state, std::string_view content, std::string_view relFolder, std::string_view localName,
              int& nRow)
{
    const std::string shown = LocalPath(state, relFolder, localName);
    std::optional<fs::path> path = InsideFolder(state.g_strDestRoot, shown);
    if (!path) {
        SetGridCell(state.view, "outside destination", 4, nRow);
        return;
    }
    CDirTools().MakeDirs(path->parent_path().string());
    if (CanRead(*path)) {
        SetGridCell(state.view, "<-- Ok", 4, nRow);
        return;
    }
    if (!WriteWholeFile(path->string(), content))
        return;
    state.g_nSavedFiles += 1;
    SetGridCell(state.view, "ok", 4, nRow);
    SetGridCell(state.view, shown, 5, nRow);
    state.AddToCount(Counter::Files, 1);
    SetGridCell(state.view, std::to_string(content.size()), 3, nRow);
    state.AddToCount(Counter::Volume, static_cast<int64_t>(content.size()));
}
