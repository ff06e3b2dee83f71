#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "CrawlState.h"
#include "FileText.h"
#include "RecordingView.h"
#include "SiteCrawler.h"
#include "TempFolder.h"
#include "TestSite.h"

// A capture into a fresh destination, with a site on 127.0.0.1 and another server on
// 127.0.0.2, and what the tests look at afterwards: the files, the links between them,
// the requests, the rows and what the capture state lists.
struct CrawlFixture : ::testing::Test {
    CTempFolder temp{"trawlex-crawler-"};
    std::string dest = temp.Path().string() + "/dest";
    std::string app = temp.Path().string() + "/app";
    CTestSite site{"127.0.0.1"};
    CTestSite other{"127.0.0.2"};
    CRecordingView view;
    CCrawlSettings settings;
    std::stop_source stop;
    std::unique_ptr<CCaptureStore> store;
    std::unique_ptr<CCrawlState> state;

    CrawlFixture();
    // A fresh destination, as the worker makes it.
    void Prepare();

    // The next crawl stops once nRows rows have ended (a fresh stop and window).
    void StopAfterRows(int nRows);

    // One start address, as the capture worker runs it; the state is kept for checks.
    // Returns the grid row in use at the end.
    int Crawl(const std::string& address);

    // "{H}" and "{O}" in a text become the two servers' addresses ("http://host:port"),
    // "{HA}" and "{OA}" their folders ("host:port"), "{OL}" the other's folder as a link
    // writes it ("host%3Aport").
    std::string Fill(std::string text) const;

    // Files below the destination, as paths relative to it; the error pages, the report
    // files and the pictures of the reports left out.
    std::set<std::string> SavedFiles() const;
    std::string Saved(const std::string& localPath) const { return ReadFile(dest + "/" + localPath); }
    // "file: link" for every link of a saved page or style sheet that leads to a local
    // file that does not exist.
    std::vector<std::string> DanglingLinks() const;
    // Addresses asked more than once.
    std::vector<std::string> RepeatedRequests() const;
    // What the capture state lists, each in the order recorded: the saved files as
    // "LOCAL ADDRESS" (of one type, or all), the addresses that answered nothing, the
    // e-mail addresses, one a line, and the sites as "START-PAGE FOLDER-ADDRESS".
    std::vector<std::string> Listed(const std::string& type = "") const;
    std::vector<std::string> Unresolved() const;
    std::string Emails() const;
    std::vector<std::string> Sites() const;
};
