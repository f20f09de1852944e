#pragma once
// Pieces of stored-procedure request texts that come from outside the plug-in (a code the user
// typed, a text from a reply). The server runs these texts as procedure calls, so a value never
// reaches a text unchecked: codes are six digits or nothing, texts are quoted with inner quotes
// doubled.
#include <QString>
#include <optional>

// 'text' with every ' doubled.
QString QuotedRequestArg(const QString& AText);
// 'dddddd' for a stock code of exactly six ASCII digits (blanks around it are dropped); nothing
// otherwise, and the caller then sends nothing.
std::optional<QString> StockCodeRequestArg(const QString& ACode);
