/*
 * Rewrites a saved file with its splices applied, streaming it in 64 KiB blocks so memory does not
 * grow with the file. CReader reads the old file in order and hashes every byte it hands out.
 * SpliceFile copies unchanged bytes to a CPartialFile, gathers each old stretch, writes the new
 * text and the kept tail, then copies the rest. The old file's hash is known only after the whole
 * new file is written, so the partial file is committed only when that hash matches nExpectedHash.
 */
#include "FileSplice.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kBlock = 1 << 16;

// A file read in order, through a buffer, hashed as it is read.
class CReader {
public:
    explicit CReader(CFd file) : m_file(std::move(file)) {}

    // Up to n bytes more, to `out` piece by piece; fewer at the end of the file. 0, or
    // the errno of a failed read or write.
    template <class Out>
    int Pass(uint64_t n, Out out)
    {
        while (n > 0) {
            // The buffer is refilled only once used up. An empty fill means end of file, so fewer
            // than n bytes were passed and 0 is still returned.
            if (m_nAt == m_buffer.size()) {
                if (int error = Fill())
                    return error;
                if (m_buffer.empty())
                    return 0;
            }
            // nTake is never more than the unread bytes in the buffer, so the cast cannot lose
            // bits. With n = 100000 and 65536 unread, 65536 are taken and n drops to 34464.
            const size_t nTake = static_cast<size_t>(std::min<uint64_t>(n, m_buffer.size() - m_nAt));
            const std::string_view piece = std::string_view(m_buffer).substr(m_nAt, nTake);
            m_nHash = HashOn(m_nHash, piece);
            if (int error = out(piece))
                return error;
            m_nAt += nTake;
            n -= nTake;
        }
        return 0;
    }
    uint64_t Hash() const { return m_nHash; }

private:
    int Fill()
    {
        m_buffer.resize(kBlock);
        m_nAt = 0;
        for (;;) {
            const ssize_t n = read(m_file.Get(), m_buffer.data(), kBlock);
            if (n < 0 && errno == EINTR)
                continue;
            // After a failed read the buffer is empty with m_nAt at 0, so a later Pass reads
            // again. EINTR is retried, not reported.
            m_buffer.resize(n < 0 ? 0 : static_cast<size_t>(n));
            return n < 0 ? errno : 0;
        }
    }

    CFd m_file;
    std::string m_buffer;
    size_t m_nAt = 0;
    uint64_t m_nHash = kHashStart;
};

}  // namespace

CSpliced SpliceFile(CDestination& destination, std::string_view localPath, const std::vector<CFileSplice>& splices,
                    uint64_t nExpectedHash)
{
    CSpliced spliced;
    // Lengths are set for every splice up front, so they are there on failure or an early stop.
    // For example, strText "abc" with nTail 4 gives 7.
    for (const CFileSplice& splice : splices)
        spliced.newLengths.push_back(static_cast<uint32_t>(splice.strText.size() + splice.nTail));
    CFd file = destination.OpenToRead(localPath);
    if (!file) {
        spliced.result = {CSaveResult::Failed, file.Error()};
        return spliced;
    }
    CReader in(std::move(file));
    CPartialFile out(destination);
    auto write = [&out](std::string_view piece) { return out.Write(piece); };
    auto fail = [&spliced](int error) {
        spliced.result = {CSaveResult::Failed, error};
        return spliced;
    };
    // nAt is the offset in the old file up to which bytes have been read.
    uint64_t nAt = 0;
    std::string old;
    for (const CFileSplice& splice : splices) {
        // Copies the gap since the last stretch; a stretch at 100 after one ending at 40 copies 60
        // bytes. This needs splices in order of nStart.
        if (int error = in.Pass(splice.nStart - nAt, write))
            return fail(error);
        old.clear();
        if (int error = in.Pass(splice.nLength, [&old](std::string_view piece) { old += piece; return 0; }))
            return fail(error);
        nAt = splice.nStart + old.size();
        // A short stretch means the file ended early. A tail longer than the stretch would put
        // old.size() - nTail below zero.
        if (old.size() < splice.nLength || splice.nTail > old.size())
            break;  // not the file the splices were made for: the hash tells
        if (int error = out.Write(splice.strText))
            return fail(error);
        // With old "x.htm#top" and nTail 4, "#top" follows the new text.
        if (int error = out.Write(std::string_view(old).substr(old.size() - splice.nTail)))
            return fail(error);
    }
    // Copying the rest also makes the input hash cover the whole file, even after a break.
    if (int error = in.Pass(UINT64_MAX, write))
        return fail(error);
    // On a mismatch out is never committed, and nHash reports the file as it was found.
    if (in.Hash() != nExpectedHash) {
        spliced.bAlreadyDone = true;
        spliced.nHash = in.Hash();
        spliced.result = {CSaveResult::Existed, 0};
        return spliced;
    }
    spliced.nHash = out.Hash();
    spliced.result = out.Commit(localPath, true);
    return spliced;
}
