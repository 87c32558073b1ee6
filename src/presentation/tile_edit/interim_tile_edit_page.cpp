/*
 * Builds a form page that edits one tile in memory and hands its answer to the router at most
 * once. The constructor fills the fields from the request, and the find button searches the
 * catalogue and keeps the first hit until the word is edited. Saving turns the fields into a tile
 * and pops the page with it, deleting pops with the tile's id, and cancelling pops with nothing.
 * The opener at the end pushes the page and returns the router's task for that answer. On the
 * first show a cover is laid over the page and redrawn by the opening animation until it is
 * deleted.
 */
#include "presentation/tile_edit/interim_tile_edit_page.h"

#include "core/uuid.h"
#include "data/providers/catalog_providers.h"
#include "platform/owned_task.h"
#include "presentation/board/entry_cover.h"
#include "presentation/board_edit/grid_placement.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace kivoru {

namespace {

// A coroutine, so that the opener can return the same task type when it finds no router as when it
// pushes a page.
QCoro::Task<std::optional<TileEditResult>> noTileEditResult()
{
    co_return std::nullopt;
}

// The catalogue and the word are taken by value: they live in the coroutine's frame and stay valid
// across the await, even when the page has gone or its field has changed.
QCoro::Task<std::optional<ImageSuggestion>> catalogPictureFor(std::shared_ptr<AacImageProvider> catalog, QString word)
{
    const std::vector<ImageSuggestion> found = co_await catalog->searchImageChoices(word, std::nullopt, 0);
    // front() on an empty vector is undefined, so a search without hits has to leave here.
    if (found.empty())
        co_return std::nullopt;
    co_return found.front();
}

} // namespace

InterimTileEditPage::InterimTileEditPage(ProviderContainer *container, TileEditRequest request, QWidget *parent)
    : QWidget(parent), m_container(container), m_request(std::move(request))
{
    setObjectName(QStringLiteral("InterimTileEditPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(16);
    m_title = new QLabel(this);
    m_title->setFont(appFont(22, 700));
    layout->addWidget(m_title);

    auto *form = new QFormLayout;
    m_wordLabel = new QLabel(this);
    m_word = new QLineEdit(this);
    m_word->setObjectName(QStringLiteral("tileEditWord"));
    form->addRow(m_wordLabel, m_word);
    auto *pictureRow = new QHBoxLayout;
    m_find = new QPushButton(this);
    m_find->setObjectName(QStringLiteral("tileEditFindPicture"));
    m_pictureNote = new QLabel(this);
    pictureRow->addWidget(m_find);
    pictureRow->addWidget(m_pictureNote, 1);
    form->addRow(pictureRow);
    m_columnSpanLabel = new QLabel(this);
    m_columnSpan = new QSpinBox(this);
    m_columnSpan->setObjectName(QStringLiteral("tileEditColumnSpan"));
    form->addRow(m_columnSpanLabel, m_columnSpan);
    m_rowSpanLabel = new QLabel(this);
    m_rowSpan = new QSpinBox(this);
    m_rowSpan->setObjectName(QStringLiteral("tileEditRowSpan"));
    form->addRow(m_rowSpanLabel, m_rowSpan);
    layout->addLayout(form);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("tileEditDelete"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("tileEditCancel"));
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("tileEditSave"));
    m_save->setDefault(true);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // The spans reach at most to the grid's last column and row from the tile's cell.
    const int column = std::clamp(m_request.gridColumn, 0, std::max(0, m_request.gridColumns - 1));
    // The inner max keeps the clamp's upper bound from falling below 0 when the grid has no rows;
    // std::clamp needs its bounds in order.
    const int row = std::clamp(m_request.gridRow, 0, std::max(0, m_request.gridRows - 1));
    // With 6 columns and a tile in column 4 the span may go up to 6 - 4 = 2. A request for column
    // 9 is first clamped to 5, which leaves a span of 1.
    m_columnSpan->setRange(1, std::max(1, m_request.gridColumns - column));
    m_rowSpan->setRange(1, std::max(1, m_request.gridRows - row));
    // The values come after the ranges because a spin box cuts a value to its current range: a
    // stored span of 3 with 2 columns left shows as 2, and saving then stores 2. For a new tile
    // the range lifts the initial 0 to 1.
    if (const TileEntityPtr &tile = m_request.tile) {
        m_word->setText(tile->wordHebrew);
        m_columnSpan->setValue(tile->gridColumnSpan);
        m_rowSpan->setValue(tile->gridRowSpan);
    }
    m_delete->setVisible(m_request.tile != nullptr);

    connect(m_find, &QPushButton::clicked, this, &InterimTileEditPage::findPicture);
    // textEdited is sent for the person's typing but not for setText(), so filling the field from
    // code leaves a chosen picture in place.
    connect(m_word, &QLineEdit::textEdited, this, [this] {
        // A picture found for another word no longer fits.
        m_picture.reset();
        m_pictureNote->clear();
    });
    // The tile is built at the click, so it carries the field values and the time of that moment.
    connect(m_save, &QPushButton::clicked, this, [this] { close(TileEditResult(TileEditSaved{tileToSave()})); });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_request.tile)
            close(TileEditResult(TileEditDeleted{m_request.tile->id}));
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(std::nullopt); });

    m_opening = new QVariantAnimation(this);
    m_opening->setStartValue(0.0);
    m_opening->setEndValue(1.0);
    m_opening->setDuration(kOpeningMs);
    m_opening->setEasingCurve(QEasingCurve::OutCubic);
    // Each step hands the cover a fresh picture of the page and the eased progress between 0 and
    // 1. The cover is held by a guarded pointer, as it may not exist.
    connect(m_opening, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_cover)
            m_cover->setFrame(grab(), value.toDouble(), palette().color(QPalette::Window));
    });
    // Deleting a null pointer does nothing, and the QPointer clears itself once the cover is gone.
    connect(m_opening, &QVariantAnimation::finished, this, [this] { delete m_cover.data(); });
    retranslate();
}

InterimTileEditPage::~InterimTileEditPage() = default;

// The picture note is left out here: choosePicture() and findPicture() write it in the language of
// their moment.
void InterimTileEditPage::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_title->setText(m_request.tile ? texts.tileEditEditTitle() : texts.tileEditNewTitle());
    m_wordLabel->setText(texts.tileEditWordLabel());
    m_find->setText(texts.tileEditFindPicture());
    m_columnSpanLabel->setText(texts.tileEditColumnSpanLabel());
    m_rowSpanLabel->setText(texts.tileEditRowSpanLabel());
    m_save->setText(texts.commonSave());
    m_delete->setText(texts.commonDelete());
    m_cancel->setText(texts.commonCancel());
}

void InterimTileEditPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void InterimTileEditPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it becomes visible again, so only the first one may
    // make the cover and start the opening.
    if (m_opened)
        return;
    m_opened = true;
    // Made before the router placed it: its texts take the language of the window it is in now.
    retranslate();
    m_cover = new EntryCover(this);
    // The cover is in no layout, so its geometry is set by hand, and as a child made while the
    // page is already being shown it needs its own show().
    m_cover->setGeometry(rect());
    m_cover->setFrame(QPixmap(), 0, palette().color(QPalette::Window));
    m_cover->show();
    m_cover->raise();
    m_opening->start();
}

// Only remembers the picture; the tile gets it when tileToSave() copies its path and ids.
void InterimTileEditPage::choosePicture(const ImageSuggestion &picture)
{
    m_picture = picture;
    m_pictureNote->setText(l10nOr(this, AppLanguage::he).tileEditPictureFound());
}

void InterimTileEditPage::findPicture()
{
    const QString word = m_word->text().trimmed();
    if (word.isEmpty() || !m_container)
        return;
    continueWith(catalogPictureFor(m_container->read(aacImageProvider), word), this,
                 [this, word](std::optional<ImageSuggestion> found) {
                     // The person may have typed on while the search ran: an answer for "dog" must
                     // not land on a field that now says "cat". Both sides are trimmed, so an
                     // added space does not discard it.
                     if (m_word->text().trimmed() != word)
                         return;
                     if (found)
                         choosePicture(*found);
                     else
                         m_pictureNote->setText(l10nOr(this, AppLanguage::he).tileEditNoPictureFound());
                 });
}

TileEntity InterimTileEditPage::tileToSave() const
{
    // One reading of the clock serves both stamps, so a new tile's created and updated times are
    // equal.
    const DateTime now = DateTime::now();
    const int columnSpan = m_columnSpan->value();
    const int rowSpan = m_rowSpan->value();
    const QString word = m_word->text().trimmed();
    TileEntityChanges changes{
        .wordHebrew = word, .gridColumnSpan = columnSpan, .gridRowSpan = rowSpan, .updatedAt = now};
    // The picture fields are filled only for a picture chosen on this page; otherwise the change
    // set says nothing about them.
    if (m_picture) {
        changes.imageSource = ImageSource::arasaac;
        changes.imagePath = m_picture->imagePath;
        changes.kivoruId = m_picture->kivoruId;
        changes.arasaacId = m_picture->arasaacId;
    }
    if (m_request.tile)
        return m_request.tile->copyWith(changes);

    // Starting from -1 gives the first tile of an empty board number 0. With sort orders 0, 1 and
    // 5 the new tile gets 6; gaps are not filled.
    int highest = -1;
    for (const TileEntityPtr &tile : m_request.tiles)
        highest = std::max(highest, tile->sortOrder);
    // The spans go in together with the cell, because whether a tile fits inside the grid depends
    // on both.
    const GridCell cell = GridPlacement::clampToBounds(m_request.gridColumn, m_request.gridRow, columnSpan, rowSpan,
                                                       m_request.gridColumns, m_request.gridRows);
    TileEntity fresh{.id = newUuidV4(),
                     .boardId = m_request.boardId,
                     .wordHebrew = word,
                     .source = QStringLiteral("manual"),
                     .gridColumn = cell.column,
                     .gridRow = cell.row,
                     .sortOrder = highest + 1,
                     .createdAt = now,
                     .updatedAt = now};
    return fresh.copyWith(changes);
}

void InterimTileEditPage::close(std::optional<TileEditResult> result)
{
    // A second click while the page is leaving must not pop the router again, which could take
    // away the page below.
    if (m_closed)
        return;
    m_closed = true;
    if (Router *router = Router::of(this)) {
        if (result)
            router->pop(*result);
        else
            router->pop();
    }
}

TileEditOpener interimTileEditOpener(QWidget *context, ProviderContainer *container)
{
    // The function may be called long after it was made, so the context is held by a guarded
    // pointer. The container is a plain pointer and has to outlive both the function and the pages
    // it opens.
    return [context = QPointer<QWidget>(context), container](TileEditRequest request) {
        Router *router = context ? Router::of(context) : nullptr;
        if (!router)
            return noTileEditResult();
        return router->pushPage<TileEditResult>(new InterimTileEditPage(container, std::move(request)),
                                                QStringLiteral("tileEdit"));
    };
}

} // namespace kivoru
