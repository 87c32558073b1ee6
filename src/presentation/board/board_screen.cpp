/*
 * Shows one board as a widget: the model holds the board's state and decides, and the screen turns
 * that state into pages, forwards input and carries out what the model asks for. Model change
 * signals lead to a single posted build, which picks the loading, failed, deleted or board page
 * and hands fresh inputs to the reading line and the grid. Taps travel the other way, from the
 * child widgets to the model. An entry cover above the pages plays the entrance and, reversed, the
 * exit, after which the model is told it may go on.
 */
#include "presentation/board/board_screen.h"

#include "core/theme/app_palette.h"
#include "domain/board_language.h"
#include "presentation/board/board_notices.h"
#include "presentation/board/confirm_copy_board.h"
#include "presentation/board/entry_cover.h"
#include "presentation/board/game_effects/game_effects_controller.h"
#include "presentation/board/game_effects/game_effects_host.h"
#include "presentation/edit_lock/pin_unlock_dialog.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/tiles/tile_grid.h"
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/back_guard.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/progress_ring.h"
#include "presentation/widgets/reading_line.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace kivoru {

namespace {

// Length of the entrance and also of the exit, which is the same animation run backwards.
constexpr int kEntryMs = 250;
// How long the edit button must be held, when no code is set, before the unlock step runs.
constexpr int kHoldMs = 2200;
// An event type reserved from Qt at start-up, so that the posted rebuild cannot be confused with
// another event in event().
const QEvent::Type kBuildEvent = QEvent::Type(QEvent::registerEventType());

// Fast start, slow end, used for the entrance: at t = 0.5, u is 0.5 and the result is 1 - 0.125 =
// 0.875.
double easeOutCubic(double t)
{
    const double u = 1 - t;
    return 1 - u * u * u;
}

// Slow start, used for the exit: t = 0.5 gives 0.125. The exit runs t from 1 down to 0, so the
// value falls quickly at first and settles gently.
double easeInCubic(double t)
{
    return t * t * t;
}

// Draws the arrow into a 32 by 32 square with 8 pixels free on each side of the 48 by 48 pixmap.
// The direction is passed on because the arrow depends on it, so the icon has to be made again
// when the layout direction changes.
QIcon boardBackArrowIcon(const QColor &colour, Qt::LayoutDirection direction)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintHomeOrBack(painter, QRectF(8, 8, 32, 32), true, colour, direction);
    return QIcon(pixmap);
}

QLabel *centredText(QWidget *parent, double size)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(appFont({size, 400, {}}));
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// BoardScreen

BoardScreen::BoardScreen(ProviderContainer &container, BoardScreenArguments arguments, BoardScreenHooks hooks,
                         QWidget *parent)
    : QWidget(parent), m_container(container), m_arguments(std::move(arguments)), m_hooks(std::move(hooks)),
      m_mode(m_arguments.inspect ? BoardMode::inspect : BoardMode::normal)
{
    // The model is made before the empty hooks are filled in below, so the fallback for the system
    // actions has to be chosen here as well.
    m_model = new BoardScreenModel(m_container, m_arguments,
                                   m_hooks.systemActions ? m_hooks.systemActions : platformTileSystemActions(), this);
    // Hooks the caller left empty get the real behaviour; the rest of the class can then call them
    // without testing. Outside a router the default navigation does nothing.
    if (!m_hooks.go)
        m_hooks.go = [](QWidget *screen, const QString &location) {
            if (Router *router = Router::of(screen))
                router->go(location);
        };
    if (!m_hooks.unlockDialog)
        m_hooks.unlockDialog = [](QWidget *screen, ProviderContainer &c) { return showPinUnlockDialog(screen, c); };
    if (!m_hooks.showHelp)
        m_hooks.showHelp = [](QWidget *anchor, const QString &text) { return showMascotHelp(anchor, text); };
    if (!m_hooks.confirmCopy)
        m_hooks.confirmCopy = [](QWidget *context, QString name) { return confirmCopyBoardToSelf(context, name); };
    if (!m_hooks.systemActions)
        m_hooks.systemActions = platformTileSystemActions();

    setObjectName(QStringLiteral("BoardScreen"));
    // Tells Qt not to clear the background first, which obliges paintEvent to cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The pages: loading, failed, deleted and the board.
    m_stage = new QWidget();
    // The guard wraps the stage that holds the pages, and a back request it reports becomes the
    // model's navigateBack. It is in no layout; resizeEvent gives it its size.
    m_guard = new BackIntercept(m_stage, this);
    m_guard->setScreenHandlesBack(true);
    connect(m_guard, &BackIntercept::backRequested, m_model, &BoardScreenModel::navigateBack);
    m_pages = new QStackedLayout(m_stage);

    m_loadingPage = new QWidget(m_stage);
    auto *loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addWidget(new ProgressRing(40, 4, toQColor(kLightPalette.primary), m_loadingPage), 0,
                             Qt::AlignCenter);
    m_pages->addWidget(m_loadingPage);

    m_failedPage = new QWidget(m_stage);
    auto *failedLayout = new QVBoxLayout(m_failedPage);
    failedLayout->setContentsMargins(24, 24, 24, 24);
    m_failedText = centredText(m_failedPage, 20);
    failedLayout->addWidget(m_failedText);
    m_pages->addWidget(m_failedPage);

    m_deletedPage = new QWidget(m_stage);
    auto *deletedLayout = new QVBoxLayout(m_deletedPage);
    deletedLayout->setContentsMargins(24, 24, 24, 24);
    deletedLayout->addStretch();
    m_deletedTitle = centredText(m_deletedPage, 32);
    // The Suez One title face in every language.
    m_deletedTitle->setFont(titleFont(AppLanguage::he, 32));
    deletedLayout->addWidget(m_deletedTitle);
    deletedLayout->addSpacing(12);
    m_deletedHint = centredText(m_deletedPage, 20);
    deletedLayout->addWidget(m_deletedHint);
    deletedLayout->addSpacing(24);
    auto *back = variantButton(ButtonVariant::filled, m_deletedPage);
    connect(back, &QPushButton::clicked, m_model, &BoardScreenModel::navigateBack);
    m_deletedBack = back;
    deletedLayout->addWidget(back, 0, Qt::AlignCenter);
    deletedLayout->addStretch();
    m_pages->addWidget(m_deletedPage);

    // The board page: the content inside the effects host, the chip over everything.
    m_boardPage = new QWidget(m_stage);
    m_content = new QWidget();
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_topInset = new QWidget(m_content);
    m_topInset->setFixedHeight(0);
    m_bottomInset = new QWidget(m_content);
    m_bottomInset->setFixedHeight(0);
    // Created outside the layout: buildReadingLine inserts it once the board tells whether it
    // belongs above or below the tiles.
    m_readingLine = new ReadingLine(m_content);
    m_readingLine->hide();
    m_tilesArea = new QWidget(m_content);
    m_tilesPages = new QStackedLayout(m_tilesArea);
    m_tilesLoading = new QWidget(m_tilesArea);
    auto *tilesLoadingLayout = new QVBoxLayout(m_tilesLoading);
    tilesLoadingLayout->addWidget(new ProgressRing(40, 4, toQColor(kLightPalette.primary), m_tilesLoading), 0,
                                  Qt::AlignCenter);
    m_tilesPages->addWidget(m_tilesLoading);
    m_tilesFailed = centredText(m_tilesArea, 20);
    m_tilesPages->addWidget(m_tilesFailed);
    m_grid = new TileGrid(m_tilesArea);
    m_tilesPages->addWidget(m_grid);
    // A child of the tiles area but not one of its stacked pages, so it floats over them;
    // placeOverlays positions it by hand.
    m_homeButton = new FloatingHomeButton(m_tilesArea);
    connect(m_homeButton, &FloatingHomeButton::clicked, m_model, &BoardScreenModel::backOrHome);
    m_homeButton->hide();
    // Without the reading line the order is top inset 0, tiles area 1, bottom inset 2.
    // buildReadingLine relies on these indices. Only the tiles area has a stretch, so it takes the
    // spare height.
    m_contentLayout->addWidget(m_topInset);
    m_contentLayout->addWidget(m_tilesArea, 1);
    m_contentLayout->addWidget(m_bottomInset);

    m_effectsHost = new GameEffectsHost(m_model->effects(), m_content, EffectEnvironment::defaults(), m_boardPage);
    auto *boardLayout = new QVBoxLayout(m_boardPage);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    boardLayout->addWidget(m_effectsHost);
    m_pages->addWidget(m_boardPage);

    m_pictures = new TilePictureSource(m_container, nullptr, this);
    // Reads m_renderInputs through this at the time of each call, so the grid gets the answer for
    // the latest build without being given a new function.
    const auto renderable = [this](const TileEntity &tile) { return hasRenderableImage(tile, m_renderInputs); };
    m_grid->setPictureSource(m_pictures, renderable);
    m_readingLine->setPictureSource(m_pictures);
    m_grid->setBandScrollStore(m_model->bandScrollStore());
    connect(m_grid, &TileGrid::tileTapped, this, [this](const TileEntityPtr &tile) {
        if (!tile || m_disposing)
            return;
        m_pictures->playOnce(*tile);
        m_model->tapTile(tile);
    });
    connectReadingLine();

    if (m_arguments.inspect) {
        // The name is still unknown here; buildBoardPage supplies it when the board has arrived.
        m_chip = new InspectViewOnlyChip(m_container, m_arguments.boardId, QString(), m_hooks.confirmCopy, m_boardPage);
        m_chip->raise();
    }

    // A child of the screen rather than of the guard: setEntryValue grabs the guard, and a cover
    // inside it would end up in its own picture.
    m_entryCover = new EntryCover(this);
    m_entryCover->raise();

    // Has to come before build(), which reads the hold progress from an animation that is created
    // here.
    initState();
    retranslate();
    build();
}

BoardScreen::~BoardScreen()
{
    // Set first, so that signals the model sends while it is being disposed of start no rebuild
    // and no navigation.
    m_disposing = true;
    closeHelp();
    m_model->dispose();
    // Stopping an animation does not emit finished, so neither the exit nor the unlock is reported
    // as completed from here.
    _animController->stop();
    _lockProgressController->stop();
}

void BoardScreen::initState()
{
    // Runs linearly from 0 to 1. The easing is left to setEntryValue because the entrance and the
    // exit use different curves.
    _animController = new QVariantAnimation(this);
    _animController->setStartValue(0.0);
    _animController->setEndValue(1.0);
    _animController->setDuration(kEntryMs);
    connect(_animController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setEntryValue(value.toDouble()); });
    connect(_animController, &QVariantAnimation::finished, this, [this] {
        // Sets the exact end value before the model hears of the exit, so the last frame is in
        // place by then: 1 after a forward run, 0 after a backward one.
        setEntryValue(_animController->direction() == QAbstractAnimation::Forward ? 1.0 : 0.0);
        if (m_reversing)
            m_model->exitAnimationFinished();
    });

    // The hold on the edit button: the value fills the button's progress evenly, 0.5 after 1100
    // ms, and reaching the end counts as a completed long press.
    _lockProgressController = new QVariantAnimation(this);
    _lockProgressController->setStartValue(0.0);
    _lockProgressController->setEndValue(1.0);
    _lockProgressController->setDuration(kHoldMs);
    connect(_lockProgressController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_readingLine->setHoldProgress(value.toDouble()); });
    connect(_lockProgressController, &QVariantAnimation::finished, this, [this] { onUnlockLongPressCompleted(); });

    connectModel();
}

// Joins changes into one rebuild: the first request posts an event, and further ones return at
// once until build() clears the flag.
void BoardScreen::scheduleBuild()
{
    if (m_buildPending || m_disposing)
        return;
    m_buildPending = true;
    // Behind every other posted event: a tap's speech request goes on before the views follow
    // the reading line.
    QCoreApplication::postEvent(this, new QEvent(kBuildEvent), Qt::LowEventPriority);
}

bool BoardScreen::event(QEvent *event)
{
    if (event->type() == kBuildEvent) {
        // A build made directly in the meantime has cleared the flag, and the event still in the
        // queue then does nothing.
        if (m_buildPending)
            build();
        return true;
    }
    return QWidget::event(event);
}

// Builds at once instead of waiting for the event loop; a rebuild already posted is thereby used
// up.
void BoardScreen::buildNow()
{
    build();
}

// Forces the phone or the desktop look whatever the window size; an empty value goes back to
// measuring.
void BoardScreen::setPhoneOverride(std::optional<bool> phone)
{
    m_phoneOverride = phone;
    scheduleBuild();
}

bool BoardScreen::isPhone() const
{
    return m_phoneOverride ? *m_phoneOverride : ResponsiveContext::isPhone(this);
}

void BoardScreen::build()
{
    // Cleared before the work starts, so a change signalled during the build posts a new one
    // instead of being lost.
    m_buildPending = false;
    if (m_disposing)
        return;
    const PageKind kind = m_model->pageKind();
    if (kind != PageKind::board) {
        showPage(kind);
        return;
    }
    // The board is used without a null check from here on, so the model may report the board kind
    // only while it has a board.
    buildBoardPage(m_model->board());
}

void BoardScreen::showPage(PageKind kind)
{
    m_pageKind = kind;
    QWidget *page = kind == PageKind::loading   ? m_loadingPage
                    : kind == PageKind::failed  ? m_failedPage
                    : kind == PageKind::deleted ? m_deletedPage
                                                : m_boardPage;
    // The board page takes its colour from the model in buildBoardPage; the other pages use the
    // plain theme background, or the high-contrast one.
    if (kind != PageKind::board)
        m_pageColor = m_model->highContrast() ? AppPalette::highContrast.background : colors(this).background;
    if (m_pages->currentWidget() != page)
        m_pages->setCurrentWidget(page);
    update();
}

void BoardScreen::buildBoardPage(const BoardEntityPtr &board)
{
    // The colour and the render inputs are refreshed before the reading line and the grid are
    // built, since both parts of the build use them.
    m_pageColor = m_model->boardPageColor();

    if (m_chip)
        m_chip->setBoard(board->id, board->name);

    m_renderInputs = m_model->renderInputs();
    buildReadingLine(board);
    buildTilesArea(board);

    // Desktop windows have no safe-area insets; the spacers stay at 0.
    m_topInset->setFixedHeight(0);
    m_bottomInset->setFixedHeight(0);

    m_pageKind = PageKind::board;
    if (m_pages->currentWidget() != m_boardPage)
        m_pages->setCurrentWidget(m_boardPage);
    // Comes after the page switch because placeOverlays asks whether the home button is visible,
    // which Qt answers with no while a parent is hidden.
    placeOverlays();
    update();
}

void BoardScreen::buildReadingLine(const BoardEntityPtr &board)
{
    // Hiding is enough: a hidden widget takes no room in the layout and keeps its place there for
    // when the line is turned on again.
    if (!board->showReadingLine) {
        m_readingLine->hide();
        return;
    }
    const bool onTop = board->readingLinePosition == ReadingLinePosition::top;
    // Moves the line only when its side changes. It is taken out first, so the insertion index
    // counts just the two insets and the tiles area.
    if (m_lineOnTop != onTop) {
        m_contentLayout->removeWidget(m_readingLine);
        // Top: after the top inset; bottom: after the tiles area.
        m_contentLayout->insertWidget(onTop ? 1 : 2, m_readingLine);
        m_lineOnTop = onTop;
    }
    ReadingLineInputs in;
    in.entries = m_model->readingLine();
    in.selectedIndex = m_model->selectedReadingLineIndex();
    in.displayMode = board->readingLineDisplayMode;
    in.pageColor = m_pageColor;
    in.buttonScale = m_model->buttonScale();
    in.canGoBack = m_model->canGoBack();
    // The edit button depends only on the mode, while editing the line also needs an unlocked
    // board. A locked board in normal mode therefore shows the button but has editable false and
    // deletes by letter.
    in.editButton = !m_arguments.inspect;
    in.editLocked = m_model->editLocked();
    in.editable = !board->isLocked && !m_arguments.inspect;
    in.locked = board->isLocked;
    in.letterBackspace = board->isLocked;
    in.trailingSpace = board->isLocked && m_model->readingLineHasTrailingSpace();
    in.onTop = onTop;
    in.magnifierOn = m_model->magnifierOn();
    in.safeAreaBottom = 0;
    m_readingLine->setInputs(std::move(in));
    // Passes on the value of a hold in progress, so a rebuild in the middle of it shows how far it
    // has come.
    m_readingLine->setHoldProgress(holdProgress());
    m_readingLine->show();
}

void BoardScreen::buildTilesArea(const BoardEntityPtr &board)
{
    const AsyncValue<BoardTiles> tiles = m_model->tiles();
    const bool highContrast = m_model->highContrast();
    const bool phone = isPhone();

    // Boards with a reading line have back or home on the line itself, so the floating button
    // serves only those without one, and only once there are tiles.
    m_homeButton->setVisible(!board->showReadingLine && tiles.hasValue());
    if (tiles.isLoading()) {
        m_tilesPages->setCurrentWidget(m_tilesLoading);
        return;
    }
    if (tiles.hasError()) {
        m_tilesFailed->setText(l10nOr(this, AppLanguage::he).boardTilesLoadFailed());
        QPalette palette = m_tilesFailed->palette();
        palette.setColor(QPalette::WindowText, highContrast ? Qt::white : toQColor(colors(this).textPrimary));
        m_tilesFailed->setPalette(palette);
        m_tilesPages->setCurrentWidget(m_tilesFailed);
        return;
    }
    const BoardTiles list = tiles.valueOr({});
    QStringList words;
    for (const TileEntityPtr &tile : list)
        words.append(tile->wordHebrew);
    // The direction comes from the words on the tiles and not from the interface language, so the
    // grid may run the other way from the screen around it.
    m_grid->setLayoutDirection(boardDirectionOf(words));

    const UserSettingsPtr settings = m_model->settings();
    const DynamicRowState band = m_model->band();
    TileGridInputs in;
    in.tiles = list;
    in.gridColumns = board->gridColumns;
    in.gridRows = board->gridRows;
    // Anything below 1 or not below the grid width means all columns. With 8 grid columns, 0 and
    // 10 both give 8, while 5 stays 5.
    in.visibleColumns = board->visibleColumns < 1 || board->visibleColumns >= board->gridColumns
                            ? board->gridColumns
                            : board->visibleColumns;
    in.corePackColumns = board->corePackColumns;
    in.bandShown = band.visible || board->dynamicRowEnabled;
    in.bandTiles = band.tiles;
    in.hostRows = band.hostGridRows;
    in.bandColor = board->dynamicRowColor;
    in.pageColor = m_pageColor;
    in.defaultTextScale = board->defaultTextScale;
    in.defaultImageScale = board->defaultImageScale;
    in.displayMode = board->tileDisplayMode;
    // The grid is enlarged only on a phone, although the reading line is told the magnifier state
    // on any device.
    in.magnified = m_model->magnifierOn() && phone;
    // Starts from the stored settings, which may be null, and then replaces the fields for which
    // the model's value must win.
    TilePaintStyle look = TilePaintStyle::fromSettings(settings.get(), this);
    look.highContrast = highContrast;
    look.adultMode = m_model->adultMode();
    look.tileStyle = m_model->tileStyle();
    look.ringColor = (highContrast ? AppPalette::highContrast : AppPalette::light).accent;
    // The style has worked out its own device class, so a forced one must be written here too,
    // together with its density, or tiles and button would disagree.
    if (m_phoneOverride) {
        look.isPhone = *m_phoneOverride;
        look.densityScale = *m_phoneOverride ? 0.6 : 1.0;
    }
    in.look = look;
    in.tileSpacingScale = settings ? settings->tileSpacingScale : 1.0;
    m_grid->setInputs(std::move(in));
    m_tilesPages->setCurrentWidget(m_grid);

    if (!board->showReadingLine) {
        const double scale = m_model->buttonScale();
        // On a phone the size is kept between 40 and 60: scale 1 gives 48, scale 1.5 gives 72 and
        // is cut to 60. Elsewhere it is not limited, so 1.5 gives 90.
        const double diameter = phone ? std::clamp(48 * scale, 40.0, 60.0) : 60 * scale;
        m_homeButton->setAppearance(diameter, m_model->canGoBack(), highContrast);
        m_homeButton->raise();
    }
}

void BoardScreen::placeOverlays()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (m_homeButton->isVisible()) {
        // 8 from the top and the start edge, measured to the circle (the widget has 6 of
        // room for the shadow around it).
        const int margin = 8 - 6;
        // Measured within the tiles area. In a right-to-left layout 800 wide, a button 72 wide
        // goes to 800 - 72 - 2 = 726.
        const int x = rtl ? m_tilesArea->width() - m_homeButton->width() - margin : margin;
        m_homeButton->move(x, margin);
        m_homeButton->raise();
    }
    if (m_chip) {
        m_chip->adjustSize();
        // The chip takes the end corner, opposite the home button's start corner, and is measured
        // within the board page. Its size is adjusted first because the board name changes its
        // width.
        const int x = rtl ? 8 : m_boardPage->width() - m_chip->width() - 8;
        m_chip->move(x, 4);
        m_chip->raise();
    }
    m_entryCover->setGeometry(rect());
}

// Sets the texts, colours and arrow that a build does not touch, so it must run whenever the
// language, palette or direction changes.
void BoardScreen::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppPalette &palette = colors(this);
    m_failedText->setText(texts.boardLoadFailed());
    m_deletedTitle->setText(texts.boardDeletedTitle());
    m_deletedHint->setText(texts.boardDeletedHint());
    auto *back = static_cast<QPushButton *>(m_deletedBack);
    // A closing right-to-left mark keeps a Hebrew or Arabic button text on its side.
    back->setText(texts.commonBack() + (texts.localeName() == u"en" ? QString() : QStringLiteral("\u200F")));
    back->setIcon(boardBackArrowIcon(toQColor(palette.onPrimary), layoutDirection()));
    for (QLabel *label : {m_failedText, m_deletedTitle, m_deletedHint, m_tilesFailed}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, toQColor(palette.textPrimary));
        label->setPalette(p);
    }
    // Needed only while the message is showing; buildTilesArea writes the text itself whenever the
    // tiles fail.
    if (m_tilesFailed->isVisible())
        m_tilesFailed->setText(texts.boardTilesLoadFailed());
}

void BoardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::LayoutDirectionChange) {
        // The fixed texts are renewed at once; the reading line, the grid and the page colour
        // follow with the posted build.
        retranslate();
        scheduleBuild();
    }
}

void BoardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The router makes the screen before it places it in the window's localisation scope, and
    // placing it sends no language change: the texts follow the scope once it shows.
    retranslate();
    m_entryCover->setGeometry(rect());
    m_entryCover->raise();
    // The entrance plays on the first show only; hiding the screen and showing it again does not
    // repeat it.
    if (!m_entryStarted) {
        m_entryStarted = true;
        _animController->setDirection(QAbstractAnimation::Forward);
        _animController->start();
    }
}

void BoardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_guard->setGeometry(rect());
    placeOverlays();
    // The floating button and the chip are placed once the new sizes are laid out.
    QTimer::singleShot(0, this, [this] { placeOverlays(); });
}

void BoardScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_pageColor));
}

// Draws one frame of the entrance or exit on the cover. The linear value is eased by direction:
// 0.5 becomes 0.875 on the way in and 0.125 on the way out.
void BoardScreen::setEntryValue(double linear)
{
    const double t = std::clamp(linear, 0.0, 1.0);
    m_entryValue = m_reversing ? easeInCubic(t) : easeOutCubic(t);
    auto *cover = static_cast<EntryCover *>(m_entryCover);
    // Once the entrance is complete the picture is given up and the live page shows. The exit also
    // starts at 1, but there the cover must stay, hence the test for the direction.
    if (!m_reversing && m_entryValue >= 1) {
        cover->release();
        cover->hide();
        return;
    }
    cover->setGeometry(rect());
    // Taken anew for each frame, so content that arrives during the animation appears in it. While
    // the guard is hidden the cover gets an empty picture and the page colour.
    QPixmap picture = m_guard->isVisible() ? m_guard->grab() : QPixmap();
    cover->setFrame(std::move(picture), m_entryValue, toQColor(m_pageColor));
    cover->show();
    cover->raise();
}

double BoardScreen::holdProgress() const
{
    return _lockProgressController->currentValue().toDouble();
}

// --- The model's requests -------------------------------------------------------------------------

void BoardScreen::connectModel()
{
    BoardScreenModel *model = m_model;
    // One change in the model often sends several of these signals; scheduleBuild turns them into
    // one build.
    for (auto changed : {&BoardScreenModel::boardChanged, &BoardScreenModel::tilesChanged,
                         &BoardScreenModel::readingLineChanged, &BoardScreenModel::lookChanged})
        connect(model, changed, this, &BoardScreen::scheduleBuild);
    connect(model, &BoardScreenModel::editLockChanged, this, &BoardScreen::scheduleBuild);
    connect(model, &BoardScreenModel::locationRequested, this, [this](const QString &location) {
        if (!m_disposing)
            m_hooks.go(this, location);
    });
    connect(model, &BoardScreenModel::noticeRequested, this, [this](BoardNotice notice) {
        if (!m_disposing)
            showBoardNotice(this, notice);
    });
    connect(model, &BoardScreenModel::infoToastRequested, this,
            [this](const QString &message) { AppToast::show(this, message, ToastType::info); });
    connect(model, &BoardScreenModel::guidedModeDialogRequested, this,
            [this](const GuidedModeNotice &notice) { showGuidedModeDialog(this, notice); });
    // The model waits for an answer to this request: exitAnimationFinished is called when the
    // animation ends, or at once if the screen is hidden.
    connect(model, &BoardScreenModel::exitAnimationRequested, this, &BoardScreen::runExitAnimation);
}

void BoardScreen::connectReadingLine()
{
    ReadingLine *line = m_readingLine;
    BoardScreenModel *model = m_model;
    // Most actions go straight to the model. Those of the edit button pass through the screen,
    // which owns the hold animation and the unlock dialog.
    connect(line, &ReadingLine::speakRequested, model, &BoardScreenModel::speakReadingLine);
    connect(line, &ReadingLine::clearRequested, model, &BoardScreenModel::clearReadingLine);
    connect(line, &ReadingLine::deleteRequested, model, &BoardScreenModel::deleteFromReadingLine);
    connect(line, &ReadingLine::backspaceLetterRequested, model, &BoardScreenModel::backspaceLetter);
    connect(line, &ReadingLine::chipTapped, model, &BoardScreenModel::tapChip);
    connect(line, &ReadingLine::backOrHomeRequested, model, &BoardScreenModel::backOrHome);
    connect(line, &ReadingLine::magnifierToggleRequested, model, &BoardScreenModel::toggleMagnifier);
    connect(line, &ReadingLine::editTapped, this, &BoardScreen::onEditTap);
    connect(line, &ReadingLine::editPressed, this, [this] {
        // With a code the press asks for it at once; without one it starts the hold.
        if (m_model->hasEditCode())
            onEditCodeGateDown();
        else
            onEditLongPressStart();
    });
    connect(line, &ReadingLine::editCancelled, this, [this] {
        // Letting go ends a hold; with a code no hold was started, so there is nothing to cancel.
        if (!m_model->hasEditCode())
            onEditLongPressCancel();
    });
}

void BoardScreen::runExitAnimation()
{
    if (m_disposing)
        return;
    // Set before the animation starts, so that its first frame already uses the exit curve and
    // does not hide the cover.
    m_reversing = true;
    // With nothing to see the animation is skipped, but the model must still be answered or its
    // exit would not go on.
    if (!isVisible()) {
        m_model->exitAnimationFinished();
        return;
    }
    // An entrance still running is stopped without emitting finished; the backward run then goes
    // from 1 to 0, and its end reports the exit.
    _animController->stop();
    _animController->setDirection(QAbstractAnimation::Backward);
    _animController->start();
}

} // namespace kivoru
