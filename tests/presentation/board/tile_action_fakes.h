#pragma once

// Fakes around the tile actions: speech and a player that write into one shared log, speech
// that holds each utterance until the test ends it, a navigation that records its calls and
// moves the pending return like the board screen's, and outside actions with chosen answers
// (the guided-mode check can be held).

#include "domain/services/tts_service.h"
#include "platform/completion.h"
#include "platform/provider_container.h"
#include "presentation/board/board_providers.h"
#include "presentation/board/game_effects/effect_environment.h"
#include "presentation/board/game_effects/scripted_random.h"
#include "presentation/board/tile_actions.h"
#include "support/fake_audio_player.h"

#include <QString>
#include <QStringList>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kivoru::test {

using EventLog = std::shared_ptr<QStringList>;

// Writes "speak <text>" for every request. While `holding`, a request ends only when the test
// calls finishNext() (oldest first) or stop() ends them all.
class LoggingTts : public TtsService {
public:
    explicit LoggingTts(EventLog log) : m_log(std::move(log)) {}

    bool holding = false;
    int stops = 0;

    QCoro::Task<> warmUp() override { co_return; }
    QCoro::Task<> speak(QString text) override
    {
        m_log->append(QStringLiteral("speak ") + text);
        if (!holding)
            co_return;
        Awaiter wait{this};
        co_await wait;
    }
    QCoro::Task<> setSpeed(double) override { co_return; }
    QCoro::Task<> stop() override
    {
        ++stops;
        m_log->append(QStringLiteral("stop speech"));
        for (std::coroutine_handle<> call : std::exchange(m_waiting, {}))
            call.resume();
        co_return;
    }
    void dispose() override {}

    int waiting() const { return int(m_waiting.size()); }
    // Ends the oldest utterance that is still speaking.
    void finishNext()
    {
        if (m_waiting.empty())
            return;
        std::coroutine_handle<> call = m_waiting.front();
        m_waiting.pop_front();
        call.resume();
    }

private:
    struct Awaiter {
        LoggingTts *tts;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { tts->m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    EventLog m_log;
    std::deque<std::coroutine_handle<>> m_waiting;
};

// A FakeAudioPlayer that also writes "play <path>" and "stop sound" into the log.
class LoggingAudioPlayer : public FakeAudioPlayer {
public:
    explicit LoggingAudioPlayer(EventLog log) : m_log(std::move(log)) {}

    QCoro::Task<> play(QString absolutePath) override
    {
        m_log->append(QStringLiteral("play ") + absolutePath);
        return FakeAudioPlayer::play(std::move(absolutePath));
    }
    void stop() override
    {
        m_log->append(QStringLiteral("stop sound"));
        FakeAudioPlayer::stop();
    }

private:
    EventLog m_log;
};

// Records every call; the return after a tap moves the pending board like the real one.
class RecordingNavigator : public TileNavigator {
public:
    explicit RecordingNavigator(ProviderContainer &container) : m_container(container) {}

    QStringList calls;
    // Boards that linkedBoardExists answers true for.
    std::set<QString> existing;

    QCoro::Task<bool> linkedBoardExists(QString boardId) override
    {
        calls.append(QStringLiteral("exists? ") + boardId);
        co_return existing.count(boardId) > 0;
    }
    void followLink(const QString &boardId, bool withReturn) override
    {
        calls.append((withReturn ? QStringLiteral("link-return ") : QStringLiteral("link ")) + boardId);
    }
    void openKeyboard() override { calls.append(QStringLiteral("keyboard")); }
    void navigateBack() override
    {
        calls.append(QStringLiteral("back"));
        m_container.read(pendingReturnBoardIdProvider.notifier())->setState(std::nullopt);
    }
    QCoro::Task<> goHome() override
    {
        calls.append(QStringLiteral("home"));
        m_container.read(pendingReturnBoardIdProvider.notifier())->setState(std::nullopt);
        co_return;
    }
    bool returnAfterTap(TileAction action) override
    {
        const std::optional<QString> pending = m_container.read(pendingReturnBoardIdProvider);
        if (!pending)
            return false;
        m_container.read(pendingReturnBoardIdProvider.notifier())->setState(std::nullopt);
        m_container.read(boardNavigationStackProvider.notifier())->pop();
        calls.append(QStringLiteral("return to ") + *pending + QStringLiteral(" after ") + enumName(action));
        return true;
    }

private:
    ProviderContainer &m_container;
};

class ScriptedSystemActions : public TileSystemActions {
public:
    std::set<TileAction> supported{TileAction::openUrl};
    bool guided = false;
    bool opens = true;
    QStringList calls;

    // While set, the guided-mode check answers only once the test completes it.
    std::optional<Completion> guidedCheckHeld;

    bool isSupported(TileAction action) const override { return supported.count(action) > 0; }
    QCoro::Task<bool> isGuidedModeActive() override
    {
        if (guidedCheckHeld) {
            Completion held = *guidedCheckHeld;
            co_await held;
        }
        co_return guided;
    }
    QCoro::Task<bool> openApp(QString target) override
    {
        calls.append(QStringLiteral("app ") + target);
        co_return opens;
    }
    QCoro::Task<bool> openUrl(QString target) override
    {
        calls.append(QStringLiteral("url ") + target);
        co_return opens;
    }
    QCoro::Task<bool> goToHomeScreen() override
    {
        calls.append(QStringLiteral("device home"));
        co_return opens;
    }
};

} // namespace kivoru::test
