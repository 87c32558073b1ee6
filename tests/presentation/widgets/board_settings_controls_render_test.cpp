// Renders the board settings controls and saves the pictures in "settings_controls" beside the
// test program, for a person to look at: rows with each kind of control on one line and
// narrow, the swatches, and the sideways scroller with its tinted edges, left to right and
// right to left. The checks are those the pictures show at a glance.

#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/background_color_picker.h"
#include "presentation/widgets/board_name_field.h"
#include "presentation/widgets/horizontal_overflow_scroller.h"
#include "presentation/widgets/live_sliders.h"
#include "presentation/widgets/settings_row.h"
#include "support/color_near.h"
#include "support/event_loop.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using test::colorNear;
using test::processPendingEvents;

void saveControlsPicture(const QImage &image, const QString &name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/settings_controls");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("settings controls: %s\n", qPrintable(path));
}

// Three buttons side by side, as the segmented controls of the settings.
QWidget *segments(const QStringList &labels)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new QPushButton(labels[i]);
        button->setCheckable(true);
        button->setChecked(i == 0);
        AppStyle::setButtonVariant(button, i == 0 ? ButtonVariant::filled : ButtonVariant::outlined);
        button->setStyleSheet(QStringLiteral("padding: 6px 12px; min-height: 28px;"));
        layout->addWidget(button);
    }
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

struct RenderedPage {
    QImage image;
    // Per row: whether its control went below its label.
    std::vector<bool> controlBelow;
};

// A settings page `width` wide in `locale`: the name field, a row of each control, the swatches.
RenderedPage renderSettingsPage(const QString &locale, int width, bool hebrewTexts)
{
    QWidget page;
    AppStyle::applyTheme(&page, AppTheme::light());
    setLocalizationScope(&page, QLocale(locale));
    page.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(new BoardNameField(hebrewTexts ? QStringLiteral("לוח הבית") : QStringLiteral("Home board")));
    RenderedPage rendered;
    std::vector<SettingsRow *> rows;
    auto add = [&](const QString &label, QWidget *control, SettingsRowControl kind, bool isDefault) {
        auto *row = new SettingsRow(label, control, kind, true, isDefault);
        layout->addWidget(row);
        rows.push_back(row);
    };
    add(hebrewTexts ? QStringLiteral("מספר עמודות: 8") : QStringLiteral("Number of columns: 8"),
        new LiveIntSlider(8, 1, 16, 15), SettingsRowControl::other, false);
    add(hebrewTexts ? QStringLiteral("גודל טקסט: 1.0×") : QStringLiteral("Text size: 1.0×"),
        new LiveLogScaleSlider(1.0, 0.3, 5.0), SettingsRowControl::other, true);
    auto *toggle = new QCheckBox;
    toggle->setChecked(true);
    add(hebrewTexts ? QStringLiteral("הצגת שורת קריאה") : QStringLiteral("Show reading line"), toggle,
        SettingsRowControl::toggleSwitch, true);
    add(hebrewTexts ? QStringLiteral("תצוגת אריחים") : QStringLiteral("Tile display"),
        hebrewTexts
            ? segments({QStringLiteral("תמונה + מילה"), QStringLiteral("מילה בלבד"), QStringLiteral("תמונה בלבד")})
            : segments({QStringLiteral("Picture + word"), QStringLiteral("Word only"), QStringLiteral("Picture only")}),
        SettingsRowControl::other, false);
    layout->addSpacing(12);
    auto *picker = new BackgroundColorPicker(QStringLiteral("#e8f5e9"));
    layout->addWidget(picker);
    layout->addStretch();
    page.resize(width, layout->totalHeightForWidth(width));
    page.show();
    processPendingEvents();
    rendered.image = page.grab().toImage();
    for (const SettingsRow *row : rows)
        rendered.controlBelow.push_back(row->control()->geometry().top() > row->label()->geometry().bottom());
    return rendered;
}

TEST(BoardSettingsControlsRender, RowsWithEachControlWideAndNarrowInBothDirections)
{
    struct Case {
        const char *name;
        const char *locale;
        int width;
        bool hebrew;
        bool narrow;
    };
    const Case cases[] = {
        {"rows_en_wide", "en", 640, false, false},
        {"rows_en_narrow", "en", 420, false, true},
        {"rows_he_wide", "he", 640, true, false},
        {"rows_he_narrow", "he", 420, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RenderedPage page = renderSettingsPage(QString::fromLatin1(c.locale), c.width, c.hebrew);
        saveControlsPicture(page.image, QString::fromLatin1(c.name));
        ASSERT_EQ(page.controlBelow.size(), 4U);
        for (std::size_t i = 0; i < page.controlBelow.size(); ++i) {
            const bool isSwitch = i == 2;
            EXPECT_EQ(page.controlBelow[i], c.narrow && !isSwitch) << i;
        }
    }
}

TEST(BoardSettingsControlsRender, SwatchesWithAndWithoutASelection)
{
    for (const auto &[name, current] :
         {std::pair{"swatches_light_green", "#e8f5e9"}, std::pair{"swatches_black", "#000000"},
          std::pair{"swatches_none", "#123456"}}) {
        QWidget page;
        AppStyle::applyTheme(&page, AppTheme::light());
        page.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&page);
        auto *picker = new BackgroundColorPicker(QString::fromLatin1(current));
        layout->addWidget(picker);
        page.resize(460, layout->totalHeightForWidth(460));
        page.show();
        processPendingEvents();
        const QImage image = page.grab().toImage();
        saveControlsPicture(image, QString::fromLatin1(name));
        EXPECT_EQ(picker->swatches()[0]->x(), 0) << "the rows begin at the start edge";
        EXPECT_EQ(picker->swatches()[14]->x(), 0) << "the last row too";
        // Each swatch's middle shows its colour unless a mark covers it: sample beside the middle.
        for (const BackgroundSwatchButton *swatch : picker->swatches()) {
            const QPoint corner = swatch->mapTo(&page, swatch->square().toRect().topLeft() + QPoint(10, 24));
            EXPECT_TRUE(colorNear(image.pixelColor(corner), toQColor(swatch->color()), 6))
                << name << " swatch " << swatch->index();
        }
    }
}

TEST(BoardSettingsControlsRender, ScrollerTintsTheHiddenSideInBothDirections)
{
    for (const auto &[name, direction] :
         {std::pair{"scroller_ltr", Qt::LeftToRight}, std::pair{"scroller_rtl", Qt::RightToLeft}}) {
        QWidget page;
        AppStyle::applyTheme(&page, AppTheme::light());
        page.setAutoFillBackground(true);
        page.setLayoutDirection(direction);
        auto *layout = new QVBoxLayout(&page);
        layout->setSpacing(12);
        std::vector<HorizontalOverflowScroller *> scrollers;
        for (int line = 0; line < 3; ++line) {
            auto *scroller = new HorizontalOverflowScroller(32);
            auto *row = new QWidget;
            auto *buttons = new QHBoxLayout(row);
            buttons->setContentsMargins(0, 0, 0, 0);
            for (int i = 0; i < 9; ++i) {
                auto *button = new QPushButton(QStringLiteral("Tool %1").arg(i + 1));
                AppStyle::setButtonVariant(button, ButtonVariant::outlined);
                buttons->addWidget(button);
            }
            scroller->setContent(row);
            layout->addWidget(scroller);
            scrollers.push_back(scroller);
        }
        page.resize(420, 220);
        page.show();
        processPendingEvents();
        // At the start, in the middle and at the end.
        scrollers[1]->scrollBar()->setValue(scrollers[1]->scrollBar()->maximum() / 2);
        scrollers[2]->scrollBar()->setValue(scrollers[2]->scrollBar()->maximum());
        processPendingEvents();
        const QImage image = page.grab().toImage();
        saveControlsPicture(image, QString::fromLatin1(name));
        const bool ltr = direction == Qt::LeftToRight;
        EXPECT_EQ(scrollers[0]->sides(), (OverflowSides{!ltr, ltr}));
        EXPECT_EQ(scrollers[1]->sides(), (OverflowSides{true, true}));
        EXPECT_EQ(scrollers[2]->sides(), (OverflowSides{ltr, !ltr}));
        // The hidden side's outermost column is the page tinted green, not a button's face.
        const QRect first = scrollers[0]->geometry();
        const QColor edge = image.pixelColor(ltr ? first.right() : first.left(), first.center().y());
        EXPECT_GT(edge.green(), edge.red()) << edge.name().toStdString();
        EXPECT_GT(edge.green(), edge.blue()) << edge.name().toStdString();
    }
}

} // namespace
} // namespace kivoru
