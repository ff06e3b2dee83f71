#pragma once
#include <QProgressBar>

// The capture's progress bar: positions 0 to 100, a full bar at 100.
class CProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit CProgressBar(QWidget* parent = nullptr);
    void SetValue(float fValue);
    float Value() const { return m_fValue; }

private:
    float m_fValue = 0;
};
