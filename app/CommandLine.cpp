/*
 * Turns the argument list into a TCommandLine in one pass from left to right. The program's own
 * options are matched first, then Qt's, which are stepped over without being stored because
 * QApplication reads them itself. The first fault fills Error and ends the pass, so a caller must
 * look at Error before it uses the other fields.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Qt's application options (QGuiApplication, QApplication and the xcb platform), each with
// whether a value follows. They may also be written with two dashes.
struct TQtOption {
    const char* Name;
    // When true, the parser also skips the next word; a wrong entry here would make that word an
    // unexpected argument.
    bool TakesValue;
};
const TQtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"ncols", true},
    {"cmap", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"qmljsdebugger", true},
};

const TQtOption* qtOption(const std::string& AArg) {
    // The argument must start with a dash, which the caller checks. "--platform" and "-platform"
    // both give "platform", and "-style=fusion" gives "style".
    std::string name = AArg.rfind("--", 0) == 0 ? AArg.substr(2) : AArg.substr(1);
    // -qmljsdebugger=port:... carries its value in the same word.
    if (const size_t eq = name.find('='); eq != std::string::npos) name.resize(eq);
    for (const TQtOption& o : kQtOptions)
        if (name == o.Name) return &o;
    return nullptr;
}

// A whole decimal number in 0..600000; false otherwise.
bool delayValue(const std::string& AText, int& AValue) {
    // Signs, spaces and letters are refused here because strtol would accept or ignore some of
    // them. Six digits at most keep the number far from overflow: "999999" reaches the range check
    // and fails there, "000250" gives 250.
    if (AText.empty() || AText.size() > 6 ||
        !std::all_of(AText.begin(), AText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const long v = std::strtol(AText.c_str(), nullptr, 10);
    if (v > 600000) return false;
    AValue = int(v);
    return true;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& AArgs) {
    TCommandLine c;
    for (size_t i = 1; i < AArgs.size() && c.Error.empty(); ++i) {
        const std::string& a = AArgs[i];
        // Takes the next word as the value whatever it looks like, so "--grab --help" names a file
        // "--help". Moving i on keeps the loop from reading the value as an option; at the end of
        // the line it sets Error and returns null.
        auto value = [&](const char* AName) -> const std::string* {
            if (i + 1 < AArgs.size()) return &AArgs[++i];
            c.Error = std::string("option ") + AName + " needs a value";
            return nullptr;
        };
        if (a == "--help" || a == "-h") {
            c.Help = true;
        } else if (a == "--version") {
            c.Version = true;
        } else if (a == "--user-id") {
            c.UserId = true;
        } else if (a == "--instance-check") {
            c.InstanceCheck = true;
        } else if (a == "--unattended") {
            c.Unattended = true;
        } else if (a == "--grab") {
            if (const std::string* v = value("--grab")) {
                if (v->empty())
                    c.Error = "option --grab needs a file name";
                else
                    c.GrabFile = *v;
            }
        } else if (a == "--grab-delay") {
            if (const std::string* v = value("--grab-delay"))
                if (!delayValue(*v, c.GrabDelayMs))
                    c.Error = "option --grab-delay takes milliseconds from 0 to 600000, not \"" + *v + "\"";
        } else if (a.size() > 1 && a[0] == '-' && qtOption(a)) {
            // Qt's own: QApplication takes it (and its value) from the command line.
            if (qtOption(a)->TakesValue && a.find('=') == std::string::npos && i + 1 < AArgs.size()) ++i;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" and an empty argument do not come here; they are refused as unexpected
            // arguments below.
            c.Error = "unknown option " + a;
        } else {
            c.Error = "unexpected argument \"" + a + "\"";
        }
    }
    return c;
}

// The text repeats the default of GrabDelayMs (1000) and the option names of ParseCommandLine, so
// a change there needs one here.
std::string UsageText() {
    return "Usage: Marrowby [OPTION]...\n"
           "The Velmora terminal: logs in to the quote server of Config/Servers.xml and opens its\n"
           "main window. Its folder is the program folder (Config/, UserData/, Data/, Log/).\n"
           "\n"
           "  --unattended      log in without a user: the login dialog logs in by itself, message\n"
           "                    boxes go to the log and standard error, events to standard output\n"
           "  --grab FILE       save a picture of the main window (PNG) once it has shown\n"
           "  --grab-delay MS   wait MS milliseconds after it shows before the picture (1000)\n"
           "  --user-id         print the account the terminal logs in with and end\n"
           "  --instance-check  end with status 3 when another Marrowby runs for this user, else 0\n"
           "  --version         print the installed version (Config/Version.xml) and end\n"
           "  --help            print this text and end\n"
           "Qt's options (-platform NAME, -display DISPLAY, -style NAME, ...) are passed on.\n"
           "\n"
           "Exit status: 0 closed (also by SIGTERM or SIGINT), 1 start-up failed, 2 a wrong command\n"
           "line, 3 another Marrowby runs for this user, 4 the unattended login failed.\n";
}
