// The store's list files as found on disk. The first input byte picks the kind; the rest is the
// file:
//   0: the in-memory ex-rights table's file: refused whole or taken whole, and a table taken
//      writes back the same keys, counts and events;
//   1: the named-mapping list (XML): a clean EMMFError or the mappings it names.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FrameworkLog.h"
#include "MemMap.h"
#include "Stock.CQ.h"
#include "fuzzScratchFile.h"

namespace {

std::string readAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void table(const std::string& file, const uint8_t* data, size_t size) {
    Stock::CQ::TstkCQManager t;
    t.Add("SH600000", 20240102, 1, 0, 0, 0);
    if (!t.LoadFromFile(file)) {
        // Refused: the table holds what it held.
        if (t.Count() != 1 || t.Keys(0) != "SH600000" || t.Records(0).size() != 1) std::abort();
        return;
    }
    // Taken: every byte after the header was a key, a count or an event; writing the table back
    // gives them again.
    if (!t.SaveToFile(file)) std::abort();
    const std::string again = readAll(file);
    if (again.size() != size || std::memcmp(again.data() + 149, data + 149, size - 149) != 0) std::abort();
}

void mappingList(const std::string& file) {
    TMemMapFileList list;
    try {
        const int added = list.LoadMMFConfig(file);
        if (added != list.Count()) std::abort();
    } catch (const EMMFError&) {
        if (list.Count() != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No log lines; named mappings are looked for in a folder that holds none.
    static const bool once = (SetFrameworkLogProc([](std::string_view) {}),
                              TMemMapFile::SetNamedMappingFolder(std::filesystem::temp_directory_path() /
                                                                 "fuzz-lists-no-mappings"),
                              true);
    (void)once;
    if (size < 1) return 0;
    const std::string& file = fuzzScratchFile("fuzz-lists-");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    if (data[0] == 0)
        table(file, data + 1, size - 1);
    else if (data[0] == 1)
        mappingList(file);
    return 0;
}
