#pragma once
#include <QMessageBox>
#include <QString>

#include <vector>

// Answers every message box of the program with OK while it lives, and keeps them.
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

private:
    std::vector<Message> m_messages;
};
