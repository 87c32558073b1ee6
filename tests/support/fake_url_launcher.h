#pragma once

#include "platform/url_launcher.h"

#include <QCoro/QCoroTimer>
#include <QList>
#include <QUrl>

#include <chrono>
#include <stdexcept>

namespace kivoru::test {

// Records the addresses it is asked to open and answers as told, after an optional delay.
class FakeUrlLauncher : public UrlLauncher {
public:
    enum class Answer { opened, refused, fails };

    Answer answer = Answer::opened;
    std::chrono::milliseconds delay{0};
    QList<QUrl> launched;

    QCoro::Task<bool> launchUrl(QUrl url) override
    {
        launched.append(url);
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        if (answer == Answer::fails)
            throw std::runtime_error("no handler for the address");
        co_return answer == Answer::opened;
    }
};

// Registers a launcher for the life of the object, and none again afterwards.
class ScopedUrlLauncher {
public:
    explicit ScopedUrlLauncher(std::shared_ptr<UrlLauncher> launcher) { UrlLauncher::setInstance(std::move(launcher)); }
    ~ScopedUrlLauncher() { UrlLauncher::setInstance(nullptr); }
    ScopedUrlLauncher(const ScopedUrlLauncher &) = delete;
    ScopedUrlLauncher &operator=(const ScopedUrlLauncher &) = delete;
};

} // namespace kivoru::test
