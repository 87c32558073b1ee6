#pragma once

// The decisions of the home screen that need no window: the broadcast answer, which header
// controls show, the lock button's pointer handling and the open folders of the collections.

#include "core/json.h"
#include "domain/services/broadcast_message.h"
#include "platform/provider_container.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kivoru {

// The broadcast answer: "enabled" when a boolean (false when absent or null), "text" when a
// text ("" when absent or null). Any other shape gives none, and the caller keeps the
// message it had.
std::optional<BroadcastMessage> parseBroadcast(const Json &answer);
// The broadcast button shows an enabled message whose trimmed text is not empty.
bool broadcastVisible(const std::optional<BroadcastMessage> &message);

struct HeaderControls {
    bool patients = false;
    bool settings = false;
    // Below 700 points "Patients" and "Settings" are icons with the label as tooltip.
    bool iconOnly = false;
    bool developerButtons = false;
    bool versionLabel = false;
};
HeaderControls headerControls(bool locked, bool signedIn, int patientCount, double width, bool devMode,
                              bool versionLoaded);

// The lock button's handling of a press, its release, a cancel and a completed hold. Each
// call answers what the button does, in order; the machine keeps only its two flags.
class LockButtonMachine {
public:
    enum class Action {
        closeHelp,      // close the help bubble on screen
        openCodeDialog, // ask for the lock code; success toggles
        gateAfterHold,  // ask for the lock code after a hold; success goes to codeAnswered
        runHold,        // run the hold animation forward
        resetHold,      // put the hold animation back to 0
        toggle,         // flip the lock
        showHelp,       // open the lock help bubble at the button
    };
    using Actions = std::vector<Action>;

    Actions press(bool locked, bool hasCode, bool helpShowing);
    Actions release(bool locked, bool holdRunning);
    Actions cancel();
    // The hold ran its 2,200 ms; `hasCode` is the stored code once it has loaded.
    Actions holdCompleted(bool locked, bool hasCode);
    // The answer of the code dialog opened by holdCompleted.
    Actions codeAnswered(bool unlocked);

    bool toggledByHold() const { return m_toggledByHold; }
    bool helpWasShowing() const { return m_helpWasShowing; }

private:
    bool m_toggledByHold = false;
    bool m_helpWasShowing = false;
};

// The open folder of each collection, collection key to folder id, in the order in which
// the folders were opened. Never stored.
using OpenFolders = std::vector<std::pair<QString, QString>>;
extern const StateProvider<OpenFolders> openCollectionFoldersProvider;

// "home:" + account id ("null" without one) + ":" + section id.
QString homeCollectionKey(const std::optional<QString> &accountId, const QString &sectionId);
std::optional<QString> openFolderOf(const OpenFolders &open, const QString &collectionKey);
// The map with the collection's entry removed and, when `folderId` is given, set again at
// the end: one open folder per collection.
OpenFolders withOpenFolder(const OpenFolders &open, const QString &collectionKey,
                           const std::optional<QString> &folderId);
// The map without the last entry of the account's home sections, or none when it has none
// (the back gesture then takes its default).
std::optional<OpenFolders> closeLastHomeFolder(const OpenFolders &open, const std::optional<QString> &accountId);

} // namespace kivoru
