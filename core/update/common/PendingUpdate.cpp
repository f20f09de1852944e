/*
 * Installs an already downloaded update into the program folder, file by file. The marker decides
 * whether anything happens, then the whole list is parsed and its paths checked before the first
 * file is touched. Each file is handled on its own: a failure is noted in the outcome and the loop
 * goes on, so no exception from a single file stops the rest. The marker is removed and the
 * version recorded only after the loop.
 */
#include "PendingUpdate.h"

#include "UpdateFiles.h"
#include "UpdateList.h"
#include "VersionFile.h"
#include "programPath.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace fs = std::filesystem;

namespace {

struct TDownloadList {
    std::string version;
    std::string lastTime;
    std::vector<std::string> dests;
};

// update/download.xml through its binding: root `download` (version, LastTime), child `files`
// with one `file` (src, dest) per file. Every dest must stay inside the program folder.
TDownloadList LoadDownload(const fs::path& file) {
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_file(file.c_str());
    if (!r) throw std::runtime_error(file.string() + ": " + r.description());
    pugi::xml_node root = doc.child("download");
    if (!root) throw std::runtime_error(file.string() + ": no download element");
    // A missing attribute reads as an empty string and raises nothing, so the version and time may
    // reach ChangeVersion empty.
    TDownloadList list{root.attribute("version").value(), root.attribute("LastTime").value(), {}};
    for (pugi::xml_node f = root.child("files").child("file"); f; f = f.next_sibling("file")) {
        std::string dest = f.attribute("dest").value();
        if (!IsSafeRelativePath(dest))
            throw std::runtime_error("unsafe dest path in download.xml: " + dest.substr(0, 200));
        list.dests.push_back(std::move(dest));
    }
    return list;
}

}  // namespace

TPendingUpdateOutcome ApplyPendingUpdate(const fs::path& programDir) {
    TPendingUpdateOutcome out;
    std::error_code ec;
    fs::path updateDir, marker;
    try {
        updateDir = platform::resolvePath(programDir, "update");
        marker = platform::resolvePath(updateDir, "NewUpdate.dat");
    } catch (const std::exception& e) {
        out.errors.push_back(e.what());
        return out;
    }
    // The error code overload does not throw: a marker that cannot be examined counts as absent.
    if (!fs::exists(marker, ec)) return out;
    out.markerFound = true;

    // A list that cannot be read, or names a path outside the folder, touches nothing and keeps
    // the marker.
    TDownloadList list;
    try {
        list = LoadDownload(platform::resolvePath(updateDir, "download.xml"));
    } catch (const std::exception& e) {
        out.errors.push_back(e.what());
        return out;
    }

    for (const std::string& d : list.dests) {
        fs::path source;
        std::unique_ptr<TUpdateFolder> folder;
        std::string name;
        try {
            source = platform::resolvePath(updateDir, d);
            // The path is split into a folder and a name: "bin/a.so" gives the folder "bin", made
            // if missing, and the name "a.so" used inside it.
            const fs::path rel = platform::resolvePath(programDir, d).lexically_relative(programDir);
            // Written only through a folder that lies inside the program folder.
            folder =
                std::make_unique<TUpdateFolder>(programDir, rel.parent_path(), TUpdateFolder::TOpen::Create);
            name = rel.filename().string();
        } catch (const std::exception& e) {
            out.skipped.push_back(d);
            out.errors.push_back(d + ": " + e.what());
            continue;
        }
        const std::string ren = name + ".ren";
        // Zero means there is no entry of that name, so nothing has to be moved aside or put back.
        const mode_t existing = folder->ModeOf(name);
        if (existing) {
            folder->Remove(ren);
            // The old file is kept as name.ren until the new one is in place, which gives the
            // catch below something to restore. Both names are relative to the same open folder.
            if (::renameat(folder->Fd(), name.c_str(), folder->Fd(), ren.c_str()) != 0) {
                out.skipped.push_back(d);
                out.errors.push_back(d + ": in use, not replaced (" + std::strerror(errno) + ")");
                continue;
            }
        }
        try {
            // A regular file hands its permission bits on, so 0755 stays 0755; a new file, or one
            // that replaces a link, gets 0644.
            ReplaceFile(source, *folder, name, S_ISREG(existing) ? (existing & 07777) : 0644);
            if (existing) folder->Remove(ren);
            out.replaced.push_back(d);
        } catch (const std::exception& e) {
            // The old file goes back under its own name rather than staying aside.
            if (existing) ::renameat(folder->Fd(), ren.c_str(), folder->Fd(), name.c_str());
            out.skipped.push_back(d);
            out.errors.push_back(d + ": " + e.what());
        }
    }
    // Set even when files were skipped. With the marker gone as well, the next call finds nothing
    // pending, so skipped files are not tried again from this list.
    out.applied = true;
    fs::remove(marker, ec);

    try {
        versionfile::ChangeVersion(platform::resolvePath(programDir, "config/version.xml"), list.version,
                                   list.lastTime);
    } catch (const std::exception& e) {
        out.errors.push_back(std::string("version file not changed: ") + e.what());
    }
    return out;
}
