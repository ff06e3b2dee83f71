/*
 * Keeps the exact progress as given and shows it rounded to the nearest whole position.
 */
#include "ProgressBar.h"

#include <cmath>

CProgressBar::CProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setTextVisible(false);
    setValue(0);
}

void CProgressBar::SetValue(float fValue)
{
    m_fValue = fValue;
    setValue(static_cast<int>(std::lround(fValue)));
}
