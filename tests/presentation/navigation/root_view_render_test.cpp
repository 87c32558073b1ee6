/*
 * Renders the app's real route table inside a RootView window and checks layout and pixels. The
 * first test takes one window through several locations, checks that only the top page shows and
 * fills the window, and saves a picture of each. The second grabs one page bare, under the
 * half-raised language cover and under the opaque cover, then measures how much of its contrast is
 * left. Both change process-wide state, so they take an ApplicationStateGuard first and set the
 * start-up flag before making the router.
 */
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "platform/provider_container.h"
#include "presentation/language_cover.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/navigation/app_router.h"
#include "presentation/root_view.h"
#include "presentation/theme/localization_scope.h"
#include "support/application_state_guard.h"
#include "support/event_loop.h"
#include "support/fake_user_settings_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace kivoru {
namespace {

// The pictures are for people to look at: the outcome of saving has no effect on the test, and the
// path is printed so that they can be found.
void savePicture(const QImage &image, const QString &directory, const char *name)
{
    const QString path = directory + QStringLiteral("/root_view_") + QString::fromUtf8(name) + QStringLiteral(".png");
    image.save(path);
    std::printf("root view: %s\n", qPrintable(path));
}

// Adds up the distances of the three colour channels, from 0 for equal colours to 765 between
// black and white. Alpha is ignored.
int channelDifference(QRgb p, QRgb q)
{
    return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
}

// Over the pixels where the page stands out from the bare cover (its texts and marks): how
// much of that difference is left in `blend`, and how many such pixels there are.
std::pair<double, int> remainingContrast(const QImage &page, const QImage &blend, const QImage &cover)
{
    // One common format makes the pixel values directly comparable. The loop runs over the page's
    // size, so the other two images must be at least as large.
    const QImage a = page.convertToFormat(QImage::Format_RGB32);
    const QImage b = blend.convertToFormat(QImage::Format_RGB32);
    const QImage c = cover.convertToFormat(QImage::Format_RGB32);
    double before = 0;
    double after = 0;
    int pixels = 0;
    for (int row = 0; row < a.height(); ++row) {
        for (int column = 0; column < a.width(); ++column) {
            const int full = channelDifference(a.pixel(column, row), c.pixel(column, row));
            // Pixels close to the cover's colour would add mostly rounding noise to the ratio, so
            // a difference below 90 is left out.
            if (full < 90)
                continue;
            before += full;
            // A pixel 300 away from the cover in the page and 150 away in the blend adds 300 to
            // `before` and 150 to `after`: half the contrast is left, as under a cover of opacity
            // 0.5.
            after += channelDifference(b.pixel(column, row), c.pixel(column, row));
            ++pixels;
        }
    }
    // Without a single contrasting pixel `before` is 0, so the division is skipped. Callers should
    // look at the count before they trust the ratio.
    return {pixels ? after / before : 0.0, pixels};
}

// Renders the window at a few locations and saves the pictures beside the test program.
TEST(RootViewRender, TheWindowShowsTheRoutersTopPage)
{
    test::ApplicationStateGuard appState;
    // With the flag off, the start-up rule would send the board and unknown locations back to the
    // splash.
    appInitialized = true;
    ProviderContainer container;
    auto router = createAppRouter(container);
    // Declared after the container and router that its root view refers to, so the window and its
    // view are destroyed first.
    QMainWindow window;
    window.setCentralWidget(new RootView(container, *router));
    window.resize(1024, 700);
    window.show();

    for (const auto &[location, name] :
         {std::pair{"/", "splash"}, std::pair{"/board/abc/edit?workspace=p1", "board_edit"},
          std::pair{"/nowhere", "error"}}) {
        router->go(QString::fromUtf8(location));
        // Lets the page change and layout take effect before visibility and size are read.
        QCoreApplication::processEvents();
        QWidget *page = router->currentPage();
        EXPECT_TRUE(page->isVisible()) << location;
        EXPECT_EQ(page->size(), window.centralWidget()->size()) << "the page fills the window: " << location;
        // Covered pages stay in the stack but must be hidden. The editor location is the one that
        // has a page beneath, the board's.
        for (QWidget *covered : router->pages()) {
            if (covered != page) {
                EXPECT_FALSE(covered->isVisible()) << location;
            }
        }

        // The grab is measured in device pixels, so this size check presumes a device pixel ratio
        // of 1.
        const QImage image = window.grab().toImage();
        EXPECT_EQ(image.size(), window.size());
        savePicture(image, QCoreApplication::applicationDirPath(), name);
    }
}

// The language cover half-way in: the page shows through it by as much as the cover lacks.
TEST(RootViewRender, TheHalfRaisedLanguageCoverBlendsOverTheHebrewPage)
{
    test::ApplicationStateGuard appState;
    appInitialized = true;
    auto repository = std::make_shared<test::FakeUserSettingsRepository>();
    ProviderContainer container{{userSettingsRepositoryProvider.overrideWithValue(repository)}};
    auto router = createAppRouter(container);
    router->go(QStringLiteral("/nowhere"));
    QMainWindow window;
    auto *root = new RootView(container, *router);
    window.setCentralWidget(root);
    window.resize(1024, 700);
    window.show();
    // A page of the view's own texts over the error page.
    auto *texts = new QWidget;
    auto *layout = new QVBoxLayout(texts);
    auto *title = new QLabel;
    auto *message = new QLabel;
    message->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addStretch(1);
    QCoro::Task<std::optional<std::monostate>> shown = router->pushPage(texts);
    test::processPendingEvents();
    // The texts are looked up through the widget's place in the tree, so the labels are filled
    // after the page has been pushed and its scope is known to be Hebrew.
    ASSERT_EQ(scopeLanguageOf(texts), QStringLiteral("he"));
    title->setText(l10n(texts).brandName());
    message->setText(l10n(texts).appStartStorageFailed());
    test::processPendingEvents();

    const QImage page = window.grab().toImage();
    container.read(languageSwitchFadeProvider.notifier())->setState(true);
    LanguageCover *cover = root->languageCover();
    ASSERT_TRUE(test::waitUntil([&] { return cover->opacity() >= 0.5; }));
    // The wait ends at the first check at or above one half, so the real value may be higher. It
    // is read right before the grab, with no wait between, so that number and picture belong to
    // the same moment of the fade.
    const double opacity = cover->opacity();
    const QImage half = window.grab().toImage();
    ASSERT_TRUE(test::waitUntil([&] { return cover->opacity() == 1.0; }));
    const QImage covered = window.grab().toImage();

    const auto [remaining, pixels] = remainingContrast(page, half, covered);
    ASSERT_GT(pixels, 200) << "the page has marks that stand out from the cover";
    // A cover of opacity 0.55 should leave 0.45 of the contrast. The tolerance takes up rounding
    // in the blended channels.
    EXPECT_NEAR(remaining, 1.0 - opacity, 0.05);
    EXPECT_EQ(covered.pixelColor(covered.width() / 2, covered.height() / 2), QColor(0xFA, 0xF8, 0xF5));

    savePicture(page, QDir::tempPath(), "hebrew");
    savePicture(half, QDir::tempPath(), "hebrew_cover_half");
    // Lowers the cover again so that the test does not end with the switch still marked as
    // running.
    container.read(languageSwitchFadeProvider.notifier())->setState(false);
    test::processPendingEvents();
}

} // namespace
} // namespace kivoru
