#pragma once

// The board screen's moves between boards: links, the keyboard board, back, home, and the
// return to the board a navigate-and-return link came from.
//
// Every board is shown by its own screen on its own route; the navigation stack, the pending
// return board and the dynamic row band are application-wide holders (board_providers.h), so
// they outlive the screen that owns this object. Routing replaces the current location.
//
// Analytics: "board_navigated" (from the screen's board, to the target or "__home__" when back
// leads home, the stack's length before the move, whole milliseconds since this object was
// made) is sent by links, the keyboard and back; never in inspect mode, never by going home.

#include "domain/enums.h"
#include "domain/tile_entity.h"
#include "platform/provider_container.h"
#include "presentation/board/board_providers.h"
#include "presentation/navigation/route_arguments.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kivoru {

class GameEffectsController;

// The messages the navigation shows: a link to a board that is gone (an error), no keyboard
// board among the user's boards (information).
enum class BoardNotice { linkedBoardMissing, noKeyboard };

// What the navigation asks of the screen it belongs to, with no knowledge of its views.
// Its functions are called only while the screen is shown (isShown()).
class BoardNavigationHost {
public:
    virtual ~BoardNavigationHost() = default;

    // The screen is still shown; false once it is going.
    virtual bool isShown() const = 0;
    // A short message over the screen (error or information, by the notice).
    virtual void showNotice(BoardNotice notice) = 0;
    // Replaces the current location, without a transition.
    virtual void replaceLocation(const QString &location) = 0;
    // Runs the screen's 250 ms entry animation backwards; ends when it has run.
    virtual QCoro::Task<> reverseEntryAnimation() = 0;
};

class BoardNavigation {
public:
    // `screen` is the screen's own arguments (its board, workspace, inspect flag and uid).
    // `effects` is the screen's game effects controller; may be null.
    BoardNavigation(ProviderContainer &container, BoardScreenArguments screen, BoardNavigationHost &host,
                    GameEffectsController *effects);
    ~BoardNavigation();
    BoardNavigation(const BoardNavigation &) = delete;
    BoardNavigation &operator=(const BoardNavigation &) = delete;

    BoardMode mode() const { return m_screen.inspect ? BoardMode::inspect : BoardMode::normal; }
    const QString &boardId() const { return m_screen.boardId; }
    // The screen routed to another board; its disposal must then leave speech and sound alone.
    bool leavingForBoard() const { return m_leavingForBoard; }

    // The board is live in the screen's store; false shows the "linked board wasn't found"
    // notice while the screen is shown.
    QCoro::Task<bool> linkedBoardExists(QString boardId);
    // Action `navigate` (withReturn false) or `navigateAndReturn` (true) once the linked board
    // is known to exist: records the move on the stack (and the pending return), adds the
    // keyboard's space and routes to the board.
    void followLink(const QString &boardId, bool withReturn);
    // Action `openKeyboard`: the first locked board of the user's boards, else an information
    // toast. In inspect mode there is never a keyboard.
    void openKeyboard();
    // Entering a locked board (the keyboard) with a reading line whose last entry has no space
    // after it adds the space. When the board's record is not read yet, waits for it (and adds
    // nothing when the reading line changed meanwhile).
    void autoSpaceForKeyboard(const QString &boardId);
    // Stops the running game effect and routes to the board.
    void goToBoard(const QString &boardId);
    // Back: clears the pending return and goes to the newest stacked board, or home when the
    // stack is empty.
    void navigateBack();
    // The floating home button and the reading line's home control: back while the stack holds
    // a board, else home.
    void backOrHome();
    // Stops effects, speech and sound, clears the stack, the pending return and the band, runs
    // the exit animation, then routes to the home of the screen's mode.
    QCoro::Task<> goHome();
    // The last step of every tile tap, after the action's synchronous part: a returning action
    // (word, letter, backspace, play, clear or delete in the reading line, home, back) with a
    // pending return board goes back to it. True when it routed.
    bool returnAfterTap(TileAction action);

    // Run by goHome() right after the game effect stops, before speech and sound are stopped:
    // the tile actions end a running reading-line playback there, so no further part of the
    // line starts during the exit animation. Replaces the one before.
    void setOnGoingHome(std::function<void()> stopPlayback) { m_onGoingHome = std::move(stopPlayback); }

    // The actions after which a pending return board is shown again.
    static bool isReturningAction(TileAction action);

    // "/board/<id>", or in inspect mode "/inspect-board/<id>" with "?uid=" when a uid is set.
    QString boardLocation(const QString &boardId) const;
    // The home of the screen's mode: the inspected user's administration page (or
    // "/manage-patients"), the workspace editor of this board, or "/home".
    QString homeLocation() const;

private:
    bool mounted() const;
    void sendNavigated(const QString &toBoardId, int stackDepth);

    ProviderContainer &m_container;
    BoardScreenArguments m_screen;
    BoardNavigationHost &m_host;
    QPointer<GameEffectsController> m_effects;
    QElapsedTimer m_enteredAt;
    ProviderSubscription m_allBoards;
    std::function<void()> m_onGoingHome;
    bool m_leavingForBoard = false;
    // Cleared on destruction; a step after a wait checks it before touching this object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kivoru
