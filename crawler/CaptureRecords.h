#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CCrawlState;

// The lines the crawl appends to the report files of the capture folder, the error
// page of each site, and the filters that decide what is saved or fetched. Addresses
// written into the HTML reports are escaped, so no crawled address puts markup there.

// Index of the first capture type (upper-cased) whose first occurrence in the local
// name lies after its first character; -1 when none. The list ends at its first empty
// entry.
int FindCaptureType(std::string_view localName, const std::vector<std::string>& types);

// True for a name that is not a page, for a token text that is blank, and for a page
// whose content holds one of the tokens (split at CR and LF) without regard to case.
bool PassesTokenFilter(std::string_view tokens, std::string_view localName, std::string_view content);

// The first line of the programmed-forms list that contains the address.
std::optional<std::string> FindProgrammedForm(std::string_view programList, std::string_view address);

// "_StatUrl.htm": the site's line, linking its start page.
void RecordSite(const CCrawlState& state, std::string_view startLocalName);

// Copies "_Erreur.htm" of the application folder into the site's folder, when that
// folder lies inside the destination.
void CopyErrorPage(const CCrawlState& state);

// "_StatHtml.htm" and "__<type>.htm": the line of a file handed to SaveFile.
void RecordFile(const CCrawlState& state, std::string_view pageFolder, std::string_view localName,
                std::string_view address, std::string_view typeName);

// An answer other than 200: the row's statement ("size > parameter " with the announced
// length when that passes lMaxFileSize, else "URL not found"), the unresolved counter
// and the "_StatLN.htm" line.
void RecordUnresolved(CCrawlState& state, int32_t lMaxFileSize, std::string_view address, int64_t nAnnounced,
                      int& nRow);

// "_StatEmail.txt": what follows "mailto:" (any case, after the first character) in
// the address, if it holds one.
void RecordEmail(const CCrawlState& state, std::string_view address);
