#pragma once
// The program's command line: its own options, and the options Qt's application object takes
// (-platform, -display, ...), which are passed on. Anything else is refused with the usage.
#include <string>
#include <vector>

struct TCommandLine {
    bool Help = false;           // --help: the usage on standard output
    bool Version = false;        // --version: the version of Config/Version.xml
    bool UserId = false;         // --user-id: the account the terminal logs in with
    bool InstanceCheck = false;  // --instance-check: whether another copy runs for this user
    bool Unattended = false;     // --unattended
    std::string GrabFile;        // --grab FILE
    int GrabDelayMs = 1000;      // --grab-delay MS (0..600000)
    std::string Error;           // what was refused; empty when the line is good
};

// AArgs as main gets them (the program's name first).
TCommandLine ParseCommandLine(const std::vector<std::string>& AArgs);
// The usage text, one option a line, ending with a line end.
std::string UsageText();
