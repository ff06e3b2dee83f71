// The about box and the pages of the Help menu and the results grid.
#include "AboutDlg.h"
#include "AppValues.h"
#include "BrowserLauncher.h"
#include "ParamStore.h"
#include "VeskDlg.h"
#include "WebLinks.h"

void CVeskDlg::OnAbout()
{
    CAboutDlg dlg(nullptr);
    dlg.exec();
}

void CVeskDlg::OnHelpIndex()
{
    OpenInBrowser(JoinPath(g_szAppDir, "Q52_Support_us.htm"));
}

void CVeskDlg::OnSuggestions()
{
    const WebLinks links = ReadWebLinks(g_szAppDir);
    if (!links.strSite.empty())
        OpenInBrowser(links.strSite + "/Q52_Communication_us.htm");
}

void CVeskDlg::OnContactUpdate()
{
    const WebLinks links = ReadWebLinks(g_szAppDir);
    if (!links.strHome.empty())
        OpenInBrowser(links.strHome);
}

void CVeskDlg::OnGridDblClick()
{
    OpenInBrowser(m_grid->TextMatrix(m_grid->RowSel(), 5).toStdString());
}
