/*
 * Parses robots.txt text into the rules and crawl delay for one agent, and answers whether a path
 * may be fetched. Parse reads line by line and treats consecutive user-agent lines as one group.
 * It copies each Allow or Disallow into a collection for the named agent, a collection for "*", or
 * both, then keeps the named one if any group named the agent. Allows runs Matches against every
 * rule and keeps the longest match.
 */
#include "Robots.h"

#include <cmath>
#include <cstdlib>

#include "AsciiText.h"

namespace {

constexpr size_t npos = std::string_view::npos;
constexpr size_t kMaxRobotsBytes = 500 * 1024;  // what RFC 9309 asks crawlers to read at least
constexpr size_t kMaxRules = 10000;               // a few hundred is a large real file

// Whether the pattern matches the start of the path. Runs of "*" are matched with the
// usual greedy-with-backtrack walk, which takes linear time for one "*" and at most
// pattern x path for many.
bool Matches(std::string_view pattern, std::string_view path)
{
    const bool bAnchored = pattern.ends_with('$');
    if (bAnchored)
        pattern.remove_suffix(1);
    size_t p = 0, s = 0, star = npos, mark = 0;
    while (s < path.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = s;
        } else if (p < pattern.size() && pattern[p] == path[s]) {
            ++p;
            ++s;
        } else if (p == pattern.size() && !bAnchored) {
            return true;
        } else if (star != npos) {
            // Backtrack: the last "*" swallows one more path character. For "/a*c" on "/abc", the
            // "*" first takes nothing, then takes "b".
            p = star + 1;
            s = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

CRobots CRobots::DisallowAll()
{
    CRobots robots;
    robots.m_rules.push_back({"/", false});
    return robots;
}

CRobots CRobots::Parse(std::string_view text, std::string_view agent)
{
    // Text past the cap is dropped, and a line cut there is still read.
    text = text.substr(0, kMaxRobotsBytes);
    const std::string lowerAgent = AsciiLowered(agent);
    // Rules of the groups that name the agent, and of the "*" groups.
    CRobots named, any;
    bool bNamed = false;
    bool bInAgents = false;  // the last lines were user-agent lines
    bool bForNamed = false, bForAny = false;
    while (!text.empty()) {
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text = end == npos ? std::string_view() : text.substr(end + 1);
        line = TrimSpace(line.substr(0, line.find('#')));
        size_t colon = line.find(':');
        if (colon == npos)
            continue;
        std::string_view key = TrimSpace(line.substr(0, colon));
        std::string_view value = TrimSpace(line.substr(colon + 1));
        if (EqualsNoCase(key, "user-agent")) {
            // A user-agent line after any other line starts a new group. Consecutive ones add to
            // the same group.
            if (!bInAgents)
                bForNamed = bForAny = false;
            bInAgents = true;
            if (value == "*") {
                bForAny = true;
            } else if (EqualsNoCase(value, lowerAgent)) {
                bForNamed = true;
                bNamed = true;
            }
            continue;
        }
        bInAgents = false;
        const bool bAllow = EqualsNoCase(key, "allow");
        if (bAllow || EqualsNoCase(key, "disallow")) {
            if (value.empty())
                continue;  // "Disallow:" with nothing allows everything
            // A group naming both "*" and the agent feeds both collections.
            for (CRobots* target : {bForNamed ? &named : nullptr, bForAny ? &any : nullptr})
                if (target && target->m_rules.size() < kMaxRules)
                    target->m_rules.push_back({std::string(value), bAllow});
        } else if (EqualsNoCase(key, "crawl-delay")) {
            double seconds = std::strtod(std::string(value).c_str(), nullptr);
            if (std::isfinite(seconds) && seconds > 0)
                for (CRobots* target : {bForNamed ? &named : nullptr, bForAny ? &any : nullptr})
                    if (target)
                        target->m_nCrawlDelayMs = static_cast<int>(std::min(seconds, 3600.0) * 1000);
        }
    }
    // With neither kind of group, the result has no rules and so allows every path.
    return bNamed ? named : any;
}

bool CRobots::Allows(std::string_view path) const
{
    // The robots.txt file itself is always allowed.
    if (path == "/robots.txt")
        return true;
    size_t nBest = 0;
    bool bAllowed = true;
    bool bFound = false;
    for (const Rule& rule : m_rules) {
        if (!Matches(rule.pattern, path))
            continue;
        const size_t nLength = rule.pattern.size();
        // Length is the raw pattern size, counting "*" and "$". For "/abc", Disallow "/a" (2)
        // loses to Allow "/a*" (3).
        if (!bFound || nLength > nBest || (nLength == nBest && rule.bAllow)) {
            nBest = nLength;
            bAllowed = rule.bAllow;
            bFound = true;
        }
    }
    return bAllowed;
}
