#pragma once
// The main program's close step that installs a pending update prepared by someone else: when
// update/NewUpdate.dat exists, every file of update/download.xml is copied from the update
// folder into the program folder, the marker is deleted and the version file records the
// list's version and date. Plain C++; the main window calls it after saving its layout sizes.
#include <filesystem>
#include <string>
#include <vector>

struct TPendingUpdateOutcome {
    bool markerFound = false;  // false: nothing was looked at
    bool applied = false;      // the list was read and its files were handled
    std::vector<std::string> replaced;
    std::vector<std::string> skipped;  // locked or failed files: their old content stays in place
    std::vector<std::string> errors;   // for the log; nothing is shown to the user
};

// `programDir`: the main program's folder (update/ and config/version.xml are below it).
TPendingUpdateOutcome ApplyPendingUpdate(const std::filesystem::path& programDir);
