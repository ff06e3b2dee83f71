#include "StateReport.h"

void CStateReport::ForEachSite(const std::function<void(std::string_view, std::string_view)>& visit)
{
    for (const CCaptureStore::CSite& site : m_store.Sites())
        if (!site.strStartLocalPath.empty())
            visit(site.strStartLocalPath, site.strFolderUrl);
}

void CStateReport::ForEachFile(const std::function<void(std::string_view, std::string_view, std::string_view)>& visit)
{
    m_store.ForEachRecorded([&](const CStoredTask& task) {
        if (task.fate == CStoredTask::Fate::Saved && task.nSameAs == UINT32_MAX)
            visit(task.strLocalPath, task.strAddress, task.strType);
    });
}

void CStateReport::ForEachUnresolved(const std::function<void(std::string_view)>& visit)
{
    m_store.ForEachRecorded([&](const CStoredTask& task) {
        if (task.IsUnresolved())
            visit(task.strAddress);
    });
}

void CStateReport::ForEachEmail(const std::function<void(std::string_view)>& visit)
{
    m_store.ForEachRecorded([&](const CStoredTask& task) {
        for (std::string_view rest = task.strEmails; !rest.empty();) {
            const size_t end = rest.find('\n');
            visit(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    });
}
