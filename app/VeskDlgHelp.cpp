// The about box and the pages of the Help menu and the log.
#include <QLineEdit>

#include "AboutDlg.h"
#include "AppValues.h"
#include "BrowserLauncher.h"
#include "MSFlexGrid.h"
#include "ParamStore.h"
#include "VeskDlg.h"

void CVeskDlg::OnAbout()
{
    CAboutDlg dlg(nullptr);
    dlg.exec();
}

void CVeskDlg::OnHelpIndex()
{
    OpenInBrowser(JoinPath(g_szAppDir, "Q52_Support_us.htm"));
}

void CVeskDlg::OnGridDblClick()
{
    const QString copy = m_grid->TextMatrix(m_grid->RowSel(), 5);
    if (copy.isEmpty()) {
        m_editStatus->setText("This row has no saved copy: its Statement and Saved columns say why.");
        return;
    }
    OpenInBrowser(copy.toStdString());
}
