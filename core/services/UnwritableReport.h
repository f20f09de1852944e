#pragma once
// What the program cannot write, and where: said once each, on standard error at once and to the
// user through the handler the main program sets (its window shows it). The program goes on with
// what it holds in memory.
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>

// AWhat names what cannot be kept (the log, the market data, ...) in the user's words, AWhere the
// folder or file, AReason the system's reason. Once per AWhat: later calls with the same AWhat
// do nothing. Any thread.
void ReportUnwritable(const QString& AWhat, const std::filesystem::path& AWhere, const QString& AReason);
// The reports so far, one line each: "无法写入<what>: <where> (<reason>)".
QStringList UnwritableReports();
// Called with each new report's line, on the reporting thread, after it went to standard error.
void SetUnwritableHandler(std::function<void(const QString&)> AHandler);
// Forgets the reports (tests).
void ResetUnwritableReports();
