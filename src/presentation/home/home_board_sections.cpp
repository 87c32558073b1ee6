#include "presentation/home/home_board_sections.h"

#include "core/unhandled_error.h"
#include "data/services/debug_log_service.h"
#include "presentation/home/board_load_error.h"
#include "presentation/home/collection_geometry.h"

#include "domain/board_protection.h"
#include "platform/owned_task.h"
#include "presentation/home/board_card.h"
#include "presentation/home/board_card_menus.h"
#include "presentation/home/board_collection_view.h"
#include "presentation/home/board_folder_card.h"
#include "presentation/home/board_grid_layout.h"
#include "presentation/home/board_preview.h"
#include "presentation/home/collection_create_button.h"
#include "presentation/home/home_logic.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_remote_sections.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/progress_ring.h"
#include "presentation/widgets/section_action_pill.h"
#include "presentation/widgets/section_fades.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace kivoru {

namespace {

struct OrderWrite {
    std::exception_ptr failure;
};

// Stores a grid's new order; the failure, if any, is the answer.
QCoro::Task<OrderWrite> storeOrder(HomeScreenModel &model, std::vector<BoardEntityPtr> boards, bool templates)
{
    OrderWrite write;
    try {
        co_await model.persistOrder(std::move(boards), templates);
    } catch (...) {
        write.failure = std::current_exception();
    }
    co_return write;
}

} // namespace

HomeSectionHeader::HomeSectionHeader(const QString &title, const QString &help, bool expanded, QWidget *parent,
                                     QWidget *action)
    : QWidget(parent), m_chevron(new SectionChevron(expanded, this))
{
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 4);
    layout->setSpacing(0);
    auto *label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("home-section-title"));
    AppStyle::setTextStyle(label, themeOf(this).text.headlineMedium);
    layout->addWidget(label);
    layout->addSpacing(8);
    if (!help.isEmpty()) {
        auto *bubble = new HelpBubble(help, std::nullopt, 20, this);
        bubble->setObjectName(QStringLiteral("home-section-help"));
        layout->addWidget(bubble, 0, Qt::AlignVCenter);
        layout->addSpacing(8);
    }
    layout->addWidget(m_chevron, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (action)
        layout->addWidget(action, 0, Qt::AlignVCenter);
    setMinimumHeight(56);
}

bool HomeSectionHeader::isExpanded() const
{
    return m_chevron->isExpanded();
}

void HomeSectionHeader::setExpanded(bool expanded)
{
    m_chevron->setExpanded(expanded);
}

void HomeSectionHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggleRequested();
}

HomeBoardSections::HomeBoardSections(HomeScreenModel &model, TilePictureSource *pictures, QWidget *parent)
    : QWidget(parent), m_model(model), m_container(model.container()), m_pictures(pictures),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("home-board-sections"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_model, &HomeScreenModel::sectionsChanged, this, &HomeBoardSections::scheduleRebuild);
    rebuildNow();
}

HomeBoardSections::~HomeBoardSections() = default;

BoardCard *HomeBoardSections::cardFor(const QString &boardId) const
{
    // A card replaced by a newer one of its board may still wait for its deletion.
    BoardCard *found = nullptr;
    for (const BuiltSection &built : m_built) {
        if (!built.collection)
            continue;
        for (BoardCard *card : built.collection->findChildren<BoardCard *>()) {
            if (!card->board() || card->board()->id != boardId)
                continue;
            if (card->isVisible())
                return card;
            found = card;
        }
    }
    if (m_remote)
        for (BoardCard *card : m_remote->findChildren<BoardCard *>())
            if (card->board() && card->board()->id == boardId && (card->isVisible() || !found))
                found = card;
    return found;
}

BoardFolderCard *HomeBoardSections::folderCardFor(const QString &folderId) const
{
    for (const BuiltSection &built : m_built)
        if (built.collection)
            if (BoardFolderCard *card = built.collection->folderCardFor(folderId))
                return card;
    return nullptr;
}

bool HomeBoardSections::SectionLook::operator==(const SectionLook &other) const
{
    return section.boards == other.section.boards && sameExceptBoards(other);
}

bool HomeBoardSections::SectionLook::sameExceptBoards(const SectionLook &other) const
{
    const HomeSection &a = section;
    const HomeSection &b = other.section;
    return a.kind == b.kind && a.id == b.id && a.failure == b.failure && a.expanded == b.expanded &&
           a.templates == b.templates && a.editable == b.editable && a.multiSelect == b.multiSelect &&
           a.collectionKey == b.collectionKey && a.loading == b.loading && selectionMode == other.selectionMode &&
           locked == other.locked && developerMode == other.developerMode && language == other.language;
}

bool HomeBoardSections::SectionLook::sameExceptExpansion(const SectionLook &other) const
{
    SectionLook flipped = other;
    flipped.section.expanded = section.expanded;
    flipped.section.multiSelect = section.multiSelect;
    return sameExceptBoards(flipped);
}

HomeBoardSections::SectionLook HomeBoardSections::lookOf(const HomeSection &section) const
{
    return SectionLook{.section = section,
                       .selectionMode = m_model.selectionMode(),
                       .locked = m_model.isLocked(),
                       .developerMode = m_model.developerMode(),
                       .language = m_builtLanguage};
}

void HomeBoardSections::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending)
            rebuildNow();
    });
}

QString HomeBoardSections::titleOf(HomeSection::Kind kind) const
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    switch (kind) {
    case HomeSection::Kind::myBoards:
        return texts.homeMyBoards();
    case HomeSection::Kind::packBoards:
        return texts.homePackBoards();
    case HomeSection::Kind::templateBoards:
        return texts.homeTemplateBoards();
    case HomeSection::Kind::specialBoards:
        return texts.homeSpecialBoards();
    case HomeSection::Kind::search:
        break;
    }
    return {};
}

void HomeBoardSections::rebuildNow()
{
    m_rebuildPending = false;
    m_builtLanguage = l10nOr(this, AppLanguage::he).localeName();
    if (!m_sectionsLayout) {
        // The sections of boards received from remote controllers come first.
        m_remote = new HomeRemoteSections(m_container, m_pictures, this);
        connect(m_remote, &HomeRemoteSections::boardTapped, this, &HomeBoardSections::boardTapped);
        connect(m_remote, &HomeRemoteSections::boardMenuRequested, this, &HomeBoardSections::boardMenuRequested);
        m_layout->addWidget(m_remote);
        auto *content = new QWidget(this);
        m_sectionsLayout = new QVBoxLayout(content);
        m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
        m_sectionsLayout->setSpacing(24);
        m_layout->addWidget(content);
    }
    std::vector<BuiltSection> previous = std::move(m_built);
    m_built.clear();
    for (const BuiltSection &old : previous)
        if (old.widget)
            m_sectionsLayout->removeWidget(old.widget);
    std::vector<HomeSection> sections = m_model.sections();
    // Search results stand alone.
    m_remote->setVisible(sections.empty() || sections.front().kind != HomeSection::Kind::search);
    m_built.reserve(sections.size());
    for (const HomeSection &section : sections) {
        SectionLook look = lookOf(section);
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&look](const BuiltSection &old) { return old.widget && old.look == look; });
        // A collection whose section changed only in its boards takes the new list itself and
        // keeps its cards, its open folder and a change being written.
        const auto changedBoards =
            kept != previous.end() ? kept
                                   : std::find_if(previous.begin(), previous.end(), [&look](const BuiltSection &old) {
                                         return old.widget && old.collection && old.look.sameExceptBoards(look) &&
                                                old.look.section.content() == HomeSection::Content::boards &&
                                                look.section.content() == HomeSection::Content::boards;
                                     });
        if (kept != previous.end()) {
            m_built.push_back(std::move(*kept));
            kept->widget = nullptr;
        } else if (changedBoards != previous.end()) {
            changedBoards->collection->setBoards(look.section.boards);
            if (changedBoards->createButton)
                changedBoards->createButton->setBoards(look.section.boards);
            changedBoards->look = std::move(look);
            m_built.push_back(std::move(*changedBoards));
            changedBoards->widget = nullptr;
        } else if (const auto toggled = std::find_if(previous.begin(), previous.end(),
                                                     [&look](const BuiltSection &old) {
                                                         return old.widget && old.header &&
                                                                old.look.section.expanded != look.section.expanded &&
                                                                old.look.sameExceptExpansion(look);
                                                     });
                   toggled != previous.end()) {
            applyExpansion(*toggled, std::move(look));
            m_built.push_back(std::move(*toggled));
            toggled->widget = nullptr;
        } else {
            m_built.push_back(BuiltSection{.look = std::move(look)});
            m_building = &m_built.back();
            QWidget *widget = nullptr;
            if (section.kind != HomeSection::Kind::search) {
                widget = buildSection(section);
            } else if (section.failure) {
                // Search results stand without a header.
                widget = buildLoadError(section.id, section.failure);
            } else {
                m_reportedFailures.erase(section.id);
                widget = section.boards.empty() ? buildEmptySearch(section.loading) : buildCollection(section);
            }
            m_building->widget = widget;
            m_building = nullptr;
        }
        m_sectionsLayout->addWidget(m_built.back().widget);
    }
    for (BuiltSection &old : previous) {
        if (!old.widget)
            continue;
        old.widget->hide();
        old.widget->deleteLater();
    }
}

QWidget *HomeBoardSections::buildEmptySearch(bool loading)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 24, 0, 24);
    if (loading) {
        column->addWidget(new ProgressRing(32, 3, toQColor(colors(this).primary), box), 0, Qt::AlignCenter);
        return box;
    }
    auto *none = new QLabel(l10nOr(this, AppLanguage::he).homeNoBoardsFound(), box);
    none->setObjectName(QStringLiteral("home-search-none"));
    none->setAlignment(Qt::AlignCenter);
    none->setFont(appFont(16, 400));
    QPalette ink = none->palette();
    ink.setColor(QPalette::WindowText, toQColor(colors(this).textSecondary));
    none->setPalette(ink);
    column->addWidget(none);
    return box;
}

QWidget *HomeBoardSections::buildLoadError(const QString &sectionId, const std::exception_ptr &failure)
{
    if (m_reportedFailures.insert(sectionId).second)
        DebugLogService::shared().log(QStringLiteral("Board load stream error"), errorText(failure), std::nullopt,
                                      QStringLiteral("error"));
    // Made inside this widget so that it takes the home's language at once.
    return new BoardLoadError(m_container, failure, this);
}

QPushButton *HomeBoardSections::buildMultiSelectPill()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const bool on = m_model.selectionMode();
    auto *pill = new QPushButton(texts.homeMultiSelect());
    pill->setObjectName(QStringLiteral("home-multi-select"));
    pill->setToolTip(texts.homeMultiSelectTooltip());
    pill->setCursor(Qt::PointingHandCursor);
    pill->setCheckable(true);
    pill->setChecked(on);
    AppStyle::setButtonVariant(pill, on ? ButtonVariant::filled : ButtonVariant::outlined);
    // A pill that fits the header row, whose height is fixed.
    pill->setFixedHeight(36);
    pill->setStyleSheet(QStringLiteral("padding: 4px 14px; border-radius: 18px;"));
    const QColor ink = toQColor(on ? colors(this).onPrimary : colors(this).primary);
    pill->setIcon(homeToolIcon(on ? QStringLiteral("check_circle") : QStringLiteral("select_all"), ink, 20));
    connect(pill, &QPushButton::clicked, this, &HomeBoardSections::multiSelectToggled);
    return pill;
}

QWidget *HomeBoardSections::buildCreateButton(const HomeSection &section)
{
    auto *create = new CollectionCreateButton(m_container, {.boards = section.boards,
                                                            .offersNewBoard = true,
                                                            .isTemplate = section.templates,
                                                            .collectionKey = section.collectionKey});
    connect(create, &CollectionCreateButton::changed, &m_model, &HomeScreenModel::startSync);
    connect(create, &CollectionCreateButton::newBoardRequested, &m_model,
            [model = &m_model, route = section.createRoute] { model->createTapped(route); });
    if (m_building)
        m_building->createButton = create;
    return create;
}

QWidget *HomeBoardSections::buildInlineCreateButton(const HomeSection &section)
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const QString label = section.templates ? texts.collectionNewTemplate() : texts.collectionNewBoard();
    auto *pill = new SectionActionPill({.icon = homeToolIcon(QStringLiteral("add"), toQColor(colors(this).primary), 20),
                                        .label = label,
                                        .iconOnly = ResponsiveContext::isPhonePortrait(this)});
    pill->setObjectName(QStringLiteral("home-inline-create"));
    // Only shown while locked: faint, and its tap explains the lock.
    auto *faint = new QGraphicsOpacityEffect(pill);
    faint->setOpacity(0.45);
    pill->setGraphicsEffect(faint);
    connect(pill, &QAbstractButton::clicked, &m_model,
            [model = &m_model, route = section.createRoute] { model->createTapped(route); });
    return pill;
}

QWidget *HomeBoardSections::buildEmptyUserState(const HomeSection &section)
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const bool creates = !section.createRoute.isEmpty() && !section.readOnly;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("home-empty-state"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(0);
    auto *mascot = new QLabel(box);
    QImage faded(QSize(80, 80) * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    {
        QPainter painter(&faded);
        painter.setOpacity(0.5);
        painter.drawImage(QRectF(0, 0, faded.width(), faded.height()), mascotImage(80, devicePixelRatioF()));
    }
    faded.setDevicePixelRatio(devicePixelRatioF());
    mascot->setPixmap(QPixmap::fromImage(faded));
    column->addWidget(mascot, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *title = new QLabel(creates ? texts.homeCreateFirstBoard() : texts.homeNoBoardsHere(), box);
    title->setObjectName(QStringLiteral("home-empty-title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    AppStyle::setTextStyle(title, themeOf(this).text.titleLarge);
    QPalette ink = title->palette();
    ink.setColor(QPalette::WindowText, toQColor(colors(this).textSecondary));
    title->setPalette(ink);
    column->addWidget(title);
    if (creates) {
        column->addSpacing(16);
        QPushButton *button =
            namedButton(ButtonVariant::filled, QStringLiteral("home-empty-create"), texts.homeCreateNewBoard(), box);
        button->setIcon(homeToolIcon(QStringLiteral("add"), toQColor(colors(this).onPrimary), 20));
        // Locked, the button is faint and its tap explains the lock.
        if (m_model.isLocked()) {
            auto *faint = new QGraphicsOpacityEffect(button);
            faint->setOpacity(0.45);
            button->setGraphicsEffect(faint);
        }
        connect(button, &QPushButton::clicked, &m_model,
                [model = &m_model, route = section.createRoute] { model->createTapped(route); });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    return box;
}

QString HomeBoardSections::helpOf(HomeSection::Kind kind) const
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    switch (kind) {
    case HomeSection::Kind::myBoards:
        return texts.homeMyBoardsHelp();
    case HomeSection::Kind::packBoards:
        return texts.homePackBoardsHelp();
    case HomeSection::Kind::templateBoards:
        return texts.homeTemplateBoardsHelp();
    case HomeSection::Kind::specialBoards:
        return texts.homeSpecialBoardsHelp();
    case HomeSection::Kind::search:
        break;
    }
    return {};
}

QWidget *HomeBoardSections::buildSection(const HomeSection &section)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("home-section-") + section.id);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The multi-select pill: only where the section offers it, while unlocked and expanded.
    QPushButton *multiSelect = section.multiSelect ? buildMultiSelectPill() : nullptr;
    if (multiSelect)
        row->addWidget(multiSelect);
    FadeScaleEffect *createFade = nullptr;
    if (!section.readOnly && !section.createRoute.isEmpty()) {
        const bool locked = m_model.isLocked();
        QWidget *create = locked ? buildInlineCreateButton(section) : buildCreateButton(section);
        // Closed, the section keeps the create group's place, faded, shrunk and out of reach;
        // locked, the group is faint.
        createFade = new FadeScaleEffect(section.expanded ? 1.0 : 0.0, locked ? 0.45 : 1.0, create);
        create->setGraphicsEffect(createFade);
        create->setEnabled(section.expanded);
        create->setAttribute(Qt::WA_TransparentForMouseEvents, !section.expanded);
        row->addWidget(create);
    }
    auto *header = new HomeSectionHeader(titleOf(section.kind), helpOf(section.kind), section.expanded, box, actions);
    connect(header, &HomeSectionHeader::toggleRequested, &m_model,
            [model = &m_model, id = section.id] { model->toggleSection(id); });
    layout->addWidget(header);
    SectionBody *body = nullptr;
    if (QWidget *content = buildBody(section)) {
        body = new SectionBody(content, box);
        layout->addWidget(body);
    }
    if (m_building) {
        m_building->header = header;
        m_building->actions = row;
        m_building->multiSelect = multiSelect;
        m_building->createFade = createFade;
        m_building->body = body;
    }
    return box;
}

QWidget *HomeBoardSections::buildBody(const HomeSection &section)
{
    switch (section.content()) {
    case HomeSection::Content::collapsed:
        return nullptr;
    case HomeSection::Content::failed:
        return buildLoadError(section.id, section.failure);
    case HomeSection::Content::empty:
        m_reportedFailures.erase(section.id);
        // Templates and an unlocked section that creates show their (empty) collection, whose
        // header offers to create.
        if (!section.templates && (m_model.isLocked() || section.readOnly))
            return buildEmptyUserState(section);
        break;
    case HomeSection::Content::boards:
        break;
    }
    m_reportedFailures.erase(section.id);
    return buildCollection(section);
}

void HomeBoardSections::applyExpansion(BuiltSection &built, SectionLook look)
{
    const HomeSection &section = look.section;
    built.header->setExpanded(section.expanded);
    if (section.multiSelect && !built.multiSelect && built.actions) {
        built.multiSelect = buildMultiSelectPill();
        built.actions->insertWidget(0, built.multiSelect);
    } else if (!section.multiSelect && built.multiSelect) {
        delete built.multiSelect.data();
    }
    if (built.createFade) {
        built.createFade->animateTo(section.expanded ? 1.0 : 0.0);
        if (QWidget *create = qobject_cast<QWidget *>(built.createFade->parent())) {
            create->setEnabled(section.expanded);
            create->setAttribute(Qt::WA_TransparentForMouseEvents, !section.expanded);
        }
    }
    if (built.body) {
        SectionBody *body = built.body;
        if (section.expanded) {
            // Still going away: the section opens with its boards as they are now.
            delete body;
        } else {
            body->fadeOut([body] { body->deleteLater(); });
            built.collection = nullptr;
        }
    }
    if (section.expanded) {
        built.collection = nullptr;
        m_building = &built;
        QWidget *content = buildBody(section);
        m_building = nullptr;
        if (content) {
            built.body = new SectionBody(content, built.widget);
            static_cast<QVBoxLayout *>(built.widget->layout())->addWidget(built.body);
            built.body->fadeIn();
        }
    }
    built.look = std::move(look);
}

BoardCard *HomeBoardSections::makeCard(const BoardEntityPtr &board, bool templates, bool reorderable)
{
    auto *card = new BoardCard(m_container, board, m_pictures);
    card->setFlags({.templateSection = templates, .reorderable = reorderable});
    connect(card, &BoardCard::tapped, this, &HomeBoardSections::boardTapped);
    connect(card, &BoardCard::menuRequested, this, &HomeBoardSections::boardMenuRequested);
    return card;
}

QWidget *HomeBoardSections::buildCollection(const HomeSection &section)
{
    const bool search = section.kind == HomeSection::Kind::search;
    // Search results change boards' folders but are never reordered.
    const bool editable = search ? !m_model.isLocked() : section.editable;
    const bool reorderable = editable && !search;
    const bool templates = section.templates;
    BoardCollectionConfig config;
    config.itemBuilder = [this, templates, reorderable](const BoardEntityPtr &board,
                                                        const std::optional<CollectionBoardActions> &actions) {
        BoardCard *card = makeCard(board, templates, reorderable);
        card->setCollectionActions(actions);
        return card;
    };
    config.editable = editable;
    config.reorderable = reorderable;
    config.isTemplate = templates;
    if (!section.collectionKey.isEmpty())
        config.collectionKey = section.collectionKey;
    config.cardsDrawBorder = true;
    config.pictures = m_pictures;
    if (search) {
        std::vector<BoardEntityPtr> all;
        for (const StreamProvider<BoardList> *list : {&userBoardsProvider, &templateBoardsProvider}) {
            const AsyncValue<BoardList> value = m_container.read(*list);
            const BoardList boards = value.hasValue() ? value.value().value_or(BoardList{}) : BoardList{};
            all.insert(all.end(), boards.begin(), boards.end());
        }
        config.allBoards = std::move(all);
    }
    auto *view = new BoardCollectionView(m_container, section.boards, std::move(config));
    connect(view, &BoardCollectionView::changed, &m_model, &HomeScreenModel::startSync);
    connect(view, &BoardCollectionView::reorderRequested, view,
            [model = &m_model, view, templates](std::vector<BoardEntityPtr> boards) {
                continueWith(storeOrder(*model, std::move(boards), templates), view, [view](const OrderWrite &write) {
                    if (write.failure)
                        view->reorderFailed(write.failure);
                });
            });
    // A card held and released without moving opens the board's editor.
    connect(view, &BoardCollectionView::longPressed, this, [this](const BoardEntityPtr &board) {
        if (BoardCardActions *actions = BoardCardActions::of(this))
            actions->openBoard(this, board->id, true);
        else
            m_model.openBoard(board->id);
    });
    if (m_building)
        m_building->collection = view;
    return view;
}

void HomeBoardSections::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        scheduleRebuild();
}

void HomeBoardSections::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Built before the home was placed in the window's localisation scope, which sends no
    // language change: built again when the scope's language is another.
    if (l10nOr(this, AppLanguage::he).localeName() != m_builtLanguage)
        scheduleRebuild();
}

} // namespace kivoru
