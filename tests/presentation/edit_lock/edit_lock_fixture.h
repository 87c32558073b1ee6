#pragma once

// A shown, themed window in a localisation scope, with the lock code's stores, a container
// whose pinLockProvider uses them, and helpers to work the PIN pads of its dialogs.
#include "data/providers/session_providers.h"
#include "presentation/edit_lock/pin_lock_notifier.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/pin_pad.h"
#include "support/event_loop.h"
#include "support/fake_auth_service.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_storage.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace kivoru::test {

template <typename T>
T runFor(QCoro::Task<T> task)
{
    std::optional<T> out;
    runTask([](QCoro::Task<T> inner, std::optional<T> &result) -> QCoro::Task<> {
        result.emplace(co_await std::move(inner));
    }(std::move(task), out));
    return *out;
}

// Starts a task and keeps its result once it has one.
template <typename T>
class Pending {
public:
    explicit Pending(QCoro::Task<T> task) : m_result(std::make_shared<std::optional<T>>())
    {
        keep(std::move(task), m_result);
    }
    bool done() const { return m_result->has_value(); }
    const T &value() const { return **m_result; }
    bool waitDone(int timeoutMs = 3000) const
    {
        auto result = m_result;
        return waitUntil([result] { return result->has_value(); }, timeoutMs);
    }

private:
    // The task lives in this coroutine's frame until it ends.
    static QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result)
    {
        result->emplace(co_await std::move(task));
    }

    std::shared_ptr<std::optional<T>> m_result;
};

class EditLockFixture : public ::testing::Test {
public:
    void SetUp() override { makeWindow("en"); }
    void TearDown() override
    {
        window.reset();
        processPendingEvents();
    }

    void makeWindow(const char *locale, const AppTheme &theme = AppTheme::light())
    {
        window = std::make_unique<QWidget>();
        AppStyle::applyTheme(window.get(), theme);
        setLocalizationScope(window.get(), QLocale(QString::fromLatin1(locale)));
        window->resize(820, 900);
        window->show();
        QCoreApplication::processEvents();
    }

    // The container and its notifier, loaded.
    std::shared_ptr<PinLockNotifier> loadPinLock()
    {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            pinLockProvider.overrideWith([this](Ref &) { return std::make_shared<PinLockNotifier>(storage, prefs); }),
            authServiceProvider.overrideWithValue(auth)});
        auto notifier = container->read(pinLockProvider.notifier());
        runFor(notifier->ensureLoaded());
        return notifier;
    }

    template <typename W>
    W *shown() const
    {
        for (W *widget : window->findChildren<W *>())
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    DialogBarrier *barrier() const { return shown<DialogBarrier>(); }

    // Taps the four digits on the pad shown and waits until the pad has handed them over.
    void enter(const QString &code)
    {
        PinPad *pad = shown<PinPad>();
        ASSERT_NE(pad, nullptr);
        for (QChar digit : code)
            QTest::mouseClick(pad->digitKey(digit.digitValue()), Qt::LeftButton);
        // The pad clears itself once it has handed the code over (or was replaced).
        QPointer<PinPad> watched(pad);
        ASSERT_TRUE(waitUntil([&] { return !watched || watched->filledDots() == 0; }));
        QCoreApplication::processEvents();
    }

    // A tap on the dimmed area outside the dialog, as a person would make it.
    void tapOutside()
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(6, 6));
        QCoreApplication::processEvents();
    }

    void click(QAbstractButton *button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QString savePicture(const QString &name) const
    {
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/") + name + QStringLiteral(".png");
        window->grab().save(path);
        std::printf("picture: %s\n", qPrintable(path));
        return path;
    }

    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
};

} // namespace kivoru::test
