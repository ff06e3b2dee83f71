#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "HttpHead.h"

// How an HTTP answer's body ends, followed as its bytes arrive: no body (1xx, 204,
// 304), a length, chunks, or the connection's close. The payload is the body with its
// chunked framing taken off (its content coding stays).
class CBodyFraming {
public:
    enum class Kind { None, Length, Chunked, UntilClose };
    explicit CBodyFraming(const CHttpHead& head);

    // Takes the next bytes of the body as received; gives the payload bytes among them.
    void Take(std::string_view bytes, const std::function<void(std::string_view)>& payload);
    // The whole body came (never so for a body that runs until the connection closes).
    bool Ended() const;
    // The chunks broke their framing: no payload is given any more.
    bool Broken() const { return m_state == State::Broken; }
    Kind kind() const { return m_kind; }

    // The longest chunk-size or trailer line taken.
    static constexpr size_t kMaxLineBytes = 4096;

private:
    enum class State { SizeLine, Data, DataEnd, Trailer, Done, Broken };
    void EndLine();

    Kind m_kind;
    State m_state = State::SizeLine;
    int64_t m_nLeft = 0;  // of the length, or of this chunk
    std::string m_line;
};
