/*
 * Moves the user between boards by updating the application-wide holders first and then asking the
 * host to replace the location. Links, the keyboard and back report the move with the stack's
 * length from before the change, and goToBoard() marks this object as leaving before it routes.
 * Going home resets the holders, waits for the exit animation and routes only if the screen is
 * still shown. The space owed before keyboard typing may be added after the screen is gone, so
 * that wait lives in a provider and not in this object.
 */
#include "presentation/board/board_navigation.h"

#include "data/providers/audio_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/speech_providers.h"
#include "presentation/board/game_effects/game_effects_controller.h"
#include "presentation/home/home_providers.h"
#include "presentation/router/route_state.h"

#include <QUrl>

#include <algorithm>
#include <set>
#include <utility>

namespace kivoru {

namespace {

const QString kHomeTarget = QStringLiteral("__home__");

// A URI component as a browser's encodeURIComponent writes it.
QString encodeComponent(const QString &text)
{
    // The listed characters join those that toPercentEncoding() leaves alone anyway. Separators
    // are encoded, so "a/b&c" becomes "a%2Fb%26c" and stays one component.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

// The space before typing on the keyboard board, while that board's record is still being
// read. One wait at a time, for the whole application (the screen that asked is gone by the
// time the record arrives); a new wait, going back or going home drops the one before.
class KeyboardSpaceWait {
public:
    explicit KeyboardSpaceWait(ProviderContainer &container) : m_container(container) {}

    void start(BoardMode mode, const QString &boardId)
    {
        cancel();
        const std::shared_ptr<ReadingLineNotifier> line = m_container.read(readingLineProvider.notifier());
        // The entries and the space marks together are the snapshot that readingLineUnchanged()
        // compares with when the record arrives.
        m_entries = line->state();
        m_marks = line->spaceMarks();
        m_subscription = m_container.listen(
            boardProviderFor(mode, boardId),
            [this](const std::optional<AsyncValue<BoardEntityPtr>> &, const AsyncValue<BoardEntityPtr> &next) {
                // A loading update keeps the wait open; the first other update ends it. When that
                // update carries no board, the pointer is null and no space is added.
                if (next.isLoading())
                    return;
                const BoardEntityPtr board = next.value().value_or(nullptr);
                // Compared before the snapshot is cleared, since afterwards the live line would be
                // measured against an empty one.
                const bool unchanged = readingLineUnchanged();
                m_entries.clear();
                m_marks.clear();
                m_subscription.close();
                if (unchanged)
                    addSpaceBeforeTyping(m_container, board);
            });
    }

    void cancel()
    {
        m_subscription.close();
        m_entries.clear();
        m_marks.clear();
    }

    static void addSpaceBeforeTyping(ProviderContainer &container, const BoardEntityPtr &board)
    {
        if (!board || !board->isLocked)
            return;
        const std::shared_ptr<ReadingLineNotifier> line = container.read(readingLineProvider.notifier());
        // An empty line gets no leading space, and a line that already ends in a space gets no
        // second one.
        if (!line->state().empty() && !line->hasTrailingSpace())
            line->addSpace();
    }

private:
    // The user typed, spoke or cleared nothing since the wait began: a space added now goes
    // where it would have gone at once.
    bool readingLineUnchanged() const
    {
        const std::shared_ptr<ReadingLineNotifier> line = m_container.read(readingLineProvider.notifier());
        return line->state() == m_entries && line->spaceMarks() == m_marks;
    }

    ProviderContainer &m_container;
    ProviderSubscription m_subscription;
    std::vector<TileEntityPtr> m_entries;
    std::set<int> m_marks;
};

// One wait shared through the container, so a later screen can cancel what an earlier one began.
// Disposal closes the subscription, whose callback holds a bare pointer to the wait.
const Provider<std::shared_ptr<KeyboardSpaceWait>>
    keyboardSpaceWaitProvider(QStringLiteral("keyboardSpaceWaitProvider"), [](Ref &ref) {
        auto wait = std::make_shared<KeyboardSpaceWait>(ref.container());
        ref.onDispose([wait] { wait->cancel(); });
        return wait;
    });

} // namespace

BoardNavigation::BoardNavigation(ProviderContainer &container, BoardScreenArguments screen, BoardNavigationHost &host,
                                 GameEffectsController *effects)
    : m_container(container), m_screen(std::move(screen)), m_host(host), m_effects(effects)
{
    m_enteredAt.start();
    // Keeps the user's boards current while the screen shows, so the keyboard is found at once.
    if (mode() == BoardMode::normal)
        m_allBoards = m_container.listen(allBoardsProvider, [](const auto &, const auto &) {});
}

// The coroutines hold their own pointer to this flag, so they can still read it after the object
// is gone.
BoardNavigation::~BoardNavigation()
{
    *m_alive = false;
}

bool BoardNavigation::mounted() const
{
    return m_host.isShown();
}

// Actions outside this list leave a pending return board as it is.
bool BoardNavigation::isReturningAction(TileAction action)
{
    switch (action) {
    case TileAction::addWord:
    case TileAction::addLetter:
    case TileAction::backspace:
    case TileAction::playReadingLine:
    case TileAction::clearReadingLine:
    case TileAction::deleteLastWord:
    case TileAction::goHome:
    case TileAction::goBack:
        return true;
    default:
        return false;
    }
}

QString BoardNavigation::boardLocation(const QString &boardId) const
{
    if (mode() == BoardMode::inspect) {
        QString location = QStringLiteral("/inspect-board/") + encodePathSegment(boardId);
        if (m_screen.uid && !m_screen.uid->isEmpty())
            location += QStringLiteral("?uid=") + encodeComponent(*m_screen.uid);
        return location;
    }
    return boardRoute(boardId);
}

QString BoardNavigation::homeLocation() const
{
    if (mode() == BoardMode::inspect) {
        if (m_screen.uid && !m_screen.uid->isEmpty())
            return QStringLiteral("/admin-users/") + encodeComponent(*m_screen.uid);
        return QStringLiteral("/manage-patients");
    }
    // An empty workspace counts as none. With workspace "w1" the result is this board's edit route
    // followed by "?workspace=w1".
    if (m_screen.workspace && !m_screen.workspace->isEmpty()) {
        return boardEditRoute(m_screen.boardId) + QStringLiteral("?workspace=") + encodeComponent(*m_screen.workspace);
    }
    return QStringLiteral("/home");
}

void BoardNavigation::sendNavigated(const QString &toBoardId, int stackDepth)
{
    if (mode() == BoardMode::inspect)
        return;
    const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider);
    if (!analytics)
        return;
    analytics->boardNavigated(m_screen.boardId, toBoardId, stackDepth, m_enteredAt.elapsed());
}

QCoro::Task<bool> BoardNavigation::linkedBoardExists(QString boardId)
{
    // Copied into the coroutine before the wait, because m_alive itself goes away with this
    // object.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<BoardRepository> repository = m_container.read(boardRepositoryProviderFor(mode()));
    QCoro::Task<BoardEntityPtr> read = repository->getBoardById(boardId);
    const BoardEntityPtr board = co_await read;
    // True says only that the board exists, not that the screen is still shown.
    if (board)
        co_return true;
    // The flag is tested first, since mounted() reaches the host through this object, which may be
    // gone by now.
    if (*alive && mounted())
        m_host.showNotice(BoardNotice::linkedBoardMissing);
    co_return false;
}

void BoardNavigation::followLink(const QString &target, bool withReturn)
{
    const std::shared_ptr<BoardNavigationStackNotifier> stack =
        m_container.read(boardNavigationStackProvider.notifier());
    // Sent before the stack changes, so a link from the first board reports a depth of 0.
    sendNavigated(target, static_cast<int>(stack->state().size()));

    const auto pending = m_container.read(pendingReturnBoardIdProvider.notifier());
    if (withReturn) {
        // Pushed without looking for duplicates, because returnAfterTap() takes exactly one id off
        // the stack together with the pending one.
        stack->push(m_screen.boardId);
        pending->setState(m_screen.boardId);
    } else {
        // A plain link to a board already on the stack drops the whole trail instead of growing a
        // loop. On board C with the stack [A, B], a link to A empties it, so back from A leads
        // home; a link to D makes it [A, B, C].
        const std::vector<QString> &ids = stack->state();
        if (std::find(ids.begin(), ids.end(), target) != ids.end())
            stack->clear();
        else
            stack->push(m_screen.boardId);
        pending->setState(std::nullopt);
    }
    autoSpaceForKeyboard(target);
    goToBoard(target);
}

void BoardNavigation::openKeyboard()
{
    BoardEntityPtr keyboard;
    if (mode() == BoardMode::normal) {
        // A list that has no value yet is treated like a list without a keyboard and ends in the
        // notice.
        const std::optional<BoardList> boards = m_container.read(allBoardsProvider).value();
        if (boards) {
            const auto found = std::find_if(boards->begin(), boards->end(),
                                            [](const BoardEntityPtr &board) { return board && board->isLocked; });
            if (found != boards->end())
                keyboard = *found;
        }
    }
    if (!keyboard) {
        m_host.showNotice(BoardNotice::noKeyboard);
        return;
    }
    const std::shared_ptr<BoardNavigationStackNotifier> stack =
        m_container.read(boardNavigationStackProvider.notifier());
    sendNavigated(keyboard->id, static_cast<int>(stack->state().size()));
    stack->push(m_screen.boardId);
    // With a pending return left in place, the first letter typed on the keyboard would route away
    // from it through returnAfterTap().
    m_container.read(pendingReturnBoardIdProvider.notifier())->setState(std::nullopt);
    autoSpaceForKeyboard(keyboard->id);
    goToBoard(keyboard->id);
}

void BoardNavigation::autoSpaceForKeyboard(const QString &boardId)
{
    const std::shared_ptr<KeyboardSpaceWait> wait = m_container.read(keyboardSpaceWaitProvider);
    // Cancelled in either case, so a wait for an earlier board cannot add its space after this
    // move.
    wait->cancel();
    const AsyncValue<BoardEntityPtr> record = m_container.read(boardProviderFor(mode(), boardId));
    if (record.isLoading()) {
        wait->start(mode(), boardId);
        return;
    }
    KeyboardSpaceWait::addSpaceBeforeTyping(m_container, record.value().value_or(nullptr));
}

void BoardNavigation::goToBoard(const QString &boardId)
{
    // m_effects is a QPointer, so this test also covers a controller that has been deleted
    // meanwhile.
    if (m_effects)
        m_effects->stopAll();
    // Set before routing, so the screen's disposal already finds leavingForBoard() true if the
    // routing tears it down at once.
    m_leavingForBoard = true;
    m_host.replaceLocation(boardLocation(boardId));
}

void BoardNavigation::navigateBack()
{
    m_container.read(keyboardSpaceWaitProvider)->cancel();
    m_container.read(pendingReturnBoardIdProvider.notifier())->setState(std::nullopt);
    const std::shared_ptr<BoardNavigationStackNotifier> stack =
        m_container.read(boardNavigationStackProvider.notifier());
    // Taken before pop() shortens the stack. From [A, B] the event carries depth 2 and target B,
    // and [A] remains; from an empty stack it carries depth 0 and kHomeTarget.
    const int depth = static_cast<int>(stack->state().size());
    const std::optional<QString> previous = stack->pop();
    sendNavigated(previous.value_or(kHomeTarget), depth);
    if (previous)
        goToBoard(*previous);
    else
        goHome();
}

void BoardNavigation::backOrHome()
{
    if (m_container.read(boardNavigationStackProvider).empty())
        goHome();
    else
        navigateBack();
}

// Everything up to the animation runs before the call returns, so the stack and the pending return
// are already cleared for the caller. navigateBack() and backOrHome() drop the returned task, and
// the coroutine still runs to its end.
QCoro::Task<> BoardNavigation::goHome()
{
    const std::shared_ptr<bool> alive = m_alive;
    if (m_effects)
        m_effects->stopAll();
    // Otherwise a board record arriving later could still add a space to the reading line after
    // the user went home.
    m_container.read(keyboardSpaceWaitProvider)->cancel();
    if (m_onGoingHome)
        m_onGoingHome();
    if (const std::shared_ptr<TtsService> tts = m_container.read(ttsProvider))
        tts->stop(); // silences at once; its end is not waited for
    if (const std::shared_ptr<AudioPlayer> player = m_container.read(audioPlayerProvider))
        player->stop();
    m_container.read(boardNavigationStackProvider.notifier())->clear();
    m_container.read(pendingReturnBoardIdProvider.notifier())->setState(std::nullopt);
    m_container.read(dynamicRowProvider.notifier())->hide();

    QCoro::Task<> exit = m_host.reverseEntryAnimation();
    co_await exit;
    // The screen or this object may have gone during the animation; then nothing is routed, and
    // the flag is read before any member.
    if (!*alive || !mounted())
        co_return;
    m_host.replaceLocation(homeLocation());
}

bool BoardNavigation::returnAfterTap(TileAction action)
{
    // navigateBack() and goHome() clear the pending id before they return, so after either of them
    // this answers false and does not route a second time.
    const std::optional<QString> pending = m_container.read(pendingReturnBoardIdProvider);
    if (!pending || !isReturningAction(action))
        return false;
    m_container.read(pendingReturnBoardIdProvider.notifier())->setState(std::nullopt);
    // followLink() stacked the same board it made pending, so its entry goes too; otherwise back
    // on that board would lead to itself. A link with return from A to B leaves the stack [A] and
    // A pending; a word tapped on B empties both and shows A.
    m_container.read(boardNavigationStackProvider.notifier())->pop();
    goToBoard(*pending);
    return true;
}

} // namespace kivoru
