/*
 * Finds the program folder and builds the login picture paths below it by joining text; whether a
 * picture exists is not checked.
 */
#include "ResUtils.h"

#include "programPath.h"

QString GetAppPath() {
    QString p = QString::fromStdString(platform::programDir().string());
    // GetLogo appends its relative path directly, so the slash must be there.
    if (!p.endsWith(u'/')) p += u'/';
    return p;
}

QString GetLogo(int AType, const QString& AAppPath) {
    switch (AType) {
        case 0:
            return AAppPath + QStringLiteral("skins/Login/Login.png");
        case 1:
            return AAppPath + QStringLiteral("skins/Login1.png");
        case 2:
            return AAppPath + QStringLiteral("skins/Login2.png");
        default:
            return QString();
    }
}

QString GetLogo(int AType) {
    return GetLogo(AType, GetAppPath());
}
