#pragma once
#include <QMessageBox>
#include <QString>

#include <vector>

// Answers every message box of the program while it lives (OK unless told another
// button), and keeps them.
class MessageRecorder {
public:
    struct Message {
        QMessageBox::Icon icon;
        QString caption;
        QString text;
    };

    MessageRecorder();
    ~MessageRecorder();

    const std::vector<Message>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }
    // The button the next messages are answered with.
    void SetAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }

private:
    std::vector<Message> m_messages;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
};
