// A store file as found on disk, mapped and read the way a loader does: header, then the
// records the header promises, only as far as the mapped bytes reach.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MemMap.h"
#include "stkQuickIndex.h"
#include "stkType.h"

// Writes the input to a per-process file, maps it, and enters each promised record's address in an
// index that is kept across inputs. Those addresses point into the view, so they are cleared
// before the mapping is changed or released. The last steps grow the file and map it again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz-store-" + std::to_string(::getpid()) + ".dat"))
            .string();
    static TstkQuickIndex index(1000000);
    // Registered after path is built, so at exit the handler runs before path is destroyed.
    static const bool cleanup = [] { return std::atexit([] { std::filesystem::remove(path); }) == 0; }();
    (void)cleanup;
    {
        // The block closes the stream, so all bytes are in the file before it is mapped.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TMemMapFile file(path, fmOpenReadWrite | fmShareDenyWrite, "");
    if (!file.OpenMapFile(0)) return 0;
    if (file.Size() < DATA_HEADER_SIZE) return 0;
    TstkDataHeaderFull head;
    std::memcpy(&head, file.Data(), sizeof head);
    // Widened to 64 bits first, so a huge Count cannot wrap to a small need and pass the test
    // below.
    const uint64_t need = uint64_t(DATA_HEADER_SIZE) + uint64_t(head.Count) * sizeof(TstkCodeNameEx);
    if (head.Len == head.Count * sizeof(TstkCodeNameEx) && need <= file.Size()) {
        std::vector<PQuickIndexRec> touched;
        index.LockWrite();
        for (uint32_t i = 0; i < head.Count; ++i) {
            auto* rec = reinterpret_cast<TstkCodeNameEx*>(file.Data() + DATA_HEADER_SIZE +
                                                          i * sizeof(TstkCodeNameEx));
            uint32_t key;
            if (TstkQuickIndex::CodeToKey(rec->Code.ToString(), key))
                if (auto* e = index.SlotOrAdd(key)) {
                    e->CodeName = rec;
                    touched.push_back(e);
                }
        }
        index.UnlockWrite();
        (void)index.Lookup("600000", qiCodeName);
        for (auto* e : touched) e->CodeName = nullptr;  // the view goes away below
    }
    // One byte past the old end makes the file longer than the view that Remap replaces.
    file.SetPosition(file.Size());
    file.WriteBuffer("x", 1);
    (void)file.Remap();
    file.FreeMapping();
    return 0;
}
