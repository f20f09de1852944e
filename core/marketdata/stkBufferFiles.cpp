/*
 * Carries the parts of the buffer-file templates that do not depend on the record type: log lines,
 * the size check, path handling, code text, positioned I/O and the error throws. When the
 * templates open a file at its present size, they pass the mapped size and header to
 * headerDisagreement; a non-empty reason makes them drop the view and call setAsideDamaged, and on
 * True they map a new file under the same name. The only shared state is the log receiver, an
 * atomic pointer that the log helpers reach through logf.
 */
#include "stkBufferFiles.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "programPath.h"

namespace fs = std::filesystem;

namespace bufferfile {

namespace {
std::atomic<TBuffFileLogProc> g_logProc{nullptr};

template <class... A>
void logf(const char* AFormat, A... AArgs) {
    // Loaded once, so the null test and the call use the same receiver even if another thread
    // swaps it in between. A replaced receiver can therefore still get a late line.
    const TBuffFileLogProc proc = g_logProc.load();
    if (!proc) return;
    char text[1024];
    const int n = std::snprintf(text, sizeof text, AFormat, AArgs...);
    if (n < 0) return;
    try {
        // snprintf returns the length it wanted, not what it stored: for a 1500-character line the
        // view is cut to the 1023 characters in the buffer.
        proc(std::string_view(text, std::min(size_t(n), sizeof text - 1)));
    } catch (...) {
        // A failing log never fails the store.
    }
}
}  // namespace

TBuffFileLogProc SetBuffFileLogProc(TBuffFileLogProc AProc) noexcept {
    return g_logProc.exchange(AProc);
}
bool BuffFileLogging() noexcept {
    return g_logProc.load() != nullptr;
}

void LogReset(size_t ACount, const std::string& AFile) {
    logf("BuffFile is ResetBuffer (Count=%zu)=>%s", ACount, AFile.c_str());
}

void LogResized(size_t ACount, uint64_t ASize, const std::string& AFile) {
    logf("BuffFile is resized (Count=%zu, Size=%llu) => \"%s\"", ACount,
         static_cast<unsigned long long>(ASize), AFile.c_str());
}

void LogCannotOpen(const std::string& AFile) {
    logf("BuffFile cannot be opened, left as it is => \"%s\"", AFile.c_str());
}

void LogBuildIndex(int64_t AMilliseconds, const std::string& AFile) {
    logf("(%lld)BuffFile is BuildIndex => \"%s\"", static_cast<long long>(AMilliseconds), AFile.c_str());
}

void LogSetUp(size_t ACount, uint32_t ADate, const std::string& AFile, const std::string& AWhy) {
    logf("BuffFile is set up for the code list (Count=%zu, Date=%u): %s => \"%s\"", ACount, unsigned(ADate),
         AWhy.c_str(), AFile.c_str());
}

std::string headerDisagreement(uint64_t ASize, const TstkDataHeaderFull* AHead, uint64_t ARecSize,
                               bool ACheckLen) {
    constexpr uint64_t H = sizeof(TstkDataHeaderFull);
    char text[160];
    if (!AHead) {
        std::snprintf(text, sizeof text, "%llu bytes, shorter than the %llu-byte header",
                      static_cast<unsigned long long>(ASize), static_cast<unsigned long long>(H));
        return text;
    }
    // Widened to 64 bits so that the products below cannot wrap at 32 bits.
    const uint64_t count = AHead->Count, len = AHead->Len, pos = AHead->DataPos;
    if (count == 0 && len == 0 && pos == 0) return {};
    if (pos != H) {
        std::snprintf(text, sizeof text, "records at %llu, not after the header",
                      static_cast<unsigned long long>(pos));
        return text;
    }
    // The size must match exactly, so surplus bytes at the end disagree as much as missing ones.
    // Ten records of 100 bytes need Len 1000 and a file of 149 + 1000 = 1149 bytes.
    if ((ACheckLen && len != count * ARecSize) || H + count * ARecSize != ASize) {
        std::snprintf(text, sizeof text, "%llu bytes, the header says %llu records of %llu bytes (Len %llu)",
                      static_cast<unsigned long long>(ASize), static_cast<unsigned long long>(count),
                      static_cast<unsigned long long>(ARecSize), static_cast<unsigned long long>(len));
        return text;
    }

    return {};
}

bool setAsideDamaged(const std::string& AFile, const std::string& AWhy) {
    std::error_code ec;
    const fs::path aside = platform::setAside(AFile, ".bad", ec);
    if (aside.empty()) {
        logf("BuffFile is damaged (%s) and cannot be set aside (%s) => \"%s\"", AWhy.c_str(),
             ec.message().c_str(), AFile.c_str());
        return false;
    }
    logf("BuffFile is damaged (%s), set aside as \"%s\" => \"%s\"", AWhy.c_str(), aside.string().c_str(),
         AFile.c_str());
    return true;
}

std::string resolveStoreFile(const std::string& AFile) {
    // Works on the text alone, without the disk: a/./b/../c becomes a/c.
    fs::path p = fs::path(AFile).lexically_normal();
    if (p.is_relative()) {
        std::error_code ec;
        const fs::path abs = fs::absolute(p, ec);
        if (ec) return AFile;
        p = abs.lexically_normal();
    }
    // The part below the root: /data/x gives data/x. A bare root leaves nothing to resolve.
    const std::string rest = p.relative_path().string();
    if (rest.empty()) return AFile;
    try {
        return platform::resolvePath(p.root_path(), rest).string();
    } catch (const std::invalid_argument&) {
        return AFile;  // ".." above the root: nothing to resolve
    }
}

void ensureParentDir(const std::string& AFile) {
    const fs::path dir = fs::path(AFile).parent_path();
    if (dir.empty()) return;
    std::error_code ec;
    // The test reports errors through ec and then counts as "no folder"; create_directories has no
    // ec, so a failure there throws to the caller.
    if (!fs::is_directory(dir, ec)) fs::create_directories(dir);
}

std::string codeText(const TstkLCode& ACode) {
    return ACode.ToString();
}

std::string codeText(const TstkCode& ACode) {
    const std::string_view raw = stktext::untilNul(ACode.Data, sizeof ACode.Data);
    for (unsigned char c : raw)
        if (c >= 0x80) return ACode.ToString();  // GBK text: the field's own trimming
    // Trims blanks and control bytes at both ends; an all-blank field ends with b == e and gives
    // an empty text.
    size_t b = 0, e = raw.size();
    while (b < e && static_cast<unsigned char>(raw[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(raw[e - 1]) <= ' ') --e;
    return std::string(raw.substr(b, e - b));
}

namespace {
// Repeats a positioned transfer until all of ALen bytes have moved; False at an error or the end.
template <class Op>
bool transferAll(Op AOp, size_t ALen) noexcept {
    // Bytes moved so far, handed to AOp as its offset: if 60 of 100 bytes move, the next call
    // starts at 60 and asks for 40.
    size_t done = 0;
    while (done < ALen) {
        const ssize_t n = AOp(done);
        // Interrupted by a signal before anything moved: the same offset is tried again.
        if (n < 0 && errno == EINTR) continue;
        // Zero must stop the loop too, or a read at the end of the file would repeat forever.
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}
}  // namespace

// The position is passed explicitly, so the descriptor's own offset neither matters nor moves.
// After False, ABuf may be partly filled.
bool preadAll(int AFd, int64_t APos, void* ABuf, size_t ALen) noexcept {
    auto* p = static_cast<uint8_t*>(ABuf);
    return transferAll([&](size_t done) { return ::pread(AFd, p + done, ALen - done, APos + int64_t(done)); },
                       ALen);
}

// Not atomic: after False, a leading part of the range may already be written.
bool pwriteAll(int AFd, int64_t APos, const void* ABuf, size_t ALen) noexcept {
    const auto* p = static_cast<const uint8_t*>(ABuf);
    return transferAll(
        [&](size_t done) { return ::pwrite(AFd, p + done, ALen - done, APos + int64_t(done)); }, ALen);
}

namespace {
std::string rangeText(const char* what, const std::string& file, int64_t pos, uint64_t len, uint64_t size) {
    // Holds three 20-digit numbers with their labels; the file name is joined as a string, so a
    // long path is not cut.
    char tail[96];
    std::snprintf(tail, sizeof tail, " Pos=%lld Len=%llu FileSize=%llu", static_cast<long long>(pos),
                  static_cast<unsigned long long>(len), static_cast<unsigned long long>(size));
    return std::string(what) + " File=" + file + tail;
}
}  // namespace

void throwInitFailed(const std::string& AFile) {
    throw EBufferFileError(AFile + " 初始化文件异常");
}

void throwReadFailed(const std::string& AFile, int64_t APos, uint64_t ALen, uint64_t ASize) {
    throw EBufferFileError(rangeText("读文件异常", AFile, APos, ALen, ASize));
}

void throwWriteFailed(const std::string& AFile, int64_t APos, uint64_t ALen, uint64_t ASize) {
    throw EBufferFileError(rangeText("写文件异常", AFile, APos, ALen, ASize));
}

}  // namespace bufferfile
