/*
 * Opens a file stream at most once, creating its folder and file beforehand; Close drops the
 * stream, after which Open works again.
 */
#include "stkClassBase.h"

#include <filesystem>

void TstkFile::Open(uint16_t AMode) {
    if (FActive) return;
    const std::filesystem::path path(FFileName);
    if (path.has_parent_path() && !std::filesystem::exists(path.parent_path()))
        std::filesystem::create_directories(path.parent_path());
    CreateEmptyFile(FFileName);
    FFile = std::make_unique<TFileStream>(FFileName, AMode);
    FActive = true;
}

void TstkFile::Close() {
    FFile.reset();
    FActive = false;
}
