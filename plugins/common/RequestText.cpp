/*
 * Turns outside text into quoted request arguments, escaped or checked.
 */
#include "RequestText.h"

QString QuotedRequestArg(const QString& AText) {
    QString inner = AText;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

std::optional<QString> StockCodeRequestArg(const QString& ACode) {
    const QString code = ACode.trimmed();
    if (code.size() != 6) return std::nullopt;
    // Comparing with ASCII bounds rejects full-width digits, which QChar::isDigit would accept.
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    return QLatin1Char('\'') + code + QLatin1Char('\'');
}
