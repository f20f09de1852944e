#include "ProgramRun.h"

int RunProgram(const TProgramServices& S) {
    if (!S.AcquireInstance()) return esAlreadyRunning;
    S.InitGlobal();
    if (!S.CreateDataModule()) {
        S.FreeDataModule();
        S.UninitGlobal();
        S.ReleaseInstance();
        return esStartFailed;
    }
    S.CreateStateForm();
    S.CreateMainWindow();
    int rc = esOk;
    if (S.Login()) {
        S.InitEnvironment();
        S.StartLinkedProgram();
        rc = S.RunLoop();
    } else if (S.LoginFailedStatus) {
        rc = S.LoginFailedStatus();
    }
    // Nothing below is used after it is freed: the timer thread reaches the plug-ins and the
    // network, the plug-ins may use the network, the log and the styles while they go, and the
    // lock goes last so that a new copy never meets this one's files still open.
    S.StopTimerThread();
    S.FreePlugins();
    const bool restart = S.RestartWanted();
    S.FreeStateForm();
    S.FreeMainWindow();
    S.FreeDataModule();
    S.UninitGlobal();
    S.ReleaseInstance();
    if (restart) S.Restart();
    return rc;
}
