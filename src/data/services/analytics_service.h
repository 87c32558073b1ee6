#pragma once

#include "domain/enums.h"
#include "platform/analytics_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace kivoru {

// The one place through which the program reports usage: one operation per event, the
// identification of the signed-in person, the super properties and the reset at sign-out.
// Every operation does nothing while analyticsReady is false. Every operation's task
// completes once the client has accepted the call, never with an error: failures go to the
// diagnostic log, because no caller may be stopped or disturbed by analytics. Callers need
// not wait for the tasks. Runs on the UI thread; calls reach the client in call order.
class AnalyticsService {
public:
    using Number = std::int64_t;

    // Talks to the client the host registered, looked up at each call.
    AnalyticsService() = default;
    explicit AnalyticsService(std::shared_ptr<AnalyticsClient> client);

    // Person properties: "email", then "name", "gender", "platform" and "app_version" each
    // only when given; the user id is the person's distinct id.
    QCoro::Task<> identify(const QString &email, std::optional<UserGender> gender, const std::optional<QString> &name,
                           const QString &userId, const std::optional<QString> &platform = std::nullopt,
                           const std::optional<QString> &appVersion = std::nullopt);
    // Registers "app_version", "platform", "locale" (always "he") and "is_tablet", in this
    // order.
    QCoro::Task<> registerSuperProperties(const QString &appVersion, bool isTablet, const QString &platform);
    QCoro::Task<> reset();
    // A screen view, as the router's observer reports it: "$screen" with "$screen_name".
    QCoro::Task<> screen(const QString &screenName);

    QCoro::Task<> appFirstLaunch(const QString &platform);
    QCoro::Task<> profileUpdated(const QString &field);
    QCoro::Task<> defaultBoardLaunched(const QString &boardId);
    QCoro::Task<> defaultBoardSet(const QString &boardId, const QString &source);
    QCoro::Task<> defaultBoardCleared(const QString &source);
    QCoro::Task<> lockToggled(const QString &newState);
    QCoro::Task<> boardsPropagated(Number boardCount, Number patientCount);
    QCoro::Task<> templateDuplicated(const QString &templateId, const QString &templateName);
    QCoro::Task<> boardCreated(const QString &boardId, const QString &method, bool isTemplate, const QString &gridSize);
    QCoro::Task<> boardDuplicated(const QString &boardId);
    QCoro::Task<> boardDeleted(const QString &boardId, const QString &boardName);
    QCoro::Task<> boardSettingsChanged(const QString &boardId, const QString &setting);
    QCoro::Task<> boardNavigated(const QString &fromBoardId, const QString &toBoardId, Number stackDepth,
                                 Number durationMs);
    QCoro::Task<> boardOpened(const QString &boardId, const QString &boardName, bool isTemplate, Number tileCount);
    QCoro::Task<> readingLineCleared(const QString &boardId, Number wordCount);
    QCoro::Task<> readingLinePlayed(const QString &boardId, Number wordCount);
    // The word is taken for the callers' sake and never sent.
    QCoro::Task<> tileTapped(const QString &boardId, const QString &tileId, const QString &tileWord,
                             const QString &tileAction, const QString &category);
    // "model" is always "claude-sonnet-5".
    QCoro::Task<> aiGenerationFailed(const QString &errorType);
    // The only event whose keys are in snake case.
    QCoro::Task<> aiBoardGenerated(Number generationTimeMs, const QString &boardType, Number boardCount,
                                   Number tileCount, const QString &language);
    // "model" is always "claude-sonnet-5".
    QCoro::Task<> aiGenerationCompleted(const QString &boardId, Number tileCount, Number boardCount, Number durationMs,
                                        const QString &prompt);
    QCoro::Task<> tileCreated(const QString &boardId, const QString &category, bool hasCustomImage, bool hasCustomAudio,
                              const QString &tileAction, const QString &tileWord, const QString &boardCreationMethod);
    QCoro::Task<> tileEdited(const QString &boardId, const QString &tileId, const QString &tileWord,
                             const QString &tileWordBefore, const QString &tileSource);
    QCoro::Task<> tileDeleted(const QString &boardId, const QString &tileId, const QString &tileWord);
    QCoro::Task<> multiAddCompleted(const QString &boardId, Number tileCount, Number arasaacCount, Number galleryCount,
                                    Number imageOnlyCount, Number deletedCount, bool boardResized);
    QCoro::Task<> aiEditFailed(const QString &boardId, const QString &errorType, Number attemptsUsed);
    // "retriesNeeded" is always 1.
    QCoro::Task<> aiEditCompleted(const QString &boardId, Number actionsCount, Number durationMs,
                                  const QString &prompt);
    QCoro::Task<> dynamicRowGenerated(const QString &boardId, Number wordCount, Number durationMs,
                                      const QString &prompt);
    QCoro::Task<> dynamicRowToggled(const QString &boardId, bool enabled);
    QCoro::Task<> undoTriggered(const QString &boardId);
    QCoro::Task<> redoTriggered(const QString &boardId);
    QCoro::Task<> audioRecorded(const QString &tileId);
    // "provider" is always "pixabay".
    QCoro::Task<> webImageSearched(const QString &imageType, Number resultCount);
    QCoro::Task<> webImageSelected(const QString &provider, const QString &tileId);
    QCoro::Task<> photoAdded(const QString &source, const QString &tileId);
    QCoro::Task<> bugReported(const QString &bugType);
    QCoro::Task<> boardsReordered(const QString &section, Number count);

private:
    QCoro::Task<> _capture(QString eventName, AnalyticsProperties properties);
    std::shared_ptr<AnalyticsClient> client() const;

    std::shared_ptr<AnalyticsClient> m_client;
};

} // namespace kivoru
