/*
 * Keeps rewritten text in memory until its size passes kMaxHeldBytes, then opens a temporary file
 * and writes each 1 MiB held; Finish writes the rest. Size counts even dropped text.
 */
#include "PageOutput.h"

namespace {
constexpr size_t kWriteBlock = 1 << 20;
}

void CPageOutput::Append(std::string_view piece)
{
    m_nSize += static_cast<int64_t>(piece.size());
    if (m_destination == nullptr || m_nError != 0)
        return;
    m_text.append(piece);
    if (!m_pFile && m_nSize > kMaxHeldBytes)
        m_pFile = std::make_unique<CPartialFile>(*m_destination);
    if (m_pFile && m_text.size() >= kWriteBlock)
        m_nError = Finish();
}

int CPageOutput::Finish()
{
    if (m_pFile && m_nError == 0) {
        m_nError = m_pFile->Write(m_text);
        m_text.clear();
    }
    return m_nError;
}
