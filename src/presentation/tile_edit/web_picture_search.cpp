/*
 * Runs a paged web picture search inside the tile editor and lets a hit become the tile's picture.
 * Actions change m_state and then call refresh(), which copies the state to the widgets, while
 * rebuildCells() and placeCells() keep the grid in step with the results. search() and keep() are
 * coroutines that may outlast the widget, so before touching it after a wait they check a
 * QPointer, and with it the search generation or the picture still shown. selectHit() emits
 * changed() and relies on the new picture coming back through setInputs(), because m_inputs
 * decides what keep() and settleSave() take as shown.
 */
#include "presentation/tile_edit/web_picture_search.h"

#include "core/l10n/app_localizations.h"
#include "data/providers/media_providers.h"
#include "data/providers/service_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/media_storage_service.h"
#include "platform/owned_task.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/picture_choice_section.h"
#include "presentation/tiles/tile_image.h"
#include "presentation/tiles/tile_picture_cache.h"
#include "presentation/widgets/line_edit_direction.h"
#include "presentation/widgets/progress_ring.h"
#include "presentation/widgets/segmented_choice.h"
#include "presentation/widgets/ui_clock.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace kivoru {

namespace {

constexpr int kWebIconSize = 24;
constexpr int kWebRowGap = 8;

PictureKey thumbnailKey(const QString &url)
{
    return PictureKey{PictureOrigin::web, url};
}

// Waits on the interface clock; goes on even when whoever started it is gone.
QCoro::Task<> waitOnUiClock(std::chrono::milliseconds wait)
{
    // The delay lives in the coroutine's own frame, not under a widget, so it lasts until the wait
    // is over. The lambda completes a copy of `done`, which shares its state with the one awaited
    // below.
    UiDelay delay(wait);
    Completion done;
    QObject::connect(&delay, &UiDelay::timeout, &delay, [done]() mutable { done.complete(); });
    delay.start();
    co_await done;
}

} // namespace

// --- One hit --------------------------------------------------------------------------------

WebResultCell::WebResultCell(WebImageResult hit, QString thumbnailUrl, QWidget *parent)
    : QAbstractButton(parent), m_hit(std::move(hit)), m_url(std::move(thumbnailUrl))
{
    setObjectName(QStringLiteral("web-hit:") + m_hit.id);
    setCursor(Qt::PointingHandCursor);
    // The cache is shared and reports every picture that changes, so the key is compared first and
    // only the cell showing that thumbnail repaints.
    connect(&TilePictureCache::shared(), &TilePictureCache::pictureChanged, this, [this](const QString &key) {
        if (key == thumbnailKey(m_url).text())
            update();
    });
}

void WebResultCell::setCurrent(bool current)
{
    // refresh() calls this on every cell each time, so an unchanged value must not cause a
    // repaint.
    if (current == m_current)
        return;
    m_current = current;
    update();
}

// The same box has to be used for asking and for finding, so all cache calls of the cell go
// through here. A 100 px cell at pixel ratio 1 gives 200 x 200: a 3:2 picture fitted into it is
// 200 x 133 and still covers the cell. Pictures longer than 2:1 fall short of that and are scaled
// up when painted.
QSize WebResultCell::decodeBox() const
{
    // Twice the cell, so that a picture fitted whole still covers the square when cropped.
    return size() * devicePixelRatioF() * 2;
}

bool WebResultCell::isBroken() const
{
    return TilePictureCache::shared().find(thumbnailKey(m_url), decodeBox()).status == PictureStatus::failed;
}

bool WebResultCell::isSettled() const
{
    return TilePictureCache::shared().find(thumbnailKey(m_url), decodeBox()).status != PictureStatus::loading;
}

void WebResultCell::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The decode box follows the size, so the thumbnail is asked for here, once the cell has one,
    // and again whenever the size changes. An empty size would ask for an empty box.
    if (!size().isEmpty())
        TilePictureCache::shared().picture(thumbnailKey(m_url), decodeBox());
}

void WebResultCell::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    painter.fillPath(clip, toQColor(palette.surfaceRaised));
    const DecodedPicture picture = TilePictureCache::shared().find(thumbnailKey(m_url), decodeBox());
    if (picture.status == PictureStatus::ready && !picture.image.isNull()) {
        // Cropped to fill the square.
        const QSizeF source = picture.image.size();
        // The larger ratio wins, so the picture covers the box and overflows on one axis only. A
        // 200 x 100 picture in a 98 x 98 box gets max(0.49, 0.98) = 0.98, is drawn 196 x 98, and
        // loses 49 px on the left and on the right.
        const double scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF drawn = source * scale;
        const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                            drawn.height());
        // The clip must be gone again before the border is drawn, or it would cut the stroke at
        // the rounded edge.
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(target, picture.image);
        painter.restore();
    } else if (picture.status == PictureStatus::failed) {
        // At most half the box, so the icon keeps a margin in small cells: a box 50 px wide gives
        // 25, and from 64 px on it stays at 32.
        const int icon = std::min(32, int(box.width() / 2));
        homeToolIcon(QStringLiteral("broken_image"), toQColor(palette.textSecondary), icon)
            .paint(&painter, QRect(int(box.center().x()) - icon / 2, int(box.center().y()) - icon / 2, icon, icon));
    }
    const int border = m_current ? 2 : 1;
    painter.setPen(QPen(toQColor(m_current ? palette.primary : palette.divider), border));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so insetting by half its width keeps the whole stroke inside
    // the widget, for the 1 px and the 2 px border alike.
    painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0), 8, 8);
}

// --- The search -----------------------------------------------------------------------------

WebPictureSearch::WebPictureSearch(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("tile-edit-web"));
    // build() has to come first: the three calls after it use the child widgets without checking
    // them for null.
    build();
    retranslate();
    restyle();
    refresh();
}

WebPictureSearch::~WebPictureSearch() = default;

void WebPictureSearch::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kWebRowGap);

    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("web-query"));
    m_query->setFont(appFont(18, QFont::Normal));
    m_query->setClearButtonEnabled(true);
    m_queryIcon = m_query->addAction(QIcon(), QLineEdit::LeadingPosition);
    keepTextAlignedToItsDirection(m_query);
    // Typing goes straight into the state, without a refresh. When refresh() sets the text itself,
    // this stores the same value again and nothing loops.
    connect(m_query, &QLineEdit::textChanged, this, [this](const QString &text) { m_state.query = text; });
    // The keyboard's search.
    connect(m_query, &QLineEdit::returnPressed, this, [this] { runSearch(true); });
    column->addWidget(m_query);

    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(kWebRowGap);
    // The labels stay empty until retranslate() fills them. Index 0 is illustrations and 1 photos,
    // an order shared by the handler below, retranslate() and refresh().
    m_type = new SegmentedChoice({QString(), QString()}, 0, this);
    m_type->setObjectName(QStringLiteral("web-type"));
    connect(m_type, &SegmentedChoice::chosen, this, [this](int index) { setPhotos(index == 1); });
    typeRow->addWidget(m_type);
    typeRow->addStretch(1);
    m_searchButton = new QToolButton(this);
    m_searchButton->setObjectName(QStringLiteral("web-search"));
    m_searchButton->setIconSize(QSize(kWebIconSize, kWebIconSize));
    m_searchButton->setFixedSize(44, 44);
    m_searchButton->setCursor(Qt::PointingHandCursor);
    m_searchButton->setAutoRaise(true);
    connect(m_searchButton, &QToolButton::clicked, this, [this] { runSearch(true); });
    typeRow->addWidget(m_searchButton);
    column->addLayout(typeRow);

    m_spinner = new ProgressRing(28, 3, toQColor(colors(this).primary), this);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("web-failure"));
    m_failure->setWordWrap(true);
    m_failure->setFont(appFont(14, QFont::Normal));
    column->addWidget(m_failure);

    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("web-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);

    m_sourceLine = new QWidget(this);
    auto *sourceRow = new QHBoxLayout(m_sourceLine);
    sourceRow->setContentsMargins(0, 0, 0, 0);
    m_source = new QLabel(m_sourceLine);
    m_source->setObjectName(QStringLiteral("web-source"));
    m_resolved = new QLabel(m_sourceLine);
    m_resolved->setObjectName(QStringLiteral("web-resolved-query"));
    for (QLabel *label : {m_source, m_resolved})
        label->setFont(appFont(12, QFont::Normal));
    sourceRow->addWidget(m_source);
    sourceRow->addStretch(1);
    sourceRow->addWidget(m_resolved);
    column->addWidget(m_sourceLine);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("web-results"));
    m_scroll->setFixedHeight(kGridHeight);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // placeCells() sets the size of the grid by hand, so the scroll area must not resize it.
    m_scroll->setWidgetResizable(false);
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("web-grid"));
    m_scroll->setWidget(m_grid);
    // The page shows through between the hits.
    m_scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget(), which turns the automatic background of its widget on.
    m_grid->setAutoFillBackground(false);
    // The width of the columns comes from the viewport, which also narrows when the vertical
    // scroll bar appears without this widget being resized.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll);

    m_more = new QPushButton(this);
    m_more->setObjectName(QStringLiteral("web-more"));
    AppStyle::setButtonVariant(m_more, ButtonVariant::text);
    m_more->setCursor(Qt::PointingHandCursor);
    connect(m_more, &QPushButton::clicked, this, [this] { runSearch(false); });
    column->addWidget(m_more, 0, Qt::AlignHCenter);

    m_row = new CurrentPictureRow(m_container, this);
    column->addWidget(m_row);
}

// Sets the texts that do not depend on the search. The others (failure, source line, more button)
// are written by refresh(), which therefore runs last.
void WebPictureSearch::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_query->setPlaceholderText(texts.tileEditWebSearchHint());
    m_type->segment(0)->setText(texts.tileEditWebIllustrations());
    m_type->segment(1)->setText(texts.tileEditWebPhotos());
    // New labels change the width the segments need, so the layout has to ask for the size again.
    m_type->updateGeometry();
    m_searchButton->setToolTip(texts.tileEditWebSearch());
    m_empty->setText(texts.tileEditWebNoImages());
    refresh();
}

void WebPictureSearch::restyle()
{
    const AppPalette &palette = colors(this);
    m_queryIcon->setIcon(homeToolIcon(QStringLiteral("public"), toQColor(palette.textSecondary), kWebIconSize));
    m_searchButton->setIcon(homeToolIcon(QStringLiteral("search"), toQColor(palette.primary), kWebIconSize));
    m_failure->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(palette.error).name()));
    const QString secondary = QStringLiteral("color: %1;").arg(toQColor(palette.textSecondary).name());
    m_source->setStyleSheet(secondary);
    m_resolved->setStyleSheet(secondary);
    m_empty->setStyleSheet(secondary);
}

void WebPictureSearch::setInputs(const ContentPanelInputs &inputs, const TileEntity &currentPicture)
{
    // Stored even while hidden: showsHit() reads these inputs, so a different picture arriving
    // here is what makes an older keep() loop stop at its next check.
    m_inputs = inputs;
    m_currentPicture = currentPicture;
    // Hidden, the inputs only serve the keeping loops; the view catches up when shown.
    if (isVisible())
        refresh();
}

void WebPictureSearch::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

// Brings the widgets in line with m_state and m_inputs and starts no search, so it can be called
// repeatedly. Callers change the state first, and rebuild the cells first when the results
// changed.
void WebPictureSearch::refresh()
{
    const WebSearchState &s = m_state;
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    // Setting an equal text would still move the cursor to the end, in the middle of the person's
    // typing.
    if (m_query->text() != s.query)
        m_query->setText(s.query);
    m_type->setSelected(s.photos ? 1 : 0);
    m_searchButton->setEnabled(!s.loading);
    // Only a search with nothing to show yet gets the spinner. While a further page loads, the
    // hits stay and the more button carries the loading text.
    m_spinner->setVisible(s.loading && s.results.empty());
    m_failure->setVisible(s.failure.has_value());
    if (s.failure)
        m_failure->setText(webFailureMessage(texts, *s.failure, s.retryAfter));
    // Needs a finished search, so the text shows neither before the first one nor together with a
    // failure.
    m_empty->setVisible(!s.failure && s.searched && !s.loading && s.results.empty());
    const bool results = !s.results.empty();
    m_sourceLine->setVisible(results);
    m_scroll->setVisible(results);
    if (results) {
        m_source->setText(texts.tileEditWebSource(s.attribution));
        m_resolved->setText(s.resolvedQuery);
        m_resolved->setVisible(!s.resolvedQuery.isEmpty());
    }
    m_more->setVisible(results && s.moreAvailable);
    m_more->setEnabled(!s.loading);
    m_more->setText(s.loading ? texts.tileEditWebLoading() : texts.tileEditWebMoreResults());
    const std::optional<QString> shown = shownWebPictureId(m_inputs);
    for (WebResultCell *cell : cells()) {
        cell->setCurrent(shown && *shown == cell->hit().id);
        // While a search runs, the hits do not react.
        cell->setEnabled(!s.loading);
    }
    const bool row = m_inputs.imageSource == ImageSource::pixabay && !m_inputs.imagePath.isEmpty();
    m_row->setVisible(row);
    if (row)
        m_row->showPicture(m_currentPicture, true);
}

// Returns the cells in the order they were created, which is the order of m_state.results. Raising
// or lowering a cell would reorder the children and break the match by index in rebuildCells() and
// placeCells().
std::vector<WebResultCell *> WebPictureSearch::cells() const
{
    const QList<WebResultCell *> found = m_grid->findChildren<WebResultCell *>(QString(), Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

void WebPictureSearch::rebuildCells()
{
    const std::vector<WebResultCell *> old = cells();
    // Cells already shown for the same hits stay (a next page only adds).
    std::size_t kept = 0;
    // Counts the leading cells that still match. With 20 cells and 40 results after a second page,
    // kept is 20 and only cells 20 to 39 are created; with the results cleared it is 0 and all
    // cells go.
    while (kept < old.size() && kept < m_state.results.size() && old[kept]->hit() == m_state.results[kept])
        ++kept;
    for (std::size_t i = kept; i < old.size(); ++i) {
        old[i]->hide();
        // Taking the cell out of the grid hides it from cells() at once, which placeCells() below
        // relies on. The deletion waits for the event loop, so a cell still handling an event is
        // not destroyed under it.
        old[i]->setParent(nullptr);
        old[i]->deleteLater();
    }
    const QString token = MediaStorageService::authToken();
    for (std::size_t i = kept; i < m_state.results.size(); ++i) {
        const WebImageResult &hit = m_state.results[i];
        auto *cell = new WebResultCell(hit, hit.thumbnailUrl(token), m_grid);
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { selectHit(cell->hit()); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        cell->show();
    }
    placeCells();
}

void WebPictureSearch::placeCells()
{
    const int width = m_scroll->viewport()->width();
    // A viewport 400 px wide gives (400 - 3 * 8) / 4 = 94 px a cell; the lower limit keeps the
    // size positive before the first layout.
    const int cell = std::max(1, (width - (kGridColumns - 1) * kGridSpacing) / kGridColumns);
    const std::vector<WebResultCell *> all = cells();
    // Rounds up, so a partly filled row counts: 5 hits make 2 rows and, at 94 px, a height of 2 *
    // 102 - 8 = 196. With no hits the sum is -8, which the maximum turns into 0.
    const int rows = int((all.size() + kGridColumns - 1) / kGridColumns);
    m_grid->resize(width, std::max(0, rows * (cell + kGridSpacing) - kGridSpacing));
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int column = int(i % kGridColumns);
        const int row = int(i / kGridColumns);
        // No layout manages the grid, so right-to-left is mirrored by hand: the first hit goes to
        // column 3 and the fourth to column 0.
        const int visualColumn = rightToLeft ? kGridColumns - 1 - column : column;
        all[i]->setGeometry(visualColumn * (cell + kGridSpacing), row * (cell + kGridSpacing), cell, cell);
    }
}

bool WebPictureSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeCells();
    return QWidget::eventFilter(watched, event);
}

void WebPictureSearch::searchWordOnce(const QString &word)
{
    // A search that failed counts as well, since `searched` is set when it starts. If runSearch()
    // turns the word down for lack of a service, the flag stays false and a later call tries
    // again.
    if (m_state.searched || word.trimmed().isEmpty())
        return;
    m_state.query = word.trimmed();
    refresh();
    runSearch(true);
}

void WebPictureSearch::setPhotos(bool photos)
{
    m_state.photos = photos;
    if (!m_state.query.trimmed().isEmpty())
        runSearch(true);
    else
        refresh();
}

// A running search does not block a new one; the generation counter in search() lets the newest
// win. Without a service or with a blank query nothing changes, not even the view.
void WebPictureSearch::runSearch(bool reset)
{
    if (!m_container.read(imageSearchServiceProvider) || m_state.query.trimmed().isEmpty())
        return;
    startOwned(search(reset), this);
}

QCoro::Task<> WebPictureSearch::search(bool reset)
{
    const std::shared_ptr<ImageSearchService> service = m_container.read(imageSearchServiceProvider);
    const QString query = m_state.query.trimmed();
    // The stored page only moves on with an answer, so after page 2 fails the next try asks for
    // page 2 again and no page is skipped.
    const int page = reset ? 1 : m_state.page + 1;
    // Query, type and generation are copied before the wait, because the person can change the
    // state while the request runs.
    const int generation = ++m_state.generation;
    const bool photos = m_state.photos;
    m_state.loading = true;
    m_state.failure.reset();
    m_state.retryAfter.reset();
    m_state.searched = true;
    // The old hits go before the request, so they never stand under a new query. The cells are
    // rebuilt first because refresh() walks through them.
    if (reset) {
        m_state.results.clear();
        rebuildCells();
    }
    refresh();

    QPointer<WebPictureSearch> self(this);
    std::optional<ImageSearchPage> answer;
    std::optional<ImageSearchException> refused;
    bool failed = false;
    try {
        QCoro::Task<ImageSearchPage> searching = service->search(query, page, webImageType(photos));
        answer = co_await searching;
    } catch (const ImageSearchException &error) {
        refused = error;
    } catch (const std::exception &error) {
        failed = true;
        // The query is what the person typed: it stays out of the log.
        DebugLogService::shared().log(QStringLiteral("Web image search error: "), error);
    }
    // An outdated answer leaves everything alone, `loading` included, since that flag now belongs
    // to the newer search.
    if (!self || generation != self->m_state.generation)
        co_return;
    WebSearchState &s = self->m_state;
    s.loading = false;
    if (refused) {
        s.failure = refused->failure();
        s.retryAfter = refused->retryAfter();
    } else if (failed) {
        s.failure = ImageSearchFailure::unavailable;
    } else {
        const QString token = MediaStorageService::authToken();
        // Done before rebuildCells() creates the new cells, so the hint is in place by the time
        // one of these hits can be picked.
        for (const WebImageResult &hit : answer->hits)
            PixabayImage::registerThumbHint(hit.id, hit.thumbnailUrl(token));
        s.page = answer->page;
        if (reset)
            s.results = answer->hits;
        else
            s.results.insert(s.results.end(), answer->hits.begin(), answer->hits.end());
        // A guess from the page's length: 20 hits offer another page, 19 do not. If the results
        // end exactly on a full page, the next one arrives empty, adds nothing and removes the
        // button.
        s.moreAvailable = int(answer->hits.size()) >= kWebSearchPageSize;
        s.resolvedQuery = answer->resolvedQuery;
        s.attribution = answer->attribution;
        if (std::shared_ptr<AnalyticsService> analytics = self->m_container.read(analyticsServiceProvider))
            startOwned(analytics->webImageSearched(webImageType(photos), AnalyticsService::Number(answer->hits.size())),
                       self);
        // Must come after the results are stored and before refresh(), which marks the current hit
        // among the new cells and enables them.
        self->rebuildCells();
    }
    self->refresh();
}

void WebPictureSearch::selectHit(const WebImageResult &hit)
{
    if (!m_container.read(imageSearchServiceProvider) || m_state.loading)
        return;
    // Taken before changed() is emitted, since the receiver may call setInputs() at once and the
    // former picture would then be lost.
    const WebPictureRollback previous = WebPictureRollback::of(m_inputs);
    if (m_state.failure) {
        m_state.failure.reset();
        m_state.retryAfter.reset();
    }
    emit changed(webPictureChange(hit.id));
    if (std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
        startOwned(analytics->webImageSelected(hit.provider, m_inputs.tileId), this);
    auto loop = std::make_shared<SaveLoop>();
    loop->id = hit.id;
    // Only finished loops are dropped. One still running for an earlier pick stays, so
    // settleSave() can find it if its picture is shown again.
    std::erase_if(m_loops, [](const std::shared_ptr<SaveLoop> &old) { return old->done.isDone(); });
    m_loops.push_back(loop);
    refresh();
    // Started after the loop is listed, so settleSave() can find it from the first moment on.
    startOwned(keep(hit, previous, loop), this);
}

bool WebPictureSearch::showsHit(const QString &id) const
{
    const std::optional<QString> shown = shownWebPictureId(m_inputs);
    return shown && *shown == id.trimmed();
}

// Tries to save the hit, waiting 2 s and then 5 s between attempts unless the backend asks for
// longer. The hit, the rollback and the loop are held by the coroutine itself, because the cell
// and the widget may be gone before it ends.
QCoro::Task<> WebPictureSearch::keep(WebImageResult hit, WebPictureRollback previous, std::shared_ptr<SaveLoop> loop)
{
    const std::shared_ptr<ImageSearchService> service = m_container.read(imageSearchServiceProvider);
    QPointer<WebPictureSearch> self(this);
    for (int attempt = 1; attempt <= kWebSaveAttempts; ++attempt) {
        // The value that stands for errors other than ImageSearchException; those are tried again
        // like any failure except `blocked`.
        ImageSearchFailure failure = ImageSearchFailure::unavailable;
        std::optional<int> retryAfter;
        try {
            QCoro::Task<QString> saving = service->save(hit);
            co_await saving;
            loop->done.complete();
            co_return;
        } catch (const ImageSearchException &error) {
            failure = error.failure();
            retryAfter = error.retryAfter();
        } catch (const std::exception &error) {
            DebugLogService::shared().log(QStringLiteral("Web image save error: "), error);
        }
        // A blocked hit ends the loop on the first attempt, as asking again is pointless; other
        // failures end it on the third.
        if (failure == ImageSearchFailure::blocked || attempt == kWebSaveAttempts) {
            // Only the loop of the picture still shown puts the old one back.
            if (self && self->showsHit(hit.id)) {
                emit self->changed(previous.change());
                self->m_state.failure = failure;
                self->m_state.retryAfter = retryAfter;
                self->refresh();
            }
            break;
        }
        co_await waitOnUiClock(webSaveRetryWait(attempt, retryAfter));
        // Closed, or another picture since: this loop ends without touching the tile.
        if (!self || !self->showsHit(hit.id))
            break;
    }
    // Completed only after the rollback was emitted, so a waiting settleSave() finds the former
    // picture back. It runs even when the widget is gone, so that no waiter hangs.
    loop->done.complete();
}

QCoro::Task<bool> WebPictureSearch::settleSave()
{
    const std::optional<QString> shown = shownWebPictureId(m_inputs);
    if (!shown)
        co_return true;
    std::shared_ptr<SaveLoop> running;
    // The search goes on to the end, so when the same picture was picked twice the newest
    // unfinished loop is the one awaited.
    for (const std::shared_ptr<SaveLoop> &loop : m_loops)
        if (loop->id == *shown && !loop->done.isDone())
            running = loop;
    if (!running)
        co_return true;
    QPointer<WebPictureSearch> self(this);
    // A copy of its own, as m_loops may be pruned or destroyed with the widget during the wait.
    Completion done = running->done;
    co_await done;
    // Also false when the editor was closed or another picture was chosen during the wait.
    co_return self && self->showsHit(*shown);
}

void WebPictureSearch::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
    // Texts and colours are looked up through this widget, so a new parent calls for both again.
    case QEvent::ParentChange:
        retranslate();
        restyle();
        break;
    case QEvent::StyleChange:
        restyle();
        break;
    case QEvent::LayoutDirectionChange:
        // The cells are positioned by hand, so nothing else would mirror them.
        placeCells();
        break;
    default:
        break;
    }
}

} // namespace kivoru
