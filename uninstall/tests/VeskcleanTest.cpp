/*
 * Runs the cleanup on real folders inside a temporary folder that plays the Windows folder. The
 * fixture installs {app} and {lib}, the latter with a sibling {lib}/other that must survive. It
 * writes kv31.log with {app}, {lib} and {name} filled in, then captures out, err and the exit
 * status of RunVeskclean. A recording remover shows the order of removals, and further tests call
 * NamesRoot and PlanRemoval directly and start the built program with posix_spawn.
 */
#include "Veskclean.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "FileText.h"
#include "TempFolder.h"
#include "UninstallLog.h"

namespace fs = std::filesystem;

namespace {

const char kOpened[] = "open succeeded on input file\n";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// The temporary folder stands for the Windows folder and holds the installed trees:
// {app} (line 1) and {lib}/{name} (lines 3 and 2).
class VeskcleanTest : public ::testing::Test {
protected:
    void Install()
    {
        // Both trees are cleared first, so each loop case starts from a fresh install whatever the
        // previous case removed.
        fs::remove_all(App());
        fs::remove_all(Lib());
        Touch(App() / "bin" / "vesk");
        Touch(Lib() / "trawlex" / "Q52_Support_us.htm");
        // A sibling of {lib}/trawlex that must outlive every removal.
        Touch(Lib() / "other" / "kept");
    }
    void Touch(const fs::path& p)
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    // {app}, {lib} and {name} in the text become the installed folders.
    void WriteLog(const std::string& text)
    {
        std::string log = ReplaceAll(ReplaceAll(ReplaceAll(text, "{app}", App().string()), "{lib}", Lib().string()), "{name}", "trawlex");
        // Binary mode writes CR LF as given.
        std::ofstream(m_dir / "kv31.log", std::ios::binary) << log;
    }
    int Run(const char* windir, const TreeRemover& remove = RemoveTree)
    {
        std::ostringstream out, err;
        int status = RunVeskclean(windir, out, err, remove);
        m_out = out.str();
        m_err = err.str();
        return status;
    }
    // Without a folder given, the temporary folder is WINDIR.
    int Run(const TreeRemover& remove = RemoveTree) { return Run(m_dir.c_str(), remove); }

    fs::path App() const { return m_dir / "app"; }
    fs::path Lib() const { return m_dir / "lib"; }

    CTempFolder m_temp{"trawlex-veskclean-"};
    const fs::path m_dir = m_temp.Path();
    std::string m_out, m_err;
};

TEST_F(VeskcleanTest, RemovesBothTreesWhateverTheLineEnds)
{
    // The last log goes on past three lines, "/" among them; only the first three are read, so the
    // rest changes nothing.
    for (const char* log : {"{app}\n{name}\n{lib}\n", "{app}\r\n{name}\r\n{lib}\r\n", "{app}\n{name}\n{lib}",
                            "{app}\r\n{name}\r\n{lib}", "{app}\n{name}\n{lib}\nmore lines\n/\n"}) {
        Install();
        WriteLog(log);
        EXPECT_EQ(Run(), 0) << log;
        EXPECT_EQ(m_out, kOpened);
        EXPECT_EQ(m_err, "") << log;
        EXPECT_FALSE(fs::exists(App())) << log;
        EXPECT_FALSE(fs::exists(Lib() / "trawlex")) << log;
        EXPECT_TRUE(fs::exists(Lib() / "other" / "kept")) << log;
        // The log itself is left in place.
        EXPECT_TRUE(fs::exists(m_dir / "kv31.log"));
    }
}

TEST_F(VeskcleanTest, RemovesLine3Line2BeforeLine1ThatHoldsIt)
{
    Touch(App() / "lib" / "trawlex" / "cache");
    Touch(App() / "bin" / "vesk");
    WriteLog("{app}\n{name}\n{app}/lib\n");
    std::vector<fs::path> removed;
    auto remove = [&](const fs::path& p, std::ostream& err) {
        removed.push_back(p);
        return RemoveTree(p, err);
    };

    EXPECT_EQ(Run(remove), 0);
    EXPECT_EQ(m_err, "");
    EXPECT_EQ(removed, (std::vector<fs::path>{App() / "lib" / "trawlex", App()}));
    EXPECT_FALSE(fs::exists(App()));
}

// Each log names something other than exactly the two installed trees: the log is
// refused whole, with its reason, and every file stays.
TEST_F(VeskcleanTest, RefusesALogThatCouldReachBeyondTheTreesItNames)
{
    fs::create_directory_symlink(App(), m_dir / "applink");
    fs::create_directory_symlink(Lib(), m_dir / "liblink");
    const std::string app = App().string();
    // The app path padded with slashes to exactly 499 characters, then "bin". Cut at 499, the line
    // would name {app} itself instead of {app}/bin, so the too-long refusal must come first. With
    // a 30-character app path, 469 slashes make 499 and "bin" makes 502.
    const std::string cutToApp = app + std::string(kLogLineLimit - app.size(), '/') + "bin";
    struct Case {
        std::string log;
        std::string reason;
    } cases[] = {
        {cutToApp + "\n{name}\n{lib}\n", "line 1 of the uninstall log is longer than 499 characters"},
        {"{app}\n" + std::string(600, 'n') + "\n{lib}\n", "line 2 of the uninstall log is longer than 499"},
        {"{app}\r\n{name}\r\n{lib}" + std::string(500, '/') + "\r\n", "line 3 of the uninstall log is longer"},
        {".\n{name}\n{lib}\n", "line 1 of the uninstall log is not an absolute path (.)"},
        {"app\n{name}\n{lib}\n", "line 1 of the uninstall log is not an absolute path (app)"},
        {"{app}\n{name}\nlib\n", "line 3 of the uninstall log is not an absolute path (lib)"},
        {"{app}/.\n{name}\n{lib}\n", "line 1 of the uninstall log holds a \".\" or \"..\" component"},
        {"{app}/../app\n{name}\n{lib}\n", "line 1 of the uninstall log holds a \".\" or \"..\" component"},
        {"{app}\n..\n{lib}/trawlex\n", "line 2 of the uninstall log holds"},
        {"{app}\ntrawlex/.\n{lib}\n", "line 2 of the uninstall log holds"},
        {"{app}\n{name}\n{lib}/./\n", "line 3 of the uninstall log holds"},
        {"{app}\n{name}\n" + m_dir.string() + "/applink/..\n", "line 3 of the uninstall log holds"},
        {m_dir.string() + "/applink\n{name}\n{lib}\n", "which a symbolic link on its way makes " + app},
        {m_dir.string() + "/applink/bin\n{name}\n{lib}\n", "which a symbolic link on its way makes " + app + "/bin"},
        {"{app}\n{name}\n" + m_dir.string() + "/liblink\n", "which a symbolic link on its way makes " + Lib().string()},
        {"{app}\nup\n{lib}\n", "which a symbolic link on its way makes " + m_dir.string() + ":"},
    };
    for (const Case& c : cases) {
        Install();
        fs::create_directory_symlink(m_dir, Lib() / "up");
        WriteLog(c.log);
        EXPECT_EQ(Run(), 1) << c.log;
        EXPECT_EQ(m_out, kOpened);
        // Reasons are matched as substrings of err, so they may stop short of the path.
        EXPECT_NE(m_err.find(c.reason), std::string::npos) << m_err;
        EXPECT_NE(m_err.find(": nothing removed\n"), std::string::npos) << m_err;
        EXPECT_TRUE(fs::exists(App() / "bin" / "vesk")) << c.log;
        EXPECT_TRUE(fs::exists(Lib() / "trawlex" / "Q52_Support_us.htm")) << c.log;
        // A refused log must also leave the links themselves in place.
        EXPECT_TRUE(fs::is_symlink(m_dir / "applink") && fs::is_symlink(Lib() / "up")) << c.log;
    }
}

TEST_F(VeskcleanTest, ShortLogsAndEmptyLinesRemoveNothing)
{
    // Logs with fewer than three lines, or with an empty line among the first three, in either
    // line end.
    for (const char* log : {"", "{app}\n", "{app}\n{name}\n", "{app}\n{name}", "\n{name}\n{lib}\n",
                            "{app}\n\n{lib}\n", "{app}\n{name}\n\n", "{app}\r\n{name}\r\n\r\n{lib}\r\n"}) {
        Install();
        WriteLog(log);
        EXPECT_EQ(Run(), 1) << log;
        EXPECT_EQ(m_out, kOpened);
        EXPECT_NE(m_err.find("nothing removed"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(App() / "bin" / "vesk")) << log;
        EXPECT_TRUE(fs::exists(Lib() / "trawlex" / "Q52_Support_us.htm")) << log;
    }
}

TEST_F(VeskcleanTest, MissingWindirEndsSilentlyAndMissingLogSaysWhy)
{
    Install();
    // No WINDIR: status 0 with nothing printed.
    EXPECT_EQ(Run(nullptr), 0);
    EXPECT_EQ(m_out + m_err, "");

    // No kv31.log has been written, so the open fails and the success line is never printed.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(m_out, "");
    EXPECT_EQ(m_err, "open failed on input file: No such file or directory\n");
    EXPECT_TRUE(fs::exists(App()));
}

TEST_F(VeskcleanTest, RootIsNamedHoweverItIsSpelt)
{
    // A link to "/" inside the temporary folder; only the resolved-path test of NamesRoot sees
    // through it.
    fs::create_directory_symlink("/", m_dir / "rootlink");
    const std::string link = (m_dir / "rootlink").string();
    struct Case {
        std::string path;
        bool root;
    } cases[] = {
        {"/", true},           {"//", true},           {"///", true},         {"/..", true},
        {"/tmp/..", true},     {"/tmp/../..", true},   {"/./", true},         {link + "/", true},
        {link + "/..", true},  {link, true},           {"/tmp", false},       {"//opt", false},
        {App().string(), false}, {App().string() + "/..", false}, {link + "/tmp", false},
    };
    // App()/.. is the temporary folder and rootlink/tmp leads to /tmp: neither is the root.
    for (const Case& c : cases)
        EXPECT_EQ(NamesRoot(c.path), c.root) << c.path;
}

TEST_F(VeskcleanTest, PlanRefusesARootInEitherTree)
{
    struct Case {
        std::vector<std::string> lines;
        bool refused;
    } cases[] = {
        {{"/..", "trawlex", "/usr/share"}, true},
        {{App().string(), "..", "/tmp"}, true},
        {{App().string(), ".", "/"}, true},
        {{App().string(), "opt", "/"}, false},
    };
    for (const Case& c : cases) {
        std::ostringstream err;
        std::optional<RemovalPlan> plan = PlanRemoval(c.lines, err);
        EXPECT_EQ(!plan, c.refused) << c.lines[0] << " " << c.lines[2] << "/" << c.lines[1];
        // The reason names the root exactly when the plan is refused, so the root test runs before
        // the dot-component test that "." and ".." would also fail.
        EXPECT_EQ(err.str().find("file-system root") != std::string::npos, c.refused);
    }
    std::ostringstream err;
    std::optional<RemovalPlan> plan = PlanRemoval({App().string(), "trawlex", Lib().string()}, err);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->first, Lib() / "trawlex");
    EXPECT_EQ(plan->second, App());
}

// The program itself, started with and without WINDIR in its environment.
TEST_F(VeskcleanTest, ProgramTakesTheWindowsFolderFromItsEnvironment)
{
    // Starts the built program with exactly the given environment, its stdout and stderr sent to
    // files in the temporary folder. Returns the wait status, or -1 when the spawn failed.
    auto runProgram = [&](std::vector<std::string> env) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (m_dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (m_dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(VESKCLEAN_PATH), nullptr};
        pid_t pid = 0;
        int status = -1;
        if (posix_spawn(&pid, VESKCLEAN_PATH, &actions, nullptr, argv, envp.data()) == 0)
            waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        return status;
    };

    Install();
    WriteLog("{app}\n{name}\n{lib}\n");
    // An empty environment has no WINDIR: exit 0, no output, and the trees stay.
    int status = runProgram({});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(m_dir / "stdout") + ReadFile(m_dir / "stderr"), "");
    EXPECT_TRUE(fs::exists(App()));

    // With WINDIR set, the program reads the log there and removes both trees.
    status = runProgram({"WINDIR=" + m_dir.string()});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(m_dir / "stdout"), kOpened);
    EXPECT_EQ(ReadFile(m_dir / "stderr"), "");
    EXPECT_FALSE(fs::exists(App()));
    EXPECT_FALSE(fs::exists(Lib() / "trawlex"));
}
