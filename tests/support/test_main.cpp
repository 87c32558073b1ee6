// The one main of every test executable: a QApplication on the offscreen platform, a pinned
// time zone (two or three hours ahead of UTC, so local and UTC times differ), a pinned locale,
// a throw-away application data directory and a backend address where nothing listens.
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char **argv)
{
    setenv("TZ", "Asia/Jerusalem", 1);
    tzset();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    QTemporaryDir dataDir;
    setenv("KIVORU_DATA_DIR", dataDir.path().toLocal8Bit().constData(), 1);
    // No test reaches a backend by chance: nothing listens at this address (the discard port).
    setenv("KIVORU_BACKEND_URL", "http://127.0.0.1:9/api", 1);

    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
