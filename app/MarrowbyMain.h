#pragma once
// The program's start and shutdown.
//
// Start: one running copy (a lock file named after the mutex "JMW_2011" in the user's runtime
// folder), global state, the data module with its network set-up and look, the loading screen,
// the main window over the work area, the first login; after it the environment (timer thread),
// the linked quote program, and the message loop.
//
// Shutdown, in an order in which nothing is used after it is freed: the close handler (children
// closed, pending update applied), the timer thread ended, the plug-ins freed, the windows freed,
// the network and the log released, global state released, and only then the instance lock.
//
// Options for runs without a user (tests, benchmarks):
//   --unattended   the login dialog logs in by itself, message boxes go to the log and standard
//                  error, the update question is refused; events are printed on standard output
//                  ("ready <ms>", "relogin ok", "relogin failed", "grabbed <file>")
//   --grab FILE    once shown after the first login, saves a picture of the main window (PNG)
//   --user-id      prints the account the terminal logs in with (Mac_<adapter address>) and ends
// With --unattended a login that fails MaxAutoLogins times (refused, no answer, no server) ends
// the program with status 4.
//
// Exit statuses (TExitStatus): 0 closed (also by SIGTERM or SIGINT, at any point, message boxes
// included), 1 start-up failed, 3 another copy runs, 4 the unattended login was given up.
int MarrowbyMain(int argc, char** argv);
