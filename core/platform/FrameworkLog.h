#pragma once
// Where the framework writes what it cannot hand back as an exception: plug-in load failures
// ("this error " + message), exceptions caught at a library border. The global state points
// this at the application log once it exists; until then lines go to standard error.
#include <exception>
#include <string>
#include <string_view>

// Receives one line of UTF-8 text; the receiver adds time stamp and line end.
using TFrameworkLogProc = void (*)(std::string_view utf8Text);

// Sets the receiver; nullptr restores the standard-error default. Returns the previous one.
TFrameworkLogProc SetFrameworkLogProc(TFrameworkLogProc proc) noexcept;

// Writes one line through the receiver; never throws.
void FrameworkLog(std::string_view utf8Text) noexcept;

// The message of a caught exception, for the log ("unknown exception" for a non-standard one).
std::string DescribeException(const std::exception_ptr& e);
