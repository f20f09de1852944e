#pragma once
// The caller's proof that the main program sends and the update program checks: each side reads
// it from its own settings (config/Marrowby.ini [Update] ID, update.ini [Config] ID) with this
// same default, so an install without either setting still matches.
inline constexpr const char* kDefaultUpdateCallerID = "{3E8B5C21-7A4F-4D0B-9C6E-1F2A8B7D5E40}";
