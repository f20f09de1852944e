/*
 * Picks an installed Chinese font from a list of preferences and registers it with Qt as the
 * substitute for Windows font names that are not installed.
 */
#include "cjkFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

QString CjkFallbackFamily(bool ASerif) {
    // Earlier names win. The serif list ends with sans families, so a Chinese font of the wrong
    // style is still preferred to an arbitrary installed one.
    static const char* const serif[] = {"Noto Serif CJK SC",  "Source Han Serif SC", "AR PL UMing CN",
                                        "AR PL SungtiL GB",   "Noto Sans CJK SC",    "WenQuanYi Zen Hei",
                                        "WenQuanYi Micro Hei"};
    static const char* const sans[] = {"Noto Sans CJK SC",    "Source Han Sans SC", "WenQuanYi Zen Hei",
                                       "WenQuanYi Micro Hei", "Noto Serif CJK SC",  "AR PL UMing CN"};
    const QStringList installed = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    auto pick = [&](const auto& list) {
        for (const char* name : list)
            if (installed.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
                return QString::fromLatin1(name);
        return installed.isEmpty() ? QString() : installed.front();
    };
    return ASerif ? pick(serif) : pick(sans);
}

void InstallCjkFontSubstitutes() {
    static bool done = false;
    // A call made before the application object exists returns without setting done, so a later
    // call can still do the work.
    if (done || !qGuiApp) return;
    done = true;
    const QStringList installed = QFontDatabase::families();
    auto substitute = [&](std::initializer_list<const char*> names, const QString& fallback) {
        // Without any Chinese font there is nothing to map to, and the names stay unsubstituted.
        if (fallback.isEmpty()) return;
        for (const char* name : names) {
            const QString family = QString::fromUtf8(name);
            if (!installed.contains(family, Qt::CaseInsensitive)) QFont::insertSubstitution(family, fallback);
        }
    };
    substitute({"宋体", "新宋体", "SimSun", "NSimSun"}, CjkFallbackFamily(true));
    substitute({"黑体", "SimHei"}, CjkFallbackFamily(false));
}
