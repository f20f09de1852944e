// The user's pool file as found on disk: read, set aside when damaged, and the rows read written
// back; what was read must survive its own save and read.
#include <cstdint>
#include <cstdlib>

#include "../fuzzFiles.h"
#include "DruneMyPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path dir = fuzzfiles::scratchRoot("velmora-fuzz-drune-") / "UserData" / "u";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    const std::filesystem::path file = dir / "pool.ini";
    fuzzfiles::putFile(file, data, size);
    const TDruneMyPoolLoad got = DruneLoadMyPool(file, nullptr);
    if (got.Rows.size() > size_t(C_DRUNE_MYPOOL_MAX)) std::abort();
    DruneSaveMyPool(file, got.Rows);
    const TDruneMyPoolLoad again = DruneLoadMyPool(file, nullptr);
    if (!again.Problem.empty() || again.Rows.size() != got.Rows.size()) std::abort();
    return 0;
}
