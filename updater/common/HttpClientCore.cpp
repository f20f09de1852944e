/*
 * Builds GET requests and cuts the received byte stream into responses, matched in order to the
 * missions in FQueue. PushBuff has two states, told apart by FReceiveHeader: it gathers bytes in
 * tmpBuff until a whole header is there, then hands body bytes to FOnFinishPack piece by piece. A
 * finished mission leaves the queue before FCheckReadyToList runs. Both callbacks may call Reset
 * or Clear, and a changed FGeneration tells the loop to stop touching its old state.
 */
#include "HttpClientCore.h"

#include "gbkText.h"

#include <algorithm>
#include <cstring>

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

constexpr std::string_view kStatusPrefix = "HTTP/";

}  // namespace

std::string BuildRequest(std::string_view host, uint16_t port, std::string_view path, int32_t AFrom,
                         int32_t ATo, std::string_view AReferer, std::string_view ACookie) {
    std::string r;
    r.reserve(256);
    r.append("GET ").append(path).append(" HTTP/1.1\r\n");
    // Only an IPv6 address contains a colon here, since the port comes separately; it needs
    // brackets so that its colons are not read as the start of a port.
    const bool v6 = host.find(':') != std::string_view::npos;
    r.append("Host: ").append(v6 ? "[" : "").append(host).append(v6 ? "]" : "");
    if (port != 80) r.append(":").append(std::to_string(port));
    r.append("\r\n");
    if (!AReferer.empty()) r.append("Referer: ").append(AReferer).append("\r\n");
    r.append("Accept: */*\r\n");
    r.append("User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n");
    r.append("Connection: Keep-Alive\r\n");
    if (!ACookie.empty()) r.append("Set Cookie:0 ").append(ACookie).append("\r\n");
    // From 100 and to 199 give "bytes=100-199"; from 100 and to 0 give "bytes=100-", the rest of
    // the file. With a start of 0 no Range is sent, whatever ATo says.
    if (AFrom > 0) {
        r.append("Range: bytes=").append(std::to_string(AFrom)).append("-");
        if (AFrom < ATo) r.append(std::to_string(ATo));
        r.append("\r\n");
    }
    r.append("\r\n");
    return r;
}

TKelvBuffToHttpResponse::TKelvBuffToHttpResponse(void* AData) : FData(AData) {
    Reset();
}

TKelvBuffToHttpResponse::~TKelvBuffToHttpResponse() {
    Clear();
}

// The head mission stays in FQueue, so the next header fills it again from a count of zero.
// tmpBuff keeps its memory; FRemainLength alone says how much of it is valid.
void TKelvBuffToHttpResponse::Reset() {
    FRemainLength = 0;
    FReceiveHeader = true;
    FWaitForResponse = false;
    if (FHeader) {
        // The response under way is forgotten; its mission starts afresh when it is sent again.
        FHeader->ReceivedLenth = 0;
        FHeader->BodyLength = 0;
        FHeader->ResponseCode.clear();
        FHeader->Version.clear();
        FHeader->ExtObj.reset();
        FHeader = nullptr;
    }
    ++FGeneration;
}

void TKelvBuffToHttpResponse::Clear() {
    // Cleared first so that Reset skips the mission, which is freed with the queue just below. A
    // body handler that calls Clear must not use its Header argument afterwards.
    FHeader = nullptr;
    Reset();
    FQueue.clear();
}

bool TKelvBuffToHttpResponse::Fail(std::string text) {
    FLastError = std::move(text);
    return false;
}

void TKelvBuffToHttpResponse::ParseHeader(std::string_view header, TKelvHttpMission& m) {
    size_t eol = header.find("\r\n");
    std::string_view status = header.substr(0, eol);
    if (status.substr(0, kStatusPrefix.size()) != kStatusPrefix)
        throw EHttpResponseError("no HTTP status line");
    // In "HTTP/1.1 200 OK" the blank is at 8, the code at 9 to 11, and position 12 must be a blank
    // or the end of the line. A code of two or four digits is therefore refused.
    size_t blank = status.find(' ');
    if (blank == std::string_view::npos || blank + 4 > status.size() ||
        !std::all_of(status.begin() + blank + 1, status.begin() + blank + 4,
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        (blank + 4 < status.size() && status[blank + 4] != ' '))
        throw EHttpResponseError("malformed status line: " + std::string(status.substr(0, 64)));
    // The prefix holds no blank, so blank is at least 5 and the length cannot go below zero; the
    // example above gives "1.1".
    m.Version = std::string(status.substr(kStatusPrefix.size(), blank - kStatusPrefix.size()));
    m.ResponseCode = std::string(status.substr(blank + 1, 3));

    bool haveLength = false;
    uint64_t length = 0;
    size_t pos = eol == std::string_view::npos ? header.size() : eol + 2;
    while (pos < header.size()) {
        size_t end = header.find("\r\n", pos);
        if (end == std::string_view::npos) end = header.size();
        std::string_view line = header.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty()) break;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        if (platform::equalsIgnoreAsciiCase(name, "Content-Length")) {
            // Eighteen digits stay below 2^64, so the sum that follows cannot overflow. Signs,
            // inner blanks and an empty value are refused.
            if (value.empty() || value.size() > 18 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                throw EHttpResponseError("bad Content-Length: " + std::string(value.substr(0, 32)));
            uint64_t v = 0;
            for (char c : value) v = v * 10 + uint64_t(c - '0');
            // A repeated header with the same value is accepted; with two different values the end
            // of the body would be ambiguous.
            if (haveLength && v != length) throw EHttpResponseError("conflicting Content-Length values");
            haveLength = true;
            length = v;
        } else if (platform::equalsIgnoreAsciiCase(name, "Transfer-Encoding") &&
                   !platform::equalsIgnoreAsciiCase(value, "identity")) {
            // Refused even beside a Content-Length, because the body would then contain chunk
            // framing that PushBuff would pass on as file data.
            throw EHttpResponseError("unsupported Transfer-Encoding: " + std::string(value.substr(0, 32)));
        }
    }
    const char c0 = m.ResponseCode[0];
    // These responses have no body in HTTP, so a Content-Length on a 304, which describes the file
    // and not this message, must not make PushBuff wait for bytes.
    if (c0 == '1' || m.ResponseCode == "204" || m.ResponseCode == "304") {
        m.BodyLength = 0;
    } else if (!haveLength) {
        // A body delimited by the end of the connection cannot be told from a broken one.
        throw EHttpResponseError("response " + m.ResponseCode + " without Content-Length");
    } else {
        m.BodyLength = length;
    }
}

bool TKelvBuffToHttpResponse::PushBuff(const void* Buffer, size_t BufferLen) {
    FLastError.clear();
    // Remembered so that each return from a callback can be checked: after Reset or Clear, FHeader
    // is null and the mission may be freed.
    const uint64_t generation = FGeneration;
    const char* p = static_cast<const char*>(Buffer);
    size_t n = BufferLen;
    std::string carried;  // body bytes that came behind a header
    for (;;) {
        if (FReceiveHeader) {
            if (n == 0 && FRemainLength == 0) return true;
            if (tmpBuff.size() < FRemainLength + n) tmpBuff.resize(FRemainLength + n);
            if (n) std::memcpy(tmpBuff.data() + FRemainLength, p, n);
            FRemainLength += n;
            n = 0;
            const std::string_view held(tmpBuff.data(), FRemainLength);
            // Compares only as many bytes as have arrived, so "HT" passes and waits for more while
            // "abc" fails at once instead of filling the buffer.
            const size_t cmp = std::min(held.size(), kStatusPrefix.size());
            if (held.substr(0, cmp) != kStatusPrefix.substr(0, cmp)) {
                if (FQueue.empty()) return Fail("MissionQueue Empty");
                return Fail("bytes that are no HTTP response");
            }
            size_t end = held.find("\r\n\r\n");
            if (end == std::string_view::npos) {
                // The limit applies only while the empty line has not been found; it stops a
                // header that never ends from growing tmpBuff.
                if (FRemainLength > kMaxHeader) return Fail("response header too long");
                return true;
            }
            if (FQueue.empty()) return Fail("MissionQueue Empty");
            FHeader = FQueue.front().get();
            try {
                ParseHeader(held.substr(0, end + 4), *FHeader);
            } catch (const std::exception& e) {
                FHeader = nullptr;
                return Fail(e.what());
            }
            if (FOnHeader) FOnHeader(end + 4, FHeader->BodyLength);
            // Copied out because tmpBuff may be resized and overwritten when a following header is
            // gathered. From here p and n describe the body bytes in the copy.
            carried.assign(held.substr(end + 4));
            FRemainLength = 0;
            FReceiveHeader = false;
            p = carried.data();
            n = carried.size();
        }

        // With a BodyLength of 10, a push of 4 bytes leaves a need of 6; a push of 8 then
        // completes the body and leaves 2 bytes for the next response. A BodyLength of 0 completes
        // at once, with an empty piece for the handler.
        const uint64_t need = FHeader->BodyLength - FHeader->ReceivedLenth;
        if (n < need) {
            if (n == 0) return true;
            if (FOnFinishPack) {
                try {
                    FOnFinishPack(this, *FHeader, FHeader->ExtObj, p, uint32_t(n), FData);
                } catch (const std::exception& e) {
                    // The piece counts as received although the handler failed, unless the handler
                    // reset everything, in which case FHeader is no longer valid.
                    if (generation == FGeneration) FHeader->ReceivedLenth += n;
                    return Fail(std::string("body handler: ") + e.what());
                }
                if (generation != FGeneration) return true;
            }
            FHeader->ReceivedLenth += n;
            return true;
        }

        // The last piece: the response completes whatever the handler does.
        if (FOnFinishPack) {
            try {
                FOnFinishPack(this, *FHeader, FHeader->ExtObj, p, uint32_t(need), FData);
            } catch (...) {
            }
            if (generation != FGeneration) return true;
        }
        p += need;
        n -= need;
        // Mission, object and state flags are settled before FCheckReadyToList, so the callback
        // sees the next mission at the head and a parser ready for a new header.
        std::unique_ptr<TKelvHttpMission> done = std::move(FQueue.front());
        FQueue.pop_front();
        FHeader = nullptr;
        done->ExtObj.reset();
        done.reset();
        FWaitForResponse = false;
        FReceiveHeader = true;
        if (FCheckReadyToList) {
            FCheckReadyToList();
            if (generation != FGeneration) return true;
        }
        if (n == 0) return true;
        // Bytes of a following response: kept as its start.
        if (n > 0 && p >= carried.data() && p < carried.data() + carried.size()) {
            // Goes through a second string because p points into carried itself.
            std::string rest(p, n);
            carried.swap(rest);
            p = carried.data();
        }
    }
}
