#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "Address.h"
#include "LeftOut.h"
#include "TextIndex.h"

// A link written into a saved page or style sheet while its target's fate was still
// open: where its local name (and fragment) stands in the saved file, so that the end
// of the site can point it at the target's final place.
struct CPatch {
    // What the link was written to lead to.
    enum class Written : uint8_t {
        Planned,    // the target's planned place
        Final,      // the target's final place, its file on its way
        ErrorPage,  // the error page, by a run that did not know the target yet
    };
    uint32_t nStart = 0;
    uint32_t nLength = 0;
    uint32_t nTail = 0;    // the "#..." the local name ends with, kept as it is
    uint32_t nTarget = 0;  // the target's task
    Written written = Written::Planned;
};

// One address of the capture: fetched at most once, saved at most once.
struct CCrawlTask {
    enum class State : uint8_t {
        Planned,    // in the frontier
        Started,    // its fetch is under way, or it needs none
        Processed,  // its final place and fate are known; its file may still be on its way to disk
        Recorded,   // its file is saved (or not): its fate is sure
    };
    enum class Fate : uint8_t { Open, Saved, NotSaved };

    CAddress address;          // what is fetched: normalised, programmed form applied
    std::string strLocalPath = {};  // below the destination root; final once recorded
    int nLevel = 0;
    int nRow = 0;              // its grid row, once started
    uint32_t nSite = 0;        // the site whose crawl planned it
    uint8_t nRedirects = 0;    // redirects that led here from a link
    bool bPage = false;        // planned as a page: its name ends as a page's
    bool bPicture = false;     // planned from a picture's link
    bool bRequisite = false;   // a page needs it: saved whatever its type
    bool bGenerated = false;   // a generated name: its extension may follow the answer
    bool bStart = false;       // a start address
    bool bMoved = false;       // recorded under another local path than first planned
    bool bQueued = false;      // in this run's frontier
    bool bPrevious = false;    // saved by an earlier run: the file at its path is the capture's own
    State state = State::Planned;
    Fate fate = Fate::Open;
    LeftOut why = LeftOut::No;  // once processed and not saved: why
    uint16_t nStatus = 0;       // the answer's, once processed (0: none came)
    uint32_t nSameAs = UINT32_MAX;  // saved as another task's file (a redirect to it)
    std::vector<CPatch> patches = {};  // in its saved file, links written while open
    uint64_t nFileHash = 0;            // of its saved file as the patches' places are counted
};

// The tasks of a capture, the addresses that lead to them, and the local paths they
// hold. Tasks stay where they are, so views of their addresses and paths key the maps.
//
// Two addresses never share a local path: when the path an address gives is held by
// another ("about" saved as a page and "about.htm" are both "about.htm"), the later one
// gets the path with "~" and a hash of its address before the extension.
class CTaskTable {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // The task of an address, or kNone.
    uint32_t Find(std::string_view address) const;
    // A new task for an address not yet known.
    uint32_t Add(CCrawlTask task);
    // Gives the task another local path (made distinct as Add does). True when it moved.
    bool MoveTo(uint32_t nTask, std::string_view localPath);

    CCrawlTask& operator[](uint32_t nTask) { return m_tasks[nTask]; }
    const CCrawlTask& operator[](uint32_t nTask) const { return m_tasks[nTask]; }
    // The task's local path is free for another: it will save no file of its own.
    void ReleasePath(uint32_t nTask);
    // The task whose file stands for this one, following the redirects met.
    const CCrawlTask& Final(uint32_t nTask) const;
    // The task's answer led to another task's address: that one's file stands for both
    // (and the task's local path is released). False (nothing changed) when that would
    // make a loop.
    bool SetSameAs(uint32_t nTask, uint32_t nOther);
    size_t Size() const { return m_tasks.size(); }

    // The number of the next generated name ("_cgi3.htm"): one count for the capture, so
    // that an address keeps its generated name whichever site meets it again.
    int NextGeneratedNumber() { return m_nGenerated++; }
    int GeneratedNumber() const { return m_nGenerated; }
    void SetGeneratedNumber(int nNext) { m_nGenerated = nNext; }

private:
    std::string DistinctPath(std::string_view localPath, const CAddress& address) const;
    auto AddressOf() const
    {
        return [this](uint32_t nTask) -> std::string_view { return m_tasks[nTask].address.Text(); };
    }
    auto PathOf() const
    {
        return [this](uint32_t nTask) -> std::string_view { return m_tasks[nTask].strLocalPath; };
    }

    std::deque<CCrawlTask> m_tasks;
    CTextIndex m_addresses;
    CTextIndex m_paths;  // the tasks that hold their local path
    int m_nGenerated = 1;
};
