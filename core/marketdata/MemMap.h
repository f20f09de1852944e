#pragma once
// A file (or a named mapping without a file) mapped whole into memory, MAP_SHARED, so every
// mapping of the file sees the same bytes. Every buffer file of the store owns one, and so do
// the per-stock managers, which also write through its file stream.
//
// A named mapping without a file lives in a file named after the mapping in the named-mapping
// folder (by default data/ under the program folder).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileStream.h"

class EMMFError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMemMapFile {
public:
    // FileMode: the stream's open and sharing mode (FileStream.h), fmCreate to create the file
    // anew; 0 also makes the mapping read-only. Opens nothing.
    TMemMapFile(std::string FileName, int FileMode, std::string MapName);
    virtual ~TMemMapFile();
    TMemMapFile(const TMemMapFile&) = delete;
    TMemMapFile& operator=(const TMemMapFile&) = delete;

    // Opens the file when needed and maps ASize bytes of it: 0 maps the file at its present size
    // (an empty file cannot be mapped); a larger size extends the file with zeros, a smaller one
    // maps its first ASize bytes. False on any failure, leaving nothing open.
    virtual bool OpenMapFile(uint32_t ASize);
    // Maps the open file again at the present Size.
    bool Remap();
    // Unmaps the view, closes the mapping and the file stream.
    void FreeMapping();

    const std::string& FileName() const noexcept { return FFileName; }
    const std::string& MapName() const noexcept { return FMapName; }
    int FileMode() const noexcept { return FFileMode; }
    uint32_t Size() const noexcept { return FSize; }
    uint32_t GetSize() const noexcept { return FSize; }
    // Non-zero while a mapping exists.
    intptr_t MapHandle() const noexcept { return FMapFd < 0 ? 0 : FMapFd; }
    uint8_t* Data() const noexcept { return FData; }
    // The stream's descriptor, or -1 without a file name (or while closed).
    int FileHandle() const noexcept;
    TFileStream* FileStream() const noexcept { return FFileStream.get(); }

    // The stream's position; EMMFError when no stream is open.
    int64_t GetPosition() const;
    void SetPosition(int64_t Value);
    // Writes through the file stream at its position, not through the view. EMMFError without
    // an open stream; the stream's EWriteError on a failed write.
    void WriteBuffer(const void* Buffer, size_t Count);

    // Steps of OpenMapFile and Remap.
    bool AllocFileHandle();
    bool AllocFileMapping();
    bool AllocFileView();
    void UnmapView();
    void CloseMapHandle();
    void CloseFileHandle();

    // Where mappings without a file live. A map name holding '/' or naming "." or ".." is refused.
    static void SetNamedMappingFolder(std::filesystem::path AFolder);
    static std::filesystem::path NamedMappingFolder();
    static bool NamedMappingPath(std::string_view AMapName, std::filesystem::path& APath);

protected:
    bool ReadOnly() const noexcept { return FFileMode == 0; }
    bool mapAndView();

    std::string FFileName;
    uint32_t FSize = 0;
    int FFileMode = 0;
    int FMapFd = -1;  // the mapping's own descriptor (the "mapping handle")
    uint8_t* FData = nullptr;
    std::string FMapName;
    std::unique_ptr<TFileStream> FFileStream;
};

// Named mappings opened for reading, by mapping name (compared without regard to case).
class TMemMapFileList {
public:
    TMemMapFileList() = default;
    // Opens the existing mapping S for reading; its index, or -1 when it cannot be opened.
    int Add(const std::string& S);
    int IndexOf(std::string_view S) const;
    int Count() const noexcept { return static_cast<int>(entries_.size()); }
    const std::string& Strings(int Index) const { return entries_.at(Index).first; }
    TMemMapFile* GetObjects(int Index) const { return entries_.at(Index).second.get(); }
    // Adds the mapping named by the "MapName" attribute of each child element of the "HQ"
    // element under the document element of the XML file AFile, in document order; returns how
    // many could be opened (a name that cannot be opened is left out, as Add leaves it). A file
    // that cannot be read or parsed, a document without "HQ" or a child without "MapName" raise
    // EMMFError naming the file and what is missing, with nothing added.
    int LoadMMFConfig(const std::string& AFile);

private:
    std::vector<std::pair<std::string, std::unique_ptr<TMemMapFile>>> entries_;
};

// Declared for the named mappings; nothing creates it.
extern TMemMapFileList* MMFList;
