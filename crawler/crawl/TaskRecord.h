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

// The row of a task as first planned.
CPlannedTask PlannedOf(const CCrawlTask& task, uint32_t nId);
// The row of a task as it stands now.
CStoredTask StoredOf(const CCrawlTask& task, uint32_t nId);
// The task of a kept row; nothing when the row's address is no address (a damaged state).
std::optional<CCrawlTask> TaskOf(const CStoredTask& stored);

// The rows a checkpoint hands the state, side by side in one batch of bytes: a planned
// row holds nothing more than planning knows. TakeRow reads the row at the front of the
// batch into every field of row (whose texts keep their memory) and moves past it; false
// when none can be read.
void AppendRow(std::string& batch, const CPlannedTask& task);
void AppendRow(std::string& batch, const CStoredTask& task);
bool TakeRow(std::string_view& batch, CStoredTask& row);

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
    LeftOut why = LeftOut::No;  // with nTarget kNone: why the rule left it out
    std::string strAddress;
};
std::string EncodeLinks(const std::vector<CLinkRecord>& links);

// The places of stretches of a file (links' names, with nStart and nLength) once the
// patches are written over theirs: the stretches after one that changed length move, and
// a patched one takes its new length. Both lists run in the order of the text.
template <class TStretch>
void MovePlaces(std::vector<TStretch>& stretches, const std::vector<CPatch>& patches,
                const std::vector<uint32_t>& newLengths)
{
    int64_t nMoved = 0;
    size_t nPatch = 0;
    for (TStretch& stretch : stretches) {
        if (stretch.nLength == 0)
            continue;
        while (nPatch < patches.size() && patches[nPatch].nStart < stretch.nStart) {
            nMoved += int64_t{newLengths[nPatch]} - patches[nPatch].nLength;
            ++nPatch;
        }
        const bool bPatched = nPatch < patches.size() && patches[nPatch].nStart == stretch.nStart;
        stretch.nStart = static_cast<uint32_t>(stretch.nStart + nMoved);
        if (bPatched) {
            nMoved += int64_t{newLengths[nPatch]} - patches[nPatch].nLength;
            stretch.nLength = newLengths[nPatch];
            ++nPatch;
        }
    }
}
// What can be read of the bytes: a record cut short ends the list.
std::vector<CLinkRecord> DecodeLinks(std::string_view bytes);
