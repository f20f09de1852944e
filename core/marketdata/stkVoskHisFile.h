#pragma once
// The per-user history file of the stock diagnosis (UserData/<user id>/vosk.dat): the 149-byte
// header and Count records of TVoskDiskRecord. The file stays open while the object lives and
// others may not write it meanwhile.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileStream.h"
#include "MREWSync.h"
#include "dateTime.h"
#include "stkType.h"

// A history record as stored: the stock code, the diagnosis date-time and the score.
#pragma pack(push, 1)
struct TVoskDiskRecord {
    TstkCode Code;
    TDateTime Date;
    float Score;
};
#pragma pack(pop)
static_assert(sizeof(TVoskDiskRecord) == 18);

class TVoskHisFile {
public:
    struct TVoskRecord {
        std::string Code;
        TDateTime Date = 0;
        float Score = 0;
    };

    // Creates the folder and the file when missing; a file shorter than a header gets the class's
    // header (Version 1, FileType 100, DataPos 149). EFOpenError / EFCreateError when the file
    // cannot be opened (e.g. another open writes it); EReadError when the header's Count or Len
    // does not match what the file holds (the file is left as it is).
    explicit TVoskHisFile(const std::string& AFileName);
    TVoskHisFile(const TVoskHisFile&) = delete;
    TVoskHisFile& operator=(const TVoskHisFile&) = delete;

    // The file of AUserId under AProgramDir; std::invalid_argument when the id is not a plain
    // folder name (IsPlainFolderName).
    static std::string UserFileName(const std::string& AProgramDir, std::string_view AUserId);

    void LockRead() { FCS.BeginRead(); }
    void UnlockRead() { FCS.EndRead(); }
    void LockWrite() { FCS.BeginWrite(); }
    void UnlockWrite() { FCS.EndWrite(); }

    const std::string& FileName() const noexcept { return FFile->FileName(); }

    std::vector<TVoskRecord> Data;
    TstkDataHeaderFull Head{};

private:
    TMultiReadExclusiveWriteSynchronizer FCS;
    std::unique_ptr<TFileStream> FFile;
};
