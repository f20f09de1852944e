#pragma once
// The update program's diagnostic log: one file per day, "CodeSite.Log/Log_yyyymmdd.csl" below
// the program folder, and the Qt log category "velmora.update". A logging failure never reaches
// the caller. Hex dumps of received bytes are written only when the category's debug output is
// switched on (QT_LOGGING_RULES="velmora.update.debug=true"): a download must not be slowed
// down by a dump of itself.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

namespace CodeSiteHelper {

// The folder the day files go to; the program folder's CodeSite.Log by default.
void SetLogFolder(const QString& folder);
QString LogFolder();
void SafeSend(const QString& text);
void SafeSendHex(const QString& title, const char* buffer, int length);
// Closes the day file; later messages open it again.
void FreeCodeSiteDestination();

}  // namespace CodeSiteHelper
