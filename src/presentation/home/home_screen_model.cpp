/*
 * Gathers the home screen's state from the app's providers and answers the view's calls with plain
 * values and signals. Getters such as header() and sections() build their result anew from the
 * providers at each call. A user action mostly writes to a provider's notifier; the listeners set
 * up in the constructor turn that change into a signal, and the view then asks again. The version
 * label, the last search result and the banner flag lie outside the providers, so the code that
 * changes them has to send the signal itself.
 */
#include "presentation/home/home_screen_model.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "domain/board_protection.h"
#include "domain/repositories/board_repository.h"
#include "domain/services/board_sync_service.h"
#include "platform/owned_task.h"
#include "platform/package_info.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/navigation/route_arguments.h"

#include <algorithm>

namespace kivoru {

namespace {

// One flag for the whole process, outside any model, so a new HomeScreenModel in the same run
// still finds the banner dismissed. It is not kept on disk and nothing listens to it.
bool g_updateBannerDismissed = false;

const QString &searchSectionId()
{
    // Built once, on the first call, so handing out a reference stays valid after the function
    // returns.
    static const QString id = QStringLiteral("search");
    return id;
}

std::vector<BoardEntityPtr> homeListValue(ProviderContainer &container, const StreamProvider<BoardList> &provider)
{
    // A list without a value, for example one still loading, comes out as an empty list. That
    // alone cannot be told from a list with no boards, which is why sections() also asks
    // homeListFailure.
    const AsyncValue<BoardList> value = container.read(provider);
    return value.hasValue() ? value.value().value_or(BoardList{}) : BoardList{};
}

std::exception_ptr homeListFailure(ProviderContainer &container, const StreamProvider<BoardList> &provider)
{
    // Null when the list has no error; HomeSection takes a null failure as "not failed".
    return container.read(provider).error();
}

// The operator's message, none when it cannot be fetched or the answer has another shape.
QCoro::Task<std::optional<BroadcastMessage>> fetchHomeBroadcast(ProviderContainer &container)
{
    // The wait and the parsing both lie inside the try, so a failed request and an exception from
    // parseBroadcast end the same way, as nullopt.
    try {
        // Read before the wait: the container is not touched after it.
        const std::shared_ptr<KivoruApiClient> client = container.read(kivoruApiClientProvider);
        if (!client)
            co_return std::nullopt;
        // The client is held by a local shared pointer, so it stays alive in the coroutine while
        // the request runs.
        QCoro::Task<Json> asking = client->getBroadcast();
        const Json answer = co_await asking;
        co_return parseBroadcast(answer);
    } catch (const std::exception &error) {
        // Offline or a broken answer: the message held before stays.
        DebugLogService::shared().log(QStringLiteral("The broadcast could not be fetched"), error);
    }
    co_return std::nullopt;
}

// "v<version>+<build>", none when the package cannot tell.
QCoro::Task<std::optional<QString>> readHomeVersionLabel(std::shared_ptr<PackageInfo> info)
{
    // The pointer is taken by value: the coroutine owns a share of the object and can still use it
    // after the wait.
    if (!info)
        co_return std::nullopt;
    try {
        QCoro::Task<PackageVersion> reading = info->read();
        const PackageVersion version = co_await reading;
        // Version "2.3.0" with build number "41" gives "v2.3.0+41".
        co_return QStringLiteral("v") + version.version + u'+' + version.buildNumber;
    } catch (const std::exception &error) {
        DebugLogService::shared().log(QStringLiteral("The program's version could not be read"), error);
    }
    co_return std::nullopt;
}

} // namespace

bool updateBannerDismissed()
{
    return g_updateBannerDismissed;
}

void setUpdateBannerDismissed(bool dismissed)
{
    // Changes the flag and nothing else. A caller that wants the header redrawn has to announce
    // it, as dismissUpdateBanner() does.
    g_updateBannerDismissed = dismissed;
}

HomeSection::Content HomeSection::content() const
{
    // The order of the checks sets the priority. A collapsed section hides even its failure, and a
    // failure wins over boards: an expanded section with three boards and a failure is failed, not
    // boards.
    if (!expanded)
        return Content::collapsed;
    if (failure)
        return Content::failed;
    return boards.empty() ? Content::empty : Content::boards;
}

HeaderControls HomeHeader::controlsAt(double width) const
{
    // The width comes from the view at the time of layout, so a resize needs no new HomeHeader.
    // Only the presence of the version label matters here, not its text.
    return headerControls(locked, signedIn, patientCount, width, developerMode, versionLabel.has_value());
}

HomeScreenModel::HomeScreenModel(ProviderContainer &container, QObject *parent)
    : QObject(parent), m_container(container)
{
    // These two shared handlers ignore the old and new values. The signals carry no data; a view
    // that hears one calls header() or sections() again.
    const auto header = [this](const auto &, const auto &) { emit headerChanged(); };
    const auto sections = [this](const auto &, const auto &) { emit sectionsChanged(); };
    // The lock feeds both the header and the sections (editable, multiSelect), so one change sends
    // all three signals, lockChanged with the new value first.
    m_subscriptions.push_back(container.listen(homeLockProvider, [this](const auto &, const bool &locked) {
        emit lockChanged(locked);
        emit headerChanged();
        emit sectionsChanged();
    }));
    m_subscriptions.push_back(container.listen(devModeProvider, [this](const auto &, const auto &) {
        emit headerChanged();
        // The load-error view shows the error itself only in developer mode.
        emit sectionsChanged();
    }));
    m_subscriptions.push_back(container.listen(patientsProvider, header));
    m_subscriptions.push_back(container.listen(authSessionProvider, header));
    m_subscriptions.push_back(container.listen(broadcastMessageProvider, header));
    m_subscriptions.push_back(container.listen(appVersionStatusProvider, header));
    m_subscriptions.push_back(container.listen(userBoardsProvider, sections));
    m_subscriptions.push_back(container.listen(templateBoardsProvider, sections));
    m_subscriptions.push_back(container.listen(kivoruPackBoardsProvider, sections));
    m_subscriptions.push_back(container.listen(specialBoardsProvider, sections));
    m_subscriptions.push_back(
        container.listen(boardSearchResultsProvider, [this](const auto &, const AsyncValue<BoardList> &found) {
            // Shown while the next text's result is on its way.
            if (found.hasValue())
                m_lastSearchResult = *found.value();
            // Sent without a value too: sections() takes its loading flag and its failure from the
            // same provider, so those states also change what is shown.
            emit sectionsChanged();
        }));
    m_subscriptions.push_back(container.listen(sectionExpandProvider, sections));
    m_subscriptions.push_back(container.listen(openCollectionFoldersProvider, [this](const auto &, const auto &) {
        emit openFoldersChanged();
        emit sectionsChanged();
    }));
    m_subscriptions.push_back(container.listen(homeSelectionModeProvider, sections));
    m_subscriptions.push_back(container.listen(homeSelectedBoardIdsProvider, sections));
    m_subscriptions.push_back(container.listen(boardSearchQueryProvider, sections));
    // Collection keys are built from the account, so another account changes which folders count
    // as open even though openCollectionFoldersProvider itself stays the same.
    m_subscriptions.push_back(container.listen(activeAccountIdProvider, [this](const auto &, const auto &) {
        emit openFoldersChanged();
        emit sectionsChanged();
    }));
    m_subscriptions.push_back(container.listen(
        homeBoardSettingsProvider, [this](const auto &, const auto &boardId) { emit boardSettingsChanged(boardId); }));
}

HomeScreenModel::~HomeScreenModel() = default;

// ---- Header ----

HomeHeader HomeScreenModel::header() const
{
    const AsyncValue<std::optional<AuthSession>> session = m_container.read(authSessionProvider);
    const AsyncValue<std::vector<Patient>> patients = m_container.read(patientsProvider);
    const std::optional<AppVersionStatus> status = m_container.read(appVersionStatusProvider);
    HomeHeader header;
    header.locked = m_container.read(homeLockProvider);
    // Two layers have to be there: the loaded value and, inside it, a session. While the session
    // is loading, or when it loaded as none, the header counts as signed out.
    header.signedIn = session.hasValue() && session.value().value_or(std::nullopt).has_value();
    // Without a loaded list the count is 0, the same as for a person with no patients.
    header.patientCount =
        patients.hasValue() ? static_cast<int>(patients.value().value_or(std::vector<Patient>{}).size()) : 0;
    header.developerMode = m_container.read(devModeProvider);
    header.versionLabel = m_versionLabel;
    header.broadcastShown = broadcastVisible(m_container.read(broadcastMessageProvider));
    // All three must hold: a known version status, an optional update in it, and a banner not yet
    // dismissed in this run. The status is tested first because it may be absent.
    header.updateBannerShown = status && status->hasOptionalUpdate() && !updateBannerDismissed();
    return header;
}

std::optional<BroadcastMessage> HomeScreenModel::shownBroadcast() const
{
    // Read once, then both tested and returned, so the message handed out is the very one that
    // passed the check.
    const std::optional<BroadcastMessage> message = m_container.read(broadcastMessageProvider);
    return broadcastVisible(message) ? message : std::nullopt;
}

std::optional<QUrl> HomeScreenModel::updateUrl() const
{
    const std::optional<AppVersionStatus> status = m_container.read(appVersionStatusProvider);
    if (!status || status->updateUrl.isEmpty())
        return std::nullopt;
    const QUrl url(status->updateUrl);
    // Any other scheme gives none, and so does an address without a scheme: "example/app" has an
    // empty scheme and is turned down.
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return std::nullopt;
    return url;
}

void HomeScreenModel::dismissUpdateBanner()
{
    setUpdateBannerDismissed(true);
    // The flag has no provider behind it, so no listener would tell the view; the signal is sent
    // by hand.
    emit headerChanged();
}

void HomeScreenModel::refreshBroadcast()
{
    // Starts the fetch and returns at once; the lambda runs with the result later. The store is
    // written only when there is a message, but broadcastRefreshed is sent in both cases, so a
    // view waiting for the end of the refresh is always told.
    continueWith(fetchHomeBroadcast(m_container), this, [this](std::optional<BroadcastMessage> message) {
        if (message)
            m_container.read(broadcastMessageProvider.notifier())->setState(message);
        emit broadcastRefreshed(message.has_value());
    });
}

void HomeScreenModel::loadAppVersion()
{
    // Like refreshBroadcast(), this returns before the result is there. Until then header()
    // reports no version label.
    continueWith(readHomeVersionLabel(PackageInfo::instance()), this, [this](std::optional<QString> label) {
        if (!label)
            return;
        // The label is a plain member that header() copies, so the change needs its own signal.
        m_versionLabel = std::move(label);
        emit headerChanged();
    });
}

// ---- Body ----

std::vector<HomeSection> HomeScreenModel::sections() const
{
    using Kind = HomeSection::Kind;
    // Lock, selection mode and query are read once at the top, so the sections of one result are
    // all built from the same values.
    const bool locked = m_container.read(homeLockProvider);
    // In selection mode a tap selects: no section changes its folders or its order.
    const bool selecting = m_container.read(homeSelectionModeProvider);
    // Taken as typed: blanks count.
    const QString query = m_container.read(boardSearchQueryProvider);
    // The size counts UTF-16 units. "a" still shows the normal sections, while "ab" or two blanks
    // return the search section alone.
    if (query.size() >= 2) {
        const AsyncValue<BoardList> found = m_container.read(boardSearchResultsProvider);
        // The fields left out keep their defaults: the section is expanded, not editable, and has
        // an empty collectionKey, which makes toggleFolder() and openFolder() do nothing for it.
        HomeSection section{.kind = Kind::search, .id = searchSectionId(), .failure = found.error()};
        // A failed search leaves the boards empty, so older results never stand under an error.
        // While a result is awaited, the last one that arrived is shown instead.
        if (!section.failure)
            section.boards = found.hasValue() ? *found.value() : m_lastSearchResult;
        // True only while neither a result nor a failure is there, so a failed search does not go
        // on looking busy.
        section.loading = !section.failure && !found.hasValue();
        return {std::move(section)};
    }
    // The order of this list is the order on screen. Each section reads the value and the failure
    // of the same provider; a mix of two providers would show one list's error over another's
    // boards.
    std::vector<HomeSection> candidates{
        {.kind = Kind::myBoards,
         .id = SectionExpandNotifier::kMyBoards,
         .boards = homeListValue(m_container, userBoardsProvider),
         .failure = homeListFailure(m_container, userBoardsProvider),
         .editable = !locked && !selecting,
         .multiSelect = true,
         .createRoute = QStringLiteral("/create")},
        {.kind = Kind::packBoards,
         .id = SectionExpandNotifier::kPackBoards,
         .boards = homeListValue(m_container, kivoruPackBoardsProvider),
         .failure = homeListFailure(m_container, kivoruPackBoardsProvider),
         .readOnly = true},
        {.kind = Kind::templateBoards,
         .id = SectionExpandNotifier::kTemplateBoards,
         .boards = homeListValue(m_container, templateBoardsProvider),
         .failure = homeListFailure(m_container, templateBoardsProvider),
         .templates = true,
         .editable = !locked && !selecting,
         .createRoute = QStringLiteral("/create?isTemplate=true")},
        {.kind = Kind::specialBoards,
         .id = SectionExpandNotifier::kSpecialBoards,
         .boards = homeListValue(m_container, specialBoardsProvider),
         .failure = homeListFailure(m_container, specialBoardsProvider),
         .readOnly = true},
    };
    // The notifier may be null; the sections then count as expanded.
    const std::shared_ptr<SectionExpandNotifier> expand = m_container.read(sectionExpandProvider.notifier());
    const std::optional<QString> account = m_container.read(activeAccountIdProvider);
    std::vector<HomeSection> shown;
    for (HomeSection &section : candidates) {
        // The pack and special sections show only when they have boards, or when the list they
        // come from failed and might hold some.
        const bool always = section.kind == Kind::myBoards || section.kind == Kind::templateBoards;
        // An empty pack list that is still loading is left out, and appears once its provider
        // reports boards or a failure.
        if (!always && section.boards.empty() && !section.failure)
            continue;
        section.expanded = expand ? expand->isExpanded(section.id) : true;
        // Starts true for "my boards" alone, so the other sections stay without it. For "my
        // boards" it turns false when the section is collapsed or the home is locked.
        section.multiSelect = section.multiSelect && section.expanded && !locked;
        // The key joins account and section, which keeps the open folders of two accounts apart.
        section.collectionKey = homeCollectionKey(account, section.id);
        shown.push_back(std::move(section));
    }
    return shown;
}

QString HomeScreenModel::searchQuery() const
{
    return m_container.read(boardSearchQueryProvider);
}

void HomeScreenModel::setSearchQuery(const QString &query)
{
    // Only the provider is written. sectionsChanged comes from the listener on
    // boardSearchQueryProvider, and again when the search results change.
    m_container.read(boardSearchQueryProvider.notifier())->setState(query);
}

double HomeScreenModel::scrollOffset() const
{
    return m_container.read(homeScrollOffsetProvider);
}

void HomeScreenModel::setScrollOffset(double offset)
{
    // Kept in a provider and not in the model, so the position does not depend on this object's
    // life. The constructor does not listen to it, so scrolling sends no signal from here.
    m_container.read(homeScrollOffsetProvider.notifier())->setState(offset);
}

void HomeScreenModel::toggleSection(const QString &sectionId)
{
    // The toggle is a task nobody waits for, so startOwned takes it over. The view hears of the
    // outcome through the listener on sectionExpandProvider.
    if (const std::shared_ptr<SectionExpandNotifier> notifier = m_container.read(sectionExpandProvider.notifier()))
        startOwned(notifier->toggle(sectionId), this);
}

void HomeScreenModel::toggleFolder(const QString &collectionKey, const QString &folderId)
{
    // Only the home's collections have keys; search results keep nothing open.
    if (collectionKey.isEmpty())
        return;
    auto open = m_container.read(openCollectionFoldersProvider.notifier());
    const std::optional<QString> current = openFolderOf(open->state(), collectionKey);
    // With "a" open, toggling "a" gives none, which closes it; toggling "b" gives "b", which takes
    // the place of "a". A collection thus has at most one open folder.
    const std::optional<QString> next = current == folderId ? std::nullopt : std::optional<QString>(folderId);
    open->setState(withOpenFolder(open->state(), collectionKey, next));
}

std::optional<QString> HomeScreenModel::openFolder(const QString &collectionKey) const
{
    if (collectionKey.isEmpty())
        return std::nullopt;
    return openFolderOf(m_container.read(openCollectionFoldersProvider), collectionKey);
}

QCoro::Task<> HomeScreenModel::persistOrder(std::vector<BoardEntityPtr> boards, bool templates)
{
    std::vector<QString> ids;
    std::vector<std::int64_t> orders;
    // Fixed before the loop and reused for the analytics after the wait.
    const auto count = static_cast<std::int64_t>(boards.size());
    for (std::int64_t i = 0; i < count; ++i) {
        ids.push_back(boards[static_cast<std::size_t>(i)]->id);
        // Counts down so that the first board gets the highest number: three boards get 3, 2, 1.
        // The entries of ids and orders belong together by position. The boards must not be null,
        // as each id is read directly.
        orders.push_back(count - i);
    }
    // The services are fetched before the wait; after it only locals and parameters are used, not
    // the model or its container.
    auto repository = m_container.read(boardRepositoryProvider);
    auto analytics = m_container.read(analyticsServiceProvider);
    auto sync = m_container.read(boardSyncServiceProvider);
    QCoro::Task<> storing = repository->updateBoardOrders(std::move(ids), std::move(orders));
    // A failed write throws here and leaves the coroutine, so neither the report nor the sync
    // below runs for an order that was not stored.
    co_await storing;
    if (analytics)
        analytics->boardsReordered(templates ? QStringLiteral("templates") : QStringLiteral("my_boards"), count);
    if (sync)
        sync->syncAll();
}

void HomeScreenModel::createTapped(const QString &route)
{
    // A section that creates nothing has an empty route; it gets neither navigation nor the hint.
    if (route.isEmpty())
        return;
    if (isLocked())
        emit createLockedHintRequested();
    else
        emit navigationRequested(route);
}

void HomeScreenModel::startSync()
{
    if (const auto sync = m_container.read(boardSyncServiceProvider))
        sync->syncAll();
}

bool HomeScreenModel::hasOpenFolder() const
{
    // Works out the state closeLastFolder() would store, but throws it away. Both use the same
    // helper, so they agree on whether there is something to close.
    return closeLastHomeFolder(m_container.read(openCollectionFoldersProvider),
                               m_container.read(activeAccountIdProvider))
        .has_value();
}

bool HomeScreenModel::closeLastFolder()
{
    auto open = m_container.read(openCollectionFoldersProvider.notifier());
    const std::optional<OpenFolders> next =
        closeLastHomeFolder(open->state(), m_container.read(activeAccountIdProvider));
    // Nothing is written when no folder of this account is open; the false lets the caller go on
    // with another reaction to the back gesture.
    if (!next)
        return false;
    open->setState(*next);
    return true;
}

// ---- Lock, developer mode and selection ----

bool HomeScreenModel::isLocked() const
{
    return m_container.read(homeLockProvider);
}

bool HomeScreenModel::developerMode() const
{
    return m_container.read(devModeProvider);
}

bool HomeScreenModel::selectionMode() const
{
    return m_container.read(homeSelectionModeProvider);
}

std::vector<QString> HomeScreenModel::selectedIds() const
{
    return m_container.read(homeSelectedBoardIdsProvider);
}

bool HomeScreenModel::isSelected(const QString &boardId) const
{
    const std::vector<QString> &selected = m_container.read(homeSelectedBoardIdsProvider);
    return std::find(selected.begin(), selected.end(), boardId) != selected.end();
}

bool HomeScreenModel::isSelectable(const BoardEntity &board, bool inTemplates)
{
    // Looks at the board and its section alone. Lock and selection mode are left to the callers,
    // such as showsSelectionMark().
    return !inTemplates && !board.remoteRole && !board.isLocked && !isBuiltinPackBoard(board) && !board.isFolder;
}

bool HomeScreenModel::showsSelectionMark(const BoardEntity &board, bool inTemplates) const
{
    return selectionMode() && !isLocked() && isSelectable(board, inTemplates);
}

void HomeScreenModel::enterSelectionMode()
{
    if (isLocked())
        return;
    m_container.read(homeSelectionModeProvider.notifier())->setState(true);
}

void HomeScreenModel::leaveSelectionMode()
{
    // Both writes are needed: ids left behind would show up as selected the next time the mode is
    // entered.
    m_container.read(homeSelectionModeProvider.notifier())->setState(false);
    m_container.read(homeSelectedBoardIdsProvider.notifier())->setState({});
}

void HomeScreenModel::setBoardSelected(const QString &boardId, bool selected)
{
    auto selection = m_container.read(homeSelectedBoardIdsProvider.notifier());
    std::vector<QString> next = selection->state();
    const auto it = std::find(next.begin(), next.end(), boardId);
    // Returns when the board already is as asked. This prevents a second entry for the same id,
    // and it makes sure that erase() below never gets the end iterator, which would be undefined
    // behaviour.
    if (selected == (it != next.end()))
        return;
    if (selected)
        next.push_back(boardId);
    else
        next.erase(it);
    selection->setState(std::move(next));
}

// ---- Cards ----

BoardEntityPtr HomeScreenModel::boardFor(const QString &boardId) const
{
    // Searches what sections() returns now, so during a search only the results are looked
    // through. Collapsed sections still hold their boards and are searched too. Each call builds
    // the sections anew.
    for (const HomeSection &section : sections())
        for (const BoardEntityPtr &board : section.boards)
            if (board && board->id == boardId)
                return board;
    return nullptr;
}

BoardTapAction HomeScreenModel::tapActionFor(const QString &boardId) const
{
    // The lock is checked first, so a selection mode left on has no effect on taps while the home
    // is locked.
    if (isLocked())
        return BoardTapAction::openBoard;
    // In selection mode a selectable card only toggles its selection; any other card still
    // opens its menu.
    if (selectionMode()) {
        // An id alone does not tell which section the card is in. isSelectable() is therefore
        // asked with false for the templates section, and the board's own isTemplate takes over
        // that check. A board not found falls through to the menu.
        const BoardEntityPtr board = boardFor(boardId);
        if (board && isSelectable(*board, false) && !board->isTemplate)
            return BoardTapAction::toggleSelection;
    }
    return BoardTapAction::showMenu;
}

void HomeScreenModel::tapBoard(const QString &boardId, QPoint globalPos)
{
    switch (tapActionFor(boardId)) {
    case BoardTapAction::openBoard:
        openBoard(boardId);
        return;
    case BoardTapAction::toggleSelection:
        // Both calls read the same provider, so a second tap on the card undoes the first.
        setBoardSelected(boardId, !isSelected(boardId));
        return;
    case BoardTapAction::showMenu:
        emit boardMenuRequested(boardId, globalPos);
        return;
    }
}

void HomeScreenModel::requestBoardMenu(const QString &boardId, QPoint globalPos)
{
    if (!isLocked())
        emit boardMenuRequested(boardId, globalPos);
}

void HomeScreenModel::openBoard(const QString &boardId)
{
    emit navigationRequested(boardRoute(boardId));
}

std::optional<QString> HomeScreenModel::boardSettingsBoardId() const
{
    return m_container.read(homeBoardSettingsProvider);
}

void HomeScreenModel::boardSettingsClosed(const QString &boardId)
{
    // With the panel of "a" closing after "b" was opened, the ids differ and "b" stays. When no
    // board is stored the comparison fails too, and nothing is written.
    if (m_container.read(homeBoardSettingsProvider) == boardId)
        m_container.read(homeBoardSettingsProvider.notifier())->setState(std::nullopt);
}

} // namespace kivoru
