// The pages the window opens: help, maker's pages, results, a grid row.
#include <QComboBox>

#include "AppFixture.h"
#include "WebLinks.h"

using VeskDlgHelpTest = AppFixture;

TEST_F(VeskDlgHelpTest, PagesOpenWithXdgOpenAsOneArgument)
{
    // Blanks and shell characters stay inside the one argument.
    m_appDir = m_root / "my app; $(x)";
    fs::create_directories(m_appDir);
    g_szAppDir = m_appDir.string();
    WriteFile(m_appDir / "_links.txt", "site = https://site.example\nhome=https://home.example/\n");
    CVeskDlg& dlg = Open();
    dlg.m_comboPath->setEditText("/tmp/dest with blank");

    dlg.OnHelpIndex();
    dlg.OnSuggestions();
    dlg.OnContactUpdate();
    dlg.OnResults();
    ASSERT_EQ(m_started.size(), 4u);
    EXPECT_EQ(m_started[0], (QStringList{"xdg-open", QString::fromStdString(g_szAppDir) + "/Q52_Support_us.htm"}));
    EXPECT_EQ(m_started[1], (QStringList{"xdg-open", "https://site.example/Q52_Communication_us.htm"}));
    EXPECT_EQ(m_started[2], (QStringList{"xdg-open", "https://home.example/"}));
    EXPECT_EQ(m_started[3], (QStringList{"xdg-open", "/tmp/dest with blank/_StatUrl.htm"}));
    EXPECT_EQ(g_szCaptureDir, "/tmp/dest with blank");
}

TEST_F(VeskDlgHelpTest, WhenNoBrowserStartsTheMessageNamesThePage)
{
    m_bBrowserStarts = false;
    CVeskDlg& dlg = Open();
    dlg.m_comboPath->setEditText(" /tmp/dest ");
    dlg.OnResults();
    dlg.OnHelpIndex();
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0].text,
              "No browser could be started to show\n/tmp/dest/_StatUrl.htm\nOpen it in a browser yourself.");
    EXPECT_TRUE(m_messages[1].text.contains(QString::fromStdString(g_szAppDir) + "/Q52_Support_us.htm"));
}

TEST_F(VeskDlgHelpTest, WithoutTheLinksFileTheMakersPagesOpenNothing)
{
    CVeskDlg& dlg = Open();
    dlg.OnSuggestions();
    dlg.OnContactUpdate();
    EXPECT_TRUE(m_started.empty());
    EXPECT_TRUE(ReadWebLinks(g_szAppDir).strSite.empty());
}

TEST_F(VeskDlgHelpTest, GridDoubleClickOpensColumnFiveOfTheSelectedRow)
{
    CVeskDlg& dlg = Open();
    dlg.m_grid->SetTextMatrix(3, 5, "/tmp/site/index.htm");
    dlg.show();
    auto doubleClick = [&](int nRow) {
        emit dlg.m_grid->cellDoubleClicked(nRow, 1);
    };
    doubleClick(3);
    doubleClick(0);  // the header row passes the header itself
    ASSERT_EQ(m_started.size(), 2u);
    EXPECT_EQ(m_started[0], (QStringList{"xdg-open", "/tmp/site/index.htm"}));
    EXPECT_EQ(m_started[1], (QStringList{"xdg-open", "URL"}));
}
