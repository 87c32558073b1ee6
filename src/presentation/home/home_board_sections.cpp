#include "presentation/home/home_board_sections.h"

#include "core/unhandled_error.h"
#include "data/services/debug_log_service.h"
#include "presentation/home/board_load_error.h"
#include "presentation/home/collection_geometry.h"

#include "domain/board_protection.h"
#include "presentation/home/board_card.h"
#include "presentation/home/board_folder_card.h"
#include "presentation/home/board_grid_layout.h"
#include "presentation/home/home_logic.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace kivoru {

namespace {

constexpr int kBandInset = 12;

} // namespace

HomeSectionHeader::HomeSectionHeader(const QString &title, bool expanded, QWidget *parent, QWidget *action)
    : QWidget(parent), m_expanded(expanded)
{
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 4);
    auto *label = new QLabel(title, this);
    QFont titleFont = label->font();
    titleFont.setPixelSize(26);
    titleFont.setWeight(QFont::Bold);
    label->setFont(titleFont);
    layout->addWidget(label);
    layout->addStretch(1);
    if (action) {
        // Placed before the chevron, which is painted at the end of the row.
        layout->addWidget(action, 0, Qt::AlignVCenter);
        layout->addSpacing(36);
    }
    setFixedHeight(56);
}

void HomeSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = toQColor(colors(this).textSecondary);
    const double side = 28;
    const double x = layoutDirection() == Qt::RightToLeft ? 8 : width() - 8 - side;
    const QRectF box(x, (height() - side) / 2 + 4, side, side);
    QPainterPath path;
    const QPointF c = box.center();
    if (m_expanded) {
        path.moveTo(c + QPointF(-7, -3));
        path.lineTo(c + QPointF(0, 4));
        path.lineTo(c + QPointF(7, -3));
    } else {
        const double d = layoutDirection() == Qt::RightToLeft ? -1 : 1;
        path.moveTo(c + QPointF(-3 * d, -7));
        path.lineTo(c + QPointF(4 * d, 0));
        path.lineTo(c + QPointF(-3 * d, 7));
    }
    painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

void HomeSectionHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggleRequested();
}

FolderBand::FolderBand(const QColor &color, BoardGridLayout *grid, QWidget *parent)
    : QWidget(parent), m_color(color), m_grid(grid)
{
    setObjectName(QStringLiteral("folder-band"));
    grid->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int FolderBand::heightForWidth(int width) const
{
    return m_grid->heightForWidth(std::max(0, width - 2 * kBandInset)) + 2 * kBandInset;
}

QSize FolderBand::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 600;
    return {width, heightForWidth(width)};
}

void FolderBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(path, blendOver(m_color, 40, toQColor(colors(this).surface)));
}

void FolderBand::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_grid->setGeometry(kBandInset, kBandInset, std::max(0, width() - 2 * kBandInset),
                        m_grid->heightForWidth(std::max(0, width() - 2 * kBandInset)));
}

bool FolderBand::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        const int height = heightForWidth(width());
        m_grid->setGeometry(kBandInset, kBandInset, std::max(0, width() - 2 * kBandInset), height - 2 * kBandInset);
        if (height != m_lastHeight) {
            m_lastHeight = height;
            updateGeometry();
        }
    }
    return QWidget::event(event);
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
    for (const BuiltSection &built : m_built)
        if (const auto it = built.cards.find(boardId); it != built.cards.end())
            return it->second.data();
    return nullptr;
}

BoardFolderCard *HomeBoardSections::folderCardFor(const QString &folderId) const
{
    for (const BuiltSection &built : m_built)
        if (const auto it = built.folderCards.find(folderId); it != built.folderCards.end())
            return it->second.data();
    return nullptr;
}

bool HomeBoardSections::SectionLook::operator==(const SectionLook &other) const
{
    const HomeSection &a = section;
    const HomeSection &b = other.section;
    return a.kind == b.kind && a.id == b.id && a.boards == b.boards && a.failure == b.failure &&
           a.expanded == b.expanded && a.templates == b.templates && a.editable == b.editable &&
           a.multiSelect == b.multiSelect && a.collectionKey == b.collectionKey && a.loading == b.loading &&
           openFolder == other.openFolder && selectionMode == other.selectionMode && selected == other.selected &&
           locked == other.locked && developerMode == other.developerMode && language == other.language;
}

HomeBoardSections::SectionLook HomeBoardSections::lookOf(const HomeSection &section) const
{
    return SectionLook{.section = section,
                       .openFolder = m_model.openFolder(section.collectionKey),
                       .selectionMode = m_model.selectionMode(),
                       .selected = m_model.selectedIds(),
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
        auto *content = new QWidget(this);
        m_sectionsLayout = new QVBoxLayout(content);
        m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
        m_sectionsLayout->setSpacing(4);
        m_layout->addWidget(content);
    }
    std::vector<BuiltSection> previous = std::move(m_built);
    m_built.clear();
    for (const BuiltSection &old : previous)
        if (old.widget)
            m_sectionsLayout->removeWidget(old.widget);
    std::vector<HomeSection> sections = m_model.sections();
    m_built.reserve(sections.size());
    for (const HomeSection &section : sections) {
        SectionLook look = lookOf(section);
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&look](const BuiltSection &old) { return old.widget && old.look == look; });
        if (kept != previous.end()) {
            m_built.push_back(std::move(*kept));
            kept->widget = nullptr;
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
                widget = section.boards.empty() ? buildEmptySearch(section.loading)
                                                : buildCollection(section.boards, QString(), false, false);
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

QWidget *HomeBoardSections::buildSection(const HomeSection &section)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("home-section-") + section.id);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The multi-select pill: only where the section offers it, while unlocked and expanded.
    QPushButton *multiSelect = section.multiSelect ? buildMultiSelectPill() : nullptr;
    auto *header = new HomeSectionHeader(titleOf(section.kind), section.expanded, box, multiSelect);
    connect(header, &HomeSectionHeader::toggleRequested, &m_model,
            [model = &m_model, id = section.id] { model->toggleSection(id); });
    layout->addWidget(header);
    switch (section.content()) {
    case HomeSection::Content::collapsed:
        return box;
    case HomeSection::Content::failed:
        layout->addWidget(buildLoadError(section.id, section.failure));
        return box;
    case HomeSection::Content::empty: {
        m_reportedFailures.erase(section.id);
        auto *empty = new QLabel(l10nOr(this, AppLanguage::he).homeNoBoards(), box);
        empty->setContentsMargins(16, 8, 16, 16);
        empty->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(colors(this).textMuted).name()));
        layout->addWidget(empty);
        return box;
    }
    case HomeSection::Content::boards:
        break;
    }
    m_reportedFailures.erase(section.id);
    layout->addWidget(buildCollection(section.boards, section.collectionKey, section.templates, section.editable));
    return box;
}

BoardCard *HomeBoardSections::makeCard(const BoardEntityPtr &board, bool templates)
{
    auto *card = new BoardCard(m_container, board, m_pictures);
    card->setFlags({.templateSection = templates});
    connect(card, &BoardCard::tapped, this, &HomeBoardSections::boardTapped);
    connect(card, &BoardCard::menuRequested, this, &HomeBoardSections::boardMenuRequested);
    if (m_building)
        m_building->cards[board->id] = card;
    return card;
}

QWidget *HomeBoardSections::buildCollection(const std::vector<BoardEntityPtr> &boards, const QString &collectionKey,
                                            bool templates, bool editable)
{
    std::set<QString> folderIds;
    for (const BoardEntityPtr &board : boards)
        if (board && board->isFolder)
            folderIds.insert(board->id);
    std::map<QString, std::vector<BoardEntityPtr>> members;
    std::vector<BoardEntityPtr> items;
    for (const BoardEntityPtr &board : boards) {
        if (!board)
            continue;
        if (!board->isFolder && board->folderId && folderIds.count(*board->folderId))
            members[*board->folderId].push_back(board);
        else
            items.push_back(board);
    }
    const std::optional<QString> openId = m_model.openFolder(collectionKey);

    auto *grid = new BoardGridLayout;
    grid->setObjectName(QStringLiteral("board-grid-layout"));
    std::vector<QWidget *> cards;
    std::optional<int> expansionAfter;
    BoardFolderCard *openCard = nullptr;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const BoardEntityPtr &board = items[i];
        if (!board->isFolder) {
            cards.push_back(makeCard(board, templates));
            continue;
        }
        const bool open = !expansionAfter && openId && *openId == board->id;
        auto *card = new BoardFolderCard(m_container, board, members[board->id], open, editable, m_pictures);
        connect(
            card, &BoardFolderCard::toggled, &m_model,
            [model = &m_model, key = collectionKey](const QString &folderId) { model->toggleFolder(key, folderId); });
        connect(card, &BoardFolderCard::addBoardsRequested, this, &HomeBoardSections::addBoardsRequested);
        if (m_building)
            m_building->folderCards[board->id] = card;
        if (open) {
            expansionAfter = i;
            openCard = card;
        }
        cards.push_back(card);
    }
    grid->setCards(std::move(cards));
    if (openCard) {
        auto *inner = new BoardGridLayout;
        std::vector<QWidget *> memberCards;
        for (const BoardEntityPtr &member : members[openCard->folder()->id])
            memberCards.push_back(makeCard(member, templates));
        inner->setCards(std::move(memberCards));
        grid->setExpansion(expansionAfter, new FolderBand(openCard->folderColor(), inner));
    }
    return grid;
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
