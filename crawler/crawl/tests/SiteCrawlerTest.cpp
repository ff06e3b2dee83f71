/*
 * Tests of the site crawler against two local servers, "site" and "other", that CrawlFixture
 * provides. A table of small sites runs through one parameterized test: it fills placeholders,
 * serves the pages, sets the limits, crawls, and then checks the saved files, the texts they must
 * hold and how often each path was requested. That test also checks three things for every site:
 * no request is repeated, no local link dangles, and each file's recorded size and the Volume
 * counter match the bytes on disk. A richer fixture, SiteTest, and single tests cover request
 * order, rows, counters, reports, limits, continuing, updating, filters, stops, odd answers,
 * progress, redirects, forms, hostile paths and HTTPS. Every test builds its site before calling
 * Crawl. Tests that crawl twice clear the request log or the view in between, and set
 * settings.mode to Continue or Update for the second run.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CrawlFixture.h"
#include "LocalNames.h"

namespace fs = std::filesystem;

namespace {

// A small site described as data: its pages ("{H}", "{O}"... filled in), where the crawl
// starts, its limits, and what the copy must hold. Every row is also checked for the
// rules that hold everywhere: each address asked once, no local link of the copy leading
// to a file that does not exist, and each saved file's size, in its row and in the bytes
// counter, the size it has on disk (links pointed anew at the end of a site included).
struct CSiteCase {
    // The name is the test's name through PrintTo and the instantiation's name generator, so each
    // must be distinct; hyphens are allowed because the generator turns them into underscores.
    const char* name;
    // A path that starts with "O" has that letter cut off before it is served, so "O/pics/o.gif"
    // is served as "/pics/o.gif" by the other server. Every body goes through Fill before it is
    // served.
    std::vector<std::pair<std::string, CAnswer>> pages;  // "O..." paths belong to the other server
    // A path on the main site, turned into a full address with site.Url.
    const char* start;
    // Copied into settings.nMaxLevels. The abcd cases show its scale: 1 keeps only the start page,
    // and 3 reaches d.htm.
    int nLevels;
    // Compared for exact equality with SavedFiles(), so an extra file fails the case as surely as
    // a missing one. An empty set, as in token-cycle, asserts that nothing is saved.
    std::set<std::string> saved;                         // local paths, filled in
    // Both the file and the text are filled, then the text must occur somewhere in the saved file;
    // it need not match the whole file.
    std::vector<std::pair<std::string, std::string>> holds = {};  // a saved file and a text it must hold
    // Each entry must appear zero times in the request log. The "O" prefix means the other server
    // here too.
    std::vector<std::string> notAsked = {};                   // paths never requested
    // Copied into settings.strTokens unchanged; it is the only field not filled.
    const char* tokens = "";
    // Each entry must appear exactly once, in the form the client sent it, for example "%25" where
    // the page wrote a bare "%".
    std::vector<std::string> asked = {};                 // paths requested (once), as sent
    // Filled and copied into settings.strForms. Each programmed line ends with "\r\n", as in the
    // last case.
    const char* forms = "";                              // the programmed forms, filled in
    // With the default, a link to an address the copy lacks becomes "_Erreur.htm#reason:address".
    // Only outside-links-original sets Original, which keeps the address itself.
    OutsideLinks outsideLinks = OutsideLinks::ErrorPage;
};

// Builds a 200 answer whose only header is Content-Type. The cases use it where the crawl must go
// by the answer's type rather than the file name, for example "/d/about" served as text/html and
// saved as "about.htm".
CAnswer Typed(std::string body, std::string type)
{
    return CAnswer{200, std::move(body), {{"Content-Type", std::move(type)}}};
}

// Nine pages that all link each other.
std::vector<std::pair<std::string, CAnswer>> CyclePages()
{
    // The body is built once and shared, and each of the nine bodies links all nine pages, itself
    // included. Every page therefore names every address again, and RepeatedRequests proves each
    // is still asked for only once.
    std::string body;
    for (int j = 1; j <= 9; ++j)
        body += "<a href=\"p" + std::to_string(j) + ".htm\">" + std::to_string(j) + "</a>";
    std::vector<std::pair<std::string, CAnswer>> pages;
    for (int i = 1; i <= 9; ++i)
        pages.push_back({"/d/p" + std::to_string(i) + ".htm", {200, body, {}}});
    return pages;
}

const std::vector<CSiteCase>& SiteCases()
{
    // Page a links b and c, b links c, and c links d. The four abcd cases share this chain and
    // differ only in the level limit. C is one level deep through A's direct link but two levels
    // deep through B.
    static const std::vector<std::pair<std::string, CAnswer>> abcd = {
        {"/d/a.htm", {200, "<a href=b.htm>B</a><a href=c.htm>C</a>", {}}},
        {"/d/b.htm", {200, "<a href=c.htm>C</a>", {}}},
        {"/d/c.htm", {200, "<a href=d.htm>D</a>", {}}},
        {"/d/d.htm", {200, "D", {}}},
    };
    // The table is static so ValuesIn and the tests hold stable references. Fields are positional:
    // name, pages, start, nLevels, saved, holds, notAsked, tokens, asked, forms, outsideLinks. A
    // case that needs a later field passes "" or {} for the ones before it, and fields left out
    // take their defaults. Fill turns {H} and {O} into the two servers' addresses and {HA} and
    // {OA} into their folders in the copy.
    static const std::vector<CSiteCase> cases = {
        // C is first met through B, one level too deep; A's own link must still count.
        {"abcd-1", abcd, "/d/a.htm", 1, {"{HA}/d/a.htm"},
         {{"{HA}/d/a.htm", "href=\"_Erreur.htm#level:{H}/d/c.htm\" OLDREF=\"{H}/d/c.htm\""}}},
        {"abcd-2", abcd, "/d/a.htm", 2, {"{HA}/d/a.htm", "{HA}/d/b.htm", "{HA}/d/c.htm"},
         {{"{HA}/d/a.htm", "href=\"c.htm\""},
          {"{HA}/d/c.htm", "href=\"_Erreur.htm#level:{H}/d/d.htm\" OLDREF=\"{H}/d/d.htm\""}},
         {"/d/d.htm"}},
        {"abcd-3", abcd, "/d/a.htm", 3, {"{HA}/d/a.htm", "{HA}/d/b.htm", "{HA}/d/c.htm", "{HA}/d/d.htm"},
         {{"{HA}/d/c.htm", "href=\"d.htm\" OLDREF=\"{H}/d/d.htm\""}}},
        {"abcd-4", abcd, "/d/a.htm", 4, {"{HA}/d/a.htm", "{HA}/d/b.htm", "{HA}/d/c.htm", "{HA}/d/d.htm"}},
        // Pages the token filter leaves out are still fetched once and followed.
        {"token-cycle", CyclePages(), "/d/p1.htm", 6, {}, {}, {}, "zzz"},
        {"dots-and-queries",
         {{"/d/", {200, "<a href=\"sub/../x/page.htm\">x</a><a href=\"list.cgi?p=1&amp;q=2\">l</a>", {}}},
          {"/d/x/page.htm", {200, "<a href=\"../y.htm\">y</a><img src=\"i.gif\">", {}}},
          {"/d/y.htm", {200, "Y", {}}},
          {"/d/x/i.gif", {200, "GIF89a", {}}},
          {"/d/list.cgi?p=1&q=2", {200, "<a href=\"sub/z.htm\">z</a>", {}}},
          {"/d/sub/z.htm", {200, "Z", {}}}},
         "/d/",
         3,
         {"{HA}/d/Index.htm", "{HA}/d/x/page.htm", "{HA}/d/x/i.gif", "{HA}/d/y.htm", "{HA}/d/_cgi1.htm",
          "{HA}/d/sub/z.htm"},
         {{"{HA}/d/Index.htm", "href=\"x/page.htm\" OLDREF=\"{H}/d/x/page.htm\""},
          {"{HA}/d/Index.htm", "href=\"_cgi1.htm\" OLDREF=\"{H}/d/list.cgi?p=1&amp;q=2\""},
          {"{HA}/d/_cgi1.htm", "href=\"sub/z.htm\""},
          {"{HA}/d/x/page.htm", "href=\"../y.htm\""}}},
        {"root-relative-references-folders",
         {{"/d/", {200, "<a href=\"/d/r.htm\">r</a><a href=\"/other/x.htm\">x</a><a href=\"a&#45;&#x2d;b.htm\">ab</a>"
                        "<a href=\"guide/\">g</a><a href=\"#top\">top</a><a href=\"mailto:me@x.org\">me</a>",
                   {}}},
          {"/d/r.htm", {200, "R", {}}},
          {"/other/x.htm", {200, "X", {}}},
          {"/d/a--b.htm", {200, "AB", {}}},
          {"/d/guide/", {200, "<a href=\"../r.htm\">r</a>", {}}}},
         "/d/",
         2,
         {"{HA}/d/Index.htm", "{HA}/d/r.htm", "{HA}/d/a--b.htm", "{HA}/d/guide/Index.htm"},
         {{"{HA}/d/Index.htm", "href=\"r.htm\" OLDREF=\"{H}/d/r.htm\""},
          {"{HA}/d/Index.htm", "href=\"_Erreur.htm#outside:{H}/other/x.htm\" OLDREF=\"{H}/other/x.htm\""},
          {"{HA}/d/Index.htm", "href=\"a--b.htm\""},
          {"{HA}/d/Index.htm", "href=\"guide/Index.htm\""},
          {"{HA}/d/Index.htm", "<a href=\"#top\">top</a><a href=\"mailto:me@x.org\">me</a>"},
          {"{HA}/d/guide/Index.htm", "href=\"../r.htm\""}},
         {"/other/x.htm"}},
        {"other-server",
         {{"/d/", {200, "<img src=\"{O}/pics/o.gif\"><img src=\"{O}/pics/o2.GIF\"><a href=\"{O}/page.htm\">p</a>", {}}},
          {"O/pics/o.gif", {200, "GIF89a-o", {}}},
          {"O/pics/o2.GIF", {200, "GIF89a-o2", {}}},
          {"O/page.htm", {200, "other's page", {}}}},
         "/d/",
         3,
         {"{HA}/d/Index.htm", "{OA}/pics/o.gif", "{OA}/pics/o2.GIF"},
         {{"{HA}/d/Index.htm", "src=\"../../{OL}/pics/o.gif\" OLDREF=\"{O}/pics/o.gif\""},
          {"{HA}/d/Index.htm", "href=\"_Erreur.htm#outside:{O}/page.htm\" OLDREF=\"{O}/page.htm\""}},
         {"O/page.htm"}},
        {"missing-page-linked-everywhere",
         {{"/d/", {200, "<a href=p1.htm>1</a><a href=p2.htm>2</a><a href=missing.htm>m</a>", {}}},
          {"/d/p1.htm", {200, "<a href=missing.htm>m</a><a href=p2.htm>2</a>", {}}},
          {"/d/p2.htm", {200, "<a href=missing.htm>m</a>", {}}}},
         "/d/",
         3,
         {"{HA}/d/Index.htm", "{HA}/d/p1.htm", "{HA}/d/p2.htm"},
         {{"{HA}/d/p2.htm", "href=\"_Erreur.htm#404:{H}/d/missing.htm\" OLDREF=\"{H}/d/missing.htm\""}}},
        {"redirects",
         {{"/d/", {200, "<a href=old.htm>o</a><a href=away.htm>a</a>", {}}},
          {"/d/old.htm", {301, "", {{"Location", "/d/new.htm"}}}},
          {"/d/new.htm", {200, "<a href=x.htm>x</a>", {}}},
          {"/d/x.htm", {200, "X", {}}},
          {"/d/away.htm", {302, "", {{"Location", "/elsewhere/y.htm"}}}},
          {"/elsewhere/y.htm", {200, "Y", {}}}},
         "/d/",
         3,
         {"{HA}/d/Index.htm", "{HA}/d/new.htm", "{HA}/d/x.htm"},
         {{"{HA}/d/Index.htm", "href=\"new.htm\" OLDREF=\"{H}/d/old.htm\""},
          {"{HA}/d/Index.htm", "href=\"_Erreur.htm#outside:{H}/d/away.htm\" OLDREF=\"{H}/d/away.htm\""}}},
        // Every address a redirect leads to is fetched once, however many lead there, and
        // saved under its own name.
        {"redirects-onto-known-pages",
         {{"/d/", {200, "<a href=a.htm>a</a><a href=b.htm>b</a><a href=c.htm>c</a><a href=\"q.cgi?x=1\">q</a>"
                        "<a href=b2.htm>b2</a><img src=\"pic.cgi?n=1\">",
                   {}}},
          {"/d/a.htm", {301, "", {{"Location", "/d/b.htm"}}}},
          {"/d/c.htm", {302, "", {{"Location", "b.htm"}}}},
          {"/d/b.htm", {200, "<a href=a.htm>a</a>", {}}},
          {"/d/q.cgi?x=1", {302, "", {{"Location", "/d/real.htm"}}}},
          {"/d/b2.htm", {302, "", {{"Location", "/d/q.cgi?x=1"}}}},
          {"/d/real.htm", {200, "REAL", {}}},
          {"/d/pic.cgi?n=1", {302, "", {{"Location", "/d/p.gif"}}}},
          {"/d/p.gif", {200, "GIF", {}}}},
         "/d/",
         3,
         {"{HA}/d/Index.htm", "{HA}/d/b.htm", "{HA}/d/real.htm", "{HA}/d/p.gif"},
         {{"{HA}/d/Index.htm", "href=\"b.htm\" OLDREF=\"{H}/d/a.htm\""},
          {"{HA}/d/Index.htm", "href=\"b.htm\" OLDREF=\"{H}/d/c.htm\""},
          {"{HA}/d/Index.htm", "href=\"real.htm\" OLDREF=\"{H}/d/q.cgi?x=1\""},
          {"{HA}/d/Index.htm", "href=\"real.htm\" OLDREF=\"{H}/d/b2.htm\""},
          {"{HA}/d/Index.htm", "src=\"p.gif\" OLDREF=\"{H}/d/pic.cgi?n=1\""},
          {"{HA}/d/b.htm", "href=\"b.htm\" OLDREF=\"{H}/d/a.htm\""}}},
        // "about" saved as a page and "about.htm" would share a name: the second gets its own.
        {"names-two-addresses-would-share",
         {{"/d/", {200, "<a href=about>a</a><a href=about.htm>b</a><a href=\"%00\">c</a><a href=\"%00.htm\">d</a>", {}}},
          {"/d/about", Typed("ABOUT", "text/html")},
          {"/d/about.htm", {200, "ABOUT.HTM", {}}},
          {"/d/%00", Typed("NUL", "text/html")},
          {"/d/%00.htm", {200, "NUL.HTM", {}}}},
         "/d/",
         2,
         {"{HA}/d/Index.htm", "{HA}/d/about.htm", "{HA}/d/%00.htm", "{HA}/" + VariantPath("d/about.htm", "/d/about.htm", 0),
          "{HA}/" + VariantPath("d/%00.htm", "/d/%00.htm", 0)},
         {{"{HA}/d/about.htm", "ABOUT"}, {"{HA}/d/%00.htm", "NUL"}}},
        {"pages-of-today",
         {{"/d/", {200,
                   "<link rel=\"stylesheet\" href=\"style.css?v=3\"><script src=\"app.js\"></script>"
                   "<a href=\"list.php\">l</a><a href=\"about\">a</a>"
                   "<object type=\"image/svg+xml\" data=\"fig.svg\"></object>"
                   "<img srcset=\"s1.png 1x, s2.png 2x\" src=\"s1.png\">"
                   "<link rel=\"stylesheet\" href=\"theme.php\">",
                   {}}},
          {"/d/list.php", Typed("<p>php</p>", "text/html; charset=utf-8")},
          {"/d/about", Typed("<p>about</p>", "text/html")},
          {"/d/style.css?v=3", Typed("@import \"more.css\"; body { background: url( {O}/bg.png ) }\n"
                                     "@font-face { src: url('{O}/fonts/f.woff2') format('woff2') }",
                                     "text/css")},
          {"/d/more.css", Typed("p { color: red }", "text/css")},
          {"/d/theme.php", Typed("h1 { color: blue }", "text/css; charset=utf-8")},
          {"O/bg.png", Typed("PNG", "image/png")},
          {"O/fonts/f.woff2", Typed("wOF2", "font/woff2")},
          {"/d/fig.svg", Typed("<svg/>", "image/svg+xml")},
          {"/d/s1.png", Typed("PNG1", "image/png")},
          {"/d/s2.png", Typed("PNG2", "image/png")},
          {"/d/app.js", Typed("go()", "text/javascript")}},
         "/d/",
         2,
         {"{HA}/d/Index.htm", "{HA}/d/list.php.htm", "{HA}/d/about.htm", "{HA}/d/_cgi1.css", "{HA}/d/more.css",
          "{OA}/bg.png", "{OA}/fonts/f.woff2", "{HA}/d/fig.svg", "{HA}/d/s1.png", "{HA}/d/s2.png", "{HA}/d/app.js",
          "{HA}/d/theme.php.css"},
         {{"{HA}/d/Index.htm", "href=\"_cgi1.css\" OLDREF=\"{H}/d/style.css?v=3\""},
          {"{HA}/d/Index.htm", "src=\"app.js\" OLDREF="},
          {"{HA}/d/Index.htm", "href=\"list.php.htm\""},
          {"{HA}/d/Index.htm", "href=\"about.htm\""},
          {"{HA}/d/Index.htm", "data=\"fig.svg\" OLDREF="},
          {"{HA}/d/Index.htm", "srcset=\"s1.png 1x, s2.png 2x\""},
          {"{HA}/d/Index.htm", "href=\"theme.php.css\" OLDREF="},
          {"{HA}/d/_cgi1.css", "@import \"more.css\""},
          {"{HA}/d/_cgi1.css", "url( ../../{OL}/bg.png )"},
          {"{HA}/d/_cgi1.css", "url('../../{OL}/fonts/f.woff2')"}}},
        // What a page needs to show or to work is taken whatever its type, from any
        // server; a <link> that names a page is a page; a document of a type the table
        // does not capture is not asked.
        {"requisites-of-any-type",
         {{"/d/", {200, "<link rel=\"search\" type=\"application/opensearchdescription+xml\" href=\"opensearch.xml\">"
                        "<link rel=\"search\" href=\"search.htm\"><link rel=\"next\" href=\"next.htm\">"
                        "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"{O}/feed.xml\">"
                        "<link rel=\"stylesheet\" href=\"theme.css\"><a href=\"data.xml\">d</a>",
                   {}}},
          {"/d/opensearch.xml", Typed("<OpenSearchDescription/>", "application/opensearchdescription+xml")},
          {"/d/search.htm", {200, "SEARCH", {}}},
          {"/d/next.htm", {200, "NEXT", {}}},
          {"O/feed.xml", Typed("<rss/>", "application/rss+xml")},
          {"/d/theme.css", Typed("@font-face { src: url(fonts/f.eot) } @font-face { src: url(fonts/f.ttf?v=4) }",
                                 "text/css")},
          {"/d/fonts/f.eot", Typed("EOT", "application/vnd.ms-fontobject")},
          {"/d/fonts/f.ttf?v=4", Typed("TTF", "application/octet-stream")},
          {"/d/data.xml", Typed("<data/>", "application/xml")}},
         "/d/",
         2,
         {"{HA}/d/Index.htm", "{HA}/d/opensearch.xml", "{HA}/d/search.htm", "{HA}/d/next.htm", "{OA}/feed.xml",
          "{HA}/d/theme.css", "{HA}/d/fonts/f.eot", "{HA}/d/_cgi1.ttf"},
         {{"{HA}/d/Index.htm", "href=\"opensearch.xml\" OLDREF=\"{H}/d/opensearch.xml\""},
          {"{HA}/d/Index.htm", "href=\"search.htm\""},
          {"{HA}/d/Index.htm", "href=\"next.htm\""},
          {"{HA}/d/Index.htm", "href=\"../../{OL}/feed.xml\""},
          {"{HA}/d/Index.htm", "href=\"_Erreur.htm#type:{H}/d/data.xml\" OLDREF=\"{H}/d/data.xml\""},
          {"{HA}/d/theme.css", "url(fonts/f.eot)"},
          {"{HA}/d/theme.css", "url(_cgi1.ttf)"}},
         {"/d/data.xml"}},
        // Other documents: by the table when it knows their type, by the answer's
        // Content-Type when it does not.
        {"documents-by-name-or-by-answer",
         {{"/d/", {200, "<a href=\"report.dat\">r</a><a href=\"disk.img\">i</a><a href=\"a.zip\">z</a>"
                        "<a href=\"notes.pdf\">n</a>",
                   {}}},
          {"/d/report.dat", Typed("%PDF-report", "application/pdf")},
          {"/d/disk.img", Typed("IMG", "application/x-raw-disk-image")},
          {"/d/a.zip", {200, "ZIP", {}}},
          {"/d/notes.pdf", {200, "%PDF-notes", {}}}},
         "/d/",
         1,
         {"{HA}/d/Index.htm", "{HA}/d/report.dat", "{HA}/d/notes.pdf"},
         {{"{HA}/d/Index.htm", "href=\"report.dat\""},
          {"{HA}/d/Index.htm", "href=\"notes.pdf\""},
          {"{HA}/d/Index.htm", "href=\"_Erreur.htm#type:{H}/d/disk.img\""},
          {"{HA}/d/Index.htm", "href=\"_Erreur.htm#type:{H}/d/a.zip\""}},
         {"/d/a.zip"},
         "",
         {"/d/report.dat", "/d/disk.img", "/d/notes.pdf"}},
        // A "%" that begins no escape is sent as "%25", as browsers send it.
        {"bare-percent",
         {{"/d/", {200, "<a href=\"operator%.htm\">%</a><a href=\"50%off.htm\">o</a><a href=\"a%41.htm\">a</a>", {}}},
          {"/d/operator%25.htm", {200, "OPERATOR", {}}},
          {"/d/50%25off.htm", {200, "OFF", {}}},
          {"/d/a%41.htm", {200, "A", {}}}},
         "/d/",
         2,
         {"{HA}/d/Index.htm", "{HA}/d/operator%25.htm", "{HA}/d/50%25off.htm", "{HA}/d/a%41.htm"},
         {{"{HA}/d/Index.htm", "href=\"operator%2525.htm\" OLDREF=\"{H}/d/operator%25.htm\""},
          {"{HA}/d/Index.htm", "href=\"50%2525off.htm\""}},
         {"/d/operator%.htm"},
         "",
         {"/d/operator%25.htm", "/d/50%25off.htm", "/d/a%41.htm"}},
        // Links to what the copy does not hold keep their original address when asked;
        // OLDREF keeps it too.
        {"outside-links-original",
         {{"/d/", {200, "<a href=\"/other/x.htm?a=1&amp;b=(2)\">x</a><a href=\"missing.htm\">m</a>"
                        "<a href=\"deep.htm#s\">d</a><img src=\"{O}/gone.gif\">",
                   {}}},
          {"/d/deep.htm", {200, "<a href=\"deeper.htm\">e</a><a href=\"missing.htm\">m</a>", {}}},
          {"/d/deeper.htm", {200, "DEEPER", {}}}},
         "/d/",
         2,
         {"{HA}/d/Index.htm", "{HA}/d/deep.htm"},
         {{"{HA}/d/Index.htm", "href=\"{H}/other/x.htm?a=1&b=%282%29\" OLDREF=\"{H}/other/x.htm?a=1&amp;b=(2)\""},
          {"{HA}/d/Index.htm", "href=\"{H}/d/missing.htm\" OLDREF=\"{H}/d/missing.htm\""},
          {"{HA}/d/Index.htm", "href=\"deep.htm#s\""},
          {"{HA}/d/Index.htm", "src=\"{O}/gone.gif\" OLDREF=\"{O}/gone.gif\""},
          {"{HA}/d/deep.htm", "href=\"{H}/d/deeper.htm\""},
          {"{HA}/d/deep.htm", "href=\"{H}/d/missing.htm\""}},
         {"/d/deeper.htm", "/other/x.htm?a=1&b=(2)"},
         "",
         {"/d/missing.htm", "O/gone.gif"},
         "",
         OutsideLinks::Original},
        // A programmed form applies to a link with a query as to a form: the line is sent.
        {"query-links-take-their-programmed-form",
         {{"/d/", {200, "<a href=\"list.cgi?p=2\">2</a><a href=\"list.cgi?p=3\">3</a>", {}}},
          {"/d/list.cgi?p=2&&more=1", {200, "LIST 2 AND MORE", {}}},
          {"/d/list.cgi?p=3", {200, "LIST 3", {}}}},
         "/d/",
         2,
         {"{HA}/d/Index.htm", "{HA}/d/_cgi1.htm", "{HA}/d/_cgi2.htm"},
         {{"{HA}/d/Index.htm", "href=\"_cgi1.htm\" OLDREF=\"{H}/d/list.cgi?p=2\""},
          {"{HA}/d/_cgi1.htm", "LIST 2 AND MORE"},
          {"{HA}/d/_cgi2.htm", "LIST 3"}},
         {"/d/list.cgi?p=2"},
         "",
         {"/d/list.cgi?p=2&&more=1", "/d/list.cgi?p=3"},
         "{H}/d/list.cgi?p=2&&more=1\r\n"},
    };
    // The same vector is returned on each call.
    return cases;
}

// gtest calls this to print a parameter in failure messages and test listings, so only the case's
// name is shown instead of the whole struct.
void PrintTo(const CSiteCase& c, std::ostream* out)
{
    *out << c.name;
}

// Combines the fixture's servers, settings and helpers with gtest's parameter access, so each
// table row becomes one test.
struct SiteCaseTest : CrawlFixture, ::testing::WithParamInterface<CSiteCase> {};

TEST_P(SiteCaseTest, CopiesTheSite)
{
    const CSiteCase& c = GetParam();
    // Each answer is copied before Fill changes its body, so the shared static table keeps its
    // placeholders for the next instantiation.
    for (const auto& [path, answer] : c.pages) {
        CAnswer filled = answer;
        filled.strBody = Fill(answer.strBody);
        // The leading "O" sends the page to the other server and is stripped; every other path
        // goes to the main site unchanged.
        if (path.starts_with("O"))
            other.Add(path.substr(1), filled);
        else
            site.Add(path, filled);
    }
    // All four settings are set before Crawl, since the crawl reads them when it starts.
    settings.nMaxLevels = c.nLevels;
    settings.strTokens = c.tokens;
    settings.strForms = Fill(c.forms);
    settings.fetch.outsideLinks = c.outsideLinks;
    Crawl(site.Url(c.start));

    // The expected paths are filled here, because the static table cannot know this fixture's
    // server addresses.
    std::set<std::string> expected;
    for (const std::string& path : c.saved)
        expected.insert(Fill(path));
    EXPECT_EQ(SavedFiles(), expected);
    // On failure the message shows the whole saved file so the rewritten links can be read.
    for (const auto& [file, text] : c.holds)
        EXPECT_NE(Saved(Fill(file)).find(Fill(text)), std::string::npos)
            << Fill(file) << " lacks " << Fill(text) << "\n" << Saved(Fill(file));
    // Log entries have the form "authority path". The lambda below builds the same string so that
    // it can count exact matches.
    const std::vector<std::string> log = RequestLog();
    auto times = [&](const std::string& path) {
        // For example, "O/gone.gif" becomes other.Authority() + " /gone.gif", and "/d/x.htm"
        // becomes site.Authority() + " /d/x.htm".
        const std::string request = path.starts_with("O") ? other.Authority() + " " + path.substr(1)
                                                          : site.Authority() + " " + path;
        return std::count(log.begin(), log.end(), request);
    };
    for (const std::string& path : c.notAsked)
        EXPECT_EQ(times(path), 0) << path;
    for (const std::string& path : c.asked)
        EXPECT_EQ(times(path), 1) << path;
    // These two checks run for every case, whatever its own lists say.
    EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{});
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
    int64_t nVolume = 0;
    store->ForEachRecorded([&](const CStoredTask& task) {
        // Only records that were saved and whose nSameAs is UINT32_MAX are measured. All others
        // are skipped, so their sizes are neither compared nor added to the sum.
        if (task.fate != CStoredTask::Fate::Saved || task.nSameAs != UINT32_MAX)
            return;
        // fs::file_size throws when the file is absent, so a recorded file that is missing from
        // disk fails the test with an exception.
        const auto nOnDisk = static_cast<int64_t>(fs::file_size(dest + "/" + task.strLocalPath));
        // The recorded size must be the final size on disk, taken after links were rewritten, not
        // the size the server sent.
        EXPECT_EQ(task.nSize, nOnDisk) << task.strLocalPath;
        nVolume += nOnDisk;
    });
    // The Volume counter must equal the sum over the same records, so a file counted twice or left
    // out shows up here.
    EXPECT_EQ(state->Count(Counter::Volume), nVolume);
}

// gtest parameter names may hold only letters, digits and underscores, so "abcd-1" is reported as
// "abcd_1".
INSTANTIATE_TEST_SUITE_P(Sites, SiteCaseTest, ::testing::ValuesIn(SiteCases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A site of pages, pictures and links of every sort, for the rows, counters and reports.
struct SiteTest : CrawlFixture {
    // The start page mixes every kind of reference. It has a body background, a page link, a
    // picture, a link outside /d/ on the same server, a picture on the other server, a deeper
    // page, and mailto links in lower and upper case.
    SiteTest()
    {
        settings.fetch.nConnections = 1;  // the requests come in frontier order
        // Fill is needed because the other server's picture is written as "{O}/p/o.gif".
        site.Add("/d/", Fill("<html><body background=\"bg.jpg\">\n"
                             "<a href=\"page2.htm\">2</a>\n"
                             "<img src=\"pic.gif\">\n"
                             "<a href=\"/other/x.htm\">out</a>\n"
                             "<img src=\"{O}/p/o.gif\">\n"
                             "<a href=\"sub/page3.htm\">3</a>\n"
                             "<a href=\"mailto:me@x.org\">me</a><A HREF=\"MAILTO:you@x.org\">you</A>\n"
                             "</body></html>"));
        site.Add("/d/bg.jpg", "JPEG");
        // The length argument keeps the embedded NUL, so the body is 5 bytes and row 3 reports 5.
        site.Add("/d/pic.gif", std::string("GIF\0\x01", 5));
        // This page holds the word "Linux", which the token filter in TypeAndTokenFilters looks
        // for. Its unquoted src with a trailing width attribute also tests how attributes are
        // rewritten.
        site.Add("/d/page2.htm", "<p>Linux <img src=p2.gif width=2> <a href=\"sub/page3.htm\">3</a></p>");
        site.Add("/d/p2.gif", "GIF2");
        // Page3 links back to page2, so the two pages form a cycle that must still be fetched once
        // each.
        site.Add("/d/sub/page3.htm", "<a href=\"../page2.htm\">back</a>");
        // Served, but outside the start folder /d/, so the start page's link to it is pointed at
        // the error page and the file is never requested.
        site.Add("/other/x.htm", "outside");
        other.Add("/p/o.gif", "OTHERGIF");
    }
    // Builds a request string in the same "authority target" form as RequestLog entries.
    std::string Get(const CTestSite& server, const std::string& target) { return server.Authority() + " " + target; }
};

TEST_F(SiteTest, CapturesLevelByLevelWithRowsCountersAndReports)
{
    // Crawl returns the number of rows written. Seven rows match the seven requests, because
    // mailto links and the outside link produce none.
    const int nRow = Crawl(site.Url("/d/"));
    // The start page and its files (level 0), then the linked pages and theirs (level 1).
    EXPECT_EQ(RequestLog(), (std::vector<std::string>{
                                Get(site, "/d/"), Get(site, "/d/bg.jpg"), Get(site, "/d/pic.gif"),
                                Get(other, "/p/o.gif"), Get(site, "/d/page2.htm"), Get(site, "/d/sub/page3.htm"),
                                Get(site, "/d/p2.gif")}));
    EXPECT_EQ(nRow, 7);

    // H is the scheme and authority of the main site. Sites() reports it as the address of the
    // start folder.
    const std::string H = "http://" + site.Authority();
    const std::string index = Saved(site.Authority() + "/d/Index.htm");
    // Each rewritten attribute is quoted and followed by an OLDREF that holds the absolute
    // original address, and the tag closes with " >". The mailto links of both cases are left
    // exactly as written.
    EXPECT_EQ(index, Fill("<html><body background=\"bg.jpg\" OLDREF=\"{H}/d/bg.jpg\" >\n"
                          "<a href=\"page2.htm\" OLDREF=\"{H}/d/page2.htm\" >2</a>\n"
                          "<img src=\"pic.gif\" OLDREF=\"{H}/d/pic.gif\" >\n"
                          "<a href=\"_Erreur.htm#outside:{H}/other/x.htm\" OLDREF=\"{H}/other/x.htm\" >out</a>\n"
                          "<img src=\"../../{OL}/p/o.gif\" OLDREF=\"{O}/p/o.gif\" >\n"
                          "<a href=\"sub/page3.htm\" OLDREF=\"{H}/d/sub/page3.htm\" >3</a>\n"
                          "<a href=\"mailto:me@x.org\">me</a><A HREF=\"MAILTO:you@x.org\">you</A>\n"
                          "</body></html>"));
    // The unquoted src=p2.gif comes out quoted, and the attribute after it, width=2, is kept after
    // the OLDREF.
    EXPECT_EQ(Saved(site.Authority() + "/d/page2.htm"),
              Fill("<p>Linux <img src=\"p2.gif\" OLDREF=\"{H}/d/p2.gif\" width=2 > "
                   "<a href=\"sub/page3.htm\" OLDREF=\"{H}/d/sub/page3.htm\" >3</a></p>"));
    EXPECT_EQ(Saved(site.Authority() + "/d/sub/page3.htm"),
              Fill("<a href=\"../page2.htm\" OLDREF=\"{H}/d/page2.htm\" >back</a>"));
    // The error page that links point to is written once in the site's folder, so those links do
    // not dangle.
    EXPECT_EQ(Saved(site.Authority() + "/d/_Erreur.htm"), "<html>not captured</html>");

    const std::string siteFolder = dest + "/" + site.Authority();
    // Columns are host, name, status, size, state and local path. The size is that of the
    // rewritten Index.htm, not of the served body.
    EXPECT_EQ(view.Row(1), "127.0.0.1 | Index.htm | ok | " + std::to_string(index.size()) + " | ok | " + siteFolder +
                               "/d/Index.htm");
    EXPECT_EQ(view.Row(3), "127.0.0.1 | pic.gif | ok | 5 | ok | " + siteFolder + "/d/pic.gif");
    EXPECT_EQ(view.Row(4), "127.0.0.2 | o.gif | ok | 8 | ok | " + dest + "/" + other.Authority() + "/p/o.gif");
    EXPECT_EQ(state->Count(Counter::Files), 7);

    // One entry for the start site: its local start file and its address without a trailing slash.
    EXPECT_EQ(Sites(), std::vector<std::string>{site.Authority() + "/d/Index.htm " + H + "/d"});
    // Listed entries come in capture order, each "local-path address", so the other server's gif
    // sits between the two on the main site.
    EXPECT_EQ(Listed("gif"), (std::vector<std::string>{Fill("{HA}/d/pic.gif {H}/d/pic.gif"),
                                                      Fill("{OA}/p/o.gif {O}/p/o.gif"),
                                                      Fill("{HA}/d/p2.gif {H}/d/p2.gif")}));
    EXPECT_EQ(Listed("htm"), (std::vector<std::string>{Fill("{HA}/d/Index.htm {H}/d/"),
                                                      Fill("{HA}/d/page2.htm {H}/d/page2.htm"),
                                                      Fill("{HA}/d/sub/page3.htm {H}/d/sub/page3.htm")}));
    // Empty, because nCollectEmail was left at its default in this test.
    EXPECT_EQ(Emails(), "");
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
}

TEST_F(SiteTest, CollectsEmailAddressesWhenAsked)
{
    // With collection on, both mailto links are kept, including the one written "MAILTO:", in page
    // order with one address per line.
    settings.nCollectEmail = 1;
    Crawl(site.Url("/d/"));
    EXPECT_EQ(Emails(), "me@x.org\nyou@x.org\n");
}

TEST_F(SiteTest, LevelFileAndTimeLimits)
{
    // With one level, only the start page and the files it needs, which are level 0, are
    // requested; the linked pages are not.
    settings.nMaxLevels = 1;
    Crawl(site.Url("/d/"));
    EXPECT_EQ(RequestLog(), (std::vector<std::string>{Get(site, "/d/"), Get(site, "/d/bg.jpg"),
                                                      Get(site, "/d/pic.gif"), Get(other, "/p/o.gif")}));

    // The main site's copy is removed and the log cleared, so the second crawl's requests stand on
    // their own.
    fs::remove_all(dest + "/" + site.Authority());
    ClearRequestLog();
    settings.nMaxLevels = 3;
    // Two files are the start page and bg.jpg. Every other link must still lead to a file that
    // exists, as the DanglingLinks check confirms.
    settings.nMaxFiles = 2;
    Crawl(site.Url("/d/"));
    EXPECT_EQ(RequestLog(), (std::vector<std::string>{Get(site, "/d/"), Get(site, "/d/bg.jpg")}));
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});

    ClearRequestLog();
    view.cells.clear();
    settings.nMaxFiles = 100;
    // The start time is set ten minutes back. The next crawl and the one with zero levels after it
    // must both ask for nothing, and the checks below cover both crawls because the log is not
    // cleared between them.
    settings.timeStart = std::time(nullptr) - 600;  // ten minutes gone
    Crawl(site.Url("/d/"));
    settings.timeStart = std::time(nullptr);
    settings.nMaxLevels = 0;
    Crawl(site.Url("/d/"));
    EXPECT_TRUE(RequestLog().empty());
    EXPECT_TRUE(view.cells.empty());
}

TEST_F(SiteTest, ContinuingFetchesOnlyWhatIsMissing)
{
    // A full capture runs first; then one file of it is deleted from disk.
    Crawl(site.Url("/d/"));
    fs::remove(dest + "/" + site.Authority() + "/d/pic.gif");
    ClearRequestLog();
    view.cells.clear();
    settings.mode = CaptureMode::Continue;
    const int nRow = Crawl(site.Url("/d/"));
    // Continue writes a row only for what it fetches, so the single missing picture is row 1. The
    // Files counter and the list still count all seven files.
    EXPECT_EQ(nRow, 1);
    EXPECT_EQ(RequestLog(), (std::vector<std::string>{Get(site, "/d/pic.gif")}));
    EXPECT_EQ(view.Cell(1, 4), "ok");
    EXPECT_EQ(state->Count(Counter::Files), 7);
    EXPECT_EQ(Listed().size(), 7u);
}

// A level limit raised since: the continued capture reads the saved pages' links from
// the state, takes what the limit left out, and leads the links there to it.
TEST_F(CrawlFixture, AContinuedCaptureTakesWhatARaisedLimitLeftOut)
{
    site.Add("/r/", "<a href=\"b.htm\">b</a>");
    site.Add("/r/b.htm", "<a href=\"c.htm\">c</a>");
    site.Add("/r/c.htm", "C");
    // With two levels, c.htm is not taken and b.htm's link to it points at the error page.
    settings.nMaxLevels = 2;
    Crawl(site.Url("/r/"));
    const std::string folder = site.Authority() + "/r/";
    EXPECT_NE(Saved(folder + "b.htm").find("_Erreur.htm#"), std::string::npos) << Saved(folder + "b.htm");

    ClearRequestLog();
    settings.mode = CaptureMode::Continue;
    // Raised to three in Continue mode, only c.htm is requested. Then b.htm is rewritten to lead
    // to it, with an OLDREF.
    settings.nMaxLevels = 3;
    Crawl(site.Url("/r/"));
    EXPECT_EQ(RequestLog(), std::vector<std::string>{site.Authority() + " /r/c.htm"});
    EXPECT_EQ(Saved(folder + "c.htm"), "C");
    EXPECT_EQ(Saved(folder + "b.htm"), Fill("<a href=\"c.htm\" OLDREF=\"{H}/r/c.htm\" >c</a>"));
}

// An update asks for each file with what it knows of it: what is unchanged is neither
// sent nor written again (what the report lists of it stays), what changed is replaced
// and followed, what is gone stays. A file sent again without validators is unchanged
// when its bytes are; one removed from the copy is asked for whole, and is no longer in
// the copy when the server has it no more.
TEST_F(CrawlFixture, AnUpdateAsksOnlyForWhatChanged)
{
    // Gives each file an ETag, so the update can ask whether it changed.
    auto page = [](std::string body, std::string tag) { return CAnswer{200, std::move(body), {{"ETag", std::move(tag)}}}; };
    site.Add("/u/", page("<a href=a.htm>a</a><a href=b.htm>b</a><a href=gone.htm>g</a><img src=pic.gif>"
                         "<a href=plain.htm>p</a><a href=lost.htm>l</a><a href=\"mailto:me@x.org\">m</a>",
                         "\"i1\""));
    // Served with no validator, so the update must compare bytes to call it unchanged.
    site.Add("/u/plain.htm", "PLAIN");
    site.Add("/u/lost.htm", page("LOST", "\"l1\""));
    site.Add("/u/lostgone.htm", page("LOSTGONE", "\"lg1\""));
    site.Add("/u/a.htm", page("A", "\"a1\""));
    site.Add("/u/b.htm", page("B <a href=lostgone.htm>lg</a>", "\"b1\""));
    site.Add("/u/gone.htm", page("GONE", "\"g1\""));
    // Only Last-Modified serves as this picture's validator.
    site.Add("/u/pic.gif", CAnswer{200, "GIF", {{"Last-Modified", "Tue, 15 Dec 2026 10:00:00 GMT"}}});
    settings.nCollectEmail = 1;
    Crawl(site.Url("/u/"));
    const std::string folder = dest + "/" + site.Authority() + "/u/";
    // Modification times are taken now to prove that unchanged files are not written again.
    const auto aTime = fs::last_write_time(folder + "a.htm");
    const auto picTime = fs::last_write_time(folder + "pic.gif");
    // Both files are taken out of the copy. lost.htm is still served and must come back whole;
    // lostgone.htm is then answered with 404 and must stay absent.
    fs::remove(folder + "lost.htm");
    fs::remove(folder + "lostgone.htm");

    // b.htm changes both its ETag and its body, and gains a link to a page that is new.
    site.Add("/u/b.htm", page("B2 <a href=new.htm>n</a> <a href=lostgone.htm>lg</a>", "\"b2\""));
    site.Add("/u/new.htm", "NEW");
    // A file the copy holds that is now answered with 404 is kept on disk, and its row says "gone:
    // kept".
    site.Add("/u/gone.htm", CAnswer{404, "", {}});
    site.Add("/u/lostgone.htm", CAnswer{404, "", {}});
    ClearRequestLog();
    view = CRecordingView();
    settings.mode = CaptureMode::Update;
    Crawl(site.Url("/u/"));

    EXPECT_EQ(Saved(Fill("{HA}/u/a.htm")), "A");
    EXPECT_EQ(fs::last_write_time(folder + "a.htm"), aTime);
    EXPECT_EQ(fs::last_write_time(folder + "pic.gif"), picTime);
    EXPECT_EQ(Saved(Fill("{HA}/u/b.htm")), Fill("B2 <a href=\"new.htm\" OLDREF=\"{H}/u/new.htm\" >n</a> "
                                                "<a href=\"_Erreur.htm#404:{H}/u/lostgone.htm\" "
                                                "OLDREF=\"{H}/u/lostgone.htm\" >lg</a>"));
    EXPECT_EQ(Saved(Fill("{HA}/u/new.htm")), "NEW");
    EXPECT_EQ(Saved(Fill("{HA}/u/gone.htm")), "GONE");
    EXPECT_EQ(Saved(Fill("{HA}/u/lost.htm")), "LOST");
    const CCrawlState::CChanges& changes = state->changes;
    EXPECT_EQ(changes.nNew, 1);
    EXPECT_EQ(changes.nChanged, 1);
    // Five unchanged are the eight files of the first capture less b.htm, gone.htm and
    // lostgone.htm.
    EXPECT_EQ(changes.nUnchanged, 5);
    EXPECT_EQ(changes.nGone, 1);
    EXPECT_EQ(view.Row(5), "127.0.0.1 | gone.htm | URL not found |  | gone: kept | ");
    EXPECT_EQ(view.Row(7), Fill("127.0.0.1 | lost.htm | ok | 4 | ok | " + folder + "lost.htm"));
    // Unlike gone.htm, this file had been removed from the copy, so nothing is kept and the state
    // cell stays empty.
    EXPECT_EQ(view.Row(9), "127.0.0.1 | lostgone.htm | URL not found |  |  | ");
    EXPECT_FALSE(fs::exists(folder + "lostgone.htm"));
    // Column 2 is the status. Row 2 is an unchanged file, so its status reads "unchanged" instead
    // of "ok".
    EXPECT_EQ(view.Cell(2, 2), "unchanged");
    // The eight are the first capture's files less lostgone.htm, plus new.htm.
    EXPECT_EQ(Listed().size(), 8u);
    EXPECT_EQ(state->Count(Counter::Files), 8);
    // Each Listed entry begins with its local path, so summing the sizes of those files must give
    // the Volume counter.
    int64_t nOnDisk = 0;
    for (const std::string& listed : Listed())
        nOnDisk += static_cast<int64_t>(fs::file_size(dest + "/" + listed.substr(0, listed.find(' '))));
    EXPECT_EQ(state->Count(Counter::Volume), nOnDisk);
    // The address appears once, though the start page was read by both crawls.
    EXPECT_EQ(Emails(), "me@x.org\n");
    EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{});
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
}

TEST_F(SiteTest, TypeAndTokenFilters)
{
    // Neither table entry is htm, so pages are fetched and followed but not saved; jpg's false
    // flag does not stop bg.jpg, which the page needs.
    settings.types = CFileTypes({{"gif", "image/gif", true}, {"jpg", "image/jpeg", false}}, 100);
    Crawl(site.Url("/d/"));
    // Pages are fetched once and followed but not saved; links to them lead to the
    // error page. What a page needs to show is saved whatever its type.
    EXPECT_EQ(SavedFiles(), (std::set<std::string>{Fill("{HA}/d/bg.jpg"), Fill("{HA}/d/pic.gif"),
                                                   Fill("{OA}/p/o.gif"), Fill("{HA}/d/p2.gif")}));
    EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{});

    fs::remove_all(dest + "/" + site.Authority());
    fs::remove_all(dest + "/" + other.Authority());
    ClearRequestLog();
    // The token list is written one token per line. Only page2 holds "Linux", so it is the only
    // page saved, and its link to page3, which lacks the token, is pointed at the error page with
    // the reason "tokens".
    settings.types = CFileTypes({{"htm", "text/html", true}, {"gif", "image/gif", true}}, 100);
    settings.strTokens = "\r\nlinux\r\n";
    Crawl(site.Url("/d/"));
    EXPECT_EQ(SavedFiles(), (std::set<std::string>{Fill("{HA}/d/bg.jpg"), Fill("{HA}/d/page2.htm"),
                                                   Fill("{HA}/d/pic.gif"), Fill("{OA}/p/o.gif"),
                                                   Fill("{HA}/d/p2.gif")}));
    EXPECT_NE(Saved(Fill("{HA}/d/page2.htm")).find(Fill("href=\"_Erreur.htm#tokens:{H}/d/sub/page3.htm\"")),
              std::string::npos);
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
}

TEST_F(SiteTest, AStopAskedBeforeFetchesNothing)
{
    // A stop requested before Crawl ends it before any request or row.
    stop.request_stop();
    Crawl(site.Url("/d/"));
    EXPECT_TRUE(RequestLog().empty());
    EXPECT_TRUE(view.cells.empty());
}

TEST_F(CrawlFixture, UnresolvedAnswersAndOddSizes)
{
    settings.lMaxFileSize = 1000;  // read limit 21000
    // Seven pictures. gone.gif is named twice, and one name holds the escaped characters "&" and
    // "<".
    site.Add("/d/", "<img src=\"gone.gif\"><img src=\"big404.gif\"><img src=\"empty.gif\">"
                    "<img src=\"big.gif\"><img src=\"fits.gif\"><img src=\"q&amp;&lt;b.gif\"><img src=\"gone.gif\">");
    // A 404 whose body is past the limit is reported by size, yet it still counts as unresolved.
    site.Add("/d/big404.gif", CAnswer{404, std::string(200000, 'x'), {}});
    // An empty body is a valid file and is saved with 0 bytes.
    site.Add("/d/empty.gif", "");
    // Past the read limit: the row reports 21000, the amount read, and no file is written.
    site.Add("/d/big.gif", std::string(30000, 'b'));
    // A body exactly at the read limit is kept whole.
    site.Add("/d/fits.gif", std::string(21000, 'f'));
    Crawl(site.Url("/d/"));

    const std::string folder = dest + "/" + site.Authority() + "/d/";
    EXPECT_EQ(view.Row(2), "127.0.0.1 | gone.gif | URL not found |  |  | ");
    EXPECT_EQ(view.Row(3), "127.0.0.1 | big404.gif | size > parameter  | 200000 |  | ");
    EXPECT_EQ(view.Row(4), "127.0.0.1 | empty.gif | ok | 0 | ok | " + folder + "empty.gif");
    EXPECT_EQ(ReadFile(folder + "empty.gif"), "");
    // A body past the read limit is not kept as a cut copy.
    EXPECT_EQ(view.Row(5), "127.0.0.1 | big.gif | size > parameter  | 21000 |  | ");
    EXPECT_FALSE(fs::exists(folder + "big.gif"));
    EXPECT_EQ(ReadFile(folder + "fits.gif"), std::string(21000, 'f'));
    // The decoded name q&<b.gif is asked for with "<" escaped as %3C. Nothing is served there, so
    // it is unresolved.
    EXPECT_EQ(view.Row(7), "127.0.0.1 | q&%3Cb.gif | URL not found |  |  | ");
    EXPECT_EQ(view.Row(8), " |  |  |  |  | ");  // the second link to gone.gif asks nothing

    // Three unresolved: gone.gif, big404.gif and q&%3Cb.gif; big.gif is not counted. Three files:
    // the start page, empty.gif and fits.gif.
    EXPECT_EQ(state->Count(Counter::Unresolved), 3);
    EXPECT_EQ(state->Count(Counter::Files), 3);
    const std::string u = site.Url("/d/");
    EXPECT_EQ(Unresolved(), (std::vector<std::string>{u + "gone.gif", u + "big404.gif", u + "q&%3Cb.gif"}));
    EXPECT_EQ(Listed("gif"), (std::vector<std::string>{Fill("{HA}/d/empty.gif ") + u + "empty.gif",
                                                      Fill("{HA}/d/fits.gif ") + u + "fits.gif"}));
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
}

TEST_F(CrawlFixture, ProgressClimbsByTenPerBlock)
{
    // One connection, so the progress values of the three files arrive one after another and not
    // interleaved.
    settings.fetch.nConnections = 1;
    site.Add("/d/", "<img src=a.gif><img src=b.gif>");
    // Blocks of 1023, 1023 and 454 bytes, then ten. Each answer waits a little, so that it
    // comes when the bar follows its file: the next transfer starts while one ends.
    site.Add("/d/a.gif", CAnswer{200, std::string(2500, 'a'), {}, std::string::npos, 0, 200});
    site.Add("/d/b.gif", CAnswer{200, std::string(1023 * 10, 'b'), {}, std::string::npos, 0, 200});
    Crawl(site.Url("/d/"));
    // The whole vector is compared, so one update too many or too few fails. Each file's run
    // starts at 10 and reaches 100.
    EXPECT_EQ(view.progress, (std::vector<float>{10, 20, 20, 100,                    // the page
                                                 10, 20, 20, 30, 30, 40, 40, 100,  // a.gif
                                                 10, 20, 20, 30, 30, 40, 40, 50, 50, 60, 60, 70, 70, 80, 80, 90,
                                                 90, 100, 10, 20, 20, 100}));
    // The size column shows that each picture still arrived whole.
    EXPECT_EQ(view.Cell(2, 3), "2500");
    EXPECT_EQ(view.Cell(3, 3), "10230");
}

TEST_F(CrawlFixture, AStartPageThatIsMissingOrMalformed)
{
    Crawl(site.Url("/d/index.htm"));
    // A missing start page still yields a row, an unresolved address and an entry in the sites
    // report.
    EXPECT_EQ(view.Row(1), "127.0.0.1 | index.htm | URL not found |  |  | ");
    EXPECT_EQ(Unresolved(), std::vector<std::string>{site.Url("/d/index.htm")});
    EXPECT_EQ(Sites().size(), 1u);
    EXPECT_EQ(state->Count(Counter::Unresolved), 1);

    // The rows are cleared so that row 1 below belongs to the second crawl.
    view.cells.clear();
    // An address that cannot be parsed yields one row with no host, instead of any request.
    Crawl("http://[::1");
    EXPECT_EQ(view.Row(1), " | http://[::1 Mauvais URL | Erreur URL |  |  | ");
}

TEST_F(CrawlFixture, FailuresOfTheClientSayWhy)
{
    // Port 1 on loopback refuses connections, so the picture fails while the page link after it is
    // still taken.
    site.Add("/d/", "<img src=\"http://127.0.0.1:1/x.gif\"><a href=\"n.htm\">n</a>");
    site.Add("/d/n.htm", "next");
    Crawl(site.Url("/d/"));
    // The state column gives the client's reason, "refused", under the status "Connection".
    EXPECT_EQ(view.Row(2), "127.0.0.1 | x.gif | Connection |  | refused | ");
    EXPECT_EQ(view.Row(3), "127.0.0.1 | n.htm | ok | 4 | ok | " + dest + "/" + site.Authority() + "/d/n.htm");
    // A server that cannot be reached leaves its address unresolved, as a missing page does.
    EXPECT_EQ(state->Count(Counter::Unresolved), 1);
    EXPECT_EQ(Unresolved(), std::vector<std::string>{"http://127.0.0.1:1/x.gif"});
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
}

TEST_F(CrawlFixture, RedirectsThatLeadNowhereSayWhy)
{
    // One connection makes the rows follow link order, which the row numbers below depend on.
    settings.fetch.nConnections = 1;
    site.Add("/d/", "<img src=r0.gif><img src=self.gif><img src=\"ftp.gif\">");
    // Twenty redirects chain r0 to r20, more than the crawl follows.
    for (int i = 0; i < 20; ++i) {
        const std::string next = std::to_string(i + 1);
        site.Add("/d/r" + std::to_string(i) + ".gif", CAnswer{302, "", {{"Location", "r" + next + ".gif"}}});
    }
    // This file redirects to its own address.
    site.Add("/d/self.gif", CAnswer{301, "", {{"Location", "/d/self.gif"}}});
    // This redirect leads to another scheme, which the crawl refuses.
    site.Add("/d/ftp.gif", CAnswer{301, "", {{"Location", "ftp://127.0.0.1/x.gif"}}});
    Crawl(site.Url("/d/"));
    EXPECT_EQ(view.Row(3), "127.0.0.1 | self.gif | moved |  | redirect loop | ");
    EXPECT_EQ(view.Row(4), "127.0.0.1 | ftp.gif | moved |  | redirect refused | ");
    // The start of the chain and ten redirects more.
    EXPECT_EQ(view.Row(2), "127.0.0.1 | r0.gif | moved |  |  | ");
    // r1 to r10 fill rows 5 to 14 after self.gif and ftp.gif. r10 is where the chain stops, and
    // row 15 is empty because r11 is never asked for.
    EXPECT_EQ(view.Row(14), "127.0.0.1 | r10.gif | moved |  | too many redirects | ");
    EXPECT_EQ(view.Row(15), " |  |  |  |  | ");
    EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{});
}

TEST_F(CrawlFixture, ProgrammedFormsAreSentWithTheirLine)
{
    // Lines are separated by "\r\n"; the first line names a server this site never links. The
    // form's action form.cgi is sent with the programmed query name=Trawlex.
    settings.strForms = "http://nowhere/\r\n" + site.Url("/d/form.cgi?name=Trawlex") + "\r\n";
    site.Add("/d/", "<a href=\"list.cgi?page=2\">2</a><form action=\"form.cgi\"><a href=\"list.cgi?page=2\">");
    site.Add("/d/list.cgi?page=2", "list two");
    site.Add("/d/form.cgi?name=Trawlex", "form answer");
    Crawl(site.Url("/d/"));
    // The query link becomes _cgi1.htm at both of its places, and the form's action becomes
    // cgi2.htm, without the underscore, with an OLDREF to the bare form.cgi.
    EXPECT_EQ(Saved(Fill("{HA}/d/Index.htm")),
              Fill("<a href=\"_cgi1.htm\" OLDREF=\"{H}/d/list.cgi?page=2\" >2</a>"
                   "<form action=\"cgi2.htm\" OLDREF=\"{H}/d/form.cgi\" >"
                   "<a href=\"_cgi1.htm\" OLDREF=\"{H}/d/list.cgi?page=2\" >"));
    EXPECT_EQ(Saved(Fill("{HA}/d/_cgi1.htm")), "list two");
    EXPECT_EQ(Saved(Fill("{HA}/d/cgi2.htm")), "form answer");
    std::vector<std::string> log = RequestLog();
    // The log is sorted because more than one connection may answer, so the order is not fixed.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{site.Authority() + " /d/", site.Authority() + " /d/form.cgi?name=Trawlex",
                                             site.Authority() + " /d/list.cgi?page=2"}));
}

// Names come from remote pages: no file lands outside the destination, and a site's
// files stay under their own server's folder.
TEST_F(CrawlFixture, AHostilePageWritesOnlyWhereItsAddressesSay)
{
    other.Add("/x.gif", "OTHER");
    other.Add("/site/g0.gif", "REAL");
    site.Add("/escape.gif", "EVIL");
    // Dot segments past the root stop at the root, so escape.gif is saved in the main site's
    // folder and the other server's x.gif in the other's. The root-relative escape2.htm lies
    // outside /d/ and is not saved. The relative path that spells the other server's folder
    // resolves to a path on the main site, which serves nothing there.
    site.Add("/d/", Fill("<img src=\"../../../../escape.gif\">"
                         "<img src=\"{O}/../../../../../x.gif\">"
                         "<a href=\"/d/../../../../escape2.htm\">e</a>"
                         "<img src=\"../../{OA}/site/g0.gif\">"
                         "<img src=\"{O}/site/g0.gif\">"));
    Crawl(site.Url("/d/"));
    std::vector<std::string> outside;
    // Everything under the temporary folder must lie in the destination or the application folder.
    for (const auto& entry : fs::recursive_directory_iterator(temp.Path()))
        if (!entry.path().string().starts_with(dest) && !entry.path().string().starts_with(app))
            outside.push_back(entry.path().string());
    EXPECT_EQ(outside, std::vector<std::string>{});
    EXPECT_EQ(SavedFiles(), (std::set<std::string>{Fill("{HA}/d/Index.htm"), Fill("{HA}/escape.gif"),
                                                   Fill("{OA}/x.gif"), Fill("{OA}/site/g0.gif")}));
    // The other server's folder holds the other server's bytes, so no request to the main site
    // wrote there.
    EXPECT_EQ(Saved(Fill("{OA}/site/g0.gif")), "REAL");
}

TEST(CrawlHttps, AnHttpsSiteKeepsItsScheme)
{
    KeepRequestsLocal();
    CTempFolder certFolder{"trawlex-crawler-"};
    CTestCertificates certificates(certFolder.Path());
    // The test CA is named in the environment so the client accepts the test server's certificate,
    // and CURL_CA_BUNDLE is unset so that no other bundle is named.
    setenv("SSL_CERT_FILE", certificates.strCaFile.c_str(), 1);
    unsetenv("CURL_CA_BUNDLE");

    CTempFolder temp{"trawlex-crawler-"};
    // Given a certificate and key, this server speaks TLS, so site.Url returns an https address.
    CTestSite site("127.0.0.1", certificates.strCertFile, certificates.strKeyFile);
    const std::string s = site.Url("");
    site.Add("/d/", "<a href=\"a.htm\"><a href=\"/d/b.htm\"><a href=\"http://" + site.Authority() + "/d/c.htm\">");
    site.Add("/d/a.htm", "A");
    site.Add("/d/b.htm", "B");
    CRecordingView view;
    // This test has no fixture, so the settings, store and state are built here. Robots rules are
    // switched off for this crawl.
    CCrawlSettings settings;
    settings.lMaxFileSize = 100000;
    settings.types = CFileTypes({{"htm", "text/html", true}}, 100);
    settings.nMaxLevels = 2;
    settings.nMaxFiles = 10;
    settings.nMaxMinutes = 10;
    settings.timeStart = std::time(nullptr);
    settings.strDest = temp.Path();
    settings.strAppDir = temp.Path();
    settings.fetch.bObeyRobots = false;
    std::unique_ptr<CCaptureStore> store = CCaptureStore::Open(temp.Path().string() + "/capture.db", true);
    // The state ties the view, the settings and the store together, and the crawler works through
    // it.
    CCrawlState state(view, settings, *store);
    int nRow = 0;
    CSiteCrawler(state).Crawl(s + "/d/", nRow);

    const std::string folder = temp.Path().string() + "/" + site.Authority() + "/d";
    // Relative and root-relative links resolve against the https start page and keep its scheme in
    // OLDREF. The explicit http link to the same authority is asked for and fails, so it points at
    // the error page with the reason "noanswer".
    EXPECT_EQ(ReadFile(folder + "/Index.htm"),
              "<a href=\"a.htm\" OLDREF=\"" + s + "/d/a.htm\" ><a href=\"b.htm\" OLDREF=\"" + s +
                  "/d/b.htm\" ><a href=\"_Erreur.htm#noanswer:http://" + site.Authority() +
                  "/d/c.htm\" OLDREF=\"http://" + site.Authority() + "/d/c.htm\" >");
    EXPECT_EQ(ReadFile(folder + "/a.htm"), "A");
    EXPECT_EQ(ReadFile(folder + "/b.htm"), "B");
    // The plain-HTTP link counts as the same site; this server speaks only TLS.
    EXPECT_EQ(view.Row(4), "127.0.0.1 | c.htm | Connection |  | reset | ");
}

}  // namespace
