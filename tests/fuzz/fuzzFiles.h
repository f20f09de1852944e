#pragma once
// Helpers of the fuzz targets that read store files as found on disk.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzzfiles {

// A scratch folder of this process, removed at exit. Call it before the store objects are made,
// so that it is destroyed after them and the folder goes last.
inline const std::filesystem::path& scratchRoot(const char* prefix) {
    static const std::filesystem::path p =
        std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(::getpid()));
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    } cleanup;
    return p;
}

// Writes the fuzz input as a whole file, creating its folder.
inline void putFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzzfiles
