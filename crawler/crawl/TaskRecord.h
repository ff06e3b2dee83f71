#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CaptureStore.h"
#include "LinkScanner.h"
#include "TaskTable.h"

// How a task, and what a later run needs of its file, are kept in the capture state.

// The row of a task as it stands now.
CStoredTask StoredOf(const CCrawlTask& task, uint32_t nId);
// The task of a kept row; nothing when the row's address is no address (a damaged state).
std::optional<CCrawlTask> TaskOf(const CStoredTask& stored);

std::string EncodePatches(const std::vector<CPatch>& patches);
std::vector<CPatch> DecodePatches(std::string_view bytes);

// One link of a scanned page or style sheet, for a later run that does not fetch it
// again: where the link's local name stands in the saved file (length 0: the text was not
// saved), and where it leads: a task, or, with nTarget kNone, an address a limit or a
// rule left to the error page, with what the link asked, to be decided anew.
struct CLinkRecord {
    uint32_t nStart = 0;
    uint32_t nLength = 0;
    uint32_t nTail = 0;  // the "#..." its local name ends with
    uint32_t nTarget = CTaskTable::kNone;
    LinkRole role = LinkRole::Page;
    LinkKind kind = LinkKind::Href;
    std::string strAddress;
};
std::string EncodeLinks(const std::vector<CLinkRecord>& links);

// The links' places once the patches are written over their stretches: the stretches
// after one that changed length move, and a patched one takes its new length.
void MovePlaces(std::vector<CLinkRecord>& links, const std::vector<CPatch>& patches,
                const std::vector<uint32_t>& newLengths);
// What can be read of the bytes: a record cut short ends the list.
std::vector<CLinkRecord> DecodeLinks(std::string_view bytes);
