#include "BookmarksDlg.h"

std::string g_bookmarkStartAddress;
std::string g_bookmarkAddress;

CBookmarksDlg::CBookmarksDlg(QWidget* parent) : QDialog(parent) {}

void CBookmarksDlg::SetStartAddress(const std::string& text)
{
    g_bookmarkStartAddress = text;
}
