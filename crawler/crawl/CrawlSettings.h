#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include "FetchSettings.h"
#include "FileTypes.h"
#include "TransferTimes.h"

class CTransferObserver;

// What a capture does with the state of the destination: begins one (New), finishes the
// one there, stopped at any point (Continue), or brings it up to date with conditional
// requests (Update).
enum class CaptureMode : uint8_t { New, Continue, Update };

// The limits and filters of a capture.
struct CCrawlSettings {
    CaptureMode mode = CaptureMode::New;
    int64_t lMaxFileSize = 0;
    std::string strTokens;  // "Mots.txt": tokens separated by CR or LF
    std::string strForms;   // "Program.txt": the programmed forms, lines separated by CR or LF
    CFileTypes types;       // "_mime.txt"
    int nMaxLevels = 0;
    int nMaxFiles = 0;
    int nMaxMinutes = 0;
    int nCollectEmail = 0;
    std::time_t timeStart = 0;
    std::string strDest;    // the destination root folder; the report pages lie there
    std::string strAppDir;  // where "_Erreur.htm" is copied from
    CFetchSettings fetch;
    CTransferTimes times;
    CTransferObserver* pArchive = nullptr;  // sees every transfer (a web archive), or none
    // With fetch.bRender: a page is read once its network was idle renderIdle, at the
    // latest renderBound after it was opened.
    std::chrono::milliseconds renderIdle{500};
    std::chrono::milliseconds renderBound{10000};
};
