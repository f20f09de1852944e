/*
 * Checks the logo path for each kind, with unknown kinds giving an empty text, and that the
 * default folder is that of the executable.
 */
#include "ResUtils.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

#include <gtest/gtest.h>

TEST(ResUtils, LogoOfEachKind) {
    struct Case {
        int type;
        const char* expected;
    };
    const Case cases[] = {{0, "/opt/jmw/skins/Login/Login.png"},
                          {1, "/opt/jmw/skins/Login1.png"},
                          {2, "/opt/jmw/skins/Login2.png"},
                          {3, ""},
                          {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetLogo(c.type, "/opt/jmw/"), QString::fromLatin1(c.expected)) << c.type;
}

TEST(ResUtils, AppPathIsTheExecutablesFolder) {
    const QString p = GetAppPath();
    ASSERT_TRUE(p.endsWith('/'));
    // This test program's own folder, whatever the working directory.
    char buf[4096] = {};
    // readlink adds no terminating zero, so the length n sets the end of the text.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(p, QFileInfo(QString::fromLocal8Bit(buf, int(n))).absolutePath() + "/");
    // Without a folder argument, GetLogo builds on the application's own path.
    EXPECT_EQ(GetLogo(0), p + "skins/Login/Login.png");
    EXPECT_EQ(GetLogo(3), "");
}
