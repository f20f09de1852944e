// The program's command line: its options read, Qt's passed on, anything else refused; and the
// program itself answering --help, --version and a wrong option with its status and text,
// without a display.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CommandLine.h"
#include "ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// A table of lines with the expected reading. The Qt rows show that a Qt option's separate value
// is passed over with it: "offscreen" after "-platform" is no stray argument, and "--unattended"
// behind it is still read.
TEST(CommandLine, ReadsItsOptionsAndPassesQtsOn) {
    struct {
        std::vector<std::string> args;
        const char* error;  // the start of the refusal; "" when the line is good
        // Compared for refused lines too: "--unattended stray" expects true, since the option was
        // read before the stray argument was met.
        bool unattended;
        const char* grab;
        // 1000 when the option is absent. Both ends of the range 0 to 600000 are accepted, and -1
        // and 600001 just outside it are refused; "1e3" is not read as 1000.
        int delay;
    } cases[] = {
        {{}, "", false, "", 1000},
        {{"--unattended", "--grab", "/tmp/a.png", "--grab-delay", "5000"}, "", true, "/tmp/a.png", 5000},
        {{"--grab-delay", "0"}, "", false, "", 0},
        {{"--grab-delay", "600000"}, "", false, "", 600000},
        {{"-platform", "offscreen", "--unattended"}, "", true, "", 1000},
        {{"--platform", "xcb", "-display", ":5", "-reverse", "-style=fusion"}, "", false, "", 1000},
        {{"-qmljsdebugger=port:1234"}, "", false, "", 1000},
        {{"--bogus"}, "unknown option --bogus", false, "", 1000},
        {{"-x"}, "unknown option -x", false, "", 1000},
        {{"--unattended", "stray"}, "unexpected argument \"stray\"", true, "", 1000},
        {{"--grab"}, "option --grab needs a value", false, "", 1000},
        {{"--grab", ""}, "option --grab needs a file name", false, "", 1000},
        {{"--grab-delay", "-1"}, "option --grab-delay takes milliseconds", false, "", 1000},
        {{"--grab-delay", "600001"}, "option --grab-delay takes milliseconds", false, "", 1000},
        {{"--grab-delay", "1e3"}, "option --grab-delay takes milliseconds", false, "", 1000},
        {{"--grab-delay"}, "option --grab-delay needs a value", false, "", 1000},
    };
    for (const auto& c : cases) {
        // The parser expects the program's name in front, as in argv, so each row's options start
        // at the second element.
        std::vector<std::string> args{"Marrowby"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TCommandLine l = ParseCommandLine(args);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        // Searching backwards from position 0 makes this a test for a prefix. An empty expectation
        // matches whatever the text is, so the next check is the one that separates good lines
        // from refused ones.
        EXPECT_EQ(l.Error.rfind(c.error, 0), 0u) << line << "-> " << l.Error;
        EXPECT_EQ(l.Error.empty(), *c.error == 0) << line;
        EXPECT_EQ(l.Unattended, c.unattended) << line;
        // The grab values count only for an accepted line; after a refusal the table's entries for
        // them are not compared.
        if (l.Error.empty()) {
            EXPECT_EQ(l.GrabFile, c.grab) << line;
            EXPECT_EQ(l.GrabDelayMs, c.delay) << line;
        }
    }
    const struct {
        const char* arg;
        // A pointer to member, so one loop can look at a different flag for each option.
        bool TCommandLine::*flag;
    } answers[] = {{"--help", &TCommandLine::Help},
                   {"-h", &TCommandLine::Help},
                   {"--version", &TCommandLine::Version},
                   {"--user-id", &TCommandLine::UserId},
                   {"--instance-check", &TCommandLine::InstanceCheck}};
    for (const auto& a : answers) EXPECT_TRUE(ParseCommandLine({"Marrowby", a.arg}).*a.flag) << a.arg;
}

// The program from the build's program folder, with neither display nor platform: what answers
// and ends needs none.
struct TRun {
    // The exit code, or -1 after a crash, which then equals none of the statuses the tests expect
    // from a normal end.
    int status;
    QString out, err;
};
TRun runProgram(const QStringList& args,
                const QString& program = QStringLiteral(VELMORA_BIN_DIR "/Marrowby")) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited QT_QPA_PLATFORM such as "offscreen" would let Qt start its display side without
    // a display, so it has to go along with the two display variables.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Waits a minute at most. The exit code is only meaningful once the process has finished, so
    // this comes before the result is built.
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(CommandLine, ProgramAnswersHelpVersionAndAWrongOption) {
    const TRun help = runProgram({QStringLiteral("--help")});
    EXPECT_EQ(help.status, esOk) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: Marrowby"))) << help.out.toStdString();
    for (const char* option : {"--unattended", "--grab FILE", "--grab-delay MS", "--user-id", "--version"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(option))) << option;
    // Help belongs on standard output alone; the refusals at the end of this test are the reverse,
    // with their text on standard error and nothing on standard output.
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    // The version of the version file beside the program.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A program folder of its own, so the version file can be written and removed without touching
    // the build's folder. The binary is copied, which makes this the folder of the running
    // executable; its shared libraries are only linked in beside it.
    const fs::path prog = folder.path().toStdString();
    fs::copy_file(fs::path(VELMORA_BIN_DIR) / "Marrowby", prog / "Marrowby");
    for (const auto& e : fs::directory_iterator(VELMORA_BIN_DIR))
        if (e.path().extension() == ".so") fs::create_symlink(e.path(), prog / e.path().filename());
    const QString copy = QString::fromStdString((prog / "Marrowby").string());
    fs::create_directories(prog / "Config");
    std::ofstream(prog / "Config" / "Version.xml")
        << "<lastversion><version>V3.0a</version><update>2012-05-01</update></lastversion>";
    const TRun version = runProgram({QStringLiteral("--version")}, copy);
    EXPECT_EQ(version.status, esOk) << version.err.toStdString();
    EXPECT_EQ(version.out.toStdString(), "Marrowby V3.0a\n");
    // The same copy without its version file must end with a failure status and name the file, not
    // print an empty version.
    fs::remove(prog / "Config" / "Version.xml");
    const TRun noVersion = runProgram({QStringLiteral("--version")}, copy);
    EXPECT_EQ(noVersion.status, esStartFailed);
    EXPECT_TRUE(noVersion.err.contains(QStringLiteral("version file"))) << noVersion.err.toStdString();

    // A wrong option: refused with the usage, before anything starts (no display is needed).
    for (const QStringList& wrong : {QStringList{QStringLiteral("--bogus")},
                                     QStringList{QStringLiteral("--unattended"), QStringLiteral("extra")},
                                     QStringList{QStringLiteral("--grab-delay"), QStringLiteral("soon")}}) {
        // The three lines cover an unknown option, a stray argument after a good option, and a
        // value that is no number.
        const TRun r = runProgram(wrong);
        EXPECT_EQ(r.status, esBadUsage) << wrong.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Marrowby: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: Marrowby"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

}  // namespace
