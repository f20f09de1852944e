#pragma once
// Named moments of the store's writes at which a test may have the process killed, to see what a
// kill at that moment leaves on disk and what the next start makes of it.
//
// A build with VELMORA_CRASH_POINTS reads the environment variable VELMORA_CRASH_AT once: "NAME"
// raises SIGKILL the first time the point NAME is reached, "NAME#N" the N-th time (counted over
// every thread). Unset, or in a build without crash points (the release preset), a point costs
// one test of a flag and does nothing.
//
// Names:
//   <folder>/<file>:resized  a whole write of a buffer file recreated it at its new size (zeros)
//   <folder>/<file>:records  ... its records are in, its header is not yet
//   <folder>/<file>:header   ... its header is written (the whole write is done)
//   <ext>:records, <ext>:header  the same moments of a per-stock file (day, ivd, cq, bsp, sco, ...)
//   <folder>/<file>:journal  the header of a store's header file (CQData.Dat, ...) is written
// <folder> is the name of the file's folder (sh, sz, other, ...).
#include <string>
#include <string_view>

namespace storecrash {

// Whether a point is named at all: callers that build a name check this first.
bool Armed() noexcept;
// Kills the process when AName is the named point and its count is reached.
void Reached(std::string_view AName) noexcept;
// "<folder>/<file>:<moment>" of a store file's path.
std::string PointName(std::string_view AFile, std::string_view AMoment);
// Reached(PointName(AFile, AMoment)) when armed.
void ReachedFile(std::string_view AFile, std::string_view AMoment) noexcept;

}  // namespace storecrash
