#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CaptureStore.h"

// What a capture wrote into a destination, as its capture state lists it, or, for a
// copy made before the program kept one, as its report pages do: the saved files, the
// report pages and their pictures, each site's error page, the state itself.
struct CCaptureContents {
    std::vector<std::string> files;   // local paths, below the destination
    std::vector<std::string> starts;  // the start addresses of its sites
    bool bState = false;              // listed by a capture state
    int64_t nSaved = 0;               // files the capture saved from sites
};

// The folder of the destination that holds what the program keeps of a capture.
inline constexpr std::string_view kStateFolder = ".trawlex";

// The capture state of the destination, opened: made anew when bNew (what an earlier
// capture kept goes), made when missing and bCreate. Its folder and files are reached
// through no symbolic link. Throws CStoreError.
std::unique_ptr<CCaptureStore> OpenCaptureState(std::string_view dest, bool bNew, bool bCreate,
                                                CCaptureStore::Check check = CCaptureStore::Check::Integrity);

// How much FindCapture gathers: everything (its state checked whole), or what tells that
// a capture is there (its state's format, its start addresses) without its files and their
// count, which take a read of every task.
enum class CaptureDetail { Files, Presence };

// The capture in the destination; nothing when none is there. Throws CStoreError when its
// state cannot be read.
std::optional<CCaptureContents> FindCapture(std::string_view dest, CaptureDetail detail = CaptureDetail::Files);

// Whether the destination holds anything but a capture's files (and an empty folder).
bool HoldsOtherThings(std::string_view dest, const std::optional<CCaptureContents>& capture);

// Removes the capture's files, then the folders they leave empty, and nothing else:
// nothing outside the destination, nothing through a symbolic link. Returns the local
// paths that could not be removed.
std::vector<std::string> RemoveCapture(std::string_view dest, const CCaptureContents& capture);
