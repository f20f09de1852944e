/*
 * Maps files into memory, either a file given by name or, when the file name is empty, a map name
 * that stands for a .mmf file in one common folder. OpenMapFile runs the steps in order: open the
 * stream, get a descriptor for the mapping, then map the view. FSize ties them together: 0 asks
 * for the file's current size, which an earlier step fills in for the later ones. The list at the
 * end opens such named mappings from an XML file and finds them by name.
 */
#include "MemMap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <mutex>

#include <pugixml.hpp>

#include "gbkText.h"
#include "programPath.h"

TMemMapFileList* MMFList = nullptr;

namespace {

std::mutex g_folderMutex;
std::filesystem::path g_namedFolder;

bool fileExists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t fdSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

}  // namespace

TMemMapFile::TMemMapFile(std::string FileName, int FileMode, std::string MapName)
    : FFileName(std::move(FileName)), FFileMode(FileMode), FMapName(std::move(MapName)) {}

TMemMapFile::~TMemMapFile() {
    FreeMapping();
}

void TMemMapFile::SetNamedMappingFolder(std::filesystem::path folder) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_namedFolder = std::move(folder);
}

std::filesystem::path TMemMapFile::NamedMappingFolder() {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    // An empty folder means not set yet, so the default is worked out at the first request and
    // kept; setting an empty path brings the default back.
    if (g_namedFolder.empty()) g_namedFolder = platform::resolvePath(platform::programDir(), "data");
    return g_namedFolder;
}

bool TMemMapFile::NamedMappingPath(std::string_view name, std::filesystem::path& path) {
    // The name has to be one plain file name: a '/' would lead into another directory, and c_str()
    // would be cut at a NUL.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    std::string file(name);
    for (char& c : file)
        if (c == '\\') c = '_';  // "Local\Name" style names stay one file name
    if (file == "." || file == "..") return false;
    path = NamedMappingFolder() / (file + ".mmf");
    return true;
}

bool TMemMapFile::OpenMapFile(uint32_t ASize) {
    FSize = ASize;
    if (!AllocFileHandle()) return false;
    return mapAndView();
}

// Maps again with the FSize already known and the stream left open; if that fails, mapAndView
// closes the stream as well.
bool TMemMapFile::Remap() {
    UnmapView();
    CloseMapHandle();
    return mapAndView();
}

// Mapping and view over the open file; on failure nothing stays open.
bool TMemMapFile::mapAndView() {
    if (!AllocFileMapping()) {
        CloseFileHandle();
        return false;
    }
    if (!AllocFileView()) {
        CloseFileHandle();
        CloseMapHandle();
        return false;
    }
    return true;
}

void TMemMapFile::FreeMapping() {
    UnmapView();
    CloseMapHandle();
    CloseFileHandle();
}

int TMemMapFile::FileHandle() const noexcept {
    if (FFileName.empty() || !FFileStream) return -1;
    return FFileStream->Handle();
}

int64_t TMemMapFile::GetPosition() const {
    if (!FFileStream) throw EMMFError("内存映射文件未打开");
    return FFileStream->Position();
}

void TMemMapFile::SetPosition(int64_t Value) {
    if (!FFileStream) throw EMMFError("内存映射文件未打开");
    FFileStream->SetPosition(Value);
}

void TMemMapFile::WriteBuffer(const void* Buffer, size_t Count) {
    if (!FFileStream) throw EMMFError("内存映射文件未打开");
    FFileStream->WriteBuffer(Buffer, Count);
}

bool TMemMapFile::AllocFileHandle() {
    if (FFileName.empty()) return true;  // a named mapping: nothing to open
    try {
        if ((FFileMode & fmCreate) == fmCreate) {
            // The old stream goes first, since make_unique runs before the assignment: a lock it
            // still held could refuse the new open of the same file.
            FFileStream.reset();
            FFileStream = std::make_unique<TFileStream>(FFileName, static_cast<uint16_t>(FFileMode));
        } else {
            if (!fileExists(FFileName)) return false;
            if (!FFileStream)
                FFileStream =
                    std::make_unique<TFileStream>(FFileName, static_cast<uint16_t>(FFileMode & 0xFFFF));
        }
    } catch (const EStreamError&) {
        FFileStream.reset();
        return false;
    }
    if (FSize == 0) {
        const int64_t size = FFileStream->Size();
        // FSize is 32 bits wide: a file of 4294967296 bytes would otherwise become size 0.
        if (size < 0 || size > static_cast<int64_t>(UINT32_MAX)) {  // beyond what Size can say
            FFileStream.reset();
            return false;
        }
        FSize = static_cast<uint32_t>(size);
    }
    return FFileStream->Handle() >= 0;
}

bool TMemMapFile::AllocFileMapping() {
    CloseMapHandle();
    if (FFileName.empty()) {
        // A mapping without a file: its file in the named-mapping folder.
        std::filesystem::path path;
        if (!NamedMappingPath(FMapName, path)) return false;
        int fd;
        // Size 0 attaches to a mapping that must already exist and hold bytes; a given size may
        // create it.
        if (FSize == 0) {
            fd = ::open(path.c_str(), (ReadOnly() ? O_RDONLY : O_RDWR) | O_CLOEXEC);
            if (fd < 0) return false;
            const int64_t size = fdSize(fd);
            if (size <= 0 || size > static_cast<int64_t>(UINT32_MAX)) {
                ::close(fd);
                return false;
            }
            FSize = static_cast<uint32_t>(size);
        } else {
            std::error_code ec;
            std::filesystem::create_directories(path.parent_path(), ec);
            fd = ::open(path.c_str(), ReadOnly() ? (O_RDONLY | O_CLOEXEC) : (O_RDWR | O_CREAT | O_CLOEXEC),
                        0644);
            if (fd < 0) return false;
            const int64_t size = fdSize(fd);
            // For an FSize of 4096, a file of 1024 bytes is grown to 4096, while one of 8192 keeps
            // its length and has its first 4096 bytes mapped. A read-only mapping needs a file
            // that is already long enough.
            if (size < static_cast<int64_t>(FSize) && (ReadOnly() || ::ftruncate(fd, FSize) != 0)) {
                ::close(fd);
                return false;
            }
        }
        FMapFd = fd;
        return true;
    }
    if (!FFileStream || FSize == 0) return false;  // an unnamed, empty file cannot be mapped
    const int fd = FFileStream->Handle();
    const int64_t size = fdSize(fd);
    if (size < 0) return false;
    // Touching mapped pages that lie wholly past the end of the file raises SIGBUS, so the file
    // must reach FSize before the view exists.
    if (size < static_cast<int64_t>(FSize)) {
        // The mapping extends the file; a read-only one cannot.
        if (ReadOnly() || !FFileStream->CanWrite() || ::ftruncate(fd, FSize) != 0) return false;
    }
    // A descriptor of its own lets CloseMapHandle and CloseFileHandle each close theirs. Both
    // share one open file description, and with it the flock, so closing the stream alone does not
    // release the lock. The 3 keeps the copy off the standard descriptors 0 to 2.
    FMapFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return FMapFd >= 0;
}

bool TMemMapFile::AllocFileView() {
    UnmapView();
    if (FMapFd < 0 || FSize == 0) return false;
    const int prot = ReadOnly() ? PROT_READ : (PROT_READ | PROT_WRITE);
    void* p = ::mmap(nullptr, FSize, prot, MAP_SHARED, FMapFd, 0);
    if (p == MAP_FAILED) return false;
    FData = static_cast<uint8_t*>(p);
    return true;
}

void TMemMapFile::UnmapView() {
    if (FData) {
        ::munmap(FData, FSize);
        FData = nullptr;
    }
}

void TMemMapFile::CloseMapHandle() {
    if (FMapFd >= 0) {
        ::close(FMapFd);
        FMapFd = -1;
    }
}

void TMemMapFile::CloseFileHandle() {
    FFileStream.reset();
}

// Opening with size 0 attaches to an existing, non-empty .mmf file; otherwise the answer is -1 and
// the list is unchanged. Names are not compared with earlier entries, so adding one twice gives
// two entries, of which IndexOf finds the first.
int TMemMapFileList::Add(const std::string& S) {
    auto m = std::make_unique<TMemMapFile>(std::string(), 0, S);
    if (!m->OpenMapFile(0)) return -1;
    entries_.emplace_back(S, std::move(m));
    return static_cast<int>(entries_.size()) - 1;
}

int TMemMapFileList::IndexOf(std::string_view S) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (platform::equalsIgnoreAsciiCase(entries_[i].first, S)) return static_cast<int>(i);
    return -1;
}

int TMemMapFileList::LoadMMFConfig(const std::string& AFile) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(AFile.c_str());
    if (!parsed) {
        std::error_code ec;
        if (!std::filesystem::exists(AFile, ec))
            throw EMMFError("mapping list \"" + AFile + "\": no such file");
        throw EMMFError("mapping list \"" + AFile + "\": " + parsed.description() + " at byte " +
                        std::to_string(parsed.offset));
    }
    const pugi::xml_node hq = doc.document_element().child("HQ");
    if (!hq) throw EMMFError("mapping list \"" + AFile + "\": no element \"HQ\" under the document element");
    // Every name is checked before the first mapping opens: a bad list adds nothing.
    std::vector<std::string> names;
    int position = 0;
    for (const pugi::xml_node n : hq.children()) {
        if (n.type() != pugi::node_element) continue;
        // Counts elements from 1, leaving out comments and text, so the number in the message
        // matches the entry's place among the elements.
        ++position;
        const pugi::xml_attribute a = n.attribute("MapName");
        if (!a)
            throw EMMFError("mapping list \"" + AFile + "\": element " + std::to_string(position) + " <" +
                            n.name() + "> of \"HQ\" has no attribute \"MapName\"");
        names.emplace_back(a.value());
    }
    int added = 0;
    // A name that does not open is skipped without an error: three names with one missing file
    // give 2. An empty MapName passes the check above and is dropped here, since NamedMappingPath
    // refuses it.
    for (const std::string& name : names)
        if (Add(name) >= 0) ++added;
    return added;
}
