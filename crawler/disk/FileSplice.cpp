#include "FileSplice.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kBlock = 1 << 16;

// A file read in order, through a buffer.
class CReader {
public:
    explicit CReader(int fd) : m_fd(fd) {}
    ~CReader() { close(m_fd); }
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;

    // Up to n bytes more, to `out` piece by piece; fewer at the end of the file. 0, or
    // the errno of a failed read or write.
    template <class Out>
    int Pass(uint64_t n, Out out)
    {
        while (n > 0) {
            if (m_nAt == m_buffer.size()) {
                if (int error = Fill())
                    return error;
                if (m_buffer.empty())
                    return 0;
            }
            const size_t nTake = static_cast<size_t>(std::min<uint64_t>(n, m_buffer.size() - m_nAt));
            if (int error = out(std::string_view(m_buffer).substr(m_nAt, nTake)))
                return error;
            m_nAt += nTake;
            n -= nTake;
        }
        return 0;
    }

private:
    int Fill()
    {
        m_buffer.resize(kBlock);
        m_nAt = 0;
        for (;;) {
            const ssize_t n = read(m_fd, m_buffer.data(), kBlock);
            if (n < 0 && errno == EINTR)
                continue;
            m_buffer.resize(n < 0 ? 0 : static_cast<size_t>(n));
            return n < 0 ? errno : 0;
        }
    }

    int m_fd;
    std::string m_buffer;
    size_t m_nAt = 0;
};

}  // namespace

CSaveResult SpliceFile(CDestination& destination, std::string_view localPath, const std::vector<CFileSplice>& splices)
{
    const int fd = destination.OpenToRead(localPath);
    if (fd < 0)
        return {CSaveResult::Failed, errno};
    CReader in(fd);
    CPartialFile out(destination);
    auto write = [&out](std::string_view piece) { return out.Write(piece); };
    uint64_t nAt = 0;
    std::string old;
    for (const CFileSplice& splice : splices) {
        if (splice.nStart < nAt)
            continue;
        if (int error = in.Pass(splice.nStart - nAt, write))
            return {CSaveResult::Failed, error};
        old.clear();
        if (int error = in.Pass(splice.nLength, [&old](std::string_view piece) { old += piece; return 0; }))
            return {CSaveResult::Failed, error};
        nAt = splice.nStart + old.size();
        if (old.size() < splice.nLength) {
            if (int error = out.Write(old))  // the file ends inside it: left as it was
                return {CSaveResult::Failed, error};
            break;
        }
        const size_t hash = old.find('#');
        if (int error = out.Write(splice.strText))
            return {CSaveResult::Failed, error};
        if (splice.bKeepFragment && hash != std::string::npos)
            if (int error = out.Write(std::string_view(old).substr(hash)))
                return {CSaveResult::Failed, error};
    }
    if (int error = in.Pass(UINT64_MAX, write))
        return {CSaveResult::Failed, error};
    return out.Commit(localPath, true);
}
