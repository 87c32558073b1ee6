#include "register_generated_plugins.h"

#include "data/services/debug_log_service.h"
#include "data/services/posthog_client.h"
#include "desktop/audio/qt_audio_player.h"
#include "desktop/audio/qt_audio_recorder.h"
#include "desktop/desktop_image_picker.h"
#include "desktop/ini_file_preferences.h"
#include "desktop/speech/espeak_tts_engine.h"
#include "desktop/speech/qt_pcm_output.h"
#include "desktop_package_info.h"
#include "desktop_url_launcher.h"
#include "keychain_secure_storage.h"
#include "platform/app_directories.h"
#include "platform/plugin_registry.h"

#include <QApplication>

#include <memory>

using kivoru::PluginKind;

// Plug-ins not listed here are added in their place in the order as they are built.
void RegisterGeneratedPlugins(kivoru::PluginRegistry &registry)
{
    registry.add(PluginKind::audioPlayback, QStringLiteral("QtAudioPlayback"),
                 [] { kivoru::AudioPlayback::setInstance(std::make_shared<kivoru::QtAudioPlayback>()); });
    registry.add(PluginKind::fileSelection, QStringLiteral("DesktopImagePicker"),
                 [] { kivoru::ImagePicker::setInstance(std::make_shared<kivoru::DesktopImagePicker>()); });
    registry.add(PluginKind::secureStorage, QStringLiteral("KeychainSecureStorage"), [] {
        kivoru::SecureStorage::setInstance(std::make_shared<kivoru::KeychainSecureStorage>(
            QApplication::applicationName(), kivoru::appDataDirectory() + QStringLiteral("/secrets.json")));
    });
    registry.add(PluginKind::textToSpeech, QStringLiteral("EspeakTtsEngine"), [] {
        kivoru::TtsEngine::setInstance(
            std::make_shared<kivoru::EspeakTtsEngine>(std::make_unique<kivoru::QtPcmOutput>(), [](const QString &line) {
                kivoru::DebugLogService::shared().log(line, std::nullopt, std::nullopt, QStringLiteral("warn"));
            }));
    });
    registry.add(PluginKind::packageInfo, QStringLiteral("DesktopPackageInfo"),
                 [] { kivoru::PackageInfo::setInstance(std::make_shared<kivoru::DesktopPackageInfo>()); });
    registry.add(PluginKind::analytics, QStringLiteral("PosthogClient"),
                 [] { kivoru::AnalyticsClient::setInstance(std::make_shared<kivoru::PosthogClient>()); });
    registry.add(PluginKind::recording, QStringLiteral("QtAudioRecording"),
                 [] { kivoru::AudioRecording::setInstance(std::make_shared<kivoru::QtAudioRecording>()); });
    registry.add(PluginKind::preferences, QStringLiteral("IniFilePreferences"), [] {
        kivoru::Preferences::setInstance(std::make_shared<kivoru::IniFilePreferences>(
            kivoru::appDataDirectory() + QStringLiteral("/preferences.ini")));
    });
    // SQLite is linked into the application; nothing needs installing for it.
    registry.add(PluginKind::sqlite, QStringLiteral("SQLite"));
    registry.add(PluginKind::urlLauncher, QStringLiteral("DesktopUrlLauncher"),
                 [] { kivoru::UrlLauncher::setInstance(std::make_shared<kivoru::DesktopUrlLauncher>()); });
}
