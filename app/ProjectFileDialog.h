#pragma once
#include <functional>
#include <string>

// The file chosen in a project file dialog: its full path and its file name.
struct ProjectFileChoice {
    std::string strPath;
    std::string strName;
};

enum class ProjectDialogKind { Open, SaveAs };

// Runs the Open or Save as dialog of project files ("Trawlex projects (*.www)"), opening
// in strFolder. Save as asks nothing before replacing a file and adds no extension.
// False when the dialog was cancelled.
bool RunProjectFileDialog(ProjectDialogKind kind, const std::string& strFolder, ProjectFileChoice& choice);

// Replaces the dialogs by a test's answers (an empty one restores them).
using ProjectFileAnswerer =
    std::function<bool(ProjectDialogKind kind, const std::string& strFolder, ProjectFileChoice& choice)>;
void SetProjectFileAnswerer(ProjectFileAnswerer answerer);
