// Starts the desktop program in the user's own application folder, made from the
// shipped one on first start.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UserFolder.h"

namespace fs = std::filesystem;

namespace {

// Installed: share/trawlex/appfolder beside bin/. In the build tree: the source's.
fs::path ShippedFolder(const fs::path& programDir)
{
    // The relative path is fixed at build time. Passing the error code keeps is_directory from
    // throwing, so an unreadable path counts as absent.
    const fs::path installed = programDir / TRAWLEX_SHIPPED_FROM_BIN;
    std::error_code ec;
    return fs::is_directory(installed, ec) ? installed : fs::path(TRAWLEX_SOURCE_APPFOLDER);
}

}  // namespace

int main(int argc, char* argv[])
{
    std::error_code ec;
    // /proc/self/exe links to the running program, so its folder is found whatever the working
    // directory or the name used to start it.
    const fs::path programDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) {
        std::fprintf(stderr, "trawlex: cannot find its own folder: %s\n", ec.message().c_str());
        return EXIT_FAILURE;
    }
    const fs::path user = UserAppFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (user.empty()) {
        std::fprintf(stderr, "trawlex: neither XDG_DATA_HOME nor HOME is set\n");
        return EXIT_FAILURE;
    }
    if (!FillUserFolder(ShippedFolder(programDir), user, ec)) {
        std::fprintf(stderr, "trawlex: cannot prepare %s: %s\n", user.c_str(), ec.message().c_str());
        return EXIT_FAILURE;
    }
    // The user's folder becomes the working directory, which the started program inherits across
    // execv.
    if (chdir(user.c_str()) != 0) {
        std::perror(("trawlex: " + user.string()).c_str());
        return EXIT_FAILURE;
    }
    const std::string program = (programDir / "vesk").string();
    // argv[0] becomes vesk's full path and the other arguments pass through unchanged; execv needs
    // the final null entry.
    std::vector<char*> args{const_cast<char*>(program.c_str())};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    // execv returns only when it fails.
    std::perror(("trawlex: " + program).c_str());
    return EXIT_FAILURE;
}
