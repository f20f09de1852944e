#pragma once
// The program folder and the login pictures below it.
#include <QString>

// Folder of the running program's executable, with a trailing '/'.
QString GetAppPath();
// The login picture of a kind: 0 skins/Login/Login.png, 1 skins/Login1.png, 2 skins/Login2.png
// below the program folder; "" for any other kind.
QString GetLogo(int AType);
// The same below AAppPath (ending in '/').
QString GetLogo(int AType, const QString& AAppPath);
