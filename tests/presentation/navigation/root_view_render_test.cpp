#include "data/providers/session_providers.h"
#include "platform/provider_container.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/navigation/app_router.h"
#include "presentation/root_view.h"

#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

namespace kivoru {
namespace {

// Renders the window at a few locations and saves the pictures beside the test program.
TEST(RootViewRender, TheWindowShowsTheRoutersTopPage)
{
    const bool wasInitialized = std::exchange(appInitialized, true);
    ProviderContainer container;
    auto router = createAppRouter(container);
    QMainWindow window;
    window.setCentralWidget(new RootView(*router));
    window.resize(1024, 700);
    window.show();

    for (const auto &[location, name] :
         {std::pair{"/", "splash"}, std::pair{"/board/abc/edit?workspace=p1", "board_edit"},
          std::pair{"/nowhere", "error"}}) {
        router->go(QString::fromUtf8(location));
        QCoreApplication::processEvents();
        QWidget *page = router->currentPage();
        EXPECT_TRUE(page->isVisible()) << location;
        EXPECT_EQ(page->size(), window.centralWidget()->size()) << "the page fills the window: " << location;
        for (QWidget *covered : router->pages()) {
            if (covered != page) {
                EXPECT_FALSE(covered->isVisible()) << location;
            }
        }

        const QImage image = window.grab().toImage();
        EXPECT_EQ(image.size(), window.size());
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/root_view_") +
                             QString::fromUtf8(name) + QStringLiteral(".png");
        image.save(path);
        std::printf("root view: %s\n", qPrintable(path));
    }
    appInitialized = wasInitialized;
}

} // namespace
} // namespace kivoru
