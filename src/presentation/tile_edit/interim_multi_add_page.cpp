/*
 * A page that takes one word per line and turns the words into new tiles on the free cells of a
 * board. The opener pushes it on the router of the calling screen; Add builds the tiles with
 * interimMultiAddResult and Cancel gives none, and both leave through close, which pops the page
 * once. On its first showing a cover lies over the page while the opening animation runs, and is
 * deleted when that ends.
 */
#include "presentation/tile_edit/interim_multi_add_page.h"

#include "core/uuid.h"
#include "presentation/board/entry_cover.h"
#include "presentation/board_edit/grid_placement.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_controls.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace kivoru {

namespace {

// Gives the opener a task of the same type as a pushed page when there is no router, so its caller
// can await either one alike.
QCoro::Task<std::optional<MultiAddResult>> noMultiAddResult()
{
    co_return std::nullopt;
}

} // namespace

// Pairs the words with the free cells in reading order, the first word with the first cell. With
// sort orders 0, 1 and 4 on the board, three words and two free cells, the new tiles get 5 and 6
// and the third word is left out. Repeated words each get a tile; blank lines get none.
MultiAddResult interimMultiAddResult(const MultiAddRequest &request, const QString &text, const DateTime &now)
{
    QStringList words;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString word = line.trimmed();
        if (!word.isEmpty())
            words << word;
    }
    std::vector<TileEntityPtr> placed;
    // Starting at -1 gives the first new tile sort order 0 when no tile is counted below.
    int highest = -1;
    for (const TileEntityPtr &tile : request.tiles) {
        // These tiles neither block a cell nor raise the highest sort order.
        if (tile->isDynamicRow)
            continue;
        placed.push_back(tile);
        highest = std::max(highest, tile->sortOrder);
    }
    const GridOccupancy occupancy = GridPlacement::buildOccupancy(placed);
    const std::vector<GridCell> cells = GridPlacement::freeCellsInReadingOrder(
        occupancy, request.gridColumns, request.gridRows, static_cast<int>(words.size()));

    MultiAddResult result;
    // The smaller of both counts keeps the loop inside cells and words alike; a full grid gives an
    // empty result.
    const std::size_t count = std::min(cells.size(), static_cast<std::size_t>(words.size()));
    for (std::size_t i = 0; i < count; ++i) {
        const int index = static_cast<int>(i);
        result.tiles.push_back(TileEntity{.id = newUuidV4(),
                                          .boardId = request.boardId,
                                          .wordHebrew = words.at(index),
                                          .wordCategory = WordCategory::noun,
                                          .source = QStringLiteral("manual"),
                                          .tileShape = TileShape::rounded,
                                          .gridColumn = cells[i].column,
                                          .gridRow = cells[i].row,
                                          .sortOrder = highest + 1 + index,
                                          .createdAt = now,
                                          .updatedAt = now});
    }
    return result;
}

InterimMultiAddPage::InterimMultiAddPage(MultiAddRequest request, QWidget *parent)
    : QWidget(parent), m_request(std::move(request))
{
    setObjectName(QStringLiteral("InterimMultiAddPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(16);
    m_title = new QLabel(this);
    m_title->setFont(appFont(22, 700));
    layout->addWidget(m_title);
    m_hint = new QLabel(this);
    layout->addWidget(m_hint);
    m_words = new QPlainTextEdit(this);
    m_words->setObjectName(QStringLiteral("multiAddWords"));
    layout->addWidget(m_words, 1);

    auto *buttons = new QHBoxLayout;
    m_cancel = variantButton(ButtonVariant::text, this);
    m_cancel->setObjectName(QStringLiteral("multiAddCancel"));
    m_add = variantButton(ButtonVariant::filled, this);
    m_add->setObjectName(QStringLiteral("multiAddAdd"));
    m_add->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this,
            [this] { close(interimMultiAddResult(m_request, m_words->toPlainText(), DateTime::now())); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(std::nullopt); });

    m_opening = new QVariantAnimation(this);
    m_opening->setStartValue(0.0);
    m_opening->setEndValue(1.0);
    m_opening->setDuration(kOpeningMs);
    m_opening->setEasingCurve(QEasingCurve::OutCubic);
    // The cover exists only from the first showing until the animation finishes, hence the test.
    // Each step hands it a fresh picture of the page, so the frames follow what the page looks
    // like now.
    connect(m_opening, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_cover)
            m_cover->setFrame(grab(), value.toDouble(), palette().color(QPalette::Window));
    });
    connect(m_opening, &QVariantAnimation::finished, this, [this] { delete m_cover.data(); });
    retranslate();
}

InterimMultiAddPage::~InterimMultiAddPage() = default;

void InterimMultiAddPage::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_title->setText(texts.multiAddWordsTitle());
    m_hint->setText(texts.multiAddOneWordPerLine());
    m_add->setText(texts.multiAddAdd());
    m_cancel->setText(texts.commonCancel());
}

void InterimMultiAddPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void InterimMultiAddPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be hidden and shown again; the opening runs for the first showing only.
    if (m_opened)
        return;
    m_opened = true;
    // Made before the router placed it: its texts take the language of the window it is in now.
    retranslate();
    m_cover = new EntryCover(this);
    m_cover->setGeometry(rect());
    // Gives the cover a first frame in the window colour, with no picture yet, so it has something
    // to paint before the animation's first step.
    m_cover->setFrame(QPixmap(), 0, palette().color(QPalette::Window));
    m_cover->show();
    // Puts the cover above the page's other children, which it has to hide during the opening.
    m_cover->raise();
    m_opening->start();
    m_words->setFocus();
}

void InterimMultiAddPage::close(std::optional<MultiAddResult> result)
{
    // Add and Cancel can both be clicked before the page is gone; a second pop could take away the
    // page beneath this one.
    if (m_closed)
        return;
    m_closed = true;
    if (Router *router = Router::of(this)) {
        // Add with no usable words still pops a result, one with an empty tile list, which differs
        // from Cancel's pop without a value.
        if (result)
            router->pop(std::move(*result));
        else
            router->pop();
    }
}

MultiAddOpener interimMultiAddOpener()
{
    return [](QWidget *screen, MultiAddRequest request) {
        // A null screen is handled like a screen without a router: the caller gets an empty
        // optional and no page is made.
        Router *router = screen ? Router::of(screen) : nullptr;
        if (!router)
            return noMultiAddResult();
        // The page is created without a parent and handed to the router. The type named here must
        // match the one close pops.
        return router->pushPage<MultiAddResult>(new InterimMultiAddPage(std::move(request)),
                                                QStringLiteral("multiAdd"));
    };
}

} // namespace kivoru
