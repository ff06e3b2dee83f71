#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "LinkScanner.h"

// Found links as text, one a line, for comparing in tests.

inline const char* RoleName(LinkRole role)
{
    switch (role) {
    case LinkRole::Page: return "Page";
    case LinkRole::Form: return "Form";
    case LinkRole::Requisite: return "Requisite";
    case LinkRole::Base: return "Base";
    }
    return "?";
}

// "Requisite 4 A ["p.gif"] p.gif": role, kind, form (Attribute or InText), the text the
// rewrite replaces and the value.
inline std::string DescribeLinks(std::string_view text, const CFoundLinks& links)
{
    std::string lines;
    for (const CFoundLink& link : links)
        lines += std::string(RoleName(link.role)) + " " + std::to_string(static_cast<int>(link.kind)) +
                 (link.form == LinkForm::Attribute ? " A [" : " T [") +
                 std::string(text.substr(link.nStart, link.nEnd - link.nStart)) + "] " + std::string(link.value) + "\n";
    return lines;
}

// Every field, positions included.
inline std::string DescribeExactly(const CFoundLinks& links)
{
    std::string lines;
    for (const CFoundLink& link : links)
        lines += std::to_string(link.nStart) + "-" + std::to_string(link.nEnd) + " " + RoleName(link.role) + " " +
                 std::to_string(static_cast<int>(link.kind)) + (link.form == LinkForm::Attribute ? " A " : " T ") +
                 std::to_string(link.nTagEnd) + " " + std::string(link.value) + "\n";
    return lines;
}
