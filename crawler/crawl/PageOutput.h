#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Destination.h"
#include "LinkScanner.h"

// The rewritten text of a page or style sheet on its way to the disk: held in memory,
// or, once it passes kMaxHeldBytes (a page of a million links), in a temporary file of
// the destination, so that memory does not follow its size. A sink that keeps nothing
// when the text is not to be saved.
class CPageOutput : public CTextOut {
public:
    static constexpr int64_t kMaxHeldBytes = int64_t{8} << 20;

    // destination: where a large text goes; none: the text is dropped.
    explicit CPageOutput(CDestination* destination) : m_destination(destination) {}

    void Append(std::string_view piece) override;

    // Writes out what is held for the temporary file. 0, or the errno of a write to it
    // that failed.
    [[nodiscard]] int Finish();

    int64_t Size() const { return m_nSize; }
    // The text, when it stayed in memory.
    std::string TakeText() { return std::move(m_text); }
    // The temporary file holding the text, when it went to one.
    std::unique_ptr<CPartialFile> TakeFile() { return std::move(m_pFile); }

private:
    CDestination* m_destination;
    std::string m_text;  // the whole text, or what waits to be written to the file
    std::unique_ptr<CPartialFile> m_pFile;
    int64_t m_nSize = 0;
    int m_nError = 0;
};
