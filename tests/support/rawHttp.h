#pragma once
// HTTP on a plain socket to 127.0.0.1, for tests of servers: the request goes out byte for byte
// (so a test sends exactly what a hostile client would, which no client library does), and the
// answer is read until the server closes the connection.
#include <cstdint>
#include <map>
#include <string>

namespace testsupport {

struct THttpAnswer {
    int status = 0;                              // 0: no answer that reads as HTTP/1.1
    std::map<std::string, std::string> headers;  // the first of each, names in lower case
    std::string body;
    std::string raw;  // every byte received
    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Sends ARequest to 127.0.0.1:APort and reads until the server closes or ATimeoutMs pass.
THttpAnswer rawHttpExchange(uint16_t APort, const std::string& ARequest, int ATimeoutMs = 60000);
// "AMETHOD ATARGET HTTP/1.1" with a Host header, asking the server to close after its answer.
std::string httpRequest(const std::string& ATarget, const char* AMethod = "GET");

}  // namespace testsupport
