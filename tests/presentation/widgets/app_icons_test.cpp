// Draws every shared icon large enough to be judged by eye, and checks that the solid
// circle icons keep their mark cut out of the disc.
#include "presentation/widgets/app_icons.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

TEST(AppIcons, SolidCircleIconsShowTheirMarkInTheDisc)
{
    for (AppIcon icon : {AppIcon::checkCircle, AppIcon::errorCircle, AppIcon::infoCircle}) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintAppIcon(painter, icon, QRectF(0, 0, 48, 48), Qt::black);
        painter.end();
        int holes = 0;
        // Inside the disc (radius 20 of 24 on the 48 grid) some pixels stay clear: the mark.
        for (int y = 8; y < 40; ++y)
            for (int x = 8; x < 40; ++x)
                if ((x - 24) * (x - 24) + (y - 24) * (y - 24) < 16 * 16 && qAlpha(image.pixel(x, y)) == 0)
                    ++holes;
        EXPECT_GT(holes, 20) << int(icon);
        EXPECT_EQ(qAlpha(image.pixel(24, 7)), 255) << "the disc itself is solid";
    }
}

TEST(AppIcons, RendersASheetForAPerson)
{
    const AppIcon all[] = {
        AppIcon::backspaceOutlined, AppIcon::checkCircle, AppIcon::errorCircle,   AppIcon::infoCircle,
        AppIcon::helpOutline,       AppIcon::lockOutline, AppIcon::lockOpen,      AppIcon::visibility,
        AppIcon::visibilityOff,     AppIcon::edit,        AppIcon::deleteOutline, AppIcon::check,
        AppIcon::refresh,           AppIcon::colorReset};
    const int cell = 72;
    QImage sheet(cell * int(std::size(all)), cell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < std::size(all); ++i)
        paintAppIcon(painter, all[i], QRectF(int(i) * cell + 12, 12, 48, 48), QColor(0x2D3436));
    painter.end();
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/app_icons.png");
    ASSERT_TRUE(sheet.save(path));
    std::printf("icons: %s\n", qPrintable(path));

    // Each icon is drawn in its colour inside its own 48 box and nowhere else in its cell.
    for (std::size_t i = 0; i < std::size(all); ++i) {
        const QRect box(int(i) * cell + 12, 12, 48, 48);
        int inked = 0;
        int stray = 0;
        for (int y = 0; y < cell; ++y)
            for (int x = int(i) * cell; x < int(i + 1) * cell; ++x) {
                const QRgb pixel = sheet.pixel(x, y);
                if (box.contains(x, y))
                    inked += pixel == QColor(0x2D3436).rgb() ? 1 : 0;
                else
                    stray += pixel != QColor(Qt::white).rgb() ? 1 : 0;
            }
        EXPECT_GT(inked, 30) << "icon " << i;
        EXPECT_EQ(stray, 0) << "icon " << i;
    }
}

} // namespace
} // namespace kivoru
