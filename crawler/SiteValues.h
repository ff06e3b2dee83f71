#pragma once
#include <string>

// The values of the site being crawled, set by the first step of each start address
// and read by the address rules of every step below it.
struct CSiteValues {
    std::string g_strSiteHost;       // host of the start address
    std::string g_strStartDir;       // folder path of the start address below its host
    std::string g_strSiteFolderUrl;  // scheme + host + start folder, no trailing "/"
    std::string g_strSiteFolder;     // the same without its scheme: the site's folder below the root
    std::string g_strDestRoot;       // the destination root, one trailing "/" removed
};
