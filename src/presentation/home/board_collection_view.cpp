/*
 * Shows a list of boards and folders as a grid of cards, with the members of the open folder in a
 * band below its row. New boards or another open folder only schedule a rebuild; rebuildNow then
 * works out the top level and the band from the whole list and updates the existing widgets where
 * it can. Card actions, band buttons and drops that change a board go through save, which lets one
 * write run at a time and emits changed. The view never edits its own list after a write, so the
 * result shows once setBoards brings new entities. The open folder lives in a shared provider when
 * the collection has a key, otherwise in the view.
 */
#include "presentation/home/board_collection_view.h"

#include "core/theme/argb.h"
#include "data/providers/repository_providers.h"
#include "data/providers/settings_providers.h"
#include "domain/colors/collection_style.h"
#include "domain/repositories/board_repository.h"
#include "presentation/home/board_folder_card.h"
#include "presentation/home/board_grid_layout.h"
#include "presentation/home/collection_create_button.h"
#include "presentation/home/collection_geometry.h"
#include "presentation/home/folder_dialogs.h"
#include "presentation/home/home_logic.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/reorderable_board_grid.h"
#include "presentation/widgets/snack_bar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <set>

namespace kivoru {

namespace {

// Serves twice: as the least space between the collapse button and the buttons on one line, and as
// the space between the band's header and its content.
constexpr int kHeaderItemGap = 12;
// Used only when the header breaks into two lines.
constexpr int kHeaderLineGap = 8;
constexpr int kEmptyTextInset = 24;
constexpr double kBandRadius = 16;
constexpr double kCardBorderRadius = 16;

// The colour of a folder: its own text, else the palette's primary colour.
QColor folderColorOf(const BoardEntity &folder, const QWidget *context)
{
    const Argb primary = colors(context).primary;
    return toQColor(colorFromHex(folder.folderColor.value_or(QString()), primary));
}

// The board border drawn over a card that does not draw it itself; takes no pointer input.
class CardBorderOverlay : public QWidget {
public:
    // The overlay is a child of the card, so it goes with the card and needs no owner of its own.
    CardBorderOverlay(QWidget *card, const BorderLine &line) : QWidget(card), m_line(line)
    {
        setObjectName(QStringLiteral("card-border"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The overlay sits in no layout, so watching the card's resize events is how it keeps the
        // card's size.
        card->installEventFilter(this);
        setGeometry(card->rect());
        raise();
    }
    QColor color() const { return toQColor(m_line.color); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        // Never swallows the event: the card still has to handle its own resize.
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the path moves in by half the line to keep the whole
        // line inside the card. A line of 4 gives an inset of 2 and a path radius of 14, which
        // leaves the outer edge at 16.
        const double half = m_line.width / 2;
        painter.setPen(QPen(color(), m_line.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kCardBorderRadius - half,
                                kCardBorderRadius - half);
    }

private:
    BorderLine m_line;
};

QToolButton *bandIconButton(const QString &name, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize({22, 22});
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    // Only the name is kept here; the picture is set in FolderBand::retranslate, where the
    // palette's ink colour is known.
    button->setProperty("iconName", icon);
    return button;
}

} // namespace

// ---- BoardCollection ----

BoardCollection::BoardCollection(std::vector<BoardEntityPtr> list) : boards(std::move(list))
{
    // Null entries go before the loop below, since both it and visible read every board without a
    // check.
    std::erase(boards, nullptr);
    for (const BoardEntityPtr &board : boards)
        if (board->isFolder)
            folders.push_back(board);
}

// With the id of a folder in the list, gives that folder's boards; otherwise the top level, in
// list order. For the list A (in F), B (in X), F, where X is not in the list, visible(F) gives A
// and visible(nullopt) gives B and F.
std::vector<BoardEntityPtr> BoardCollection::visible(const std::optional<QString> &openFolderId) const
{
    std::set<QString> folderIds;
    for (const BoardEntityPtr &folder : folders)
        folderIds.insert(folder->id);
    std::vector<BoardEntityPtr> shown;
    // An id that names no folder of this list falls through to the top level instead of giving an
    // empty result.
    if (openFolderId && folderIds.count(*openFolderId)) {
        for (const BoardEntityPtr &board : boards)
            if (!board->isFolder && board->folderId == openFolderId)
                shown.push_back(board);
        return shown;
    }
    // Folders count as top level even if they carry a folder id, and a board whose folder is gone
    // comes back here. Deleting a folder relies on this, because its members keep their id.
    for (const BoardEntityPtr &board : boards)
        if (board->isFolder || !board->folderId || !folderIds.count(*board->folderId))
            shown.push_back(board);
    return shown;
}

BoardEntityPtr BoardCollection::folder(const QString &id) const
{
    for (const BoardEntityPtr &folder : folders)
        if (folder->id == id)
            return folder;
    return nullptr;
}

// ---- The collection's drop target ----

class BoardCollectionView::DropArea : public QWidget, public BoardDropTarget {
public:
    // Holds the top grid and is the drop target for taking a board out of its folder. It has no
    // layout, so it measures and places the grid by itself.
    explicit DropArea(BoardCollectionView *view) : QWidget(view), m_view(view)
    {
        setObjectName(QStringLiteral("collection-drop-area"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // When the base class hides the widget during destruction, the hideEvent override below is no
    // longer reached, so the registration has to be left here.
    ~DropArea() override { m_registration.leave(); }

    // Does not delete a former grid: fillGrid has done so by now, and the QPointer has become null
    // with it.
    void setGrid(BoardGridLayout *grid)
    {
        m_grid = grid;
        grid->setParent(this);
        grid->setGeometry(rect());
        // Changing the parent hides a widget, so the grid has to be shown again.
        grid->show();
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    // There is no grid yet while the view's constructor runs, hence the 0.
    int heightForWidth(int width) const override { return m_grid ? m_grid->heightForWidth(width) : 0; }
    QSize sizeHint() const override
    {
        const int width = this->width() > 0 ? this->width() : 600;
        return {width, heightForWidth(width)};
    }

    QWidget *dropWidget() const override { return const_cast<DropArea *>(this); }
    bool acceptsDrop(const BoardGridDrag &drag) const override
    {
        // Only a board that is in a folder has something to leave. sameCollection comes first
        // because it also rules out a null board before folderId is read.
        return m_view->sameCollection(drag) && drag.board->folderId.has_value();
    }
    void dropped(BoardGridDrag &drag) override { m_view->dropMembership(drag, std::nullopt); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_grid)
            m_grid->setGeometry(0, 0, width(), m_grid->heightForWidth(width()));
    }
    bool event(QEvent *event) override
    {
        // Without a layout here, Qt sends the grid's change of size hint to this widget as a
        // LayoutRequest, and the grid has to be measured and placed again by hand.
        if (event->type() == QEvent::LayoutRequest && m_grid) {
            const int height = m_grid->heightForWidth(width());
            m_grid->setGeometry(0, 0, width(), height);
            // Passed on to the view's layout only when the height differs, so a request that
            // changes nothing ends here.
            if (height != m_lastHeight) {
                m_lastHeight = height;
                updateGeometry();
            }
        }
        return QWidget::event(event);
    }
    void showEvent(QShowEvent *) override { m_registration.shown(this); }
    void hideEvent(QHideEvent *) override { m_registration.leave(); }

private:
    BoardCollectionView *m_view;
    QPointer<BoardGridLayout> m_grid;
    BoardDropRegistration m_registration{this};
    int m_lastHeight = -1;
};

// ---- BoardCollectionView ----

BoardCollectionView::BoardCollectionView(ProviderContainer &container, std::vector<BoardEntityPtr> boards,
                                         BoardCollectionConfig config, QWidget *parent)
    : QWidget(parent), m_container(container), m_boards(std::move(boards)), m_config(std::move(config)),
      m_collectionToken(std::make_shared<const BoardDragToken>())
{
    setObjectName(QStringLiteral("board-collection"));
    std::erase(m_boards, nullptr);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_config.editable && m_config.showCreateButton) {
        auto *create = new CollectionCreateButton(container,
                                                  {.boards = m_boards,
                                                   .recipientId = m_config.recipientId,
                                                   .recipientEmail = m_config.recipientEmail,
                                                   .isTemplate = m_config.isTemplate,
                                                   .collectionKey = m_config.collectionKey},
                                                  this);
        connect(create, &CollectionCreateButton::changed, this, &BoardCollectionView::changed);
        m_createButton = create;
        layout->addWidget(create, 0, Qt::AlignTrailing);
    }
    // Has to exist before rebuildNow at the end of the constructor, which puts the first grid into
    // it.
    m_dropArea = new DropArea(this);
    layout->addWidget(m_dropArea);
    if (m_config.collectionKey) {
        // Only this collection's entry of the open folders concerns the view.
        m_openWatch = container.listen(
            openCollectionFoldersProvider, [this](const std::optional<OpenFolders> &previous, const OpenFolders &next) {
                const QString &key = *m_config.collectionKey;
                // The provider holds the open folders of all keyed collections, so a folder opened
                // in another one also arrives here and must not cause a rebuild.
                if (openFolderOf(previous.value_or(OpenFolders{}), key) != openFolderOf(next, key))
                    scheduleRebuild();
            });
    }
    // The first build runs directly, so m_topGrid is set as soon as the view exists; later changes
    // go through scheduleRebuild.
    rebuildNow();
}

BoardCollectionView::~BoardCollectionView() = default;

void BoardCollectionView::setBoards(std::vector<BoardEntityPtr> boards)
{
    std::erase(boards, nullptr);
    // Compares the pointers, not the contents: an edited board is noticed only when it arrives as
    // a new entity.
    if (boards == m_boards)
        return;
    m_boards = std::move(boards);
    // The button hears of the new list at once, while the cards wait for the deferred rebuild.
    if (m_createButton)
        m_createButton->setBoards(m_boards);
    scheduleRebuild();
}

// The id may name a folder that is no longer in the list; rebuildNow looks it up and treats such
// an id as no open folder.
std::optional<QString> BoardCollectionView::openFolderId() const
{
    if (!m_config.collectionKey)
        return m_localOpenFolderId;
    return openFolderOf(m_container.read(openCollectionFoldersProvider), *m_config.collectionKey);
}

void BoardCollectionView::openFolder(const std::optional<QString> &folderId)
{
    // Not cleared on closing, because rebuildNow still needs to know where the closing band stood.
    if (folderId)
        m_lastOpenFolderId = folderId;
    if (!m_config.collectionKey) {
        m_localOpenFolderId = folderId;
        scheduleRebuild();
        return;
    }
    auto open = m_container.read(openCollectionFoldersProvider.notifier());
    // Schedules no rebuild itself: the listener set up in the constructor does so when this
    // collection's entry has changed.
    open->setState(withOpenFolder(open->state(), *m_config.collectionKey, folderId));
}

void BoardCollectionView::toggleFolder(const QString &folderId)
{
    openFolder(openFolderId() == folderId ? std::nullopt : std::optional<QString>(folderId));
}

// Null for an unknown id and also for a card that its grid has deleted since, as the map does not
// own the cards.
BoardFolderCard *BoardCollectionView::folderCardFor(const QString &folderId) const
{
    const auto found = m_folderCards.find(folderId);
    return found == m_folderCards.end() ? nullptr : found->second.data();
}

void BoardCollectionView::scheduleRebuild()
{
    // Deferred: a change often starts inside a drop or a click whose widgets must outlive it.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Several changes in one turn of the event loop end in a single rebuild. A direct rebuildNow
    // in the meantime clears the flag, and the timer then does nothing.
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending)
            rebuildNow();
    });
}

// Updates the existing widgets without a rebuild, which would replace or move cards in the middle
// of a write. Cards made meanwhile read m_busy in makeItem.
void BoardCollectionView::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The band's buttons and the folder cards' add buttons follow at once.
    if (m_band)
        m_band->setBusy(busy);
    for (const auto &[id, card] : m_folderCards)
        if (card)
            card->setWithAddButton(m_config.editable && !busy);
    emit busyChanged(busy);
}

// The configured area wins, else the nearest one above the view. While the view is not yet placed
// in a page this can be null, so showEvent asks again.
QAbstractScrollArea *BoardCollectionView::scrollArea() const
{
    if (m_config.scrollArea)
        return m_config.scrollArea;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            return area;
    return nullptr;
}

// Makes the card of one board for both kinds of grid: fillGrid calls it directly, the reorderable
// grid through its callback. The card has no parent yet; the grid that receives it takes it in.
QWidget *BoardCollectionView::makeItem(const BoardEntityPtr &board)
{
    if (board->isFolder) {
        const BoardCollection collection(m_boards);
        auto *card = new BoardFolderCard(m_container, board, collection.visible(board->id), openFolderId() == board->id,
                                         m_config.editable && !m_busy, m_config.pictures);
        connect(card, &BoardFolderCard::toggled, this, &BoardCollectionView::toggleFolder);
        connect(card, &BoardFolderCard::addBoardsRequested, this, [this, folder = board] {
            // Read at the click, not when the card was made, since a write may have started in
            // between.
            if (m_config.editable && !m_busy)
                startOwned(addBoards(folder), this);
        });
        // A newer card for the same folder replaces the entry, so rebuildNow and setBusy reach the
        // latest one.
        m_folderCards[board->id] = card;
        return card;
    }
    // Stays empty in a collection that cannot be edited, which tells the builder that there are no
    // such entries.
    std::optional<CollectionBoardActions> actions;
    if (m_config.editable) {
        // The callbacks are handed to the card's builder and may be kept longer than the view
        // lives, so each one checks the pointer before it starts a task.
        QPointer<BoardCollectionView> self(this);
        actions = CollectionBoardActions{.moveToFolder =
                                             [self, board] {
                                                 if (self)
                                                     startOwned(self->moveToFolder(board), self);
                                             },
                                         .editBorder =
                                             [self, board] {
                                                 if (self)
                                                     startOwned(self->editBorder(board), self);
                                             },
                                         .removeFromFolder = {}};
        // The entry depends on the id alone, so a board whose folder has been deleted has it too
        // and can drop the stale id.
        if (board->folderId)
            actions->removeFromFolder = [self, board] {
                if (self)
                    startOwned(self->removeFromFolder(board), self);
            };
    }
    QWidget *card = m_config.itemBuilder ? m_config.itemBuilder(board, actions) : new QWidget;
    if (!m_config.cardsDrawBorder)
        if (const std::optional<BorderLine> line = CollectionStyle::boardBorder(board->cardBorderColor))
            new CardBorderOverlay(card, *line);
    return card;
}

// Without a folder id this is the top level's grid, otherwise the band's. Both get the same token,
// which marks their cards as one collection, and the id also tells crossDrop where a board dropped
// into this grid belongs.
ReorderableBoardGrid *BoardCollectionView::makeReorderableGrid(const std::optional<QString> &folderId)
{
    auto *grid =
        new ReorderableBoardGrid(m_collectionToken, [this](const BoardEntityPtr &board) { return makeItem(board); });
    grid->setObjectName(folderId ? QStringLiteral("children") : QStringLiteral("root"));
    grid->setScrollArea(scrollArea());
    QPointer<ReorderableBoardGrid> guard(grid);
    connect(grid, &ReorderableBoardGrid::onReorder, this, &BoardCollectionView::reorderRequested);
    connect(grid, &ReorderableBoardGrid::onTap, this, [this](BoardEntityPtr board) {
        // A tap on a folder opens or closes it here; for any other board the view only passes it
        // on through longPressed.
        if (board->isFolder)
            toggleFolder(board->id);
        else
            emit longPressed(board);
    });
    connect(grid, &ReorderableBoardGrid::onDropIntoFolder, this, [this](BoardEntityPtr board, BoardEntityPtr folder) {
        // The result can be ignored, because save shows a failure and announces a success by
        // itself.
        continueWith(saveMove(board->id, folder->id), this, [](bool) {});
    });
    connect(grid, &ReorderableBoardGrid::onCrossDrop, this,
            [this, guard, folderId](BoardEntityPtr board, std::vector<BoardEntityPtr> order) {
                startOwned(crossDrop(guard, std::move(board), folderId, std::move(order)), this);
            });
    return grid;
}

// `grid` goes in and out: it is kept when it is of the kind the config asks for, otherwise deleted
// and replaced. The caller compares the pointer afterwards and takes in a new grid, as rebuildNow
// and setMembers do.
void BoardCollectionView::fillGrid(BoardGridLayout *&grid, bool root, const std::vector<BoardEntityPtr> &boards,
                                   const std::optional<QString> &folderId)
{
    const bool reorderable = m_config.editable && m_config.reorderable;
    if (reorderable) {
        // The cast also gives null for a null grid, so a first call and a change of kind take the
        // same path.
        auto *reorder = qobject_cast<ReorderableBoardGrid *>(grid);
        if (!reorder) {
            delete grid;
            grid = reorder = makeReorderableGrid(folderId);
        }
        // This grid makes its cards through the makeItem callback, so m_cards is used only for the
        // plain grid below.
        reorder->setBoards(boards);
        return;
    }
    if (!grid || qobject_cast<ReorderableBoardGrid *>(grid)) {
        delete grid;
        grid = new BoardGridLayout;
        grid->setObjectName(root ? QStringLiteral("board-grid-layout") : QStringLiteral("folder-band-grid"));
    }
    std::vector<QWidget *> cards;
    cards.reserve(boards.size());
    for (const BoardEntityPtr &board : boards) {
        const auto kept = m_cards.find(board.get());
        // A card is kept only if it still exists and sits in this very grid. A board that went
        // from the top level into the band therefore gets a new card there.
        if (kept != m_cards.end() && kept->second && kept->second->parentWidget() == grid) {
            cards.push_back(kept->second);
            continue;
        }
        QWidget *card = makeItem(board);
        m_cards[board.get()] = card;
        cards.push_back(card);
    }
    grid->setCards(std::move(cards));
}

// The order matters: the top level comes first because the band needs the folder's index in it,
// and the folder cards come last because the grids may have made or deleted some of them.
void BoardCollectionView::rebuildNow()
{
    m_rebuildPending = false;
    const BoardCollection collection(m_boards);
    const std::optional<QString> openId = openFolderId();
    // Null when nothing is open or the open id is not in the list; all steps below then treat the
    // collection as closed.
    const BoardEntityPtr openFolder = openId ? collection.folder(*openId) : nullptr;
    if (openFolder)
        m_lastOpenFolderId = openFolder->id;
    // Cards of boards that are gone or changed leave the cache; their grids delete them.
    for (auto it = m_cards.begin(); it != m_cards.end();)
        it = it->second ? std::next(it) : m_cards.erase(it);

    const std::vector<BoardEntityPtr> top = collection.visible(std::nullopt);
    BoardGridLayout *grid = m_topGrid;
    fillGrid(grid, true, top, std::nullopt);
    // Only a newly made grid has to be put into the drop area; a kept one is already there.
    if (grid != m_topGrid) {
        m_topGrid = grid;
        m_dropArea->setGrid(grid);
    }

    // The expansion stays after the folder opened last (the first folder before any was),
    // so that a closing band shrinks where it was.
    std::optional<QString> expansionId = m_lastOpenFolderId;
    if (!expansionId && !collection.folders.empty())
        expansionId = collection.folders.front()->id;

    FolderBand *band = nullptr;
    if (openFolder) {
        // Finds the folder by pointer, as both come from the same collection. The index tells the
        // band under which column its bridge goes.
        const auto at = std::find(top.begin(), top.end(), openFolder);
        const int topIndex = at == top.end() ? 0 : static_cast<int>(at - top.begin());
        // Matched by id, not by pointer, so after a rename or a new colour the same band stays,
        // with its grid and light, and only takes the new entity.
        if (m_band && m_band->folder()->id == openFolder->id) {
            band = m_band;
        } else {
            band = new FolderBand(this, openFolder);
        }
        band->setFolder(openFolder, topIndex);
        band->setMembers(collection.visible(openFolder->id));
        band->setBusy(m_busy);
    }
    m_band = band;
    if (auto *reorder = qobject_cast<ReorderableBoardGrid *>(m_topGrid)) {
        // The reorderable grid takes the folder's id, the plain one a position. A null band with
        // an id still set is how a closed folder is passed on.
        reorder->setExpandedChild(expansionId, band);
    } else {
        std::optional<int> index;
        // For the top level A, F, B and the id of F this gives 1. If the folder opened last has
        // left the list, the index stays empty.
        for (std::size_t i = 0; expansionId && i < top.size(); ++i)
            if (top[i]->id == *expansionId)
                index = static_cast<int>(i);
        m_topGrid->setExpansion(index, band);
    }

    // Folder cards follow the open folder, the members and whether a change is being written.
    for (auto it = m_folderCards.begin(); it != m_folderCards.end();) {
        BoardFolderCard *card = it->second;
        if (!card) {
            // The grid has deleted this card, so its entry goes now; erase gives the next
            // position, hence the continue.
            it = m_folderCards.erase(it);
            continue;
        }
        card->setExpanded(openFolder && openFolder->id == it->first);
        card->setWithAddButton(m_config.editable && !m_busy);
        std::vector<BoardEntityPtr> members = collection.visible(it->first);
        // An unchanged folder card is not given its list again.
        if (members != card->members())
            card->setMembers(std::move(members));
        ++it;
    }
}

void BoardCollectionView::showError(const std::exception_ptr &failure)
{
    SnackBar::show(this,
                   l10nOr(this, m_container.read(appLanguageProvider)).commonErrorDetail(collectionErrorText(failure)));
}

// The common way for writes: refuses while another runs or when the collection cannot be edited,
// and gives true only when the action ended without an exception. `action` is taken by value, so
// what it captured lives in this coroutine's frame until the write is done.
QCoro::Task<bool> BoardCollectionView::save(std::function<QCoro::Task<>()> action)
{
    if (m_busy || !m_config.editable)
        co_return false;
    // The view may be destroyed while the write is awaited. After the await no member may be
    // touched before this pointer has been checked.
    QPointer<BoardCollectionView> self(this);
    setBusy(true);
    // Kept instead of handled in the catch block, because showing it needs the view, and that is
    // checked first.
    std::exception_ptr failure;
    try {
        QCoro::Task<> writing = action();
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    // The write counts even without the view, so the caller still gets its true outcome.
    if (!self)
        co_return !failure;
    if (failure)
        showError(failure);
    else
        emit changed();
    setBusy(false);
    co_return !failure;
}

void BoardCollectionView::reorderFailed(const std::exception_ptr &failure)
{
    showError(failure);
    // Both the top level and the open band may show an order that was not stored, so both drop it.
    // A missing band or a plain grid fails the cast and is skipped.
    for (BoardGridLayout *grid : {m_topGrid, m_band ? m_band->grid() : nullptr})
        if (auto *reorder = qobject_cast<ReorderableBoardGrid *>(grid))
            reorder->dropLocalOrder();
}

// A drop from the other grid needs two changes, the new folder first and then the order. With A
// and B at the top level and C dropped between them from the band, C first loses its folder id,
// then A, C, B is asked for.
QCoro::Task<> BoardCollectionView::crossDrop(QPointer<ReorderableBoardGrid> grid, BoardEntityPtr board,
                                             std::optional<QString> folderId, std::vector<BoardEntityPtr> order)
{
    QPointer<BoardCollectionView> self(this);
    QCoro::Task<bool> moving = saveMove(board->id, folderId);
    const bool moved = co_await moving;
    // A refused move leaves the board where it was: this grid's order would not hold it.
    if (moved && self && grid)
        emit reorderRequested(std::move(order));
}

QCoro::Task<> BoardCollectionView::moveToFolder(BoardEntityPtr board)
{
    QPointer<BoardCollectionView> self(this);
    const AppLanguage language = m_container.read(appLanguageProvider);
    // The choice is made from allBoards when the config has it, otherwise from the boards of this
    // view.
    const std::vector<BoardEntityPtr> candidates =
        moveToFolderCandidates(*board, m_config.allBoards ? *m_config.allBoards : m_boards);
    QCoro::Task<std::optional<QString>> asking = showMoveToFolder(this, language, candidates);
    const std::optional<QString> answer = co_await asking;
    if (!answer || !self)
        co_return;
    // No answer means cancelled and has returned above; an empty answer means the top level.
    const std::optional<QString> folderId = answer->isEmpty() ? std::nullopt : answer;
    QCoro::Task<bool> moving = saveMove(board->id, folderId);
    co_await moving;
}

QCoro::Task<> BoardCollectionView::removeFromFolder(BoardEntityPtr board)
{
    QCoro::Task<bool> moving = saveMove(board->id, std::nullopt);
    co_await moving;
}

// The base of every change of folder: menu entries and drops all end here. The shared pointer in
// the lambda keeps the repository alive until the write is done, and the ids are taken by value
// because a coroutine may outlive its caller's variables.
QCoro::Task<bool> BoardCollectionView::saveMove(QString boardId, std::optional<QString> folderId)
{
    std::shared_ptr<BoardRepository> repository = m_container.read(boardRepositoryProvider);
    std::function<QCoro::Task<>()> move = [repository, boardId, folderId]() {
        return repository->moveBoardsToFolder({boardId}, folderId);
    };
    QCoro::Task<bool> saving = save(std::move(move));
    const bool saved = co_await saving;
    co_return saved;
}

QCoro::Task<> BoardCollectionView::editBorder(BoardEntityPtr board)
{
    QPointer<BoardCollectionView> self(this);
    const AppLanguage language = m_container.read(appLanguageProvider);
    QCoro::Task<std::optional<QString>> asking = showBoardBorder(this, language, board->cardBorderColor);
    const std::optional<QString> answer = co_await asking;
    if (!answer || !self)
        co_return;
    // Changes a copy and leaves the shown entity as it is; the card follows when setBoards brings
    // the stored board.
    BoardEntity changed = *board;
    // An empty answer removes the border, unlike a cancelled dialog, which has returned above.
    changed.cardBorderColor = answer->isEmpty() ? std::nullopt : answer;
    std::shared_ptr<BoardRepository> repository = m_container.read(boardRepositoryProvider);
    std::function<QCoro::Task<>()> update = [repository, changed]() { return repository->updateBoard(changed); };
    QCoro::Task<bool> saving = save(std::move(update));
    co_await saving;
}

QCoro::Task<> BoardCollectionView::editFolder(BoardEntityPtr folder)
{
    QPointer<BoardCollectionView> self(this);
    const AppLanguage language = m_container.read(appLanguageProvider);
    QCoro::Task<std::optional<FolderDetails>> asking = showFolderDetails(this, language, folder);
    const std::optional<FolderDetails> answer = co_await asking;
    if (!answer || !self)
        co_return;
    BoardEntity changed = *folder;
    changed.name = answer->name;
    changed.folderColor = answer->color;
    std::shared_ptr<BoardRepository> repository = m_container.read(boardRepositoryProvider);
    std::function<QCoro::Task<>()> update = [repository, changed]() { return repository->updateBoard(changed); };
    QCoro::Task<bool> saving = save(std::move(update));
    co_await saving;
}

QCoro::Task<> BoardCollectionView::deleteFolder(BoardEntityPtr folder)
{
    QPointer<BoardCollectionView> self(this);
    const AppLanguage language = m_container.read(appLanguageProvider);
    QCoro::Task<bool> asking = confirmDeleteFolder(this, language);
    const bool confirmed = co_await asking;
    if (!confirmed || !self)
        co_return;
    // Only the folder goes; its members keep their folder id and show at the top level.
    std::shared_ptr<BoardRepository> repository = m_container.read(boardRepositoryProvider);
    std::function<QCoro::Task<>()> remove = [repository, id = folder->id]() { return repository->deleteBoard(id); };
    QCoro::Task<bool> saving = save(std::move(remove));
    co_await saving;
    // The user may have opened another folder while the write ran, so the open folder is cleared
    // only if it is still this one.
    if (self && self->openFolderId() == folder->id)
        self->openFolder(std::nullopt);
}

// Does not go through save: the dialog gets the container and is awaited as a whole, so the view
// does not turn busy while it is open.
QCoro::Task<> BoardCollectionView::addBoards(BoardEntityPtr folder)
{
    QPointer<BoardCollectionView> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<> adding = showAddBoardsToFolder(this, m_container, folder, m_boards);
        co_await adding;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Also after a cancelled dialog.
    emit changed();
    // Comes after changed and does not hold it back.
    if (failure)
        showError(failure);
}

// The token is compared by pointer and every view makes its own, so a card from another collection
// on the same page is refused. Folders are refused too: they cannot be put into folders.
bool BoardCollectionView::sameCollection(const BoardGridDrag &drag) const
{
    return m_config.editable && drag.collectionToken == m_collectionToken && drag.board && !drag.board->isFolder;
}

// Shared end of a drop on the band, with the folder's id, and on the drop area, with none.
void BoardCollectionView::dropMembership(BoardGridDrag &drag, const std::optional<QString> &folderId)
{
    // A press that never became a move changes nothing and is not marked as accepted.
    if (!drag.moved)
        return;
    // Set before the write starts, as the drag needs its answer now; a failed write is reported
    // later by save.
    drag.accepted = true;
    continueWith(saveMove(drag.board->id, folderId), this, [](bool) {});
}

void BoardCollectionView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The band takes its new texts in its own event handler; here it is only painted again.
    if (event->type() == QEvent::LanguageChange && m_band)
        m_band->update();
}

void BoardCollectionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page that scrolls is known once the view is placed in it.
    if (QAbstractScrollArea *area = scrollArea()) {
        if (auto *root = qobject_cast<ReorderableBoardGrid *>(m_topGrid))
            root->setScrollArea(area);
        // A band made after this gets its area in makeReorderableGrid.
        if (m_band)
            if (auto *inner = qobject_cast<ReorderableBoardGrid *>(m_band->grid()))
                inner->setScrollArea(area);
    }
}

// ---- FolderBand ----

FolderBand::FolderBand(BoardCollectionView *view, BoardEntityPtr folder, QWidget *parent)
    : QWidget(parent), m_view(view), m_folder(std::move(folder)), m_light(new QVariantAnimation(this))
{
    m_light->setDuration(150);
    // Both ends start at 0, so the light is off until animateLight sets real values.
    m_light->setStartValue(0.0);
    m_light->setEndValue(0.0);
    connect(m_light, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setObjectName(QStringLiteral("folder-band-") + m_folder->id);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *collapse = new QToolButton(this);
    collapse->setObjectName(QStringLiteral("folder-collapse-") + m_folder->id);
    collapse->setCursor(Qt::PointingHandCursor);
    collapse->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    collapse->setAutoRaise(true);
    collapse->setIconSize({20, 20});
    collapse->setFont(appFont(15, 600));
    m_collapse = collapse;
    connect(m_collapse, &QAbstractButton::clicked, view, [view, id = m_folder->id] {
        // A closing band can still be clicked while it shrinks; without the check that click would
        // close another folder opened since.
        if (view->openFolderId() == id)
            view->openFolder(std::nullopt);
    });

    // The three buttons are made together or not at all, so elsewhere a test of m_buttons or m_add
    // stands for all of them.
    if (view->config().editable) {
        m_buttons = new QWidget(this);
        auto *row = new QHBoxLayout(m_buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_add = bandIconButton(QStringLiteral("folder-band-add-") + m_folder->id, QStringLiteral("add"), m_buttons);
        m_edit = bandIconButton(QStringLiteral("folder-band-edit-") + m_folder->id, QStringLiteral("edit"), m_buttons);
        m_delete =
            bandIconButton(QStringLiteral("folder-band-delete-") + m_folder->id, QStringLiteral("delete"), m_buttons);
        row->addWidget(m_add);
        row->addWidget(m_edit);
        row->addWidget(m_delete);
        connect(m_add, &QAbstractButton::clicked, view, [this, view] {
            if (!view->isBusy())
                startOwned(view->addBoards(m_folder), view);
        });
        connect(m_edit, &QAbstractButton::clicked, view, [this, view] {
            if (!view->isBusy())
                startOwned(view->editFolder(m_folder), view);
        });
        connect(m_delete, &QAbstractButton::clicked, view, [this, view] {
            if (!view->isBusy())
                startOwned(view->deleteFolder(m_folder), view);
        });
    }
    m_emptyText = new QLabel(this);
    m_emptyText->setObjectName(QStringLiteral("folder-band-empty"));
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setFont(appFont(15, 400));
    m_emptyText->setContentsMargins(kEmptyTextInset, kEmptyTextInset, kEmptyTextInset, kEmptyTextInset);
    // Has to come last: it writes to the children made above and lays them out.
    retranslate();
}

FolderBand::~FolderBand()
{
    m_registration.leave();
}

void FolderBand::setFolder(BoardEntityPtr folder, int topIndex)
{
    // Compared before the old entity is replaced. A new name changes the button's width and so the
    // layout; a new colour only needs the repaint below.
    const bool renamed = !m_folder || folder->name != m_folder->name;
    m_folder = std::move(folder);
    m_topIndex = topIndex;
    if (renamed)
        retranslate();
    update();
}

void FolderBand::setMembers(const std::vector<BoardEntityPtr> &members)
{
    m_empty = members.empty();
    m_emptyText->setVisible(m_empty);
    if (m_empty) {
        // The label and the grid never show together: an empty folder gives up its grid, and the
        // next member gets a new one.
        delete m_grid;
        m_grid = nullptr;
    } else {
        // A local copy, because fillGrid may delete the grid and put another one in its place; the
        // comparison below tells which happened.
        BoardGridLayout *grid = m_grid;
        // The view builds the members' grid the way it builds the top level's.
        m_view->fillGrid(grid, false, members, m_folder->id);
        if (grid != m_grid) {
            m_grid = grid;
            grid->setParent(this);
            // The grid is narrower than the band by both box insets, and the band than the page by
            // both grid insets. Adding them back lets it count columns from the same width as
            // columnsFor, so members stand in as many columns as the top level.
            grid->setColumnWidthOffset(2 * kBoxInset + 2 * static_cast<int>(kBoardGridInset));
            grid->show();
        }
    }
    relayout();
    updateGeometry();
}

// The collapse button stays enabled, since closing a folder writes nothing.
void FolderBand::setBusy(bool busy)
{
    for (QAbstractButton *button : {m_add, m_edit, m_delete})
        if (button)
            button->setEnabled(!busy);
}

// Also runs on a change of palette: the icons and the style sheet below hold fixed colours and
// would otherwise keep the old ones.
void FolderBand::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, m_view->m_container.read(appLanguageProvider));
    const AppPalette &palette = colors(this);
    m_collapse->setText(m_folder->name + QStringLiteral(" · ") + texts.homeCollapseFolder());
    m_collapse->setIcon(homeToolIcon(QStringLiteral("unfold_less"), toQColor(palette.textPrimary), 20));
    m_emptyText->setText(m_view->config().editable ? texts.collectionFolderEmpty() : texts.homeNoBoards());
    QPalette ink = m_emptyText->palette();
    ink.setColor(QPalette::WindowText, toQColor(palette.textSecondary));
    m_emptyText->setPalette(ink);
    const QColor iconInk = toQColor(palette.textSecondary);
    if (m_add) {
        m_add->setToolTip(texts.folderAddBoards());
        m_add->setAccessibleName(texts.folderAddBoards());
        m_add->setIcon(homeToolIcon(QStringLiteral("add"), iconInk, 22));
        // The outlined add button on the surface colour.
        m_add->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 20px; }")
                .arg(toQColor(palette.surface).name(), toQColor(palette.border).name()));
        m_edit->setToolTip(texts.folderDetailsTitle());
        m_edit->setAccessibleName(texts.folderDetailsTitle());
        m_edit->setIcon(homeToolIcon(QStringLiteral("edit"), iconInk, 22));
        m_delete->setToolTip(texts.collectionDeleteFolder());
        m_delete->setAccessibleName(texts.collectionDeleteFolder());
        m_delete->setIcon(homeToolIcon(QStringLiteral("delete"), iconInk, 22));
    }
    // Texts of another length can move the buttons to a second line or back, which changes the
    // band's height.
    relayout();
}

int FolderBand::columnsFor(int width) const
{
    // The band spans the top grid's width inside its inset.
    return collectionColumns(width + 2 * kBoardGridInset);
}

// The column in which the folder's card stands: index 7 in 3 columns gives 1. The lower limit of 1
// avoids a division by zero.
int FolderBand::columnFor(int width) const
{
    return m_topIndex % std::max(1, columnsFor(width));
}

// The strip that joins the folder's card to the box, as wide as one cell. With a width of 620, 3
// columns and a spacing of 10, say, a cell is 200 wide and column 1 starts at 210. From right to
// left the place is mirrored, so column 0 starts at 420.
QRectF FolderBand::bridgeRect() const
{
    const int columns = std::max(1, columnsFor(width()));
    const double cell = std::max(0.0, (width() - (columns - 1) * kBoardGridSpacing) / columns);
    double x = columnFor(width()) * (kBoardGridSpacing + cell);
    if (layoutDirection() == Qt::RightToLeft)
        x = width() - x - cell;
    return {x, 0, cell, double(kBridgeHeight)};
}

QColor FolderBand::fillColor() const
{
    // While the light moves its current value counts, otherwise the flag alone, so the stored end
    // value of the animation does not matter.
    const double light = m_light->state() == QAbstractAnimation::Running ? m_light->currentValue().toDouble()
                                                                         : (m_highlighted ? 1.0 : 0.0);
    // Runs from 22 without light to 52 with full light; halfway it is 37.
    const int alpha = static_cast<int>(std::lround(22 + (52 - 22) * light));
    return blendOver(folderColorOf(*m_folder, this), alpha, toQColor(colors(this).surface));
}

// Measures the header and, with `place`, also positions it. One function does both so that
// heightForWidth and relayout cannot disagree about the line break.
int FolderBand::layoutHeader(int innerWidth, bool place)
{
    const QSize collapse = m_collapse->sizeHint();
    // Without buttons this size is invalid, with -1 on both sides; the test of m_buttons comes
    // first below, and the maximum then ignores it.
    const QSize buttons = m_buttons ? m_buttons->sizeHint() : QSize();
    // Three buttons of 40 with two gaps of 8 take 136. A collapse button of 200 then needs an
    // inner width of 200 + 12 + 136 = 348 to share the line.
    const bool oneLine = !m_buttons || collapse.width() + kHeaderItemGap + buttons.width() <= innerWidth;
    const int height =
        oneLine ? std::max(collapse.height(), buttons.height()) : collapse.height() + kHeaderLineGap + buttons.height();
    if (place) {
        const int top = kBridgeHeight + kBoxInset;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // A long folder name is cut to the box instead of reaching past it.
        const int collapseWidth = std::min(collapse.width(), innerWidth);
        // Turns a distance from the leading edge into an x position, so the code below is the same
        // for both layout directions.
        auto fromStart = [&](int x, int w) { return rtl ? width() - kBoxInset - x - w : kBoxInset + x; };
        m_collapse->setGeometry(fromStart(0, collapseWidth), top + (oneLine ? (height - collapse.height()) / 2 : 0),
                                collapseWidth, collapse.height());
        if (m_buttons) {
            // Pushed to the end edge, on the first line or below the collapse button.
            const int y = oneLine ? top + (height - buttons.height()) / 2 : top + collapse.height() + kHeaderLineGap;
            m_buttons->setGeometry(fromStart(innerWidth - buttons.width(), buttons.width()), y, buttons.width(),
                                   buttons.height());
        }
    }
    return height;
}

int FolderBand::contentHeight(int innerWidth) const
{
    if (m_empty)
        return m_emptyText->heightForWidth(innerWidth);
    return m_grid ? m_grid->heightForWidth(innerWidth) : 0;
}

// Has to add up the same parts as relayout, which places them, and paintEvent, which takes the
// bridge and the bottom space off again to get the box.
int FolderBand::heightForWidth(int width) const
{
    const int inner = std::max(0, width - 2 * kBoxInset);
    const int header = const_cast<FolderBand *>(this)->layoutHeader(inner, false);
    return kBridgeHeight + kBoxInset + header + kHeaderItemGap + contentHeight(inner) + kBoxInset + kBottomSpace;
}

QSize FolderBand::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 600;
    return {width, heightForWidth(width)};
}

void FolderBand::relayout()
{
    const int inner = std::max(0, width() - 2 * kBoxInset);
    const int header = layoutHeader(inner, true);
    const int top = kBridgeHeight + kBoxInset + header + kHeaderItemGap;
    // Laid out at the band's full height whatever room it has while the grid animates.
    if (m_empty)
        m_emptyText->setGeometry(kBoxInset, top, inner, m_emptyText->heightForWidth(inner));
    else if (m_grid)
        m_grid->setGeometry(kBoxInset, top, inner, m_grid->heightForWidth(inner));
    const int height = heightForWidth(width());
    // The surrounding grid is asked for room only when the height is new, so an ordinary resize
    // does not start another round of layout.
    if (height != m_lastHeight) {
        m_lastHeight = height;
        updateGeometry();
    }
}

void FolderBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor surface = toQColor(colors(this).surface);
    const QColor fill = fillColor();
    const QColor bridge = blendOver(folderColorOf(*m_folder, this), 40, surface);
    const QRectF bridgeBox = bridgeRect();
    QLinearGradient gradient(bridgeBox.topLeft(), bridgeBox.bottomLeft());
    gradient.setColorAt(0, bridge);
    // Ends in the box's own colour, so no edge shows where the bridge meets it, also while the
    // light changes.
    gradient.setColorAt(1, fill);
    painter.fillRect(bridgeBox, gradient);

    // Taken from the content, not from the current height: while the band opens or closes the box
    // is cut off at the bottom instead of being squeezed.
    const double boxHeight = heightForWidth(width()) - kBridgeHeight - kBottomSpace;
    const QRectF box(0, kBridgeHeight, width(), std::max(0.0, boxHeight));
    const int columns = std::max(1, columnsFor(width()));
    const int column = columnFor(width());
    // The corner above the folder's column meets the bridge squarely.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Column 0 lies at the start edge and the last column at the end edge; with a single column
    // both upper corners are square. In 3 columns from left to right, column 2 squares the top
    // right corner.
    const bool squareStart = column == 0;
    const bool squareEnd = column == columns - 1;
    const double topLeft = (rtl ? squareEnd : squareStart) ? 0 : kBandRadius;
    const double topRight = (rtl ? squareStart : squareEnd) ? 0 : kBandRadius;
    QPainterPath path;
    path.moveTo(box.left() + topLeft, box.top());
    path.lineTo(box.right() - topRight, box.top());
    // With a radius of 0 the start, control and end points are the same, so the curve vanishes and
    // a plain corner is left.
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + topRight));
    path.lineTo(box.right(), box.bottom() - kBandRadius);
    path.quadTo(box.bottomRight(), QPointF(box.right() - kBandRadius, box.bottom()));
    path.lineTo(box.left() + kBandRadius, box.bottom());
    path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - kBandRadius));
    path.lineTo(box.left(), box.top() + topLeft);
    path.quadTo(box.topLeft(), QPointF(box.left() + topLeft, box.top()));
    painter.fillPath(path, fill);
}

void FolderBand::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool FolderBand::event(QEvent *event)
{
    switch (event->type()) {
    // Sent by Qt when a child such as the members' grid changes its size hint, as the band has no
    // layout of its own.
    case QEvent::LayoutRequest:
    case QEvent::LayoutDirectionChange:
        relayout();
        break;
    case QEvent::LanguageChange:
    case QEvent::PaletteChange:
        retranslate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void FolderBand::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The band is a drop target only while it is shown; hideEvent takes it out again.
    m_registration.shown(this);
}

void FolderBand::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A band hidden in the middle of a drag turns its light off itself, so that it does not come
    // back lit.
    if (m_highlighted)
        dragLeft();
    m_registration.leave();
}

bool FolderBand::acceptsDrop(const BoardGridDrag &drag) const
{
    // A board already in this folder is refused. One without a folder has an empty optional, which
    // differs from any id, and is accepted.
    return m_view->sameCollection(drag) && drag.board->folderId != std::optional<QString>(m_folder->id);
}

void FolderBand::dragEntered(const BoardGridDrag &)
{
    m_highlighted = true;
    animateLight();
}

void FolderBand::dragLeft()
{
    m_highlighted = false;
    animateLight();
}

// m_highlighted must already hold the new state, because the target is read from it. If the
// pointer leaves when the light has reached 0.4, it fades from 0.4 to 0 without a jump; at rest it
// starts from the opposite end.
void FolderBand::animateLight()
{
    const double from = m_light->state() == QAbstractAnimation::Running ? m_light->currentValue().toDouble()
                                                                        : (m_highlighted ? 0.0 : 1.0);
    // Stopped only after the current value has been read, since `from` depends on the animation
    // still running.
    m_light->stop();
    m_light->setStartValue(from);
    m_light->setEndValue(m_highlighted ? 1.0 : 0.0);
    m_light->start();
    update();
}

void FolderBand::dropped(BoardGridDrag &drag)
{
    m_view->dropMembership(drag, m_folder->id);
}

} // namespace kivoru
