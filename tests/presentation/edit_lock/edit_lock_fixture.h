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
#include "support/manual_ui_clock.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <coroutine>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kivoru::test {

template <typename T> T runFor(QCoro::Task<T> task)
{
    std::optional<T> out;
    runTask([](QCoro::Task<T> inner, std::optional<T> &result) -> QCoro::Task<> {
        result.emplace(co_await std::move(inner));
    }(std::move(task), out));
    return *out;
}

// Starts a task and keeps its result once it has one.
template <typename T> class Pending {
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

// The session service, whose sign-ins can be held: while `holdSignIns` is set, each one
// waits until the test calls release(), so a test decides what happens while one runs.
class HoldingAuthService : public FakeAuthService {
public:
    bool holdSignIns = false;

    int held() const { return int(m_held.size()); }
    void release()
    {
        for (std::coroutine_handle<> signIn : std::exchange(m_held, {}))
            signIn.resume();
    }

    QCoro::Task<AuthSession> login(QString email, QString password) override
    {
        if (holdSignIns) {
            Hold hold{this};
            co_await hold;
        }
        co_return co_await FakeAuthService::login(std::move(email), std::move(password));
    }

private:
    struct Hold {
        HoldingAuthService *service;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { service->m_held.push_back(handle); }
        void await_resume() const noexcept {}
    };

    std::vector<std::coroutine_handle<>> m_held;
};

class EditLockFixture : public ::testing::Test {
public:
    void SetUp() override { makeWindow("en"); }
    void TearDown() override
    {
        auth->release();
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

    template <typename W> W *shown() const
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

    // Saves a picture of the window for a person to look at, and gives it for the checks.
    QImage savePicture(const QString &name) const
    {
        const QImage picture = window->grab().toImage();
        const QString path =
            QCoreApplication::applicationDirPath() + QStringLiteral("/") + name + QStringLiteral(".png");
        picture.save(path);
        std::printf("picture: %s\n", qPrintable(path));
        return picture;
    }

    // Where a widget lies in a picture of the window.
    QRect placeOf(const QWidget *widget) const
    {
        return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
    }
    // Whether `colour` is painted exactly anywhere in `area` of the picture: a fill, a border
    // or the strokes of a text.
    static bool paints(const QImage &picture, const QRect &area, const QColor &colour)
    {
        const QRect inside = area.intersected(picture.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (picture.pixel(x, y) == colour.rgb())
                    return true;
        return false;
    }
    // A point on the ring of each of the pad's four dots, first dot first, and a point in its
    // middle, in the picture of the window: the dots lie in the middle of their row, 38 apart,
    // each 22 wide with 8 on both sides, the first at the start of the reading direction.
    QPoint dotRing(const PinPad *pad, int dot) const { return dotPoint(pad, dot, 1); }
    QPoint dotMiddle(const PinPad *pad, int dot) const { return dotPoint(pad, dot, 11); }

    ManualUiClock clock;
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<HoldingAuthService> auth = std::make_shared<HoldingAuthService>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;

private:
    QPoint dotPoint(const PinPad *pad, int dot, int across) const
    {
        const QRect row = placeOf(pad->dotRow());
        const int position = pad->dotRow()->layoutDirection() == Qt::RightToLeft ? 3 - dot : dot;
        const int left = row.left() + (row.width() - 4 * 38) / 2 + position * 38 + 8;
        return {left + across, row.top() + 11};
    }
};

} // namespace kivoru::test
