/*
 * Runs one crawl step, and through nested steps a depth-first crawl of a site. The first step of a
 * start address sets the site values that later steps read. Each step fetches, scans, saves and
 * records its address, then constructs a step for each link it found. The name map, the
 * generated-name counter, the level and the row are shared through the crawl state, so steps must
 * run in this nested order.
 */
#include "SiteCrawler.h"

#include "AddressRules.h"
#include "CaptureRecords.h"
#include "FileSaver.h"
#include "NameMap.h"
#include "PageFetch.h"
#include "PageScanner.h"

namespace {

bool WithinLimits(const CCrawlState& state, const CCrawlSettings& settings)
{
    // Whole minutes since the capture began. Every limit is exclusive, so nMaxLevels 3 allows
    // levels 0 to 2.
    const int64_t nMinutes = (std::time(nullptr) - settings.timeStart) / 60;
    return settings.nMaxLevels > state.g_nLevel && settings.nMaxFiles > state.g_nSavedFiles &&
           nMinutes < settings.nMaxMinutes;
}

// The first step of a site sets up the site values, its report line and error page.
void SetUpSite(CCrawlState& state, const CCrawlSettings& settings, std::string& strAddress, std::string& strLocalName)
{
    state.g_nGenName = 1;
    state.NameMap().Clear();

    // A start address that names no page names a folder.
    const size_t last = strAddress.rfind('/');
    // Example: ".../docs" becomes ".../docs/" when IsPageName rejects it. A last slash at index 0
    // or already at the end adds nothing.
    if (!IsPageName(strAddress) && last != 0 && last != strAddress.size() - 1)
        strAddress += '/';

    std::string folder, query;
    SplitAddress(strAddress, "", state.g_strSiteHost, folder, strLocalName, query);
    state.g_strStartDir = folder;
    state.g_strSiteFolderUrl = SiteFolderUrl(strAddress);
    const size_t slashes = state.g_strSiteFolderUrl.find("//");
    state.g_strSiteFolder =
        slashes == std::string::npos ? state.g_strSiteFolderUrl : state.g_strSiteFolderUrl.substr(slashes + 2);
    state.g_strDestRoot = settings.strDest;
    StripTrailing(state.g_strDestRoot, '/');

    RecordSite(state, strLocalName);
    CopyErrorPage(state);
}

}  // namespace

CSiteCrawler::CSiteCrawler(CCrawlState& state, const CCrawlSettings& settings, std::string& strAddress,
                           std::string& strLocalName, int nLinkMark, int& nRow)
{
    // The link table grows to 100 entries beyond the file limit; for example, nMaxFiles 500 with a
    // table of 200 gives 600.
    if (settings.nMaxFiles > state.g_nLinkTableSize)
        state.g_nLinkTableSize = settings.nMaxFiles + 100;
    if (!WithinLimits(state, settings))
        return;

    std::string relFolder;
    if (nRow == 0) {
        SetUpSite(state, settings, strAddress, strLocalName);
    } else {
        std::string host, file, query;
        SplitAddress(strAddress, state.g_strStartDir, host, relFolder, file, query);
        const std::string folderUrl = SiteFolderUrl(strAddress);
        // A marker above 20 carries a generated number. When a programmed-forms line contains the
        // address, that whole line is fetched instead.
        if (nLinkMark > 20) {
            // A generated name lies in the site's folder itself.
            relFolder.clear();
            if (std::optional<std::string> form = FindProgrammedForm(state.g_strProgramList, strAddress))
                strAddress = *form;
        } else {
            strLocalName = file;
        }
        strLocalName = LastComponent(strLocalName);
        file = strLocalName;

        // A name already saved locally is not fetched again. An address outside the site's folder
        // is skipped unless its name contains ".gif" or ".jpg", which are matched
        // case-sensitively.
        if (ExistsLocally(state, relFolder, file))
            return;
        if (!IsInSite(folderUrl, state.g_strSiteFolderUrl) && strLocalName.find(".gif") == std::string::npos &&
            strLocalName.find(".jpg") == std::string::npos)
            return;
    }

    if (g_bCapturing == 0)
        return;

    CFetchResult fetched = FetchAddress(state, settings.lMaxFileSize, strAddress, strLocalName, nRow);
    // Only the unresolved outcome writes a report line, and any outcome other than a fetch ends
    // the step.
    if (fetched.outcome == CFetchResult::Unresolved)
        RecordUnresolved(state, settings.lMaxFileSize, strAddress, fetched.nAnnounced, nRow);
    if (fetched.outcome != CFetchResult::Fetched)
        return;

    const bool bPage = IsPageName(strLocalName);
    std::vector<CLink> links;
    if (bPage)
        ScanPage(state, fetched.strPageFolder, links, fetched.strContent);

    const int nType = FindCaptureType(strLocalName, settings.types);
    // A negative type means the name matches no capture type. For a page, the content saved here
    // is the version ScanPage rewrote.
    if (nType >= 0 && PassesTokenFilter(settings.strTokens, strLocalName, fetched.strContent)) {
        SaveFile(state, fetched.strContent, relFolder, strLocalName, nRow);
        RecordFile(state, fetched.strPageFolder, strLocalName, strAddress, settings.types[static_cast<size_t>(nType)]);
    }
    // The content is released before the recursion, so the levels above hold no page text.
    fetched.strContent = std::string();  // the page is not kept while the links are followed

    if (!bPage)
        return;
    // Non-page files first at this level, then the linked pages one level deeper, each
    // with its whole subtree. A step may change its entry's address and local name.
    for (CLink& link : links)
        if (!IsPageName(link.strLocalName) && FindCaptureType(link.strLocalName, settings.types) >= 0)
            CSiteCrawler(state, settings, link.strAddress, link.strLocalName, link.nMark, nRow);
    // The level rises only around the page loop and is restored afterwards, so non-page files
    // count at this step's level.
    state.g_nLevel += 1;
    // Every non-page link, whether or not it was fetched above, is passed to RecordEmail, which
    // writes only links containing "mailto:".
    for (CLink& link : links) {
        if (IsPageName(link.strLocalName))
            CSiteCrawler(state, settings, link.strAddress, link.strLocalName, link.nMark, nRow);
        else if (settings.nCollectEmail == 1)
            RecordEmail(state, link.strAddress);
    }
    state.g_nLevel -= 1;
}
