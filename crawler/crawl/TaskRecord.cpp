/*
 * Turns crawl tasks, their patches and their links into byte strings and back, so that a later run
 * can take up a capture. Each number is written in seven-bit groups and each text as its length
 * and then its bytes. CReader reads both back and keeps failing after its first bad read. PutRow
 * and TakeRow, like each Encode/Decode pair, must list the same fields in the same order.
 * PlannedOf, StoredOf and TaskOf convert between a CCrawlTask and its kept row.
 */
#include "TaskRecord.h"

#include <algorithm>

namespace {

// The low seven bits go first, and the high bit marks that more bytes follow: 300 (0x12C) becomes
// 0xAC then 0x02, and any number below 128 takes one byte.
void PutNumber(std::string& out, uint64_t n)
{
    for (; n >= 0x80; n >>= 7)
        out += static_cast<char>((n & 0x7f) | 0x80);
    out += static_cast<char>(n);
}

// Reads numbers and texts from the front of the bytes; once something cannot be read,
// every later read fails too.
class CReader {
public:
    explicit CReader(std::string_view bytes) : m_bytes(bytes) {}

    bool Number(uint64_t& n)
    {
        n = 0;
        // Ten bytes at most (shifts 0 to 63) hold any 64-bit value. A longer run fails, and so do
        // bytes that end while the high bit is still set. A reader that has already failed skips
        // the loop and fails again.
        for (int shift = 0; m_bOk && shift < 64; shift += 7) {
            if (m_bytes.empty())
                break;
            const auto byte = static_cast<unsigned char>(m_bytes.front());
            m_bytes.remove_prefix(1);
            n |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                return true;
        }
        return m_bOk = false;
    }
    template <class T>
    bool Small(T& value)
    {
        uint64_t n = 0;
        // Anything above 32 bits is refused before the cast to T.
        if (!Number(n) || n > UINT32_MAX)
            return m_bOk = false;
        value = static_cast<T>(n);
        return true;
    }
    bool Text(std::string& text)
    {
        uint64_t n = 0;
        // A length longer than the bytes left fails instead of reading past them.
        if (!Number(n) || n > m_bytes.size())
            return m_bOk = false;
        text = m_bytes.substr(0, static_cast<size_t>(n));
        m_bytes.remove_prefix(static_cast<size_t>(n));
        return true;
    }
    bool AtEnd() const { return m_bytes.empty(); }
    std::string_view Rest() const { return m_bytes; }

private:
    std::string_view m_bytes;
    bool m_bOk = true;
};

void PutText(std::string& out, std::string_view text)
{
    PutNumber(out, text.size());
    out += text;
}

// A row: what planning knows from planned, the rest from recorded.
void PutRow(std::string& out, const CPlannedTask& planned, const CStoredTask& recorded)
{
    // This order is the format: TakeRow reads the fields back in exactly this sequence, so adding
    // or moving a field means changing both. Level and status pass through uint32_t, and TakeRow
    // casts them back to int.
    PutNumber(out, planned.nId);
    PutNumber(out, planned.nSite);
    PutNumber(out, static_cast<uint32_t>(planned.nLevel));
    PutText(out, planned.strAddress);
    PutText(out, planned.strLocalPath);
    PutNumber(out, planned.nFlags);
    PutNumber(out, planned.nRedirects);
    PutNumber(out, planned.nSameAs);
    PutNumber(out, static_cast<uint64_t>(recorded.state));
    PutNumber(out, static_cast<uint64_t>(recorded.fate));
    PutNumber(out, recorded.nRecorded);
    PutNumber(out, static_cast<uint32_t>(recorded.nStatus));
    PutText(out, recorded.strReason);
    PutText(out, recorded.strType);
    PutNumber(out, static_cast<uint64_t>(recorded.nSize));
    PutText(out, recorded.strETag);
    PutText(out, recorded.strLastModified);
    // Both hashes keep all 64 bits, so TakeRow reads them with Number rather than Small.
    PutNumber(out, recorded.nHash);
    PutNumber(out, recorded.nBodyHash);
    PutText(out, recorded.strEmails);
    PutNumber(out, static_cast<uint64_t>(recorded.why));
    PutText(out, recorded.links);
    PutText(out, recorded.patches);
}

}  // namespace

void AppendRow(std::string& batch, const CPlannedTask& task)
{
    // A default CStoredTask gives a planned row the recorded fields of a task that nothing has
    // happened to yet. Being static, it is built once.
    static const CStoredTask kUnrecorded;
    PutRow(batch, task, kUnrecorded);
}

void AppendRow(std::string& batch, const CStoredTask& task)
{
    PutRow(batch, task, task);
}

bool TakeRow(std::string_view& batch, CStoredTask& row)
{
    // On failure the batch does not move, but row may already hold the fields read before the
    // fault.
    CReader in(batch);
    uint32_t nLevel = 0, nStatus = 0;
    uint8_t nState = 0, nFate = 0, nWhy = 0;
    uint64_t nSize = 0;
    if (!in.Small(row.nId) || !in.Small(row.nSite) || !in.Small(nLevel) || !in.Text(row.strAddress) ||
        !in.Text(row.strLocalPath) || !in.Small(row.nFlags) || !in.Small(row.nRedirects) ||
        !in.Small(row.nSameAs) || !in.Small(nState) || !in.Small(nFate) || !in.Small(row.nRecorded) ||
        !in.Small(nStatus) || !in.Text(row.strReason) || !in.Text(row.strType) || !in.Number(nSize) ||
        !in.Text(row.strETag) || !in.Text(row.strLastModified) || !in.Number(row.nHash) ||
        !in.Number(row.nBodyHash) || !in.Text(row.strEmails) || !in.Small(nWhy) || !in.Text(row.links) ||
        !in.Text(row.patches))
        return false;
    row.nLevel = static_cast<int>(nLevel);
    row.state = static_cast<CStoredTask::State>(nState);
    row.fate = static_cast<CStoredTask::Fate>(nFate);
    row.nStatus = static_cast<int>(nStatus);
    row.nSize = static_cast<int64_t>(nSize);
    row.why = static_cast<LeftOut>(nWhy);
    batch = in.Rest();
    return true;
}

CPlannedTask PlannedOf(const CCrawlTask& task, uint32_t nId)
{
    CPlannedTask planned;
    planned.nId = nId;
    planned.nSite = task.nSite;
    planned.nLevel = task.nLevel;
    planned.strAddress = task.address.Text();
    planned.strLocalPath = task.strLocalPath;
    // The six booleans are packed into one flag byte. bQueued, bPrevious and nRow are not kept.
    planned.nFlags = static_cast<uint8_t>(
        (task.bPage ? CPlannedTask::Page : 0) | (task.bPicture ? CPlannedTask::Picture : 0) |
        (task.bGenerated ? CPlannedTask::Generated : 0) | (task.bStart ? CPlannedTask::Start : 0) |
        (task.bMoved ? CPlannedTask::Moved : 0) | (task.bRequisite ? CPlannedTask::Requisite : 0));
    planned.nRedirects = task.nRedirects;
    planned.nSameAs = task.nSameAs;
    return planned;
}

CStoredTask StoredOf(const CCrawlTask& task, uint32_t nId)
{
    CStoredTask stored;
    // Assigning through the base reference fills only the planned fields. Patches and the file
    // hash are added here, and the other recorded fields stay as a newly made CStoredTask has
    // them.
    static_cast<CPlannedTask&>(stored) = PlannedOf(task, nId);
    stored.patches = EncodePatches(task.patches);
    stored.nHash = task.nFileHash;
    return stored;
}

std::optional<CCrawlTask> TaskOf(const CStoredTask& stored)
{
    std::optional<CAddress> address = CAddress::Parse(stored.strAddress);
    // The row's text must equal the parsed address's Text(), the form the task table is keyed on.
    // A row that parses to some other text counts as damaged.
    if (!address || address->Text() != stored.strAddress)
        return std::nullopt;
    CCrawlTask task{std::move(*address)};
    task.strLocalPath = stored.strLocalPath;
    task.nLevel = stored.nLevel;
    task.nSite = stored.nSite;
    task.nRedirects = stored.nRedirects;
    task.bPage = stored.nFlags & CStoredTask::Page;
    task.bPicture = stored.nFlags & CStoredTask::Picture;
    task.bGenerated = stored.nFlags & CStoredTask::Generated;
    task.bStart = stored.nFlags & CStoredTask::Start;
    task.bMoved = stored.nFlags & CStoredTask::Moved;
    task.bRequisite = stored.nFlags & CStoredTask::Requisite;
    task.why = stored.why;
    // The status is clamped to fit the task's uint16_t: -5 becomes 0, and 70000 becomes 999.
    task.nStatus = static_cast<uint16_t>(std::clamp(stored.nStatus, 0, 999));
    task.nSameAs = stored.nSameAs;
    task.patches = DecodePatches(stored.patches);
    task.nFileHash = stored.nHash;
    return task;
}

std::string EncodePatches(const std::vector<CPatch>& patches)
{
    std::string bytes;
    // Each patch is five numbers, with no count in front; DecodePatches reads until the bytes run
    // out.
    for (const CPatch& patch : patches) {
        PutNumber(bytes, patch.nStart);
        PutNumber(bytes, patch.nLength);
        PutNumber(bytes, patch.nTail);
        PutNumber(bytes, patch.nTarget);
        PutNumber(bytes, static_cast<uint64_t>(patch.written));
    }
    return bytes;
}

std::vector<CPatch> DecodePatches(std::string_view bytes)
{
    std::vector<CPatch> patches;
    CReader in(bytes);
    for (CPatch patch; !in.AtEnd();) {
        uint64_t nWritten = 0;
        // A record cut short, or a written value past ErrorPage, ends the list, and the patches
        // read before it are kept.
        if (!in.Small(patch.nStart) || !in.Small(patch.nLength) || !in.Small(patch.nTail) ||
            !in.Small(patch.nTarget) || !in.Number(nWritten) ||
            nWritten > static_cast<uint64_t>(CPatch::Written::ErrorPage))
            break;
        patch.written = static_cast<CPatch::Written>(nWritten);
        patches.push_back(patch);
    }
    return patches;
}

std::string EncodeLinks(const std::vector<CLinkRecord>& links)
{
    std::string bytes;
    for (const CLinkRecord& link : links) {
        PutNumber(bytes, link.nStart);
        PutNumber(bytes, link.nLength);
        PutNumber(bytes, link.nTail);
        // The target is stored plus one so that 0 can mean kNone without a byte of its own: task 0
        // is written as 1, and kNone as 0.
        PutNumber(bytes, link.nTarget == CTaskTable::kNone ? 0 : uint64_t{link.nTarget} + 1);
        if (link.nTarget == CTaskTable::kNone) {
            // Role and kind share one number, with kind in the low four bits: role 2 with kind 3
            // gives 0x23, which is 35.
            PutNumber(bytes, static_cast<uint64_t>(link.role) << 4 | static_cast<uint64_t>(link.kind));
            PutNumber(bytes, static_cast<uint64_t>(link.why));
            PutNumber(bytes, link.strAddress.size());
            bytes += link.strAddress;
        }
    }
    return bytes;
}

std::vector<CLinkRecord> DecodeLinks(std::string_view bytes)
{
    std::vector<CLinkRecord> links;
    CReader in(bytes);
    while (!in.AtEnd()) {
        CLinkRecord link;
        uint64_t nTarget = 0;
        if (!in.Small(link.nStart) || !in.Small(link.nLength) || !in.Small(link.nTail) || !in.Number(nTarget) ||
            nTarget > UINT32_MAX)
            break;
        // Only a record without a target carries role, kind, reason and address; a record with a
        // target ends after four numbers.
        if (nTarget != 0) {
            link.nTarget = static_cast<uint32_t>(nTarget - 1);
        } else {
            uint64_t nWhat = 0, nWhy = 0;
            // Role is checked against LinkRole::Base and the reason against kLeftOutReasons. Kind
            // is whatever the low four bits hold.
            if (!in.Number(nWhat) || (nWhat >> 4) > static_cast<uint64_t>(LinkRole::Base) || !in.Number(nWhy) ||
                nWhy >= kLeftOutReasons || !in.Text(link.strAddress))
                break;
            link.role = static_cast<LinkRole>(nWhat >> 4);
            link.kind = static_cast<LinkKind>(nWhat & 15);
            link.why = static_cast<LeftOut>(nWhy);
        }
        links.push_back(std::move(link));
    }
    return links;
}
