#pragma once
// The order in which the program starts and ends, over the services that do each step. The
// program supplies the real services (MarrowbyMain); tests supply recording ones.
#include <functional>

// The program's exit statuses (scripts and the update program read them).
enum TExitStatus : int {
    esOk = 0,              // the main window or the login dialog was closed, or a stop signal ended it
    esStartFailed = 1,     // the store, the log, the protocol plug-ins or the network could not be set up
    esBadUsage = 2,        // a command line the program does not take (the usage was printed)
    esAlreadyRunning = 3,  // another copy runs for this user; this one was refused
    esLoginFailed = 4,     // without a user (--unattended): the login failed on every try
};

struct TProgramServices {
    std::function<bool()> AcquireInstance;  // false: another copy runs (the user was told)
    std::function<void()> ReleaseInstance;
    std::function<void()> InitGlobal;
    std::function<void()> UninitGlobal;
    std::function<bool()>
        CreateDataModule;                  // store, log, protocol plug-ins, socket, look; false ends start-up
    std::function<void()> FreeDataModule;  // network, protocol plug-ins, log, styles released
    std::function<void()> CreateStateForm;
    std::function<void()> FreeStateForm;
    std::function<void()> CreateMainWindow;
    std::function<void()> FreeMainWindow;
    std::function<bool()> Login;             // the first login
    std::function<int()> LoginFailedStatus;  // the exit status after a failed first login (unset: esOk)
    std::function<void()> InitEnvironment;   // layout and timer thread
    std::function<void()> StartLinkedProgram;
    std::function<int()> RunLoop;  // shows the main window and runs the message loop
    std::function<void()> StopTimerThread;
    std::function<void()> FreePlugins;    // plug-ins, menu actions, dock lists
    std::function<bool()> RestartWanted;  // the main window's bUpdated, read before it goes
    std::function<void()> Restart;
};

// Start: instance, global state, data module, loading screen, main window, login; after a
// successful login the environment, the linked program and the message loop.
// Shutdown (also after a failed login): timer thread, plug-ins, loading screen, main window, data
// module, global state, and the instance lock last; then the restart when one was wanted.
// Answers the program's exit status (TExitStatus, or the message loop's).
int RunProgram(const TProgramServices& S);
