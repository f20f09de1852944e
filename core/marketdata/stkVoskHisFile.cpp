/*
 * Resolves and opens one user's history file and loads its records into memory. The constructor
 * does all the work in order: it opens or creates the file, writes a fresh header if none fits,
 * otherwise checks the stored one and copies the records into Data. FFile keeps the stream open
 * afterwards.
 */
#include "stkVoskHisFile.h"

#include <filesystem>
#include <stdexcept>

#include "programPath.h"
#include "stkBufferFiles.h"
#include "stkDayFiles.h"

namespace fs = std::filesystem;

namespace {
constexpr uint32_t kHead = sizeof(TstkDataHeaderFull);
constexpr uint32_t kMaxRecords = 1000000;
}  // namespace

std::string TVoskHisFile::UserFileName(const std::string& AProgramDir, std::string_view AUserId) {
    if (!IsPlainFolderName(AUserId)) throw std::invalid_argument("invalid user id");
    std::string base = AProgramDir;
    if (!base.empty() && base.back() != '/') base += '/';
    return base + "UserData/" + std::string(AUserId) + "/vosk.dat";
}

TVoskHisFile::TVoskHisFile(const std::string& AFileName) {
    const std::string name = bufferfile::resolveStoreFile(AFileName);
    bufferfile::ensureParentDir(name);
    std::error_code ec;
    if (fs::exists(name, ec))
        FFile = std::make_unique<TFileStream>(name, fmOpenReadWrite | fmShareDenyWrite);
    else
        FFile = std::make_unique<TFileStream>(name, fmCreate | fmShareDenyWrite);
    const int64_t size = FFile->Size();
    if (size < kHead) {
        Head = TstkDataHeaderFull{};
        Head.Version = 1;
        Head.FileType = 100;
        Head.DataPos = kHead;
        FFile->SetPosition(0);
        FFile->WriteBuffer(&Head, kHead);
        return;
    }
    FFile->SetPosition(0);
    FFile->ReadBuffer(&Head, kHead);
    // Widened to 64 bits before multiplying, so a large Count cannot wrap. Ten records of 18 bytes
    // need a Len of 180 and a file of at least 329 bytes.
    const uint64_t len = uint64_t(Head.Count) * sizeof(TVoskDiskRecord);
    if (Head.Count > kMaxRecords || len != Head.Len || kHead + len > uint64_t(size))
        throw EReadError("Stream read error");
    // Sized after the check, so a damaged Count cannot request a huge buffer.
    std::vector<TVoskDiskRecord> disk(Head.Count);
    if (len != 0) FFile->ReadBuffer(disk.data(), size_t(len));
    Data.reserve(disk.size());
    for (const TVoskDiskRecord& r : disk) Data.push_back({r.Code.ToString(), r.Date, r.Score});
}
