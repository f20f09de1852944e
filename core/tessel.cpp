// libTessel.so is assembled from the static parts of the core; this unit only gives the
// shared library a translation unit of its own.
namespace tessel {
const char* libraryName() {
    return "Tessel";
}
}  // namespace tessel
