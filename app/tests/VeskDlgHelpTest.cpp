// The pages the window opens: help, results, the copy, a row of the log.
#include <QComboBox>

#include "AppFixture.h"

using VeskDlgHelpTest = AppFixture;

// The app folder name holds a blank, a semicolon and a $(...) form, so the expected command line
// shows that the help page path reaches xdg-open as one argument, with nothing split or expanded.
TEST_F(VeskDlgHelpTest, PagesOpenWithXdgOpenAsOneArgument)
{
    // Blanks and shell characters stay inside the one argument.
    m_appDir = m_root / "my app; $(x)";
    fs::create_directories(m_appDir);
    g_szAppDir = m_appDir.string();
    WriteFile(m_root / "dest with blank" / "_StatUrl.htm", "report");
    CVeskDlg& dlg = Open();
    // Results looks for _StatUrl.htm in the folder typed in the destination box, which is the
    // folder the report was written to above.
    PathBox()->setEditText(QString::fromStdString((m_root / "dest with blank").string()));

    dlg.OnHelpIndex();
    dlg.OnResults();
    // Help is called first and Results second, and the entries of m_started are expected in that
    // order.
    ASSERT_EQ(m_started.size(), 2u);
    EXPECT_EQ(m_started[0], (QStringList{"xdg-open", QString::fromStdString(g_szAppDir) + "/Q52_Support_us.htm"}));
    EXPECT_EQ(m_started[1],
              (QStringList{"xdg-open", QString::fromStdString((m_root / "dest with blank" / "_StatUrl.htm").string())}));
    // Opening the results also records the typed destination in g_szCaptureDir.
    EXPECT_EQ(g_szCaptureDir, (m_root / "dest with blank").string());
}

TEST_F(VeskDlgHelpTest, WhenNoBrowserStartsTheMessageNamesThePage)
{
    // With no browser starting, each call shows a message naming the page it could not show,
    // instead of starting a process.
    m_bBrowserStarts = false;
    WriteFile(m_root / "dest" / "_StatUrl.htm", "report");
    CVeskDlg& dlg = Open();
    // The blanks around the typed path are absent from the expected message, so the destination is
    // trimmed before the report path is built from it.
    PathBox()->setEditText(" " + QString::fromStdString((m_root / "dest").string()) + " ");
    dlg.OnResults();
    dlg.OnHelpIndex();
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0].text.toStdString(), "No browser could be started to show\n" +
                                                    (m_root / "dest" / "_StatUrl.htm").string() +
                                                    "\nOpen it in a browser yourself.");
    // Only part of the help message is checked: it must contain the full path of the help page.
    EXPECT_TRUE(m_messages[1].text.contains(QString::fromStdString(g_szAppDir) + "/Q52_Support_us.htm"));
}

TEST_F(VeskDlgHelpTest, ResultsWithoutAReportSaysSoAndOpensNothing)
{
    CVeskDlg& dlg = Open();
    // No report is written under "empty", so Results finds nothing to open.
    PathBox()->setEditText(QString::fromStdString((m_root / "empty").string()));
    dlg.OnResults();
    EXPECT_TRUE(m_started.empty());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text.toStdString(), "There is no capture report in \"" + (m_root / "empty").string() + "\".");
}

TEST_F(VeskDlgHelpTest, GridDoubleClickOpensTheSavedCopyOfTheRow)
{
    CVeskDlg& dlg = Open();
    // Column 4 is Saved and column 5 is Local copy. Row 3 has a copy. Row 4 has only a status and
    // an empty copy column.
    Grid()->SetTextMatrix(3, 4, "ok");
    Grid()->SetTextMatrix(3, 5, "/tmp/site/index.htm");
    Grid()->SetTextMatrix(4, 4, "refused");
    dlg.show();
    // The click lands in column 1, yet the path that opens comes from column 5 of the same row.
    auto doubleClick = [&](int nRow) { emit Grid()->doubleClicked(Grid()->IndexOf(nRow, 1)); };
    doubleClick(3);
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0], (QStringList{"xdg-open", "/tmp/site/index.htm"}));
    // The row's tooltip says what a double click opens.
    EXPECT_TRUE(Grid()->model()->data(Grid()->IndexOf(3, 1), Qt::ToolTipRole).toString().endsWith(
        "Double-click to open the saved copy /tmp/site/index.htm"));
    doubleClick(4);  // no copy: nothing opens, the status line says where to look
    EXPECT_EQ(m_started.size(), 1u);
    EXPECT_EQ(Status(), "This row has no saved copy: its Statement and Saved columns say why.");
}
