#pragma once

// Keeping the person inside the program: screen pinning (Android) or guided access (iOS),
// asked of the operating system through the guided-mode channel. The desktop has neither:
// its service is `unsupported` and never calls the channel.

#include "data/services/native_method_channel.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace kivoru {

enum class GuidedModeSupport { unsupported, androidPinning, iosGuidedAccess };

class GuidedModeService {
public:
    // The program's one service: `unsupported`, over the unserved guided-mode channel.
    static GuidedModeService &instance();

    GuidedModeService(GuidedModeSupport support, std::shared_ptr<NativeMethodChannel> channel);

    GuidedModeSupport support() const { return m_support; }
    const std::shared_ptr<NativeMethodChannel> &channel() const { return m_channel; }
    // Whether the mode was active when last seen (by isActive or a successful stop); false at
    // start.
    bool lastKnownActive() const { return m_lastKnownActive; }

    // The mode is active now (no answer: false), remembered in lastKnownActive. A platform
    // error or a missing handler gives false and leaves lastKnownActive alone; other errors
    // reach the caller.
    QCoro::Task<bool> isActive();
    // The mode can be used: false when unsupported, true for pinning; guided access asks, and
    // no answer or either expected error counts as true.
    QCoro::Task<bool> isAvailable();
    // Opens the system settings page of the mode; false when unsupported or failing.
    QCoro::Task<bool> openSettings();
    // Pinning only: starts it. Does not change lastKnownActive.
    QCoro::Task<bool> start();
    // Pinning only: stops it; a true answer clears lastKnownActive.
    QCoro::Task<bool> stop();

private:
    // The answer of `method`; none for no answer and for the two expected errors (`failed`
    // then set).
    QCoro::Task<std::optional<bool>> ask(QString method, bool *failed);

    GuidedModeSupport m_support;
    std::shared_ptr<NativeMethodChannel> m_channel;
    bool m_lastKnownActive = false;
};

} // namespace kivoru
