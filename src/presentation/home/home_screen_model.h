#pragma once

// The home screen's state without its widgets: what the header shows, the sections of the body
// with their boards, the open folders, the search, the lock, developer mode and the selection.
// The model owns the provider reads and listeners and tells its views by typed signals; the views
// (HomeScreen, HomeBoardSections) render and hand taps back as calls. What a tap asks for that
// is not the home's own state (a page, a card menu) comes out as a request signal.

#include "domain/board_entity.h"
#include "domain/services/broadcast_message.h"
#include "platform/provider_container.h"
#include "presentation/home/home_logic.h"
#include "presentation/home/home_providers.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <vector>

namespace kivoru {

// One section of the home body.
struct HomeSection {
    enum class Kind { search, myBoards, packBoards, templateBoards, specialBoards };
    // What the section's body shows under its header.
    enum class Content { collapsed, failed, empty, boards };

    Kind kind = Kind::myBoards;
    // The section's key in SectionExpandNotifier; "search" for the search results.
    QString id;
    std::vector<BoardEntityPtr> boards;
    // The failure of the list the section shows; the section then shows it, never "no boards".
    std::exception_ptr failure;
    bool expanded = true;
    bool templates = false;
    // Folder cards offer their add button.
    bool editable = false;
    // The header offers the multi-select pill (unlocked and expanded).
    bool multiSelect = false;
    // Where the section's open folder is kept; empty for search results, which keep none open.
    QString collectionKey;
    // Search results only: the text's result has not come yet (`boards` holds the previous).
    bool loading = false;
    // Where the section's create buttons go; empty for a section that creates nothing.
    QString createRoute;
    // The section never creates, reorders or edits (the built-in pack and the special boards).
    bool readOnly = false;

    Content content() const;
};

// The header's facts apart from the width the view has.
struct HomeHeader {
    bool locked = true;
    bool signedIn = false;
    int patientCount = 0;
    bool developerMode = false;
    std::optional<QString> versionLabel;
    bool broadcastShown = false;
    bool updateBannerShown = false;

    HeaderControls controlsAt(double width) const;
};

// What a tap on a board card does.
enum class BoardTapAction { openBoard, toggleSelection, showMenu };

class HomeScreenModel : public QObject {
    Q_OBJECT
public:
    explicit HomeScreenModel(ProviderContainer &container, QObject *parent = nullptr);
    ~HomeScreenModel() override;

    ProviderContainer &container() const { return m_container; }

    // ---- Header ----
    HomeHeader header() const;
    // The operator's message while the broadcast button shows it, else none.
    std::optional<BroadcastMessage> shownBroadcast() const;
    // The optional update's address when it is http or https, else none.
    std::optional<QUrl> updateUrl() const;
    // Hides the update banner for the rest of this run.
    void dismissUpdateBanner();
    // Fetches the operator's message and stores it; a failed fetch or an answer of another shape
    // keeps the message held before. broadcastRefreshed follows either way.
    void refreshBroadcast();
    // Reads the program's version for the developer label; it stays absent when it cannot be read.
    void loadAppVersion();

    // ---- Body ----
    // The sections to show, in order: the search results alone while the query has two or
    // more characters (blanks included), else "my boards", the pack's boards, templates and special boards (the
    // pack and special sections only when they have boards or their list failed).
    std::vector<HomeSection> sections() const;
    QString searchQuery() const;
    void setSearchQuery(const QString &query);
    double scrollOffset() const;
    void setScrollOffset(double offset);
    void toggleSection(const QString &sectionId);
    // Opens the folder in its collection, or closes it when it is the open one.
    void toggleFolder(const QString &collectionKey, const QString &folderId);
    std::optional<QString> openFolder(const QString &collectionKey) const;
    // Whether a folder of the signed-in account's sections is open (the back gesture closes it).
    bool hasOpenFolder() const;
    // Closes the folder opened last; false when none was open.
    bool closeLastFolder();
    // Stores a grid's new order (the first board highest), reports it and starts a sync. A
    // failed write reaches the caller.
    QCoro::Task<> persistOrder(std::vector<BoardEntityPtr> boards, bool templates);
    // A full sync, not awaited.
    void startSync();

    // ---- Lock, developer mode and selection ----
    bool isLocked() const;
    bool developerMode() const;
    bool selectionMode() const;
    std::vector<QString> selectedIds() const;
    bool isSelected(const QString &boardId) const;
    // Whether a board may be selected in selection mode (outside the templates section, no
    // remote role, not locked, not a pack board, not a folder).
    static bool isSelectable(const BoardEntity &board, bool inTemplates);
    // A card shows its selection mark: selection mode on an unlocked home and a selectable board.
    bool showsSelectionMark(const BoardEntity &board, bool inTemplates) const;
    // Selection mode on; nothing on a locked home.
    void enterSelectionMode();
    // Selection mode off and the selection emptied.
    void leaveSelectionMode();
    void setBoardSelected(const QString &boardId, bool selected);

    // ---- Cards ----
    // The board of that id in the sections now shown (folder members included), or null.
    BoardEntityPtr boardFor(const QString &boardId) const;
    // Locked: open the board. In selection mode a selectable card that is not a template toggles
    // its selection. Otherwise the card's menu.
    BoardTapAction tapActionFor(const QString &boardId) const;
    // Carries out a card tap: navigationRequested, a selection change or boardMenuRequested.
    void tapBoard(const QString &boardId, QPoint globalPos);
    // A right click or long press: boardMenuRequested, only on an unlocked home.
    void requestBoardMenu(const QString &boardId, QPoint globalPos);
    void openBoard(const QString &boardId);
    // A create button of a section: the route while unlocked; locked, the hint at the lock.
    void createTapped(const QString &route);
    // The board whose settings panel is open beside the home, or none.
    std::optional<QString> boardSettingsBoardId() const;
    // The panel of `boardId` was closed by the person: forgets it unless another took its place.
    void boardSettingsClosed(const QString &boardId);

signals:
    // The lock, developer mode, the session, the patients, the broadcast, the version status or
    // the version label changed.
    void headerChanged();
    // A list, the lock, developer mode, the selection, the search, an open section or folder, or
    // the account changed: the sections may show otherwise.
    void sectionsChanged();
    void lockChanged(bool locked);
    void openFoldersChanged();
    void boardSettingsChanged(const std::optional<QString> &boardId);
    // A refresh of the broadcast ended; `stored` when it stored a message.
    void broadcastRefreshed(bool stored);
    // A page to go to ("/board/<id>", "/settings"...).
    void navigationRequested(const QString &location);
    // A create button was pressed on a locked home: the lock button explains how to unlock.
    void createLockedHintRequested();
    void boardMenuRequested(const QString &boardId, QPoint globalPos);

private:
    ProviderContainer &m_container;
    std::optional<QString> m_versionLabel;
    // The latest search result, shown while a later text's result is on its way.
    BoardList m_lastSearchResult;
    std::vector<ProviderSubscription> m_subscriptions;
};

// Whether the update banner was dismissed in this run.
bool updateBannerDismissed();
void setUpdateBannerDismissed(bool dismissed);

} // namespace kivoru
