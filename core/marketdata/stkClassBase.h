#pragma once
// The smallest base classes of the store: an object with its own multi-reader, single-writer
// lock, and such an object over one file stream.
#include <memory>
#include <string>

#include "FileStream.h"
#include "MREWSync.h"

class TstkObject {
public:
    TstkObject() = default;
    virtual ~TstkObject() = default;
    TstkObject(const TstkObject&) = delete;
    TstkObject& operator=(const TstkObject&) = delete;

    void LockRead() { FMREW.BeginRead(); }
    void UnlockRead() { FMREW.EndRead(); }
    void LockWrite() { FMREW.BeginWrite(); }
    void UnlockWrite() { FMREW.EndWrite(); }

protected:
    TMultiReadExclusiveWriteSynchronizer FMREW;
};

class TstkFile : public TstkObject {
public:
    explicit TstkFile(std::string AFileName) : FFileName(std::move(AFileName)) {}
    ~TstkFile() override = default;

    // Nothing when Active. Otherwise creates the missing folders and an empty file when there is
    // none, and opens the file with AMode (by default for reading, others may read and write).
    // The stream's EFOpenError / EFCreateError (and a folder that cannot be created:
    // std::filesystem::filesystem_error) reach the caller.
    void Open(uint16_t AMode = fmOpenRead | fmShareDenyNone);
    void Close();

    const std::string& FileName() const noexcept { return FFileName; }
    bool Active() const noexcept { return FActive; }
    TFileStream* File() const noexcept { return FFile.get(); }

protected:
    std::string FFileName;
    std::unique_ptr<TFileStream> FFile;
    bool FActive = false;
};
