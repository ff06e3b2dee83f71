/*
 * Reads the `key=value` lines of a folder's "_links.txt" into a WebLinks, keeping only the two
 * known keys.
 */
#include "WebLinks.h"

#include <sstream>

#include "ParamStore.h"
#include "ParamRecord.h"

WebLinks ReadWebLinks(const std::string& strFolder)
{
    WebLinks links;
    std::string text;
    if (!CParamStore().ReadText("_links.txt", strFolder, text, CParamStore::kTextReadLimit))
        return links;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Only the first '=' splits the line, so a value such as an address with a query string
        // may itself hold '=' signs.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        // Keys must match exactly, case included; a key given twice keeps its last value.
        if (key == "site")
            links.strSite = value;
        else if (key == "home")
            links.strHome = value;
    }
    return links;
}
