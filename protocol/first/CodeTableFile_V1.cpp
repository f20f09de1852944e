/*
 * Turns a code-table reply into the bytes of a market's table file and swaps them in on disk.
 * BuildCodeTableFile works purely in memory and reports what it dropped; WriteCodeTableFile calls
 * it first, gives up when there is nothing to store, and only then touches the disk. The disk
 * steps run in a fixed order: write a temporary file, flush it, close it, rename it over the
 * target. Messages gather in the caller's Log, one per line.
 */
#include "CodeTableFile_V1.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "MemRW.h"
#include "programPath.h"
#include "stkType.h"

namespace fs = std::filesystem;

// Records go to the file as raw memory, so this layout is the file format; a change to the struct
// has to stop the build.
static_assert(sizeof(TstkCodeNameEx) == 22);
static_assert(offsetof(TstkCodeNameEx, Name) == 6);
static_assert(offsetof(TstkCodeNameEx, SimpCode) == 14);

TCodeTableBuild BuildCodeTableFile(std::u16string_view Text) {
    TCodeTableBuild r;
    r.HasRows = HasReplyRows(Text);
    std::vector<TstkCodeNameEx> records;
    TReplyRowReader reader(Text);
    std::u16string_view row;
    while (reader.Next(row)) {
        // The walk goes on past the capacity so that the surplus is counted in full and a
        // malformed later row is still reported: 3005 good rows give 3001 records and RowsLeftOut
        // 4.
        if (static_cast<int>(records.size()) >= C_CODE_TABLE_CAPACITY) {
            ++r.RowsLeftOut;
            continue;
        }
        TstkCodeNameEx rec{};
        rec.Code.Assign(Utf16ToAnsi(GetDataByIndex(row, 0)));
        rec.Name.Assign(Utf16ToAnsi(GetDataByIndex(row, 1)));
        rec.SimpCode.Assign(Utf16ToAnsi(GetDataByIndex(row, 2)));
        records.push_back(rec);
    }
    r.Refusal = reader.Describe("code table");
    r.Records = static_cast<int>(records.size());
    // The leading count is in bytes, not records: two records give 44 and a file of 48 bytes.
    const uint32_t count = static_cast<uint32_t>(records.size() * sizeof(TstkCodeNameEx));
    r.Bytes.resize(4 + count);
    std::memcpy(r.Bytes.data(), &count, 4);
    if (count) std::memcpy(r.Bytes.data() + 4, records.data(), count);
    return r;
}

fs::path CodeTableFileName(const fs::path& ProgramDir, uint8_t Market) {
    if (Market == MARKET_SH) return platform::resolvePath(ProgramDir, "data/sh/codenameex.dat");
    if (Market == MARKET_SZ) return platform::resolvePath(ProgramDir, "data/sz/codenameex.dat");
    return {};
}

namespace {

void addLine(std::string& log, const std::string& line) {
    if (line.empty()) return;
    if (!log.empty()) log += '\n';
    log += line;
}

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        // A signal that interrupts the write before any byte went out only repeats it; other
        // errors leave errno for the caller's message. A short write just moves p on.
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

bool WriteCodeTableFile(const fs::path& File, std::u16string_view Text, std::string& Log) {
    const TCodeTableBuild b = BuildCodeTableFile(Text);
    addLine(Log, b.Refusal);
    if (b.RowsLeftOut)
        addLine(Log, "code table " + File.filename().string() + ": " + std::to_string(b.RowsLeftOut) +
                         " row(s) past the " + std::to_string(C_CODE_TABLE_CAPACITY) +
                         " records it holds left out");
    if (!b.HasRows) {
        addLine(Log, "code table " + File.filename().string() + ": reply without rows, file left as it was");
        return false;
    }
    if (b.Records == 0) {
        addLine(Log,
                "code table " + File.filename().string() + ": no row could be read, file left as it was");
        return false;
    }
    std::error_code ec;
    // The error code is not looked at here: if the folder is still absent, the open below fails
    // and logs the reason.
    fs::create_directories(File.parent_path(), ec);
    // The temporary file shares the target's folder because rename cannot cross file systems; the
    // process id keeps two processes off the same name.
    const fs::path tmp =
        File.parent_path() / (File.filename().string() + ".tmp" + std::to_string(::getpid()));
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        addLine(Log, "code table " + File.string() + ": cannot create " + tmp.string() + ": " +
                         std::strerror(errno));
        return false;
    }
    const bool ok = writeAll(fd, b.Bytes.data(), b.Bytes.size()) && ::fsync(fd) == 0;
    // Saved at once, since close and unlink may overwrite errno before the message is made.
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        addLine(Log, "code table " + File.string() + ": write failed: " + std::strerror(err));
        return false;
    }
    if (::rename(tmp.c_str(), File.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        addLine(Log, "code table " + File.string() + ": cannot replace: " + std::strerror(e));
        return false;
    }
    return true;
}
