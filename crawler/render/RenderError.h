#pragma once
#include <stdexcept>
#include <string>

// Why the browser that runs the pages' scripts cannot be used: it is missing, did not
// start, or did not answer. The message is whole, for the user: it names the package.
struct CRenderError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline CRenderError BrowserUnusable(const std::string& strProgram, const std::string& reason)
{
    return CRenderError("Running the pages' scripts needs Chromium (the Debian package chromium): " + strProgram +
                        " " + reason);
}
