/*
 * Gives each window test a temporary application folder and home. Hooks replace message boxes,
 * program starts and project file dialogs; each hook records the request and replies with answers
 * the test set beforehand. Open builds the window after SetUp, and TearDown destroys it before
 * clearing the hooks. Child and its wrappers find controls by object name.
 */
#pragma once
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppValues.h"
#include "BrowserLauncher.h"
#include "MSFlexGrid.h"
#include "MessageBox.h"
#include "ProcessUntil.h"
#include "ProjectFileDialog.h"
#include "TempFolder.h"
#include "FileText.h"
#include "VeskDlg.h"

namespace fs = std::filesystem;

// Failed expectations show texts, not characters one by one.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A fresh application folder (and home) per test, and answers for every question,
// file dialog and browser start the window makes.
class AppFixture : public testing::Test {
protected:
    struct Message {
        QString caption;
        QString text;
        ButtonWords words;  // the worded buttons of a question, the default first
    };

    void SetUp() override
    {
        m_appDir = m_root / "app";
        m_home = m_root / "home";
        fs::create_directories(m_appDir);
        fs::create_directories(m_home);
        // HOME is overwritten for the whole process, so code that reads it sees the test's
        // temporary home.
        setenv("HOME", m_home.c_str(), 1);
        g_szAppDir = m_appDir.string();
        g_bModified = 0;
        g_nAnimState = 4;
        SetMessageAnswerer([this](QMessageBox::Icon, const QString& caption, const QString& text,
                                  QMessageBox::StandardButtons, const ButtonWords& words) {
            m_messages.push_back({caption, text, words});
            // Each question is recorded, then answered with m_nextAnswer, which is No unless the
            // test sets another.
            return m_nextAnswer;
        });
        SetProgramStarter([this](const QString& program, const QStringList& arguments) {
            m_started.push_back(QStringList{program} + arguments);
            // The program and its arguments are recorded as one list; m_bBrowserStarts decides
            // whether the start reports success.
            return m_bBrowserStarts;
        });
        SetProjectFileAnswerer([this](ProjectDialogKind kind, const std::string& strFolder, ProjectFileChoice& choice) {
            m_dialogs.push_back({kind, strFolder});
            // Queued answers are used in order. With none left, or with an empty path queued, the
            // dialog counts as cancelled.
            if (m_fileAnswers.empty())
                return false;
            choice = m_fileAnswers.front();
            m_fileAnswers.erase(m_fileAnswers.begin());
            return !choice.strPath.empty();
        });
    }

    void TearDown() override
    {
        // The window is destroyed while the hooks are still set, so anything it shows while
        // closing still reaches the recorders.
        m_dlg.reset();
        SetMessageAnswerer({});
        SetProgramStarter({});
        SetProjectFileAnswerer({});
    }

    CVeskDlg& Open()
    {
        m_dlg = std::make_unique<CVeskDlg>();
        return *m_dlg;
    }

    // The window's controls, found by the names of their members.
    template <typename W>
    W* Child(const char* szName) const
    {
        // Null when no window is open. EXPECT_NE then fails the test, but the null is still
        // returned to the caller.
        W* widget = m_dlg ? m_dlg->findChild<W*>(szName) : nullptr;
        EXPECT_NE(widget, nullptr) << szName;
        return widget;
    }
    QPlainTextEdit* Urls() const { return Child<QPlainTextEdit>("m_editUrls"); }
    QComboBox* PathBox() const { return Child<QComboBox>("m_comboPath"); }
    QPushButton* Button(const char* szName) const { return Child<QPushButton>(szName); }
    QLineEdit* Box(const char* szName) const { return Child<QLineEdit>(szName); }
    CMSFlexGrid* Grid() const { return Child<CMSFlexGrid>("m_grid"); }
    QAction* Action(const char* szName) const { return Child<QAction>(szName); }
    QLabel* Picture(const char* szName) const { return Child<QLabel>(szName); }
    // For example, Timer(3) finds the child named "m_timer3".
    QTimer* Timer(int nID) const { return Child<QTimer>(("m_timer" + std::to_string(nID)).c_str()); }
    QString Status() const { return Box("m_editStatus")->text(); }

    bool Asked(const QString& text) const
    {
        for (const Message& message : m_messages)
            if (message.text == text)
                return true;
        return false;
    }

    // The next file dialogs, in turn: a file chosen, or cancelled (an empty path).
    void AnswerFileDialog(const fs::path& path)
    {
        // The filename becomes the choice's name: "/x/site.www" gives the name "site.www". An
        // empty path queues a cancel.
        m_fileAnswers.push_back({path.string(), path.filename().string()});
    }

    CTempFolder m_temp{"vesk-app-"};
    // Declared after m_temp because members initialise in declaration order, so the folder exists
    // before its path is taken.
    const fs::path m_root = m_temp.Path();
    fs::path m_appDir, m_home;
    std::unique_ptr<CVeskDlg> m_dlg;
    std::vector<Message> m_messages;
    QMessageBox::StandardButton m_nextAnswer = QMessageBox::No;
    std::vector<QStringList> m_started;
    bool m_bBrowserStarts = true;
    std::vector<std::pair<ProjectDialogKind, std::string>> m_dialogs;
    std::vector<ProjectFileChoice> m_fileAnswers;
};
