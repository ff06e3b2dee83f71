#pragma once
#include <QTemporaryDir>

#include <string>

// A fresh application folder for one test, removed with it.
class TempAppFolder {
public:
    std::string Path() const;
    std::string PathOf(const std::string& name) const;
    // The whole file, or "<missing>" when it cannot be read.
    std::string Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& text) const;
    bool Exists(const std::string& name) const;

private:
    QTemporaryDir m_dir;
};
