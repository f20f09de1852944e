// The order of start and shutdown as the services see it, for the three ways a run ends: the
// message loop ends, the login is given up, the data module cannot start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRun.h"

namespace {

// Runs RunProgram against recording callbacks and compares the exact sequence of calls with the
// expected one. A test sets the recorder's flags, has Services() build the callbacks and passes
// them on; each callback adds its name to Calls, and those that answer a question return their
// flag. The recorder must outlive the services, since the callbacks keep its address and
// references to its flags. The defaults describe a run that succeeds and wants no restart.
struct TRecorder {
    std::vector<std::string> Calls;
    bool Instance = true, DataModule = true, Login = true, Restart = false;

    TProgramServices Services() {
        TProgramServices s;
        auto note = [this](const char* name) { return [this, name] { Calls.push_back(name); }; };
        // The flag is held by reference, so the callback returns its value at the time of the
        // call, not the one it had when Services() ran.
        auto answer = [this](const char* name, const bool& flag) {
            return [this, name, &flag] {
                Calls.push_back(name);
                return flag;
            };
        };
        s.AcquireInstance = answer("AcquireInstance", Instance);
        s.ReleaseInstance = note("ReleaseInstance");
        s.InitGlobal = note("InitGlobal");
        s.UninitGlobal = note("UninitGlobal");
        s.CreateDataModule = answer("CreateDataModule", DataModule);
        s.FreeDataModule = note("FreeDataModule");
        s.CreateStateForm = note("CreateStateForm");
        s.FreeStateForm = note("FreeStateForm");
        s.CreateMainWindow = note("CreateMainWindow");
        s.FreeMainWindow = note("FreeMainWindow");
        s.Login = answer("Login", Login);
        s.InitEnvironment = note("InitEnvironment");
        s.StartLinkedProgram = note("StartLinkedProgram");
        // 7 differs from the results 0 and 1 expected in other tests, which shows that the loop's
        // own result is passed through.
        s.RunLoop = [this] {
            Calls.push_back("RunLoop");
            return 7;
        };
        s.StopTimerThread = note("StopTimerThread");
        s.FreePlugins = note("FreePlugins");
        s.RestartWanted = answer("RestartWanted", Restart);
        s.Restart = note("Restart");
        return s;
    }
};

using Calls = std::vector<std::string>;

TEST(ProgramRun, FullRunEndsInTheSafeOrder) {
    TRecorder r;
    // With a restart wanted, both steps appear: the question is asked while the windows still
    // exist, the restart itself comes last, after the instance lock is released.
    r.Restart = true;
    EXPECT_EQ(RunProgram(r.Services()), 7);
    EXPECT_EQ(r.Calls,
              (Calls{"AcquireInstance", "InitGlobal", "CreateDataModule", "CreateStateForm",
                     "CreateMainWindow", "Login", "InitEnvironment", "StartLinkedProgram", "RunLoop",
                     // the timer thread before what its passes reach; plug-ins before the
                     // network, log and styles; the lock after the windows
                     "StopTimerThread", "FreePlugins", "RestartWanted", "FreeStateForm", "FreeMainWindow",
                     "FreeDataModule", "UninitGlobal", "ReleaseInstance", "Restart"}));
}

TEST(ProgramRun, GivenUpLoginCreatesNoEnvironmentAndStillReleasesEverything) {
    TRecorder r;
    r.Login = false;
    // LoginFailedStatus is not set here, and the result is then 0. RestartWanted is asked even so,
    // but its answer false leaves Restart out of the list.
    EXPECT_EQ(RunProgram(r.Services()), 0);
    EXPECT_EQ(r.Calls, (Calls{"AcquireInstance", "InitGlobal", "CreateDataModule", "CreateStateForm",
                              "CreateMainWindow", "Login", "StopTimerThread", "FreePlugins", "RestartWanted",
                              "FreeStateForm", "FreeMainWindow", "FreeDataModule", "UninitGlobal",
                              "ReleaseInstance"}));
}

TEST(ProgramRun, FailedLoginEndsWithTheStatusTheProgramGives) {
    TRecorder r;
    r.Login = false;
    TProgramServices s = r.Services();
    // Set on the services directly, as the recorder does not supply it. It adds nothing to Calls,
    // so the last entry is still the release of the lock.
    s.LoginFailedStatus = [] { return int(esLoginFailed); };
    EXPECT_EQ(RunProgram(s), esLoginFailed);
    EXPECT_EQ(r.Calls.back(), "ReleaseInstance");
}

TEST(ProgramRun, DataModuleThatCannotStartEndsStartUpWithoutWindows) {
    TRecorder r;
    r.DataModule = false;
    EXPECT_EQ(RunProgram(r.Services()), 1);
    // FreeDataModule is called although CreateDataModule answered false. The timer thread,
    // plug-in, restart and window steps are left out, as start-up never got that far.
    EXPECT_EQ(r.Calls, (Calls{"AcquireInstance", "InitGlobal", "CreateDataModule", "FreeDataModule",
                              "UninitGlobal", "ReleaseInstance"}));
}

TEST(ProgramRun, SecondCopyCreatesNothing) {
    TRecorder r;
    r.Instance = false;
    EXPECT_EQ(RunProgram(r.Services()), esAlreadyRunning);
    // ReleaseInstance is missing on purpose: this copy never got the lock, so it has none to give
    // back.
    EXPECT_EQ(r.Calls, (Calls{"AcquireInstance"}));
}

}  // namespace
