/*
 * Turns each usage report of the program into one named event with ordered properties, or into an
 * identify, register or reset call on the analytics client. The event methods build their
 * properties at once and hand them to _capture, which checks the gate, finds the client, awaits it
 * and logs a failure; the other three operations go through those same steps themselves. No state
 * is kept between calls beyond the client given at construction. The analyticsReady flag has to be
 * true before an event is raised, or the event is dropped rather than kept for later.
 */
#include "data/services/analytics_service.h"

#include "data/services/analytics_ready.h"
#include "data/services/debug_log_service.h"

#include <initializer_list>
#include <utility>

namespace kivoru {

namespace {

// Shared by the two events that send a model, aiGenerationFailed and aiGenerationCompleted, so
// that failures and successes carry the same value. The header names the value as well and has to
// change with it.
const QString aiModel = QStringLiteral("claude-sonnet-5");

// Keeps the entries in the order written and does not look for repeated keys, so a key listed
// twice would appear twice. The keys are read as Latin-1, which suits the plain ASCII names used
// here.
AnalyticsProperties props(std::initializer_list<std::pair<const char *, AnalyticsValue>> entries)
{
    AnalyticsProperties result;
    result.reserve(entries.size());
    for (const auto &[key, value] : entries)
        result.emplace_back(QString::fromLatin1(key), value);
    return result;
}

// To be called only from inside a catch block: std::current_exception() gives a null pointer
// elsewhere, and the log entry would lose its cause. Taking the exception as a pointer also lets
// the catch-all handlers report what is not a std::exception.
void logFailure(const QString &operation)
{
    DebugLogService::shared().log(QStringLiteral("[Analytics] %1 failed").arg(operation), std::current_exception(),
                                  QStringLiteral("warn"));
}

} // namespace

AnalyticsService::AnalyticsService(std::shared_ptr<AnalyticsClient> client) : m_client(std::move(client)) {}

// A client given to the constructor wins; otherwise the registered one is looked up afresh, so a
// client registered later is found by the next call. The result may be null, and the callers test
// it before use.
std::shared_ptr<AnalyticsClient> AnalyticsService::client() const
{
    return m_client ? m_client : AnalyticsClient::instance();
}

// The coroutines below touch the service only before their first suspension, so a service
// that is gone by the time the client answers does no harm.

QCoro::Task<> AnalyticsService::_capture(QString eventName, AnalyticsProperties properties)
{
    // Tested before the client is looked up. An event that comes too early is finished here
    // without a log entry and is not sent again once the flag turns true.
    if (!analyticsReady)
        co_return;
    // The local shared pointer keeps the client alive while the coroutine waits for it, even if
    // the service or the registration lets go of it meanwhile.
    const std::shared_ptr<AnalyticsClient> target = client();
    if (!target)
        co_return;
    try {
        // The name is passed without a move because the handler below still needs it for its
        // message; the properties are not read again and can be given away.
        co_await target->capture(eventName, std::move(properties));
    } catch (...) {
        // A failed tile_tapped, for instance, is logged as "[Analytics] capture of tile_tapped
        // failed" with the level warn. The exception ends here, so the task still completes
        // normally.
        logFailure(QStringLiteral("capture of ") + eventName);
    }
}

// The arguments are references that belong to the caller, who may drop the task without waiting. A
// QCoro task starts running at the call, so they are read into person, or passed on, before the
// first suspension; a use after the co_await could find them gone.
QCoro::Task<> AnalyticsService::identify(const QString &email, std::optional<UserGender> gender,
                                         const std::optional<QString> &name, const QString &userId,
                                         const std::optional<QString> &platform,
                                         const std::optional<QString> &appVersion)
{
    if (!analyticsReady)
        co_return;
    const std::shared_ptr<AnalyticsClient> target = client();
    if (!target)
        co_return;
    // Absent details add no key at all, rather than an empty value: with only a name given, the
    // list is email, then name. An optional that holds an empty string counts as given and is
    // sent.
    AnalyticsProperties person = props({{"email", email}});
    if (name)
        person.emplace_back(QStringLiteral("name"), *name);
    if (gender)
        person.emplace_back(QStringLiteral("gender"), enumName(*gender));
    if (platform)
        person.emplace_back(QStringLiteral("platform"), *platform);
    if (appVersion)
        person.emplace_back(QStringLiteral("app_version"), *appVersion);
    try {
        co_await target->identify(userId, std::move(person));
    } catch (...) {
        logFailure(QStringLiteral("identify"));
    }
}

// Each property is a call of its own to the client, made in list order after the one before it has
// completed. The references are copied into registrations first, since the loop can suspend
// between calls.
QCoro::Task<> AnalyticsService::registerSuperProperties(const QString &appVersion, bool isTablet,
                                                        const QString &platform)
{
    if (!analyticsReady)
        co_return;
    const std::shared_ptr<AnalyticsClient> target = client();
    if (!target)
        co_return;
    // The locale is fixed, whatever the interface language.
    const AnalyticsProperties registrations = props({{"app_version", appVersion},
                                                     {"platform", platform},
                                                     {"locale", QStringLiteral("he")},
                                                     {"is_tablet", isTablet}});
    // The try encloses the whole loop, so the first failure ends it: if "platform" fails,
    // "app_version" has already been accepted, "locale" and "is_tablet" are not attempted, and one
    // entry is logged.
    try {
        for (const auto &[key, value] : registrations)
            co_await target->registerProperty(key, value);
    } catch (...) {
        logFailure(QStringLiteral("registration of super properties"));
    }
}

// Has the same gate as the events, so it reaches no client while the set-up has not succeeded. A
// failure is logged and swallowed, which lets a sign-out go on regardless.
QCoro::Task<> AnalyticsService::reset()
{
    if (!analyticsReady)
        co_return;
    const std::shared_ptr<AnalyticsClient> target = client();
    if (!target)
        co_return;
    try {
        co_await target->reset();
    } catch (...) {
        logFailure(QStringLiteral("reset"));
    }
}

// Like the event methods after it, this is no coroutine: it copies its reference arguments into
// the properties and returns the task of _capture, which owns its parameters. The caller's strings
// may go as soon as the call returns. Turning such a method into a coroutine would make the
// lifetime of its references matter again.
QCoro::Task<> AnalyticsService::screen(const QString &screenName)
{
    return _capture(QStringLiteral("$screen"), props({{"$screen_name", screenName}}));
}

QCoro::Task<> AnalyticsService::appFirstLaunch(const QString &platform)
{
    return _capture(QStringLiteral("app_first_launch"), props({{"platform", platform}}));
}

QCoro::Task<> AnalyticsService::profileUpdated(const QString &field)
{
    return _capture(QStringLiteral("profile_updated"), props({{"field", field}}));
}

QCoro::Task<> AnalyticsService::defaultBoardLaunched(const QString &boardId)
{
    return _capture(QStringLiteral("default_board_launched"), props({{"boardId", boardId}}));
}

// Setting and clearing are two events. Both carry the source, but only this one carries the board,
// so the board that was cleared cannot be read from default_board_cleared.
QCoro::Task<> AnalyticsService::defaultBoardSet(const QString &boardId, const QString &source)
{
    return _capture(QStringLiteral("default_board_set"), props({{"boardId", boardId}, {"source", source}}));
}

QCoro::Task<> AnalyticsService::defaultBoardCleared(const QString &source)
{
    return _capture(QStringLiteral("default_board_cleared"), props({{"source", source}}));
}

QCoro::Task<> AnalyticsService::lockToggled(const QString &newState)
{
    return _capture(QStringLiteral("lock_toggled"), props({{"newState", newState}}));
}

QCoro::Task<> AnalyticsService::boardsPropagated(Number boardCount, Number patientCount)
{
    return _capture(QStringLiteral("boards_propagated"),
                    props({{"boardCount", boardCount}, {"patientCount", patientCount}}));
}

QCoro::Task<> AnalyticsService::templateDuplicated(const QString &templateId, const QString &templateName)
{
    return _capture(QStringLiteral("template_duplicated"),
                    props({{"templateId", templateId}, {"templateName", templateName}}));
}

QCoro::Task<> AnalyticsService::boardCreated(const QString &boardId, const QString &method, bool isTemplate,
                                             const QString &gridSize)
{
    return _capture(
        QStringLiteral("board_created"),
        props({{"boardId", boardId}, {"method", method}, {"isTemplate", isTemplate}, {"gridSize", gridSize}}));
}

QCoro::Task<> AnalyticsService::boardDuplicated(const QString &boardId)
{
    return _capture(QStringLiteral("board_duplicated"), props({{"boardId", boardId}}));
}

QCoro::Task<> AnalyticsService::boardDeleted(const QString &boardId, const QString &boardName)
{
    return _capture(QStringLiteral("board_deleted"), props({{"boardId", boardId}, {"boardName", boardName}}));
}

QCoro::Task<> AnalyticsService::boardSettingsChanged(const QString &boardId, const QString &setting)
{
    return _capture(QStringLiteral("board_settings_changed"), props({{"boardId", boardId}, {"setting", setting}}));
}

// Both board ids are sent, so the direction of the move can be read from a single event. Depth and
// duration come measured from the caller; no clock is read in this class.
QCoro::Task<> AnalyticsService::boardNavigated(const QString &fromBoardId, const QString &toBoardId, Number stackDepth,
                                               Number durationMs)
{
    return _capture(QStringLiteral("board_navigated"), props({{"fromBoardId", fromBoardId},
                                                              {"toBoardId", toBoardId},
                                                              {"stackDepth", stackDepth},
                                                              {"durationMs", durationMs}}));
}

QCoro::Task<> AnalyticsService::boardOpened(const QString &boardId, const QString &boardName, bool isTemplate,
                                            Number tileCount)
{
    return _capture(
        QStringLiteral("board_opened"),
        props({{"boardId", boardId}, {"boardName", boardName}, {"isTemplate", isTemplate}, {"tileCount", tileCount}}));
}

QCoro::Task<> AnalyticsService::readingLineCleared(const QString &boardId, Number wordCount)
{
    return _capture(QStringLiteral("reading_line_cleared"), props({{"boardId", boardId}, {"wordCount", wordCount}}));
}

QCoro::Task<> AnalyticsService::readingLinePlayed(const QString &boardId, Number wordCount)
{
    return _capture(QStringLiteral("reading_line_played"), props({{"boardId", boardId}, {"wordCount", wordCount}}));
}

QCoro::Task<> AnalyticsService::tileTapped(const QString &boardId, const QString &tileId, const QString & /*tileWord*/,
                                           const QString &tileAction, const QString &category)
{
    // What a person says is private: the word stays on the device.
    return _capture(
        QStringLiteral("tile_tapped"),
        props({{"boardId", boardId}, {"tileId", tileId}, {"tileAction", tileAction}, {"category", category}}));
}

QCoro::Task<> AnalyticsService::aiGenerationFailed(const QString &errorType)
{
    return _capture(QStringLiteral("ai_generation_failed"), props({{"errorType", errorType}, {"model", aiModel}}));
}

// A separate event from ai_generation_completed, with neither board id, model nor prompt; the
// language and the board type are sent only here.
QCoro::Task<> AnalyticsService::aiBoardGenerated(Number generationTimeMs, const QString &boardType, Number boardCount,
                                                 Number tileCount, const QString &language)
{
    return _capture(QStringLiteral("ai_board_generated"), props({{"generation_time_ms", generationTimeMs},
                                                                 {"board_type", boardType},
                                                                 {"board_count", boardCount},
                                                                 {"tile_count", tileCount},
                                                                 {"language", language}}));
}

QCoro::Task<> AnalyticsService::aiGenerationCompleted(const QString &boardId, Number tileCount, Number boardCount,
                                                      Number durationMs, const QString &prompt)
{
    return _capture(QStringLiteral("ai_generation_completed"), props({{"boardId", boardId},
                                                                      {"tileCount", tileCount},
                                                                      {"boardCount", boardCount},
                                                                      {"durationMs", durationMs},
                                                                      {"model", aiModel},
                                                                      {"prompt", prompt}}));
}

QCoro::Task<> AnalyticsService::tileCreated(const QString &boardId, const QString &category, bool hasCustomImage,
                                            bool hasCustomAudio, const QString &tileAction, const QString &tileWord,
                                            const QString &boardCreationMethod)
{
    return _capture(QStringLiteral("tile_created"), props({{"boardId", boardId},
                                                           {"category", category},
                                                           {"hasCustomImage", hasCustomImage},
                                                           {"hasCustomAudio", hasCustomAudio},
                                                           {"tileAction", tileAction},
                                                           {"tileWord", tileWord},
                                                           {"boardCreationMethod", boardCreationMethod}}));
}

// Old and new word go in one event, so a change of wording can be seen without looking up an
// earlier one. The method does not compare them and sends equal words too.
QCoro::Task<> AnalyticsService::tileEdited(const QString &boardId, const QString &tileId, const QString &tileWord,
                                           const QString &tileWordBefore, const QString &tileSource)
{
    return _capture(QStringLiteral("tile_edited"), props({{"boardId", boardId},
                                                          {"tileId", tileId},
                                                          {"tileWord", tileWord},
                                                          {"tileWordBefore", tileWordBefore},
                                                          {"tileSource", tileSource}}));
}

QCoro::Task<> AnalyticsService::tileDeleted(const QString &boardId, const QString &tileId, const QString &tileWord)
{
    return _capture(QStringLiteral("tile_deleted"),
                    props({{"boardId", boardId}, {"tileId", tileId}, {"tileWord", tileWord}}));
}

QCoro::Task<> AnalyticsService::multiAddCompleted(const QString &boardId, Number tileCount, Number arasaacCount,
                                                  Number galleryCount, Number imageOnlyCount, Number deletedCount,
                                                  bool boardResized)
{
    return _capture(QStringLiteral("multi_add_completed"), props({{"boardId", boardId},
                                                                  {"tileCount", tileCount},
                                                                  {"arasaacCount", arasaacCount},
                                                                  {"galleryCount", galleryCount},
                                                                  {"imageOnlyCount", imageOnlyCount},
                                                                  {"deletedCount", deletedCount},
                                                                  {"boardResized", boardResized}}));
}

QCoro::Task<> AnalyticsService::aiEditFailed(const QString &boardId, const QString &errorType, Number attemptsUsed)
{
    return _capture(QStringLiteral("ai_edit_failed"),
                    props({{"boardId", boardId}, {"errorType", errorType}, {"attemptsUsed", attemptsUsed}}));
}

QCoro::Task<> AnalyticsService::aiEditCompleted(const QString &boardId, Number actionsCount, Number durationMs,
                                                const QString &prompt)
{
    return _capture(QStringLiteral("ai_edit_completed"), props({{"boardId", boardId},
                                                                {"actionsCount", actionsCount},
                                                                {"durationMs", durationMs},
                                                                {"retriesNeeded", Number{1}},
                                                                {"prompt", prompt}}));
}

QCoro::Task<> AnalyticsService::dynamicRowGenerated(const QString &boardId, Number wordCount, Number durationMs,
                                                    const QString &prompt)
{
    return _capture(
        QStringLiteral("dynamic_row_generated"),
        props({{"boardId", boardId}, {"wordCount", wordCount}, {"durationMs", durationMs}, {"prompt", prompt}}));
}

QCoro::Task<> AnalyticsService::dynamicRowToggled(const QString &boardId, bool enabled)
{
    return _capture(QStringLiteral("dynamic_row_toggled"), props({{"boardId", boardId}, {"enabled", enabled}}));
}

// Undo and redo are told apart by the event name alone; both carry just the board.
QCoro::Task<> AnalyticsService::undoTriggered(const QString &boardId)
{
    return _capture(QStringLiteral("undo_triggered"), props({{"boardId", boardId}}));
}

QCoro::Task<> AnalyticsService::redoTriggered(const QString &boardId)
{
    return _capture(QStringLiteral("redo_triggered"), props({{"boardId", boardId}}));
}

QCoro::Task<> AnalyticsService::audioRecorded(const QString &tileId)
{
    return _capture(QStringLiteral("audio_recorded"), props({{"tileId", tileId}}));
}

// The provider is written in here because the signature has none, whereas webImageSelected
// receives it from the caller. Searches through another provider would need a parameter to be told
// apart.
QCoro::Task<> AnalyticsService::webImageSearched(const QString &imageType, Number resultCount)
{
    return _capture(
        QStringLiteral("web_image_searched"),
        props({{"provider", QStringLiteral("pixabay")}, {"imageType", imageType}, {"resultCount", resultCount}}));
}

QCoro::Task<> AnalyticsService::webImageSelected(const QString &provider, const QString &tileId)
{
    return _capture(QStringLiteral("web_image_selected"), props({{"provider", provider}, {"tileId", tileId}}));
}

QCoro::Task<> AnalyticsService::photoAdded(const QString &source, const QString &tileId)
{
    return _capture(QStringLiteral("photo_added"), props({{"source", source}, {"tileId", tileId}}));
}

QCoro::Task<> AnalyticsService::bugReported(const QString &bugType)
{
    return _capture(QStringLiteral("bug_reported"), props({{"bugType", bugType}}));
}

// Reports a reorder as a whole, by section and count, with no board ids.
QCoro::Task<> AnalyticsService::boardsReordered(const QString &section, Number count)
{
    return _capture(QStringLiteral("boards_reordered"), props({{"section", section}, {"count", count}}));
}

} // namespace kivoru
