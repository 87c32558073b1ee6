/*
 * Holds home screen decisions as functions of their arguments, apart from the lock button's two
 * flags. The lock machine answers pointer events with lists of actions for the caller to carry
 * out, and later events depend on the flags that earlier ones set. Open folders are kept as an
 * ordered list, whose helpers return changed copies and leave their input alone; its order decides
 * which folder closes first.
 */
#include "presentation/home/home_logic.h"

namespace kivoru {

std::optional<BroadcastMessage> parseBroadcast(const Json &answer)
{
    if (!answer.is_object())
        return std::nullopt;
    BroadcastMessage message;
    // A missing or null field keeps its default, but a wrong type rejects the whole answer:
    // "enabled" true with "text" 5 gives none.
    if (const auto enabled = answer.find("enabled"); enabled != answer.end() && !enabled->is_null()) {
        if (!enabled->is_boolean())
            return std::nullopt;
        message.enabled = enabled->get<bool>();
    }
    if (const auto text = answer.find("text"); text != answer.end() && !text->is_null()) {
        if (!text->is_string())
            return std::nullopt;
        message.text = QString::fromStdString(text->get<std::string>());
    }
    return message;
}

bool broadcastVisible(const std::optional<BroadcastMessage> &message)
{
    return message && message->enabled && !message->text.trimmed().isEmpty();
}

HeaderControls headerControls(bool locked, bool signedIn, int patientCount, double width, bool devMode,
                              bool versionLoaded)
{
    HeaderControls controls;
    controls.patients = !locked && signedIn && patientCount > 0;
    controls.settings = !locked;
    controls.iconOnly = width < 700;
    controls.developerButtons = devMode;
    controls.versionLabel = devMode && versionLoaded;
    return controls;
}

LockButtonMachine::Actions LockButtonMachine::press(bool locked, bool hasCode, bool helpShowing)
{
    Actions actions;
    // Remembered for the release, because by then the bubble has been closed by this very press.
    m_helpWasShowing = helpShowing;
    if (helpShowing)
        actions.push_back(Action::closeHelp);
    if (!locked)
        return actions;
    if (hasCode) {
        actions.push_back(Action::openCodeDialog);
        return actions;
    }
    // A flag left by an earlier hold would make the release of this press do nothing.
    m_toggledByHold = false;
    actions.push_back(Action::runHold);
    return actions;
}

LockButtonMachine::Actions LockButtonMachine::release(bool locked, bool holdRunning)
{
    // The completed hold has already flipped the lock. Without this check, letting go would find
    // it unlocked and toggle it straight back.
    if (m_toggledByHold) {
        m_toggledByHold = false;
        return {};
    }
    if (!locked)
        return {Action::toggle};
    // Still locked with no hold under way, for example after a press that opened the code dialog.
    if (!holdRunning)
        return {};
    Actions actions{Action::resetHold};
    // A short press that closed the bubble must not open it again.
    if (!m_helpWasShowing)
        actions.push_back(Action::showHelp);
    return actions;
}

LockButtonMachine::Actions LockButtonMachine::cancel()
{
    return {Action::resetHold};
}

// Without a code the hold itself flips the lock; with one, the lock stays as it is until
// codeAnswered reports success.
LockButtonMachine::Actions LockButtonMachine::holdCompleted(bool locked, bool hasCode)
{
    if (!locked || !hasCode) {
        m_toggledByHold = true;
        return {Action::toggle, Action::resetHold};
    }
    return {Action::resetHold, Action::gateAfterHold};
}

LockButtonMachine::Actions LockButtonMachine::codeAnswered(bool unlocked)
{
    if (!unlocked)
        return {};
    m_toggledByHold = true;
    return {Action::toggle};
}

const StateProvider<OpenFolders> openCollectionFoldersProvider(QStringLiteral("openCollectionFoldersProvider"),
                                                               [](Ref &) { return OpenFolders{}; });

QString homeCollectionKey(const std::optional<QString> &accountId, const QString &sectionId)
{
    return QStringLiteral("home:") + accountId.value_or(QStringLiteral("null")) + u':' + sectionId;
}

std::optional<QString> openFolderOf(const OpenFolders &open, const QString &collectionKey)
{
    for (const auto &[key, id] : open)
        if (key == collectionKey)
            return id;
    return std::nullopt;
}

OpenFolders withOpenFolder(const OpenFolders &open, const QString &collectionKey,
                           const std::optional<QString> &folderId)
{
    OpenFolders next;
    for (const auto &entry : open)
        if (entry.first != collectionKey)
            next.push_back(entry);
    // Appending makes this the most recently opened folder, the first that closeLastHomeFolder
    // picks.
    if (folderId)
        next.push_back({collectionKey, *folderId});
    return next;
}

std::optional<OpenFolders> closeLastHomeFolder(const OpenFolders &open, const std::optional<QString> &accountId)
{
    // The closing colon keeps account "1" from matching keys of account "12".
    const QString prefix = QStringLiteral("home:") + accountId.value_or(QStringLiteral("null")) + u':';
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (!it->first.startsWith(prefix))
            continue;
        OpenFolders next = open;
        // Turns the reverse iterator into an index valid in the copy: for the middle of three
        // entries the distance to rend is 2, giving index 1.
        next.erase(next.begin() + (std::distance(it, open.rend()) - 1));
        return next;
    }
    return std::nullopt;
}

} // namespace kivoru
