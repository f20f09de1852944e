/*
 * Derives the account id from the network adapters: MacUserID lists the machine's interfaces,
 * MacUserIDFrom takes the first usable one in list order, and MacUserIDFromAddress turns its
 * address text into digits.
 */
#include "AdapterAddress.h"

QString MacUserIDFromAddress(const QString& AHardwareAddress) {
    QString id = QStringLiteral("Mac_");
    for (const QString& part : AHardwareAddress.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        // One bad part drops the digits gathered so far: "00:1G" and "00:100" both give "Mac_".
        if (!ok || byte > 0xff) return QStringLiteral("Mac_");
        // Upper-casing touches the two digits alone, not the prefix; the part "a" becomes "0A".
        id += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return id;
}

QString MacUserIDFrom(const QList<QNetworkInterface>& AInterfaces) {
    for (const QNetworkInterface& i : AInterfaces) {
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack) || i.type() == QNetworkInterface::Loopback)
            continue;
        const QString hw = i.hardwareAddress();
        if (hw.isEmpty()) continue;
        // An all-zero address names no adapter (tunnels, some virtual links).
        if (QString(hw).remove(QLatin1Char(':')).remove(QLatin1Char('0')).isEmpty()) continue;
        return MacUserIDFromAddress(hw);
    }
    return QStringLiteral("Mac_");
}

QString MacUserID() {
    return MacUserIDFrom(QNetworkInterface::allInterfaces());
}
