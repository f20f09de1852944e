#pragma once
// The program folder and program-relative paths. Paths of the store and the configuration were
// matched without regard to case by the programs that wrote them (data/ and Data/ are one
// folder), so an existing entry is found whatever its spelling.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

// Folder of the running executable (from /proc/self/exe, never the working directory).
std::filesystem::path programDir();

// Points programDir() at another folder (empty: the executable's folder again). Tests give each
// process a program folder of its own, where test programs would otherwise share build/tests/.
void SetProgramDirForTests(const std::filesystem::path& dir);

// `relative` ('/' or '\' separated) below `base`. Each component that exists under another
// spelling takes that spelling; from the first missing component on, the given spelling is
// kept, so the result is also where a new file should be created. `..` and absolute
// components are refused (std::invalid_argument): a relative name never leaves `base`.
std::filesystem::path resolvePath(const std::filesystem::path& base, std::string_view relative);

// resolvePath, then creates the folders the result needs (the last component is a folder too).
std::filesystem::path ensureDir(const std::filesystem::path& base, std::string_view relative);

// Renames a damaged `file` to file + `suffix`, or, when a copy set aside earlier has that name,
// to file + suffix + ".2", ".3", ...: no earlier copy is overwritten. Answers the new name; empty
// when the file could not be renamed (`error` then says why).
std::filesystem::path setAside(const std::filesystem::path& file, std::string_view suffix,
                               std::error_code& error);

}  // namespace platform
