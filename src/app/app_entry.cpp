#include "app/app_entry.h"

#include "platform/plugin_registry.h"
#include "platform/provider_container.h"
#include "presentation/navigation/app_router.h"
#include "presentation/root_view.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace kivoru {

int runApp(QWidget &view, PluginRegistry &plugins)
{
    plugins.installAll();

    ProviderContainer container;
    Router &router = appRouter(container);
    auto *layout = new QVBoxLayout(&view);
    layout->setContentsMargins(0, 0, 0, 0);
    // Owned here so that the screens go before the container they read.
    std::unique_ptr<RootView> root(new RootView(router));
    layout->addWidget(root.get());

    // KIVORU_QUIT_AFTER_MS lets scripts and smoke tests open the window and close it cleanly.
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("KIVORU_QUIT_AFTER_MS", &ok);
    if (ok && quitAfter >= 0)
        QTimer::singleShot(quitAfter, view.window(), &QWidget::close);
    const int exitCode = QApplication::exec();
    root.reset();
    return exitCode;
}

} // namespace kivoru
