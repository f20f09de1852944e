#pragma once
// The Chinese font names the system's files and palettes ask for ("宋体", "黑体") are Windows
// fonts that a Linux desktop rarely has; without help fontconfig answers them with a Latin
// font. These helpers map them onto an installed CJK font while the names stay as stored.
#include <QString>

// The installed family that stands in for the Windows Song (serif) or Hei (sans) fonts: the
// first preferred family of that kind that is installed, else any installed family that writes
// Simplified Chinese; empty when there is none.
QString CjkFallbackFamily(bool ASerif);

// Registers the fallbacks as substitutes of "宋体", "新宋体", "SimSun", "NSimSun" (serif) and
// "黑体", "SimHei" (sans), each only when it is not installed itself. Idempotent; needs a
// QGuiApplication; main thread.
void InstallCjkFontSubstitutes();
