#pragma once
#include <string>

// The values of the site being crawled, set when the crawl of each start address
// begins: its folder, where its report line and error page lead.
struct CSiteValues {
    std::string g_strSiteHost;       // host[:port] of the start address
    std::string g_strSiteFolderUrl;  // scheme + host + start folder, no trailing "/"
    std::string g_strSiteFolder;     // the same without its scheme: the site's folder below the root
    std::string g_strDestRoot;       // the destination root, one trailing "/" removed
};
