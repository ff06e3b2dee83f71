// Capture projects and the two working files of the window.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "AppFixture.h"
#include "ParamRecord.h"

namespace {

// SetUp writes these five settings files into the app folder, so a save has working files to copy
// and a load can be seen to overwrite them.
const char* const kSettingsFiles[] = {"_param.txt", "Mots.txt", "Program.txt", "_mime.txt", "_fetch.txt"};

}  // namespace

class VeskDlgProjectTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Each file's content names the file, for example "working _param.txt", so a later read
        // shows which copy it came from.
        for (const char* szFile : kSettingsFiles)
            WriteFile(m_appDir / szFile, std::string("working ") + szFile);
    }
};

TEST_F(VeskDlgProjectTest, SaveAsThenOpenRoundTrip)
{
    CVeskDlg& dlg = Open();
    Urls()->setPlainText("http://a.test/\nb.test/");
    PathBox()->setEditText("/tmp/dest");
    // The next project file dialog is answered with web/site.www under the app folder.
    AnswerFileDialog(m_appDir / "web" / "site.www");
    ASSERT_TRUE(dlg.OnFileSaveAs());
    EXPECT_EQ(m_dialogs.at(0).first, ProjectDialogKind::SaveAs);
    // The Save as dialog opens in the web folder under the app folder.
    EXPECT_EQ(m_dialogs.at(0).second, (m_appDir / "web").string());

    // The .www file holds only the project name. The addresses and settings go into data/<name>.
    EXPECT_EQ(ReadFile(m_appDir / "web" / "site.www"), "site");
    const fs::path data = m_appDir / "data" / "site";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(data))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    // There are seven files: the five settings files plus _path.txt and _url.txt, written from the
    // destination box and the address box.
    EXPECT_EQ(files, (std::vector<std::string>{"Mots.txt", "Program.txt", "_fetch.txt", "_mime.txt", "_param.txt",
                                               "_path.txt", "_url.txt"}));
    EXPECT_EQ(ReadFile(data / "_url.txt"), "http://a.test/\r\nb.test/");  // CR LF between lines
    EXPECT_EQ(ReadFile(data / "_param.txt"), "working _param.txt");
    EXPECT_EQ(g_szProjectName, "site.www");
    // A successful save clears the modified flag.
    EXPECT_EQ(g_bModified, 0);

    // Change everything, then open the project again.
    Urls()->setPlainText("other");
    PathBox()->setEditText("/tmp/other");
    WriteFile(m_appDir / "_param.txt", "changed");
    WriteFile(m_appDir / "_fetch.txt", "changed");
    Box("m_editFiles")->setText("3");  // counters of a capture made meanwhile
    Box("m_editElapsed")->setText("00:01:02");
    // The flag is cleared so that Open asks no save question before loading. With the flag set, a
    // question comes first, as the last test in this file shows.
    g_bModified = 0;
    AnswerFileDialog(m_appDir / "web" / "site.www");
    dlg.OnFileOpen();
    // Loading fills the boxes from data/site and copies the saved settings back over the working
    // files, which undoes every change made above.
    EXPECT_EQ(Urls()->toPlainText(), "http://a.test/\nb.test/");
    EXPECT_EQ(PathBox()->currentText(), "/tmp/dest");
    EXPECT_EQ(ReadFile(m_appDir / "_param.txt"), "working _param.txt");
    EXPECT_EQ(ReadFile(m_appDir / "_fetch.txt"), "working _fetch.txt");
    // After Open, Results is enabled, the grid keeps its header captions and the counters of the
    // earlier capture are emptied.
    EXPECT_TRUE(Button("m_btnResults")->isEnabled());
    EXPECT_EQ(Grid()->TextMatrix(0, 0), "Server");
    EXPECT_EQ(Grid()->TextMatrix(0, 5), "Local copy");
    EXPECT_EQ(Box("m_editFiles")->text(), "");
    EXPECT_EQ(Box("m_editElapsed")->text(), "");
}

TEST_F(VeskDlgProjectTest, SaveAsAddsTheProjectExtensionToANameTypedWithoutOne)
{
    CVeskDlg& dlg = Open();
    // A name typed without an extension gets .www added: "site" becomes "site.www", and no bare
    // "site" file is made.
    AnswerFileDialog(m_appDir / "web" / "site");
    ASSERT_TRUE(dlg.OnFileSaveAs());
    EXPECT_EQ(ReadFile(m_appDir / "web" / "site.www"), "site");
    EXPECT_FALSE(fs::exists(m_appDir / "web" / "site"));
    EXPECT_EQ(g_szProjectName, "site.www");
    EXPECT_EQ(g_szProjectPath, (m_appDir / "web" / "site.www").string());

    AnswerFileDialog(m_appDir / "web" / "a.b");  // a name with an extension stays as typed
    ASSERT_TRUE(dlg.OnFileSaveAs());
    // The content is "a" because the name is cut at its first dot.
    EXPECT_EQ(ReadFile(m_appDir / "web" / "a.b"), "a");
}

TEST_F(VeskDlgProjectTest, AProjectSavedWithoutTheFetchSettingsLeavesTheWorkingOnes)
{
    // This project's data folder holds _param.txt and nothing else. Loading copies that file and
    // leaves the working _fetch.txt as it was, rather than deleting or emptying it.
    WriteFile(m_appDir / "data" / "old" / "_param.txt", "old _param.txt");
    WriteFile(m_appDir / "web" / "old.www", "old");
    CVeskDlg& dlg = Open();
    AnswerFileDialog(m_appDir / "web" / "old.www");
    dlg.OnFileOpen();
    EXPECT_EQ(ReadFile(m_appDir / "_param.txt"), "old _param.txt");
    EXPECT_EQ(ReadFile(m_appDir / "_fetch.txt"), "working _fetch.txt");
}

TEST_F(VeskDlgProjectTest, TheNameIsTheFileNameCutAtItsFirstDot)
{
    CVeskDlg& dlg = Open();
    // "a.b.www" gives the name "a", so the data goes to data/a.
    EXPECT_TRUE(dlg.SaveProject((m_appDir / "web" / "a.b.www").string(), "a.b.www"));
    EXPECT_EQ(ReadFile(m_appDir / "web" / "a.b.www"), "a");
    EXPECT_TRUE(fs::exists(m_appDir / "data" / "a" / "_url.txt"));

    // The content names the folder, not the file's own name.
    WriteFile(m_appDir / "data" / "a" / "_url.txt", "from a");
    // Under another file name the project still loads data/a, because the name comes from the
    // file's content.
    fs::copy_file(m_appDir / "web" / "a.b.www", m_root / "renamed.www");
    EXPECT_TRUE(dlg.LoadProject((m_root / "renamed.www").string()));
    EXPECT_EQ(Urls()->toPlainText(), "from a");
}

TEST_F(VeskDlgProjectTest, AProjectNameNeverLeadsOutOfData)
{
    CVeskDlg& dlg = Open();
    WriteFile(m_root / "secret" / "_url.txt", "secret");
    WriteFile(m_appDir / "_url.txt", "mine");
    // Each name would lead out of data or to data itself: parent steps, a slash, an empty name, a
    // dot, or an embedded NUL. The length-3 string constructor keeps the NUL, which a plain
    // literal would cut short.
    for (const std::string& strName : std::vector<std::string>{"../../secret", "..", "a/b", "", ".", std::string("x\0y", 3)}) {
        WriteFile(m_root / "evil.www", strName);
        EXPECT_FALSE(dlg.LoadProject((m_root / "evil.www").string())) << strName;
    }
    // No rejected load copied anything over the working address file.
    EXPECT_EQ(ReadFile(m_appDir / "_url.txt"), "mine");
    EXPECT_FALSE(dlg.SaveProject((m_root / ".www").string(), ".www"));  // would be "data" itself
    EXPECT_FALSE(fs::exists(m_appDir / "data" / "_url.txt"));
}

TEST_F(VeskDlgProjectTest, TheDestinationListKeepsTheTenNewestNewestFirst)
{
    CVeskDlg& dlg = Open();
    PathBox()->clear();
    // Each save puts the current text first and cuts the list to ten entries. After twelve saves,
    // d12 down to d3 remain and d1 and d2 are gone.
    for (int i = 1; i <= 12; ++i) {
        PathBox()->setEditText(QString("/tmp/d%1").arg(i));
        dlg.SaveComboList(PathBox(), "_path.txt");
    }
    std::string expected;
    // The entries are joined with CR LF, and no line end follows the last one.
    for (int i = 12; i >= 3; --i)
        expected += "/tmp/d" + std::to_string(i) + (i > 3 ? "\r\n" : "");
    EXPECT_EQ(ReadFile(m_appDir / "_path.txt"), expected);
    EXPECT_EQ(PathBox()->currentText(), "/tmp/d12");
}

TEST_F(VeskDlgProjectTest, ADestinationDifferingOnlyInCaseReplacesItsEntry)
{
    // Entries are compared without regard to case. "/TMP/TWO" replaces "/tmp/two" and moves to the
    // front, and the count stays at 2.
    WriteFile(m_appDir / "_path.txt", "/tmp/One\r\n/tmp/two");
    CVeskDlg& dlg = Open();
    PathBox()->setEditText("/TMP/TWO");
    dlg.SaveComboList(PathBox(), "_path.txt");
    EXPECT_EQ(PathBox()->count(), 2);
    EXPECT_EQ(ReadFile(m_appDir / "_path.txt"), "/TMP/TWO\r\n/tmp/One");
}

TEST_F(VeskDlgProjectTest, APathFileEndingWithALineEndGivesAnEmptyItemThatTheNextSaveDrops)
{
    // The trailing CR LF yields a third, empty item. The box shows the first item, and the save
    // writes back only the two non-empty ones.
    WriteFile(m_appDir / "_path.txt", "/tmp/a\r\n/tmp/b\r\n");
    CVeskDlg& dlg = Open();
    ASSERT_EQ(PathBox()->count(), 3);
    EXPECT_EQ(PathBox()->itemText(2), "");
    EXPECT_EQ(PathBox()->currentText(), "/tmp/a");
    dlg.SaveComboList(PathBox(), "_path.txt");
    EXPECT_EQ(ReadFile(m_appDir / "_path.txt"), "/tmp/a\r\n/tmp/b");
}

TEST_F(VeskDlgProjectTest, NewWithAnUnchangedProjectAsksNothingAndRestoresTheReferenceSettings)
{
    WriteFile(m_appDir / "_url.txt", "http://a.test/");
    WriteFile(m_appDir / "_path.txt", "/tmp/a");
    // Each pair is a reference file and the working file that New copies it over.
    const char* const refs[][2] = {
        {"_Refmime.txt", "_mime.txt"}, {"_RefMots.txt", "Mots.txt"}, {"_Program.txt", "Program.txt"},
        {"_Refparam.txt", "_param.txt"}, {"_Reffetch.txt", "_fetch.txt"}};
    for (const auto& ref : refs)
        WriteFile(m_appDir / ref[0], std::string("reference ") + ref[1]);
    CVeskDlg& dlg = Open();
    Box("m_editFiles")->setText("3");  // counters of an earlier capture
    Box("m_editVolume")->setText("1234");
    // Nothing is marked modified, so New shows no question and no dialog.
    dlg.OnFileNew();
    EXPECT_EQ(Box("m_editFiles")->text(), "");
    EXPECT_EQ(Box("m_editVolume")->text(), "");
    EXPECT_EQ(Grid()->TextMatrix(0, 5), "Local copy");  // all six headers
    EXPECT_TRUE(m_dialogs.empty());
    EXPECT_TRUE(m_messages.empty());
    for (const auto& ref : refs)
        EXPECT_EQ(ReadFile(m_appDir / ref[1]), std::string("reference ") + ref[1]);
    EXPECT_EQ(Urls()->toPlainText(), "");
    // New sets the destination back to Trawlex under the home folder.
    EXPECT_EQ(PathBox()->currentText(), QString::fromStdString(m_home.string() + "/Trawlex"));
    // New also empties the working address and destination files.
    EXPECT_EQ(ReadFile(m_appDir / "_url.txt"), "");
    EXPECT_EQ(ReadFile(m_appDir / "_path.txt"), "");
    EXPECT_EQ(g_bModified, 0);
}

// The title shows the open project, and the question before a change is lost names it.
TEST_F(VeskDlgProjectTest, TheTitleAndTheQuestionNameTheOpenProject)
{
    CVeskDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), "Trawlex");
    AnswerFileDialog(m_appDir / "web" / "site.www");
    ASSERT_TRUE(dlg.OnFileSaveAs());
    // After a save, the title is the project file name, a dash and the program name.
    EXPECT_EQ(dlg.windowTitle(), "site.www - Trawlex");
    Urls()->setPlainText("changed");
    // Cancel at the question keeps the project open. The second New, answered No, drops the
    // changes and puts the bare title back.
    m_nextAnswer = QMessageBox::Cancel;
    dlg.OnFileNew();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "Save changes to the project site.www?");
    m_nextAnswer = QMessageBox::No;
    dlg.OnFileNew();
    EXPECT_EQ(dlg.windowTitle(), "Trawlex");
}

// After New, Results leads nowhere: the default destination may hold an older,
// unrelated capture. After Open it leads to the project's destination.
TEST_F(VeskDlgProjectTest, ResultsAfterNewOpensNoOlderCapture)
{
    // The default destination already holds a report, so an enabled Results after New would open a
    // capture that is not this project's.
    const std::string older = m_home.string() + "/Trawlex";
    WriteFile(fs::path(older) / "_StatUrl.htm", "an older capture");
    WriteFile(m_appDir / "data" / "site" / "_path.txt", older);
    WriteFile(m_appDir / "web" / "site.www", "site");
    WriteFile(m_appDir / "_param.txt", FormatParamRecord({100000, 1, 10, 10, 0, 0, 0, 0}));
    CVeskDlg& dlg = Open();
    AnswerFileDialog(m_appDir / "web" / "site.www");
    dlg.OnFileOpen();
    EXPECT_TRUE(Button("m_btnResults")->isEnabled());
    // A delayed capture waiting holds Results back; cancelled, it gives it back.
    Urls()->setPlainText("a.test/");
    m_nextAnswer = QMessageBox::Yes;  // into the folder that holds the older report
    // Yes answers the delayed capture's question. While the capture waits, Results is disabled,
    // and stopping it enables Results again.
    dlg.OnDelayedCapture();
    EXPECT_FALSE(Button("m_btnResults")->isEnabled());
    dlg.OnStopCapture();
    EXPECT_TRUE(Button("m_btnResults")->isEnabled());

    m_nextAnswer = QMessageBox::No;
    // No at the save question. New then leaves the default destination, which holds the older
    // report, yet Results and Open copy stay disabled.
    dlg.OnFileNew();
    EXPECT_EQ(PathBox()->currentText().toStdString(), older);
    EXPECT_FALSE(Button("m_btnResults")->isEnabled());
    EXPECT_FALSE(Button("m_btnOpenCopy")->isEnabled());
    // Clicking the disabled button starts nothing.
    Button("m_btnResults")->click();
    EXPECT_TRUE(m_started.empty());
}

// A project that cannot be read or written says so, and nothing is taken for done.
TEST_F(VeskDlgProjectTest, AProjectThatCannotBeReadOrWrittenSaysSo)
{
    CVeskDlg& dlg = Open();
    Urls()->setPlainText("typed");
    // The folder does not exist, so the write fails. Save as returns false, the flag stays at 1
    // and no project name is set.
    AnswerFileDialog(m_root / "no-such-folder" / "p.www");
    EXPECT_FALSE(dlg.OnFileSaveAs());
    EXPECT_EQ(g_bModified, 1);
    EXPECT_TRUE(g_szProjectName.empty());
    g_bModified = 0;
    AnswerFileDialog(m_root / "missing.www");
    // The project file is missing, so Open fails and the typed addresses remain.
    dlg.OnFileOpen();
    EXPECT_EQ(Urls()->toPlainText(), "typed");
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_TRUE(m_messages[0].text.startsWith("The project could not be saved as"));
    EXPECT_TRUE(m_messages[1].text.startsWith("The project \"" + QString::fromStdString((m_root / "missing.www").string())));
}

TEST_F(VeskDlgProjectTest, CancellingSaveAsKeepsTheChangesUnsaved)
{
    CVeskDlg& dlg = Open();
    g_bModified = 1;
    EXPECT_FALSE(dlg.OnFileSave());  // no project open: Save as, cancelled
    // Only one file dialog is shown, the Save as dialog that Save falls back to when no project is
    // open.
    EXPECT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(g_bModified, 1);
    EXPECT_TRUE(g_szProjectName.empty());
}

// New and Open replace the working files: with unsaved changes they ask first, and
// Cancel (at the question or in the Save as dialog it leads to) leaves everything.
TEST_F(VeskDlgProjectTest, NewAndOpenAskToSaveChangesAndCancelLeavesEverything)
{
    WriteFile(m_appDir / "_Refparam.txt", "reference");
    WriteFile(m_appDir / "web" / "other.www", "other");
    // Each case gives the answer to the question, whether the Save as dialog gets a path, and
    // whether the working files end up replaced.
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        bool bSaveAsAnswered;
        bool bReplaced;
    } cases[] = {
        {"Cancel", QMessageBox::Cancel, false, false},
        {"Yes, then Save as cancelled", QMessageBox::Yes, false, false},
        {"Yes", QMessageBox::Yes, true, true},
        {"No", QMessageBox::No, false, true},
    };
    for (bool bNew : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(bNew ? "New, " : "Open, ") + c.name);
            // Each round starts from the same state: no "mine" project, an "other" project with
            // known addresses, working settings and no open project.
            fs::remove_all(m_appDir / "data" / "mine");
            WriteFile(m_appDir / "data" / "other" / "_url.txt", "other addresses");
            WriteFile(m_appDir / "_param.txt", "working");
            g_szProjectName.clear();
            g_szProjectPath.clear();
            m_messages.clear();
            m_dialogs.clear();
            m_nextAnswer = c.answer;
            if (c.answer == QMessageBox::Yes)
                AnswerFileDialog(c.bSaveAsAnswered ? m_appDir / "web" / "mine.www" : fs::path());
            if (!bNew)
                AnswerFileDialog(m_appDir / "web" / "other.www");
            CVeskDlg& dlg = Open();
            Urls()->setPlainText("typed");
            if (bNew)
                dlg.OnFileNew();
            else
                dlg.OnFileOpen();
            // Answers that were not used are dropped so they cannot reach the next round.
            m_fileAnswers.clear();
            ASSERT_FALSE(m_messages.empty());
            // No project is open, so the question offers to save as a new project.
            EXPECT_EQ(m_messages[0].text, "Save the addresses and settings as a new project?");
            EXPECT_EQ(fs::exists(m_appDir / "data" / "mine" / "_url.txt"), c.bSaveAsAnswered);
            if (c.bReplaced) {
                EXPECT_EQ(Urls()->toPlainText(), bNew ? "" : "other addresses");
                // New copies _Refparam.txt over _param.txt. The "other" project has no _param.txt,
                // so Open leaves "working" in place.
                EXPECT_EQ(ReadFile(m_appDir / "_param.txt"), bNew ? "reference" : "working");
                EXPECT_EQ(g_bModified, 0);
            } else {
                EXPECT_EQ(Urls()->toPlainText(), "typed");
                EXPECT_EQ(ReadFile(m_appDir / "_param.txt"), "working");
                EXPECT_EQ(g_bModified, 1);
                EXPECT_TRUE(g_szProjectName.empty());
            }
        }
    }
}
