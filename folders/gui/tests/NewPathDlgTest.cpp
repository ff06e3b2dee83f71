/*
 * Checks that Cancel leaves the name empty and that OK hands back the text exactly as typed, with
 * no check or change of characters such as "../".
 */
#include "NewPathDlg.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(NewPathDlgTest, OkTakesTheNameAsTypedAndCancelNone)
{
    {
        CNewPathDlg dlg;
        EXPECT_EQ(dlg.windowTitle(), "Create new path");
        dlg.show();
        // Found by object name, so the names given in the constructor are part of what the tests
        // depend on.
        dlg.findChild<QLineEdit*>("m_editName")->setText("any ../name");
        dlg.findChild<QPushButton*>("m_btnCancel")->click();
        EXPECT_EQ(dlg.Name(), "");
    }
    CNewPathDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.findChild<QLineEdit*>("m_editName")->text(), "");
    dlg.findChild<QLineEdit*>("m_editName")->setText("any ../name");
    dlg.findChild<QPushButton*>("m_btnOK")->click();
    EXPECT_EQ(dlg.Name(), "any ../name");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

}  // namespace
