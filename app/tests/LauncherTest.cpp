// The launcher's folder of each user.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TempFolder.h"
#include "UserFolder.h"
#include "FileText.h"

namespace fs = std::filesystem;

// The data home is used only when it is set, non-empty and absolute; otherwise the folder falls
// back to .local/share under the home, and with no usable home the result is an empty path.
TEST(UserFolderTest, FollowsTheDataHomeOfTheUser)
{
    struct Case {
        const char* szXdg;
        const char* szHome;
        const char* szExpected;
    } cases[] = {
        {"/data/x", "/home/u", "/data/x/Trawlex"},
        {nullptr, "/home/u", "/home/u/.local/share/Trawlex"},
        {"", "/home/u", "/home/u/.local/share/Trawlex"},
        {"relative", "/home/u", "/home/u/.local/share/Trawlex"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    // The message names both inputs, writing (none) for a null pointer, so a failing case can be
    // told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(UserAppFolder(c.szXdg, c.szHome).string(), c.szExpected)
            << (c.szXdg ? c.szXdg : "(none)") << " " << (c.szHome ? c.szHome : "(none)");
}

TEST(UserFolderTest, CopiesOnlyWhatTheUserLacks)
{
    CTempFolder temp("vesk-launcher-");
    const fs::path& root = temp.Path();
    const fs::path shipped = root / "shipped";
    const fs::path user = root / "data" / "Trawlex";
    fs::create_directories(shipped / "sub");
    std::ofstream(shipped / "_param.txt") << "shipped";
    std::ofstream(shipped / "bar.gif") << "gif";
    std::ofstream(shipped / "sub" / "page.htm") << "page";

    std::error_code ec;
    // The second fill runs after the user has changed _param.txt and removed bar.gif, and after
    // new.txt has been added to the shipped folder.
    ASSERT_TRUE(FillUserFolder(shipped, user, ec)) << ec.message();
    std::ofstream(user / "_param.txt") << "mine";
    fs::remove(user / "bar.gif");
    std::ofstream(shipped / "new.txt") << "new";
    ASSERT_TRUE(FillUserFolder(shipped, user, ec)) << ec.message();

    // The user's own settings survive, the removed picture comes back and the newly shipped file
    // arrives: only what the user lacks is copied.
    EXPECT_EQ(ReadFile(user / "_param.txt"), "mine");
    EXPECT_EQ(ReadFile(user / "bar.gif"), "gif");
    EXPECT_EQ(ReadFile(user / "sub" / "page.htm"), "page");
    EXPECT_EQ(ReadFile(user / "new.txt"), "new");
}
