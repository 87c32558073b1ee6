#include "presentation/board/board_screen.h"

#include "core/json.h"
#include "core/theme/app_palette.h"
#include "data/providers/audio_providers.h"
#include "data/providers/magnifier_providers.h"
#include "data/providers/picture_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/speech_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/kivoru_id_map.h"
#include "domain/board_language.h"
#include "domain/services/board_sync_service.h"
#include "domain/services/kivoru_api_client.h"
#include "domain/services/tts_service.h"
#include "platform/audio_player.h"
#include "presentation/board/confirm_copy_board.h"
#include "presentation/board/game_effects/game_effects_controller.h"
#include "presentation/board/game_effects/game_effects_host.h"
#include "presentation/edit_lock/pin_lock_notifier.h"
#include "presentation/edit_lock/pin_unlock_dialog.h"
#include "presentation/home/home_providers.h"
#include "presentation/router/route_state.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/back_guard.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/progress_ring.h"
#include "presentation/widgets/reading_line.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/tile_grid.h"
#include "presentation/widgets/tile_picture_source.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kivoru {

namespace {

constexpr int kEntryMs = 250;
constexpr int kHoldMs = 2200;
const QEvent::Type kBuildEvent = QEvent::Type(QEvent::registerEventType());

double easeOutCubic(double t)
{
    const double u = 1 - t;
    return 1 - u * u * u;
}

double easeInCubic(double t)
{
    return t * t * t;
}

// A back arrow (pointing to the start edge of `direction`) or a home outline in `box`.
void paintHomeOrBack(QPainter &painter, const QRectF &box, bool back, const QColor &colour,
                     Qt::LayoutDirection direction)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    QPen pen(colour, std::max(1.5, s * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    if (back) {
        // Points left in a left-to-right layout, right in a right-to-left one.
        const double dir = direction == Qt::RightToLeft ? 1 : -1;
        const QPointF tip(c.x() + dir * s * 0.38, c.y());
        painter.drawLine(QPointF(c.x() - dir * s * 0.38, c.y()), tip);
        painter.drawLine(tip, QPointF(tip.x() - dir * s * 0.32, c.y() - s * 0.32));
        painter.drawLine(tip, QPointF(tip.x() - dir * s * 0.32, c.y() + s * 0.32));
    } else {
        QPainterPath house;
        house.moveTo(c.x() - s * 0.42, c.y() - s * 0.02);
        house.lineTo(c.x(), c.y() - s * 0.40);
        house.lineTo(c.x() + s * 0.42, c.y() - s * 0.02);
        house.moveTo(c.x() - s * 0.30, c.y() - s * 0.12);
        house.lineTo(c.x() - s * 0.30, c.y() + s * 0.38);
        house.lineTo(c.x() + s * 0.30, c.y() + s * 0.38);
        house.lineTo(c.x() + s * 0.30, c.y() - s * 0.12);
        painter.drawPath(house);
        painter.drawRect(QRectF(c.x() - s * 0.09, c.y() + s * 0.10, s * 0.18, s * 0.28));
    }
    painter.restore();
}

QIcon boardBackArrowIcon(const QColor &colour, Qt::LayoutDirection direction)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintHomeOrBack(painter, QRectF(8, 8, 32, 32), true, colour, direction);
    return QIcon(pixmap);
}

QIcon copyIcon(const QColor &colour)
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3));
    painter.drawRoundedRect(QRectF(13, 5, 20, 23), 3, 3);
    painter.drawRoundedRect(QRectF(6, 12, 20, 23), 3, 3);
    return QIcon(pixmap);
}

// Over the board while the entry (or exit) animation runs: the page colour, and a picture of
// the content at opacity v and scale 0.92 + 0.08 v. Never takes input, so taps reach the board
// from its first frame on.
class EntryCover : public QWidget {
public:
    explicit EntryCover(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setFrame(QPixmap picture, double value, QColor background)
    {
        m_picture = std::move(picture);
        m_value = value;
        m_background = background;
        update();
    }
    void release() { m_picture = QPixmap(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
        if (m_picture.isNull() || m_value <= 0)
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(std::clamp(m_value, 0.0, 1.0));
        const double scale = 0.92 + 0.08 * m_value;
        const QPointF c = QRectF(rect()).center();
        painter.translate(c);
        painter.scale(scale, scale);
        painter.translate(-c);
        painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
    double m_value = 0;
    QColor m_background = Qt::white;
};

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
// FloatingHomeButton

FloatingHomeButton::FloatingHomeButton(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void FloatingHomeButton::setAppearance(double diameter, bool back, bool highContrast)
{
    m_diameter = diameter;
    m_back = back;
    m_highContrast = highContrast;
    // Room for the shadow (2 down, blur 6) around the circle.
    const int side = int(std::ceil(diameter)) + 12;
    setFixedSize(side, side);
    update();
}

void FloatingHomeButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - m_diameter) / 2, (height() - m_diameter) / 2 - 1, m_diameter, m_diameter);
    if (qAlpha(palette.shadow) > 0) {
        // A soft shadow: a few widening rings of the shadow colour, 2 down.
        QColor shadow = toQColor(palette.shadow);
        const int alpha = shadow.alpha();
        for (int i = 3; i >= 1; --i) {
            shadow.setAlpha(alpha / (i + 1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(shadow);
            painter.drawEllipse(circle.translated(0, 2).adjusted(-i, -i, i, i));
        }
    }
    painter.setPen(m_highContrast ? QPen(Qt::white, 2) : QPen(Qt::NoPen));
    painter.setBrush(toQColor(palette.primary));
    painter.drawEllipse(m_highContrast ? circle.adjusted(1, 1, -1, -1) : circle);
    const double icon = m_diameter * 8 / 15;
    const QRectF iconBox(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon);
    paintHomeOrBack(painter, iconBox, m_back, toQColor(palette.onPrimary), layoutDirection());
}

void FloatingHomeButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void FloatingHomeButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (rect().contains(event->position().toPoint()) && m_action) {
        const std::function<void()> action = m_action;
        action();
    }
}

// ---------------------------------------------------------------------------------------------
// InspectViewOnlyChip

InspectViewOnlyChip::InspectViewOnlyChip(ProviderContainer &container, QString boardId, QString boardName,
                                         std::function<QCoro::Task<std::optional<bool>>(QWidget *, QString)> confirm,
                                         QWidget *parent)
    : QWidget(parent), m_container(container), m_boardId(std::move(boardId)), m_boardName(std::move(boardName)),
      m_confirm(std::move(confirm))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 4, 4);
    row->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon);
    m_label = new QLabel(this);
    m_label->setFont(appFont({14, 600, {}}));
    row->addWidget(m_label);
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, [this] { _copyToSelf(); });
    m_copyButton = button;
    row->addWidget(button);
    m_spinner = new ProgressRing(18, 2, toQColor(kLightPalette.primary), this);
    m_spinner->setFixedSize(36, 36);
    m_spinner->hide();
    row->addWidget(m_spinner);
    retranslate();
}

void InspectViewOnlyChip::setBoard(QString boardId, QString boardName)
{
    m_boardId = std::move(boardId);
    m_boardName = std::move(boardName);
}

void InspectViewOnlyChip::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppPalette &palette = colors(this);
    m_label->setText(texts.boardViewOnly());
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText, toQColor(palette.textPrimary));
    m_label->setPalette(labelPalette);
    m_icon->setPixmap(appIcon(AppIcon::visibility, toQColor(palette.textPrimary), 20).pixmap(20, 20));
    m_copyButton->setToolTip(texts.boardCopyToMyBoards());
    static_cast<QToolButton *>(m_copyButton)->setIcon(copyIcon(toQColor(palette.primary)));
    static_cast<ProgressRing *>(m_spinner)->setColor(toQColor(palette.primary));
    adjustSize();
}

void InspectViewOnlyChip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

void InspectViewOnlyChip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before its screen was placed, it takes the words of the scope it shows in.
    retranslate();
}

void InspectViewOnlyChip::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Elevation 2: a faint shadow one pixel down.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 28));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, 0), 20, 20);
    QColor surface = toQColor(palette.surface);
    surface.setAlphaF(0.92);
    painter.setBrush(surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), 20, 20);
}

void InspectViewOnlyChip::setCopying(bool copying)
{
    _copying = copying;
    m_copyButton->setVisible(!copying);
    m_spinner->setVisible(copying);
}

QCoro::Task<> InspectViewOnlyChip::_copyToSelf()
{
    if (_copying)
        co_return;
    QPointer<InspectViewOnlyChip> self(this);
    ProviderContainer &container = m_container;
    const QString boardId = m_boardId;
    std::optional<bool> answer;
    if (m_confirm) {
        QCoro::Task<std::optional<bool>> asking = m_confirm(this, m_boardName);
        answer = co_await std::move(asking);
    }
    if (!self || answer != true)
        co_return;
    setCopying(true);
    int copied = 0;
    bool failed = false;
    try {
        const std::shared_ptr<KivoruApiClient> client = container.read(kivoruApiClientProvider);
        std::vector<QString> ids{boardId};
        const std::vector<Json> result = co_await client->adminCopyBoardsToSelf(std::move(ids));
        for (const Json &entry : result) {
            if (entry.is_object() && entry.contains("status") && entry["status"].is_string() &&
                entry["status"].get<std::string>() == "copied")
                ++copied;
        }
    } catch (...) {
        // Offline or refused: one message for every failure.
        failed = true;
    }
    if (failed) {
        if (self) {
            setCopying(false);
            SnackBar::show(this, l10nOr(this, AppLanguage::he).boardCopyFailed());
        }
        co_return;
    }
    if (copied > 0) {
        if (const std::shared_ptr<BoardSyncService> sync = container.read(boardSyncServiceProvider)) {
            // Not awaited: the copied boards appear when the sync ends.
            sync->syncAll();
        }
    }
    if (!self)
        co_return;
    setCopying(false);
    SnackBar::show(this, l10nOr(this, AppLanguage::he).boardsCopiedToMine(std::max(copied, 0)));
}

// ---------------------------------------------------------------------------------------------
// BoardScreen

BoardScreen::BoardScreen(ProviderContainer &container, BoardScreenArguments arguments, BoardScreenHooks hooks,
                         QWidget *parent)
    : QWidget(parent), m_container(container), m_arguments(std::move(arguments)), m_hooks(std::move(hooks)),
      m_mode(m_arguments.inspect ? BoardMode::inspect : BoardMode::normal)
{
    if (!m_hooks.go)
        m_hooks.go = [](QWidget *screen, const QString &location) {
            if (Router *router = Router::of(screen))
                router->go(location);
        };
    if (!m_hooks.unlockDialog)
        m_hooks.unlockDialog = [](QWidget *screen, ProviderContainer &c) { return showPinUnlockDialog(screen, c); };
    if (!m_hooks.showHelp)
        m_hooks.showHelp = [](QWidget *anchor, const QString &text, std::function<void()> onClosed) {
            return showMascotHelp(anchor, text, std::move(onClosed));
        };
    if (!m_hooks.confirmCopy)
        m_hooks.confirmCopy = [](QWidget *context, QString name) { return confirmCopyBoardToSelf(context, name); };
    if (!m_hooks.systemActions)
        m_hooks.systemActions = platformTileSystemActions();

    setObjectName(QStringLiteral("BoardScreen"));
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The pages: loading, failed, deleted and the board.
    m_stage = new QWidget();
    m_guard = new BackIntercept(
        [this] {
            if (m_navigation)
                m_navigation->navigateBack();
        },
        m_stage, this);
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
    {
        QFont title;
        loadAppFonts();
        title.setFamilies({QStringLiteral("SuezOne"), QStringLiteral("Suez One"), QStringLiteral("Noto Sans Arabic")});
        title.setPixelSize(32);
        m_deletedTitle->setFont(title);
    }
    deletedLayout->addWidget(m_deletedTitle);
    deletedLayout->addSpacing(12);
    m_deletedHint = centredText(m_deletedPage, 20);
    deletedLayout->addWidget(m_deletedHint);
    deletedLayout->addSpacing(24);
    auto *back = variantButton(ButtonVariant::filled, m_deletedPage);
    connect(back, &QPushButton::clicked, this, [this] { m_navigation->navigateBack(); });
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
    m_homeButton = new FloatingHomeButton(m_tilesArea);
    m_homeButton->setAction([this] { onBackOrHome(); });
    m_homeButton->hide();
    m_contentLayout->addWidget(m_topInset);
    m_contentLayout->addWidget(m_tilesArea, 1);
    m_contentLayout->addWidget(m_bottomInset);

    _effects = new GameEffectsController(this);
    m_effectsHost = new GameEffectsHost(_effects, m_content, EffectEnvironment::defaults(), m_boardPage);
    auto *boardLayout = new QVBoxLayout(m_boardPage);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    boardLayout->addWidget(m_effectsHost);
    m_pages->addWidget(m_boardPage);

    m_pictures = new TilePictureSource(m_container, nullptr, this);
    m_idMapReady = KivoruIdMap::instance().isLoaded();
    const auto renderable = [this](const TileEntity &tile) { return hasRenderableImage(tile, m_renderInputs); };
    m_grid->setPictureSource(m_pictures, renderable);
    m_readingLine->setPictureSource(m_pictures);
    m_grid->setBandScrollStore(m_container.read(dynamicRowProvider.notifier()).get());
    connect(m_grid, &TileGrid::tileTapped, this, [this](const TileEntityPtr &tile) {
        if (!tile || m_disposing)
            return;
        m_pictures->playOnce(*tile);
        // Not awaited: the tap's action runs on its own.
        m_actions->handleTileTap(tile);
    });

    if (m_arguments.inspect) {
        m_chip = new InspectViewOnlyChip(m_container, m_arguments.boardId, QString(), m_hooks.confirmCopy,
                                         m_boardPage);
        m_chip->raise();
    }

    m_entryCover = new EntryCover(this);
    m_entryCover->raise();

    initState();
    retranslate();
    build();
}

BoardScreen::~BoardScreen()
{
    m_disposing = true;
    closeHelp();
    if (!m_navigation->leavingForBoard()) {
        // Leaving the board screen in any way but for another board ends what it said.
        if (_tts)
            _tts->stop();
        if (_audioPlayer)
            _audioPlayer->stop();
    }
    m_exitDone.complete();
    _animController->stop();
    _lockProgressController->stop();
    if (_effects)
        _effects->dispose();
    m_subscriptions.clear();
    m_rootBoard = ProviderSubscription();
    // The action handler and the navigation go before the views they talk to.
    m_actions.reset();
    m_navigation.reset();
}

void BoardScreen::initState()
{
    _editLocked = m_container.read(homeLockProvider);
    _tts = m_container.read(ttsProvider);
    _audioPlayer = m_container.read(audioPlayerProvider);
    if (_tts) {
        // Not awaited: the engine gets ready while the board appears.
        _tts->warmUp();
    }

    _animController = new QVariantAnimation(this);
    _animController->setStartValue(0.0);
    _animController->setEndValue(1.0);
    _animController->setDuration(kEntryMs);
    connect(_animController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setEntryValue(value.toDouble()); });
    connect(_animController, &QVariantAnimation::finished, this, [this] {
        setEntryValue(_animController->direction() == QAbstractAnimation::Forward ? 1.0 : 0.0);
        if (m_reversing)
            m_exitDone.complete();
    });

    _lockProgressController = new QVariantAnimation(this);
    _lockProgressController->setStartValue(0.0);
    _lockProgressController->setEndValue(1.0);
    _lockProgressController->setDuration(kHoldMs);
    connect(_lockProgressController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_readingLine->setHoldProgress(value.toDouble()); });
    connect(_lockProgressController, &QVariantAnimation::finished, this, [this] { _onUnlockLongPressCompleted(); });

    m_navigation = std::make_unique<BoardNavigation>(m_container, m_arguments, *this, _effects);

    TileActionContext context;
    context.container = &m_container;
    context.boardId = m_arguments.boardId;
    context.mode = m_mode;
    context.tts = _tts;
    context.audioPlayer = _audioPlayer;
    context.effects = _effects;
    context.navigator = tileNavigatorOver(*m_navigation);
    context.systemActions = m_hooks.systemActions;
    QPointer<BoardScreen> self(this);
    context.isMounted = [self] { return self && !self->m_disposing; };
    context.showInfoToast = [self](const QString &message) {
        if (self)
            AppToast::show(self, message, ToastType::info);
    };
    context.showGuidedModeDialog = [self](const GuidedModeNotice &notice) {
        if (!self)
            return;
        auto *content = new QWidget();
        auto *layout = new QVBoxLayout(content);
        QLabel *title = centredLabel({20, 700, {}}, content);
        title->setText(notice.title);
        layout->addWidget(title);
        QLabel *text = centredLabel({16, 400, {}}, content);
        text->setText(notice.text);
        layout->addWidget(text);
        QPushButton *ok = variantButton(ButtonVariant::filled, content);
        ok->setText(notice.button);
        layout->addWidget(ok, 0, Qt::AlignCenter);
        DialogBarrier *barrier = DialogBarrier::open(self, content);
        QObject::connect(ok, &QPushButton::clicked, barrier, [barrier] { barrier->finish(); });
    };
    m_actions = TileActionHandler::create(std::move(context));

    const auto rebuild = [self](const auto &, const auto &) {
        if (self)
            self->scheduleBuild();
    };
    m_subscriptions.push_back(m_container.listen(
        boardProviderFor(m_mode, m_arguments.boardId),
        [self](const std::optional<AsyncValue<BoardEntityPtr>> &, const AsyncValue<BoardEntityPtr> &next) {
            if (!self)
                return;
            const BoardEntityPtr board = next.valueOr(nullptr);
            if (board && board->dynamicRowEnabled) {
                QTimer::singleShot(0, self, [self] {
                    if (self && !self->m_disposing)
                        self->m_container.read(dynamicRowProvider.notifier())->markVisible();
                });
            }
            self->scheduleBuild();
        },
        true));
    m_subscriptions.push_back(m_container.listen(
        boardTilesProviderFor(m_mode, m_arguments.boardId),
        [self](const std::optional<AsyncValue<BoardTiles>> &, const AsyncValue<BoardTiles> &next) {
            if (!self)
                return;
            if (next.hasValue())
                self->m_container.read(readingLineProvider.notifier())->refreshFromTiles(*next.value());
            self->scheduleBuild();
        }));
    m_subscriptions.push_back(m_container.listen(
        userSettingsProvider,
        [self](const std::optional<AsyncValue<UserSettingsPtr>> &previous, const AsyncValue<UserSettingsPtr> &next) {
            if (!self)
                return;
            std::optional<UserSettingsPtr> before;
            if (previous && previous->hasValue())
                before = previous->value();
            if (next.hasValue() && *next.value())
                self->applyTtsSpeed(before, *next.value());
            self->scheduleBuild();
        },
        true));
    m_subscriptions.push_back(m_container.listen(readingLineProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(selectedReadingLineIndexProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(boardNavigationStackProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(highContrastModeProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(adultModeProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(tileStyleProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(dynamicRowProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(magnifierProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(pinLockProvider, rebuild));
    // What decides whether a tile lays out a picture.
    m_subscriptions.push_back(m_container.listen(imagePreferencesProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(kivoruFallbackToArasaacProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(effectiveImagePackIdProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(kivoruPictogramIdsProvider, rebuild));
    m_subscriptions.push_back(m_container.listen(conceptCatalogProvider, rebuild));
    if (!m_idMapReady)
        waitForIdMap();
}

void BoardScreen::waitForIdMap()
{
    QPointer<BoardScreen> self(this);
    auto wait = [](QPointer<BoardScreen> screen) -> QCoro::Task<> {
        co_await KivoruIdMap::instance().ensureLoaded();
        if (!screen || screen->m_disposing)
            co_return;
        screen->m_idMapReady = KivoruIdMap::instance().isLoaded();
        if (screen->m_idMapReady)
            screen->scheduleBuild();
    };
    wait(self);
}

void BoardScreen::applyTtsSpeed(const std::optional<UserSettingsPtr> &previous, const UserSettingsPtr &next)
{
    if (!_tts)
        return;
    if (!_ttsSpeedApplied) {
        _ttsSpeedApplied = true;
        _tts->setSpeed(next->defaultTtsSpeed);
        return;
    }
    if (!previous || !*previous || (*previous)->defaultTtsSpeed != next->defaultTtsSpeed)
        _tts->setSpeed(next->defaultTtsSpeed);
}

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
        if (m_buildPending)
            build();
        return true;
    }
    return QWidget::event(event);
}

void BoardScreen::buildNow()
{
    build();
}

void BoardScreen::setPhoneOverride(std::optional<bool> phone)
{
    m_phoneOverride = phone;
    scheduleBuild();
}

bool BoardScreen::isPhone() const
{
    return m_phoneOverride ? *m_phoneOverride : ResponsiveContext::isPhone(this);
}

double BoardScreen::buttonScale() const
{
    const UserSettingsPtr settings = m_container.read(userSettingsProvider).valueOr(nullptr);
    return settings ? settings->readingLineButtonScale : 1.0;
}

void BoardScreen::build()
{
    m_buildPending = false;
    if (m_disposing)
        return;
    const AsyncValue<BoardEntityPtr> board = m_container.read(boardProviderFor(m_mode, m_arguments.boardId));
    if (board.isLoading()) {
        showPage(PageKind::loading);
        return;
    }
    if (board.hasError()) {
        showPage(PageKind::failed);
        return;
    }
    const BoardEntityPtr value = board.valueOr(nullptr);
    if (!value) {
        m_board = nullptr;
        showPage(PageKind::deleted);
        return;
    }
    buildBoardPage(value);
}

void BoardScreen::showPage(PageKind kind)
{
    m_pageKind = kind;
    QWidget *page = kind == PageKind::loading  ? m_loadingPage
                    : kind == PageKind::failed ? m_failedPage
                    : kind == PageKind::deleted ? m_deletedPage
                                                : m_boardPage;
    if (kind != PageKind::board)
        m_pageColor = m_container.read(highContrastModeProvider) ? AppPalette::highContrast.background
                                                                  : colors(this).background;
    if (m_pages->currentWidget() != page)
        m_pages->setCurrentWidget(page);
    update();
}

void BoardScreen::followRootBoard(const QString &rootId)
{
    if (rootId == m_rootBoardId)
        return;
    m_rootBoardId = rootId;
    m_rootBoard = ProviderSubscription();
    if (rootId.isEmpty() || rootId == m_arguments.boardId)
        return;
    QPointer<BoardScreen> self(this);
    m_rootBoard = m_container.listen(boardProviderFor(m_mode, rootId), [self](const auto &, const auto &) {
        if (self)
            self->scheduleBuild();
    });
}

void BoardScreen::buildBoardPage(const BoardEntityPtr &board)
{
    m_board = board;
    const AsyncValue<BoardTiles> tiles = m_container.read(boardTilesProviderFor(m_mode, m_arguments.boardId));

    // Sent once per visit, when the tiles are there, so the count is the board's real one.
    if (!m_arguments.inspect && !_boardOpenedLogged && tiles.hasValue()) {
        _boardOpenedLogged = true;
        if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
            analytics->boardOpened(board->id, board->name, board->isTemplate,
                                   AnalyticsService::Number(tiles.value()->size()));
    }

    // The background comes from the root of the stack when that board asks to keep it.
    const std::vector<QString> stack = m_container.read(boardNavigationStackProvider);
    const QString rootId = stack.empty() ? board->id : stack.front();
    followRootBoard(rootId);
    BoardEntityPtr background = board;
    if (rootId != board->id) {
        const BoardEntityPtr root = m_container.read(boardProviderFor(m_mode, rootId)).valueOr(nullptr);
        if (root && root->keepBackgroundOnNavigation)
            background = root;
    }
    const bool highContrast = m_container.read(highContrastModeProvider);
    m_pageColor = highContrast ? Argb(0xFF000000) : colorFromHex(background->backgroundColor);

    if (m_chip)
        m_chip->setBoard(board->id, board->name);

    m_renderInputs = renderablePictureInputs(m_container, m_idMapReady);
    buildReadingLine(board);
    buildTilesArea(board);

    // Desktop windows have no safe-area insets; the spacers stay at 0.
    m_topInset->setFixedHeight(0);
    m_bottomInset->setFixedHeight(0);

    m_pageKind = PageKind::board;
    if (m_pages->currentWidget() != m_boardPage)
        m_pages->setCurrentWidget(m_boardPage);
    placeOverlays();
    update();
}

void BoardScreen::buildReadingLine(const BoardEntityPtr &board)
{
    if (!board->showReadingLine) {
        m_readingLine->hide();
        return;
    }
    const bool onTop = board->readingLinePosition == ReadingLinePosition::top;
    if (m_lineOnTop != onTop) {
        m_contentLayout->removeWidget(m_readingLine);
        // Top: after the top inset; bottom: after the tiles area.
        m_contentLayout->insertWidget(onTop ? 1 : 2, m_readingLine);
        m_lineOnTop = onTop;
    }
    const std::shared_ptr<ReadingLineNotifier> line = m_container.read(readingLineProvider.notifier());
    const std::vector<TileEntityPtr> entries = m_container.read(readingLineProvider);
    const std::vector<QString> stack = m_container.read(boardNavigationStackProvider);
    const AsyncValue<std::optional<QString>> pin = m_container.read(pinLockProvider);
    const bool hasCode = pin.hasValue() && pin.value()->has_value();
    QPointer<BoardScreen> self(this);

    ReadingLineInputs in;
    in.entries = entries;
    in.selectedIndex = m_container.read(selectedReadingLineIndexProvider);
    in.displayMode = board->readingLineDisplayMode;
    in.pageColor = m_pageColor;
    in.onSpeak = [self] {
        if (self)
            self->onSpeak();
    };
    in.onClear = [self] {
        if (self)
            self->onClear();
    };
    in.onDelete = [self] {
        if (self)
            self->onDelete();
    };
    in.onChipTap = [self](int index) {
        if (self)
            self->onChipTap(index);
    };
    in.buttonScale = buttonScale();
    in.onBackOrHome = [self] {
        if (self)
            self->onBackOrHome();
    };
    in.canGoBack = !stack.empty();
    if (!m_arguments.inspect) {
        in.onEditTap = [self] {
            if (self)
                self->_handleEditTap();
        };
        if (hasCode) {
            in.onEditPress = [self] {
                if (self)
                    self->_handleEditCodeGateDown();
            };
        } else {
            in.onEditPress = [self] {
                if (self)
                    self->_handleEditLongPressStart();
            };
            in.onEditCancel = [self] {
                if (self)
                    self->_handleEditLongPressCancel();
            };
        }
    }
    in.editLocked = _editLocked;
    in.editable = !board->isLocked && !m_arguments.inspect;
    in.locked = board->isLocked;
    if (board->isLocked) {
        in.onBackspaceLetter = [self] {
            if (self)
                self->m_container.read(readingLineProvider.notifier())->backspaceLetter();
        };
    }
    in.trailingSpace = board->isLocked && line->hasTrailingSpace();
    in.onTop = onTop;
    in.onMagnifierToggle = [self] {
        if (self)
            self->m_container.read(magnifierProvider.notifier())->toggle();
    };
    in.magnifierOn = m_container.read(magnifierProvider);
    in.safeAreaBottom = 0;
    m_readingLine->setInputs(std::move(in));
    m_readingLine->setHoldProgress(holdProgress());
    m_readingLine->show();
}

void BoardScreen::buildTilesArea(const BoardEntityPtr &board)
{
    const AsyncValue<BoardTiles> tiles = m_container.read(boardTilesProviderFor(m_mode, m_arguments.boardId));
    const bool highContrast = m_container.read(highContrastModeProvider);
    const bool phone = isPhone();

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
    m_grid->setLayoutDirection(boardDirectionOf(words));

    const UserSettingsPtr settings = m_container.read(userSettingsProvider).valueOr(nullptr);
    const DynamicRowState band = m_container.read(dynamicRowProvider);
    TileGridInputs in;
    in.tiles = list;
    in.gridColumns = board->gridColumns;
    in.gridRows = board->gridRows;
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
    in.magnified = m_container.read(magnifierProvider) && phone;
    TilePaintStyle look = TilePaintStyle::fromSettings(settings.get(), this);
    look.highContrast = highContrast;
    look.adultMode = m_container.read(adultModeProvider);
    look.tileStyle = m_container.read(tileStyleProvider);
    look.ringColor = (highContrast ? AppPalette::highContrast : AppPalette::light).accent;
    if (m_phoneOverride) {
        look.isPhone = *m_phoneOverride;
        look.densityScale = *m_phoneOverride ? 0.6 : 1.0;
    }
    in.look = look;
    in.tileSpacingScale = settings ? settings->tileSpacingScale : 1.0;
    m_grid->setInputs(std::move(in));
    m_tilesPages->setCurrentWidget(m_grid);

    if (!board->showReadingLine) {
        const double scale = buttonScale();
        const double diameter = phone ? std::clamp(48 * scale, 40.0, 60.0) : 60 * scale;
        const std::vector<QString> stack = m_container.read(boardNavigationStackProvider);
        m_homeButton->setAppearance(diameter, !stack.empty(), highContrast);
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
        const int x = rtl ? m_tilesArea->width() - m_homeButton->width() - margin : margin;
        m_homeButton->move(x, margin);
        m_homeButton->raise();
    }
    if (m_chip) {
        m_chip->adjustSize();
        const int x = rtl ? 8 : m_boardPage->width() - m_chip->width() - 8;
        m_chip->move(x, 4);
        m_chip->raise();
    }
    m_entryCover->setGeometry(rect());
}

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
    if (m_tilesFailed->isVisible())
        m_tilesFailed->setText(texts.boardTilesLoadFailed());
}

void BoardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::LayoutDirectionChange) {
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

void BoardScreen::setEntryValue(double linear)
{
    const double t = std::clamp(linear, 0.0, 1.0);
    m_entryValue = m_reversing ? easeInCubic(t) : easeOutCubic(t);
    auto *cover = static_cast<EntryCover *>(m_entryCover);
    if (!m_reversing && m_entryValue >= 1) {
        cover->release();
        cover->hide();
        return;
    }
    cover->setGeometry(rect());
    QPixmap picture = m_guard->isVisible() ? m_guard->grab() : QPixmap();
    cover->setFrame(std::move(picture), m_entryValue, toQColor(m_pageColor));
    cover->show();
    cover->raise();
}

double BoardScreen::holdProgress() const
{
    return _lockProgressController->currentValue().toDouble();
}

// --- BoardNavigationHost ------------------------------------------------------------------------

QWidget *BoardScreen::mountedView() const
{
    return m_disposing ? nullptr : const_cast<BoardScreen *>(this);
}

void BoardScreen::replaceLocation(const QString &location)
{
    if (!m_disposing)
        m_hooks.go(this, location);
}

QCoro::Task<> BoardScreen::reverseEntryAnimation()
{
    if (m_disposing)
        co_return;
    m_reversing = true;
    m_exitDone = Completion();
    Completion done = m_exitDone;
    if (!isVisible()) {
        done.complete();
    } else {
        _animController->stop();
        _animController->setDirection(QAbstractAnimation::Backward);
        _animController->start();
    }
    co_await done;
}

void BoardScreen::addWordAndSpeak(const TileEntityPtr &tile)
{
    if (m_actions)
        m_actions->addWordAndSpeak(tile);
}

// --- Reading-line controls --------------------------------------------------------------------------

void BoardScreen::onSpeak()
{
    std::vector<TileEntityPtr> entries = m_container.read(readingLineProvider);
    m_actions->speakReadingLine(std::move(entries));
}

void BoardScreen::onClear()
{
    const auto count = AnalyticsService::Number(m_container.read(readingLineProvider).size());
    m_container.read(readingLineProvider.notifier())->clear();
    m_container.read(selectedReadingLineIndexProvider.notifier())->setState(std::nullopt);
    if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
        analytics->readingLineCleared(m_arguments.boardId, count);
}

void BoardScreen::onDelete()
{
    const std::optional<int> selected = m_container.read(selectedReadingLineIndexProvider);
    const std::shared_ptr<ReadingLineNotifier> line = m_container.read(readingLineProvider.notifier());
    if (selected)
        line->removeAt(*selected);
    else
        line->removeLast();
    m_container.read(selectedReadingLineIndexProvider.notifier())->setState(std::nullopt);
}

void BoardScreen::onChipTap(int index)
{
    const std::optional<int> selected = m_container.read(selectedReadingLineIndexProvider);
    if (selected == index) {
        m_container.read(readingLineProvider.notifier())->removeAt(index);
        m_container.read(selectedReadingLineIndexProvider.notifier())->setState(std::nullopt);
    } else {
        m_container.read(selectedReadingLineIndexProvider.notifier())->setState(index);
    }
}

void BoardScreen::onBackOrHome()
{
    m_navigation->backOrHome();
}

// --- The edit button and its lock ---------------------------------------------------------------

void BoardScreen::closeHelp()
{
    if (std::function<void()> dismiss = std::exchange(_dismissEditHelp, {}))
        dismiss();
}

void BoardScreen::openHelp()
{
    QWidget *button = m_readingLine ? m_readingLine->editButton() : nullptr;
    if (!button || !button->isVisible())
        return;
    const quint64 generation = ++_editHelpGeneration;
    QPointer<BoardScreen> self(this);
    _dismissEditHelp = m_hooks.showHelp(
        button, l10nOr(this, AppLanguage::he).boardEditLockedHelp(), [self, generation] {
            // Closed by a press or its timer: the next tap on the button is a tap again.
            if (self && self->_editHelpGeneration == generation)
                self->_dismissEditHelp = nullptr;
        });
}

void BoardScreen::routeToEditor()
{
    replaceLocation(QStringLiteral("/board/") + encodePathSegment(m_arguments.boardId) + QStringLiteral("/edit"));
}

void BoardScreen::_handleEditLongPressStart()
{
    _suppressNextEditTap = bool(_dismissEditHelp);
    closeHelp();
    _lockProgressController->stop();
    _lockProgressController->setDirection(QAbstractAnimation::Forward);
    _lockProgressController->start();
}

void BoardScreen::_handleEditLongPressCancel()
{
    if (_lockProgressController->state() != QAbstractAnimation::Running)
        return;
    _lockProgressController->stop();
    _lockProgressController->setCurrentTime(0);
    m_readingLine->setHoldProgress(0);
}

void BoardScreen::_handleEditCodeGateDown()
{
    closeHelp();
    if (!_editLocked)
        return;
    _suppressNextEditTap = true;
    _gateEditUnlock();
}

QCoro::Task<> BoardScreen::_handleEditTap()
{
    if (m_arguments.inspect)
        co_return;
    if (_suppressNextEditTap) {
        _suppressNextEditTap = false;
        co_return;
    }
    if (!_editLocked) {
        routeToEditor();
        co_return;
    }
    QPointer<BoardScreen> self(this);
    const std::shared_ptr<PinLockNotifier> pinLock = m_container.read(pinLockProvider.notifier());
    const std::optional<QString> pin = co_await pinLock->ensureLoaded();
    if (!self || self->m_disposing)
        co_return;
    if (!pin) {
        closeHelp();
        openHelp();
        co_return;
    }
    co_await _gateEditUnlock();
}

QCoro::Task<> BoardScreen::_onUnlockLongPressCompleted()
{
    if (m_arguments.inspect)
        co_return;
    // A desktop has no haptic engine; the filled progress is the feedback.
    closeHelp();
    const bool wasLocked = _editLocked;
    QPointer<BoardScreen> self(this);
    const std::shared_ptr<PinLockNotifier> pinLock = m_container.read(pinLockProvider.notifier());
    const std::optional<QString> pin = co_await pinLock->ensureLoaded();
    if (!self || self->m_disposing)
        co_return;
    _lockProgressController->stop();
    _lockProgressController->setCurrentTime(0);
    m_readingLine->setHoldProgress(0);
    if (!wasLocked || !pin) {
        _editLocked = !_editLocked;
        scheduleBuild();
        if (wasLocked)
            routeToEditor();
        else
            _suppressNextEditTap = true;
        co_return;
    }
    co_await _gateEditUnlock();
}

QCoro::Task<> BoardScreen::_gateEditUnlock()
{
    QPointer<BoardScreen> self(this);
    QCoro::Task<bool> dialog = m_hooks.unlockDialog(this, m_container);
    const bool unlocked = co_await std::move(dialog);
    if (!self || self->m_disposing || !unlocked)
        co_return;
    _editLocked = false;
    scheduleBuild();
    routeToEditor();
}

} // namespace kivoru
