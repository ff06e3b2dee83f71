#pragma once
#include <string>
#include <string_view>
#include <vector>

// A server's robots.txt, as RFC 9309 reads it, for one user agent: the group whose
// user-agent line names the agent (compared without regard to case), else the "*"
// group. A path is allowed unless the longest matching rule is a Disallow (an Allow of
// the same length wins); "*" matches any run of characters and a final "$" the end.
class CRobots {
public:
    // Everything allowed (no robots.txt, or one that answered 4xx).
    static CRobots AllowAll() { return CRobots(); }
    // Nothing allowed (robots.txt unreachable or answered 5xx).
    static CRobots DisallowAll();
    static CRobots Parse(std::string_view text, std::string_view agent);

    // path: the address's path and query, beginning with "/".
    bool Allows(std::string_view path) const;
    // The Crawl-delay of the group, in milliseconds; 0 when it has none.
    int CrawlDelayMs() const { return m_nCrawlDelayMs; }

private:
    struct Rule {
        std::string pattern;
        bool bAllow = false;
    };
    std::vector<Rule> m_rules;
    int m_nCrawlDelayMs = 0;
};
