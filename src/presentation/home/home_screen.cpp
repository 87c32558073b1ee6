#include "presentation/home/home_screen.h"

#include "data/providers/session_providers.h"
#include "platform/package_info.h"
#include "presentation/router/route_state.h"
#include "presentation/router/router.h"
#include "platform/url_launcher.h"
#include "domain/board_protection.h"
#include "presentation/board_edit/board_settings_panel.h"
#include "presentation/home/board_card.h"
#include "presentation/home/board_card_menus.h"
#include "presentation/home/board_propagation.h"
#include "presentation/home/developer_tools.h"
#include "presentation/home/header_text_button.h"
#include "presentation/home/home_board_hooks.h"
#include "presentation/home/home_board_sections.h"
#include "presentation/home/home_logic.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_selection.h"
#include "presentation/home/lock_button.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/back_guard.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/end_side_panel.h"
#include "presentation/widgets/scaled_down_label.h"
#include "presentation/widgets/tile_picture_source.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kivoru {

namespace {

bool g_updateBannerDismissed = false;

enum class HeaderIcon { gear, people, megaphone, update, close };

QIcon headerIcon(HeaderIcon kind, const QColor &color, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPen pen(color, s / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    switch (kind) {
    case HeaderIcon::gear: {
        const QPointF c(s / 2, s / 2);
        for (int i = 0; i < 8; ++i) {
            painter.save();
            painter.translate(c);
            painter.rotate(i * 45);
            painter.fillRect(QRectF(-s / 14, -s * 0.46, s / 7, s * 0.18), color);
            painter.restore();
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, s / 8));
        painter.drawEllipse(c, s * 0.27, s * 0.27);
        break;
    }
    case HeaderIcon::people:
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(s * 0.36, s * 0.3), s * 0.14, s * 0.14);
        painter.drawEllipse(QPointF(s * 0.68, s * 0.34), s * 0.11, s * 0.11);
        painter.drawPie(QRectF(s * 0.1, s * 0.5, s * 0.52, s * 0.5), 0, 180 * 16);
        painter.drawPie(QRectF(s * 0.5, s * 0.52, s * 0.38, s * 0.4), 0, 180 * 16);
        break;
    case HeaderIcon::megaphone: {
        QPainterPath horn;
        horn.moveTo(s * 0.15, s * 0.4);
        horn.lineTo(s * 0.35, s * 0.4);
        horn.lineTo(s * 0.8, s * 0.18);
        horn.lineTo(s * 0.8, s * 0.82);
        horn.lineTo(s * 0.35, s * 0.6);
        horn.lineTo(s * 0.15, s * 0.6);
        horn.closeSubpath();
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(horn);
        painter.drawLine(QPointF(s * 0.3, s * 0.6), QPointF(s * 0.38, s * 0.85));
        break;
    }
    case HeaderIcon::update:
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), 60 * 16, 300 * 16);
        painter.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.62));
        painter.drawLine(QPointF(s * 0.38, s * 0.5), QPointF(s * 0.5, s * 0.62));
        painter.drawLine(QPointF(s * 0.62, s * 0.5), QPointF(s * 0.5, s * 0.62));
        break;
    case HeaderIcon::close:
        painter.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        painter.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    }
    painter.end();
    return QIcon(pixmap);
}

QFont titleFontFor(AppLanguage language)
{
    QFont font;
    if (language == AppLanguage::ar)
        font.setFamilies({QStringLiteral("Lalezar"), QStringLiteral("NotoSansArabic"), QStringLiteral("Noto Sans Arabic")});
    else
        font.setFamilies({QStringLiteral("SuezOne"), QStringLiteral("Suez One"), QStringLiteral("NotoSansArabic"),
                          QStringLiteral("Noto Sans Arabic")});
    font.setPixelSize(40);
    return font;
}

// The patient chooser for the board actions: the ticked patients, none when dismissed.
QCoro::Task<std::vector<Patient>> choosePatientsOver(QWidget *context, ProviderContainer *container)
{
    QCoro::Task<std::optional<std::vector<Patient>>> sheet = showPatientMultiSelectSheet(context, *container);
    std::optional<std::vector<Patient>> chosen = co_await sheet;
    co_return chosen.value_or(std::vector<Patient>{});
}

QCoro::Task<bool> sendBoardsToPatients(QWidget *context, ProviderContainer *container, std::vector<QString> boardIds,
                                       std::vector<Patient> patients)
{
    QStringList ids(boardIds.begin(), boardIds.end());
    QCoro::Task<bool> sending = runPropagation(context, *container, std::move(ids), std::move(patients));
    const bool sent = co_await sending;
    co_return sent;
}

// Sending goes through the patient chooser and the propagation flow; exports through "Save as".
HomeBoardHooks homeBoardHooks(ProviderContainer &container)
{
    ProviderContainer *shared = &container;
    HomeBoardHooks hooks;
    hooks.choosePatients = [shared](QWidget *context) { return choosePatientsOver(context, shared); };
    hooks.propagate = [shared](QWidget *context, std::vector<QString> boardIds, std::vector<Patient> patients) {
        return sendBoardsToPatients(context, shared, std::move(boardIds), std::move(patients));
    };
    hooks.saveDialog = qtSaveFileDialog();
    return hooks;
}

QFont heeboFont(int pixelSize, int weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Heebo"), QStringLiteral("NotoSansArabic"), QStringLiteral("Noto Sans Arabic")});
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

} // namespace

bool updateBannerDismissed()
{
    return g_updateBannerDismissed;
}

void setUpdateBannerDismissed(bool dismissed)
{
    g_updateBannerDismissed = dismissed;
}

HomeScreen::HomeScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_pictures(new TilePictureSource(container, nullptr, this))
{
    setObjectName(QStringLiteral("HomeScreen"));
    buildTools();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    // The thin line under the header bar.
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("home-header-line"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, toQColor(colors(this).divider));
    line->setPalette(linePalette);
    layout->addWidget(line);
    layout->addWidget(buildBody(), 1);
    m_selectionBar = new HomeSelectionBar(*m_selection, inner);
    layout->addWidget(m_selectionBar);
    m_back = new BackIntercept({}, inner, this);
    outer->addWidget(m_back);

    const auto header = [this](const auto &, const auto &) { refreshHeader(); };
    // A card menu opened on an unlocked home does not outlive the lock.
    m_subscriptions.push_back(container.listen(homeLockProvider, [this](const auto &, const bool &locked) {
        if (!locked)
            return;
        for (QMenu *menu : findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
            menu->close();
    }));
    m_subscriptions.push_back(container.listen(homeLockProvider, header));
    m_subscriptions.push_back(container.listen(devModeProvider, header));
    m_subscriptions.push_back(container.listen(patientsProvider, header));
    m_subscriptions.push_back(container.listen(authSessionProvider, header));
    m_subscriptions.push_back(container.listen(broadcastMessageProvider, header));
    m_subscriptions.push_back(container.listen(appVersionStatusProvider, header));
    m_subscriptions.push_back(
        container.listen(openCollectionFoldersProvider, [this](const auto &, const auto &) { updateBackHandler(); }));
    m_subscriptions.push_back(container.listen(homeBoardSettingsProvider, [this](const auto &, const auto &boardId) {
        syncBoardSettingsPanel(boardId);
    }));

    // Every visit fetches the version and the broadcast anew; neither is awaited.
    _loadAppVersion();
    _refreshBroadcast();
    connect(m_body->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_restoredScroll)
            m_container.read(homeScrollOffsetProvider.notifier())->setState(static_cast<double>(value));
    });
    retranslate();
    refreshHeader();
    updateBackHandler();
    syncBoardSettingsPanel(container.read(homeBoardSettingsProvider));
}

HomeScreen::~HomeScreen() = default;

EndSidePanel *HomeScreen::boardSettingsPanel() const
{
    return m_boardSettingsPanel.data();
}

void HomeScreen::syncBoardSettingsPanel(const std::optional<QString> &boardId)
{
    if (m_boardSettingsPanel && boardId == m_boardSettingsPanelBoardId)
        return;
    if (m_boardSettingsPanel)
        m_boardSettingsPanel->dismiss();
    if (!boardId)
        return;
    m_boardSettingsPanelBoardId = *boardId;
    m_boardSettingsPanel = new EndSidePanel(this, new BoardSettingsPanel(m_container, *boardId, true));
    const QString shown = *boardId;
    connect(m_boardSettingsPanel, &EndSidePanel::closed, this, [this, shown] {
        // Closed by the person: the provider lets go of the board, unless another one took its place.
        const std::shared_ptr<StateController<std::optional<QString>>> settings =
            m_container.read(homeBoardSettingsProvider.notifier());
        if (m_container.read(homeBoardSettingsProvider) == shown)
            settings->setState(std::nullopt);
    });
}

void HomeScreen::buildTools()
{
    const HomeBoardHooks hooks = homeBoardHooks(m_container);
    m_actions = new BoardCardActions(m_container, hooks, this);
    m_selection = new HomeSelectionController(m_container, this, hooks, this);
    m_developer = new DeveloperTools(m_container, this);
    connect(this, &HomeScreen::boardCardMenuRequested, this, &HomeScreen::showBoardMenu);
    connect(this, &HomeScreen::headerTitleTapped, m_developer, &DeveloperTools::onTitleTapped);
}

void HomeScreen::showBoardMenu(const QString &boardId, QPoint globalPos)
{
    if (m_container.read(homeLockProvider))
        return;
    // The card on screen holds the board as shown; without one the board is read anew.
    BoardCard *card = m_sections ? m_sections->cardFor(boardId) : nullptr;
    if (card && card->board()) {
        m_actions->showMenu(this, card->board(), globalPos, isBuiltinPackBoard(*card->board()));
        return;
    }
    m_actions->showMenuFor(this, boardId, globalPos);
}

QWidget *HomeScreen::buildHeader()
{
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("home-header"));
    auto *layout = new QHBoxLayout(m_header);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);

    m_titleArea = new QWidget(m_header);
    m_titleArea->setObjectName(QStringLiteral("home-title"));
    m_titleArea->setCursor(Qt::PointingHandCursor);
    m_titleArea->installEventFilter(this);
    auto *titleLayout = new QHBoxLayout(m_titleArea);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(12);
    m_title = new ScaledDownLabel(m_titleArea);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_version = new QLabel(m_titleArea);
    m_version->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_version->setLayoutDirection(Qt::LeftToRight);
    m_version->setFont(heeboFont(16, 500));
    m_version->hide();
    titleLayout->addWidget(m_title, 1, Qt::AlignBaseline);
    titleLayout->addWidget(m_version, 0, Qt::AlignBaseline);
    layout->addWidget(m_titleArea);
    layout->addStretch(1);
    // Shown only while developer mode is on.
    m_developerButtons = m_developer->createHeaderButtons(m_header);
    layout->addWidget(m_developerButtons);

    m_lock = new LockButton(m_container, m_header);
    layout->addWidget(m_lock);

    const auto toolButton = [this](const QString &name) {
        auto *button = new QToolButton(m_header);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(42, 42));
        button->setFont(heeboFont(28, 600));
        return button;
    };
    m_broadcast = toolButton(QStringLiteral("home-broadcast"));
    m_broadcast->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(m_broadcast, &QToolButton::clicked, this, &HomeScreen::showBroadcast);
    m_patients = new HeaderTextButton(m_header);
    m_patients->setObjectName(QStringLiteral("home-patients"));
    connect(m_patients, &QAbstractButton::clicked, this, [this] { go(QStringLiteral("/manage-patients")); });
    m_settings = new HeaderTextButton(m_header);
    m_settings->setObjectName(QStringLiteral("home-settings"));
    connect(m_settings, &QAbstractButton::clicked, this, [this] { go(QStringLiteral("/settings")); });
    layout->addWidget(m_broadcast);
    layout->addWidget(m_patients);
    layout->addWidget(m_settings);
    return m_header;
}

QWidget *HomeScreen::buildBody()
{
    m_body = new QScrollArea;
    m_body->setObjectName(QStringLiteral("home-body"));
    m_body->setWidgetResizable(true);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 24);
    layout->setSpacing(0);

    m_updateBanner = new QFrame(column);
    m_updateBanner->setObjectName(QStringLiteral("home-update-banner"));
    AppStyle::markCard(m_updateBanner);
    auto *banner = new QHBoxLayout(m_updateBanner);
    auto *updateIcon = new QLabel(m_updateBanner);
    updateIcon->setPixmap(headerIcon(HeaderIcon::update, toQColor(colors(this).primary), 28).pixmap(28, 28));
    m_updateText = new QLabel(m_updateBanner);
    m_updateButton = new QPushButton(m_updateBanner);
    AppStyle::setButtonVariant(m_updateButton, ButtonVariant::filled);
    auto *dismiss = new QToolButton(m_updateBanner);
    dismiss->setAutoRaise(true);
    dismiss->setIcon(headerIcon(HeaderIcon::close, toQColor(colors(this).textSecondary), 20));
    banner->addWidget(updateIcon);
    banner->addWidget(m_updateText, 1);
    banner->addWidget(m_updateButton);
    banner->addWidget(dismiss);
    connect(dismiss, &QToolButton::clicked, this, [this] {
        setUpdateBannerDismissed(true);
        refreshHeader();
    });
    connect(m_updateButton, &QPushButton::clicked, this, [this] {
        const std::optional<AppVersionStatus> status = m_container.read(appVersionStatusProvider);
        if (!status || status->updateUrl.isEmpty())
            return;
        const QUrl url(status->updateUrl);
        if (url.scheme() != u"http" && url.scheme() != u"https")
            return;
        if (auto launcher = UrlLauncher::instance())
            launcher->launchUrl(url);
    });
    layout->addWidget(m_updateBanner);

    m_heading = new QLabel(column);
    m_heading->setObjectName(QStringLiteral("home-heading"));
    QFont headingFont = m_heading->font();
    headingFont.setPixelSize(36);
    headingFont.setWeight(QFont::Bold);
    m_heading->setFont(headingFont);
    layout->addWidget(m_heading);
    layout->addSpacing(12);

    m_search = new QLineEdit(column);
    m_search->setObjectName(QStringLiteral("home-search"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(44);
    m_search->setText(m_container.read(boardSearchQueryProvider));
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_container.read(boardSearchQueryProvider.notifier())->setState(text); });
    layout->addWidget(m_search);
    layout->addSpacing(16);

    m_sections = new HomeBoardSections(m_container, m_pictures, column);
    connect(m_sections, &HomeBoardSections::boardTapped, this, &HomeScreen::onBoardTapped);
    connect(m_sections, &HomeBoardSections::boardMenuRequested, this, [this](const QString &id, QPoint at) {
        if (!m_container.read(homeLockProvider))
            emit boardCardMenuRequested(id, at);
    });
    connect(m_sections, &HomeBoardSections::addBoardsRequested, this, &HomeScreen::folderAddBoardsRequested);
    connect(m_sections, &HomeBoardSections::multiSelectToggled, m_selection,
            &HomeSelectionController::toggleSelectionMode);
    layout->addWidget(m_sections);
    layout->addStretch(1);
    m_body->setWidget(column);
    return m_body;
}

void HomeScreen::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_title->setText(l10nFor(brandLanguageOf(this)).brandName());
    m_title->setFont(titleFontFor(brandLanguageOf(this)));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, toQColor(colors(this).primary));
    m_title->setPalette(titlePalette);
    m_version->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(colors(this).textMuted).name()));
    m_heading->setText(texts.homeCommunicationBoards());
    m_updateText->setText(texts.homeUpdateAvailable());
    m_updateButton->setText(texts.homeUpdate());
    m_broadcast->setToolTip(texts.homeMessage());
    m_patients->setToolTip(texts.homePatients());
    m_settings->setToolTip(texts.homeSettings());
    refreshHeader();
}

void HomeScreen::refreshHeader()
{
    if (!m_patients)
        return;
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const bool locked = m_container.read(homeLockProvider);
    const AsyncValue<std::optional<AuthSession>> session = m_container.read(authSessionProvider);
    const bool signedIn = session.hasValue() && session.value().value_or(std::nullopt).has_value();
    const AsyncValue<std::vector<Patient>> patients = m_container.read(patientsProvider);
    const int patientCount = patients.hasValue() ? static_cast<int>(patients.value().value_or(std::vector<Patient>{}).size()) : 0;
    const HeaderControls controls = headerControls(locked, signedIn, patientCount, width(),
                                                   m_container.read(devModeProvider), _versionLabel.has_value());
    const QColor textColor = toQColor(colors(this).textPrimary);
    const auto style = [&](HeaderTextButton *button, HeaderIcon icon, const QString &label, bool shown) {
        button->setVisible(shown);
        button->setIcon(headerIcon(icon, textColor, HeaderTextButton::kIconSize));
        button->setText(label);
        button->setIconOnly(controls.iconOnly);
    };
    style(m_patients, HeaderIcon::people, texts.homePatients(), controls.patients);
    style(m_settings, HeaderIcon::gear, texts.homeSettings(), controls.settings);
    m_broadcast->setIcon(headerIcon(HeaderIcon::megaphone, textColor, 42));
    m_broadcast->setVisible(broadcastVisible(m_container.read(broadcastMessageProvider)));
    m_version->setVisible(controls.versionLabel);
    if (_versionLabel)
        m_version->setText(*_versionLabel);
    const std::optional<AppVersionStatus> status = m_container.read(appVersionStatusProvider);
    m_updateBanner->setVisible(status && status->hasOptionalUpdate() && !updateBannerDismissed());
}

bool HomeScreen::isPatientsShown() const
{
    return !m_patients->isHidden();
}

bool HomeScreen::isSettingsShown() const
{
    return !m_settings->isHidden();
}

bool HomeScreen::isBroadcastShown() const
{
    return !m_broadcast->isHidden();
}

bool HomeScreen::isUpdateBannerShown() const
{
    return !m_updateBanner->isHidden();
}

void HomeScreen::showBroadcast()
{
    const std::optional<BroadcastMessage> message = m_container.read(broadcastMessageProvider);
    if (!broadcastVisible(message))
        return;
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(texts.homeMessage(), content);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto *text = new QLabel(message->text, content);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *close = new QPushButton(texts.commonClose(), content);
    AppStyle::setButtonVariant(close, ButtonVariant::text);
    layout->addWidget(title);
    layout->addSpacing(12);
    layout->addWidget(text);
    layout->addSpacing(12);
    layout->addWidget(close, 0, Qt::AlignRight);
    DialogBarrier *barrier = DialogBarrier::open(this, content);
    connect(close, &QPushButton::clicked, barrier, [barrier] { barrier->finish(); });
}

QCoro::Task<> HomeScreen::_refreshBroadcast()
{
    QPointer<HomeScreen> guarded(this);
    ProviderContainer &container = m_container;
    std::optional<BroadcastMessage> message;
    try {
        const std::shared_ptr<KivoruApiClient> client = container.read(kivoruApiClientProvider);
        if (!client)
            co_return;
        const Json answer = co_await client->getBroadcast();
        message = parseBroadcast(answer);
    } catch (...) {
        // A failed fetch keeps the message held before.
        co_return;
    }
    if (!guarded || !message)
        co_return;
    container.read(broadcastMessageProvider.notifier())->setState(message);
}

void HomeScreen::_loadAppVersion()
{
    [](QPointer<HomeScreen> screen) -> QCoro::Task<> {
        const std::shared_ptr<PackageInfo> info = PackageInfo::instance();
        if (!info)
            co_return;
        try {
            const PackageVersion version = co_await info->read();
            if (!screen)
                co_return;
            screen->_versionLabel = QStringLiteral("v") + version.version + u'+' + version.buildNumber;
            screen->refreshHeader();
        } catch (...) {
            // The label stays absent.
        }
    }(this);
}

void HomeScreen::updateBackHandler()
{
    const std::optional<QString> account = m_container.read(activeAccountIdProvider);
    const bool folderOpen = closeLastHomeFolder(m_container.read(openCollectionFoldersProvider), account).has_value();
    if (!folderOpen) {
        m_back->setOnBack({});
        return;
    }
    m_back->setOnBack([this] {
        const std::optional<QString> accountId = m_container.read(activeAccountIdProvider);
        auto open = m_container.read(openCollectionFoldersProvider.notifier());
        if (const std::optional<OpenFolders> next = closeLastHomeFolder(open->state(), accountId))
            open->setState(*next);
    });
}

void HomeScreen::handleBack()
{
    m_back->handleBack();
}

void HomeScreen::enterSelectionMode()
{
    if (m_container.read(homeLockProvider))
        return;
    m_container.read(homeSelectionModeProvider.notifier())->setState(true);
}

void HomeScreen::leaveSelectionMode()
{
    m_container.read(homeSelectionModeProvider.notifier())->setState(false);
    m_container.read(homeSelectedBoardIdsProvider.notifier())->setState({});
}

void HomeScreen::setBoardSelected(const QString &boardId, bool selected)
{
    auto selection = m_container.read(homeSelectedBoardIdsProvider.notifier());
    std::vector<QString> next = selection->state();
    const auto it = std::find(next.begin(), next.end(), boardId);
    if (selected == (it != next.end()))
        return;
    if (selected)
        next.push_back(boardId);
    else
        next.erase(it);
    selection->setState(std::move(next));
}

void HomeScreen::openBoard(const QString &boardId)
{
    go(QStringLiteral("/board/") + encodePathSegment(boardId));
}

void HomeScreen::onBoardTapped(const QString &boardId, QPoint globalPos)
{
    if (m_container.read(homeLockProvider)) {
        openBoard(boardId);
        return;
    }
    // In selection mode a selectable card only toggles its selection; any other card still
    // opens its menu.
    if (m_container.read(homeSelectionModeProvider)) {
        BoardCard *card = m_sections->cardFor(boardId);
        if (card && HomeBoardSections::isSelectable(*card->board(), false) &&
            !card->board()->isTemplate) {
            const std::vector<QString> &selected = m_container.read(homeSelectedBoardIdsProvider);
            setBoardSelected(boardId, std::find(selected.begin(), selected.end(), boardId) == selected.end());
            return;
        }
    }
    emit boardCardMenuRequested(boardId, globalPos);
}

void HomeScreen::go(const QString &location)
{
    if (Router *router = Router::of(this))
        router->go(location);
}

void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The router makes the screen before it places it in the window's localisation scope, and
    // placing it sends no language change: the texts follow the scope once it shows.
    retranslate();
    if (m_restoredScroll)
        return;
    // The body knows its height only after the first layout pass.
    QPointer<HomeScreen> guarded(this);
    QTimer::singleShot(0, this, [guarded] {
        if (!guarded)
            return;
        const double offset = guarded->m_container.read(homeScrollOffsetProvider);
        guarded->m_body->verticalScrollBar()->setValue(static_cast<int>(offset));
        guarded->m_restoredScroll = true;
    });
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshHeader();
}

void HomeScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

bool HomeScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titleArea && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            emit headerTitleTapped();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kivoru
