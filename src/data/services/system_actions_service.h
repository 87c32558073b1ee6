#pragma once

// Tile actions that leave the program: open a web address, open another application, show the
// device's home screen. Web addresses go to the registered URL launcher (the default browser);
// the device's home screen is asked of the system-actions channel, which the desktop does not
// serve. Which of these a platform offers is isTileActionSupported's answer.

#include "data/services/native_method_channel.h"
#include "domain/enums.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace kivoru {

enum class TargetPlatform { android, iOS, macOS, windows, linux, fuchsia };

// The platform the program was built for.
TargetPlatform currentTargetPlatform();

// Opening the camera or another application: Android and iOS only (not on the web); the
// device's home screen: Android only (not on the web); every other action everywhere.
bool isTileActionSupported(TileAction action, TargetPlatform platform = currentTargetPlatform(), bool isWeb = false);

// What a carer typed, as a web address: trimmed, without inner spaces, "https://" put in front
// when it names no scheme, an http or https address whose host holds a dot and neither starts
// nor ends with one. None for anything else.
std::optional<QUrl> normalizeWebUrl(const QString &text);

class SystemActionsService {
public:
    // The program's one service, over the (unserved) system-actions channel.
    static SystemActionsService &instance();

    explicit SystemActionsService(std::shared_ptr<NativeMethodChannel> channel,
                                  TargetPlatform platform = currentTargetPlatform(),
                                  ConsoleLineWriter console = writeStandardErrorLine);

    const std::shared_ptr<NativeMethodChannel> &channel() const { return m_channel; }

    // Each never fails: a failure becomes false and one console line.
    // Shows the device's home screen ("goHome" on the channel).
    QCoro::Task<bool> goToHomeScreen();
    // Opens the web address (normalizeWebUrl) in the browser; false for a text that is none.
    QCoro::Task<bool> openUrl(QString text);
    // Opens the application address `target` exactly as entered (not trimmed); false for a
    // text that is no address, and where the platform cannot open applications (the desktop).
    QCoro::Task<bool> openApp(QString target);

private:
    QCoro::Task<bool> invokeBool(QString method);
    QCoro::Task<bool> launch(QUrl address);

    std::shared_ptr<NativeMethodChannel> m_channel;
    TargetPlatform m_platform;
    ConsoleLineWriter m_console;
};

} // namespace kivoru
