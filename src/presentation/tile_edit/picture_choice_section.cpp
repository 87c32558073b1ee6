/*
 * Lets the person choose a tile's picture through five chips: catalogue search, web search,
 * upload, clip and none. The section does not edit the tile: a choice leaves as a `changed` signal
 * carrying a TileContentChange, and the tile's new state comes back in through setInputs(). A
 * tapped chip stores a mode, which until then is derived from the inputs, and refresh() works out
 * from it which panel shows. Slow look-ups run as coroutines, and answers that come too late are
 * dropped by a guarded pointer, a mode check or a count of searches. The free functions at the top
 * draw the chip icons and ask the catalogue and the media storage, turning failures into an empty
 * optional.
 */
#include "presentation/tile_edit/picture_choice_section.h"

#include "core/date_time.h"
#include "core/l10n/app_localizations.h"
#include "data/providers/catalog_providers.h"
#include "data/providers/media_providers.h"
#include "data/providers/picture_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/media_storage_service.h"
#include "data/services/word_overrides.h"
#include "domain/script_detector.h"
#include "platform/owned_task.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/tile_edit/animation_panel.h"
#include "presentation/tile_edit/clip_rules.h"
#include "presentation/tile_edit/previous_images_sheet.h"
#include "presentation/tile_edit/web_picture_search.h"
#include "presentation/tiles/tile_image.h"
#include "presentation/widgets/centred_icon_button.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/horizontal_overflow_scroller.h"
#include "presentation/widgets/line_edit_direction.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <QSignalBlocker>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <exception>

namespace kivoru {

namespace {

constexpr int kChipGap = 8;
constexpr int kContentGap = 8;
constexpr double kModeChipRadius = 12;
constexpr int kButtonIconSize = 20;

// A stand-in tile for the picture views: the catalogue resolves it through the active pack.
TileEntity pictureTile(const QString &tileId, WordCategory category, const QString &path, std::optional<int> kivoruId,
                       std::optional<int> arasaacId, bool pinned)
{
    static const DateTime made = DateTime::fromFields({.year = 2000, .month = 1, .day = 1});
    TileEntity tile;
    tile.id = tileId;
    tile.wordCategory = category;
    // currentPictureTile() replaces this source with the tile's real one; the search hits keep it.
    tile.imageSource = ImageSource::arasaac;
    tile.imagePath = path;
    tile.kivoruId = kivoruId;
    tile.arasaacId = arasaacId;
    tile.imagePinned = pinned;
    tile.createdAt = made;
    tile.updatedAt = made;
    return tile;
}

QString chipIconName(ImageChip chip)
{
    switch (chip) {
    case ImageChip::search:
        return QStringLiteral("search");
    case ImageChip::web:
        return QStringLiteral("travel_explore");
    case ImageChip::external:
        return QStringLiteral("photo_camera");
    // chipIcon() draws these two itself and never asks for their name; the fallback only gives the
    // function a value for them.
    case ImageChip::video:
    case ImageChip::none:
        break;
    }
    return QStringLiteral("image");
}

// A strip of film with a play mark.
void paintFilmIcon(QPainter &painter, const QRectF &box, const QColor &color)
{
    // The icon is laid out on 24 units, so it scales with its box. In a box of 24 the frame runs
    // from 3 to 21 across; in a box of 20 a unit is 0.83 and the same edges lie at 2.5 and 17.5.
    const double unit = box.width() / 24.0;
    const QRectF frame = box.adjusted(3 * unit, 5 * unit, -3 * unit, -5 * unit);
    painter.setPen(QPen(color, 2 * unit));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 2 * unit, 2 * unit);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The film's holes: three along the top and three along the bottom, starting 4, 10 and 16
    // units from the frame's left edge.
    for (int i = 0; i < 3; ++i) {
        const double x = frame.left() + (4 + i * 6) * unit;
        painter.drawRect(QRectF(x, frame.top() + 1.5 * unit, 2 * unit, 1.5 * unit));
        painter.drawRect(QRectF(x, frame.bottom() - 3 * unit, 2 * unit, 1.5 * unit));
    }
    QPolygonF play;
    play << QPointF(box.center().x() - 2 * unit, box.center().y() - 2.5 * unit)
         << QPointF(box.center().x() + 3 * unit, box.center().y())
         << QPointF(box.center().x() - 2 * unit, box.center().y() + 2.5 * unit);
    painter.drawPolygon(play);
}

QIcon chipIcon(ImageChip chip, const QColor &color, int size)
{
    if (chip != ImageChip::video && chip != ImageChip::none)
        return homeToolIcon(chipIconName(chip), color, size);
    // The pixmap has twice the pixels and says so through its pixel ratio, so the painter goes on
    // in logical sizes while the icon stays sharp on dense screens: an icon of 24 gets 48 x 48
    // pixels.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size, size);
    if (chip == ImageChip::video) {
        paintFilmIcon(painter, box, color);
    } else {
        // A picture crossed out.
        homeToolIcon(QStringLiteral("image"), color, size).paint(&painter, box.toRect());
        painter.setPen(QPen(color, size / 12.0, Qt::SolidLine, Qt::RoundCap));
        // The line stops short of the corners so that its round ends are not cut off. At size 24
        // it starts at 2.88 with a pen 2 wide, so the end reaches back to about 1.9.
        painter.drawLine(QPointF(size * 0.12, size * 0.12), QPointF(size * 0.88, size * 0.88));
    }
    // The painter has to let go of the pixmap before the icon takes its copy.
    painter.end();
    return QIcon(pixmap);
}

QString chipLabel(const AppLocalizations &texts, ImageChip chip)
{
    switch (chip) {
    case ImageChip::search:
        return texts.tileEditImageSymbols();
    case ImageChip::web:
        return texts.tileEditImageWeb();
    case ImageChip::external:
        return texts.tileEditImageUpload();
    case ImageChip::video:
        return texts.tileEditImageVideo();
    case ImageChip::none:
        break;
    }
    return texts.tileEditImageNone();
}

// The catalogue hits of a search, limited to the own pictograms when the built-in pack is in
// use; none when the search failed.
QCoro::Task<std::optional<std::vector<ImageSuggestion>>> searchSymbols(ProviderContainer *container, QString query)
{
    try {
        // The shared pointer lives in the coroutine's frame and keeps the catalogue alive across
        // both awaits. The container is not read again after the first of them.
        std::shared_ptr<AacImageProvider> catalogue = container->read(aacImageProvider);
        if (!catalogue)
            co_return std::nullopt;
        std::optional<QSet<int>> ownIds;
        if (container->read(effectiveImagePackIdProvider) == QStringLiteral("kivoru")) {
            QCoro::Task<QSet<int>> loading = container->read(kivoruPictogramIdsProvider.future());
            ownIds = co_await loading;
        }
        QCoro::Task<std::vector<ImageSuggestion>> searching = catalogue->searchImageChoices(query, ownIds);
        std::vector<ImageSuggestion> hits = co_await searching;
        // An empty list is an answer too and empties the strip. None means there was no answer,
        // and startSymbolSearch() then leaves the earlier hits standing.
        co_return hits;
    } catch (const std::exception &error) {
        // The query is what the person typed: it stays out of the log.
        DebugLogService::shared().log(QStringLiteral("[TileEdit] The picture search failed"), error,
                                      QStringLiteral("warn"));
    }
    co_return std::nullopt;
}

// The picture matched from a word: the override's, else the first catalogue hit (no picture
// when there is none); none when the look-up failed.
QCoro::Task<std::optional<TileContentChange>> matchTextPicture(std::shared_ptr<WordOverrides> overrides,
                                                               std::shared_ptr<AacImageProvider> catalogue,
                                                               QString word, QString category)
{
    if (overrides) {
        try {
            QCoro::Task<std::optional<OverrideImage>> asking = overrides->imageFor(word, category);
            const std::optional<OverrideImage> image = co_await asking;
            // An override settles the match without a catalogue search; a word without one goes on
            // to the catalogue below. The last argument is false for a picture matched
            // automatically, while pickSymbol() passes true for one the person picked.
            if (image)
                co_return cataloguePictureChange(image->path, image->kivoruId, image->arasaacId, false);
        } catch (const std::exception &error) {
            // A malformed override: the catalogue still answers.
            DebugLogService::shared().log(QStringLiteral("[TileEdit] The picture override look-up failed"), error,
                                          QStringLiteral("warn"));
        }
    }
    if (!catalogue)
        co_return std::nullopt;
    try {
        QCoro::Task<std::vector<ImageSuggestion>> searching = catalogue->searchImages(word);
        const std::vector<ImageSuggestion> hits = co_await searching;
        // A search that worked but found nothing still gives a change, so a picture that belonged
        // to another word goes away. A search that failed gives none, and autoMatchImageFromText()
        // then emits nothing.
        if (hits.empty())
            co_return noPictureChange(false);
        const ImageSuggestion &first = hits.front();
        co_return cataloguePictureChange(first.imagePath, first.kivoruId, first.arasaacId, false);
    } catch (const std::exception &error) {
        DebugLogService::shared().log(QStringLiteral("[TileEdit] The picture match failed"), error,
                                      QStringLiteral("warn"));
    }
    co_return std::nullopt;
}

// The media storage's pick; a failure that reaches here is logged and gives nothing.
QCoro::Task<std::optional<QString>> pickPicture(std::shared_ptr<MediaStorageService> media, PickSource source)
{
    // The service is held by value, so it lives for as long as the gallery or camera takes to
    // answer.
    try {
        QCoro::Task<std::optional<QString>> picking =
            source == PickSource::camera ? media->takePhoto() : media->pickImageFromGallery();
        std::optional<QString> path = co_await picking;
        co_return path;
    } catch (const std::exception &error) {
        DebugLogService::shared().log(source == PickSource::camera ? QStringLiteral("Camera error: ")
                                                                   : QStringLiteral("Image pick error: "),
                                      error);
    }
    co_return std::nullopt;
}

} // namespace

// --- Chips --------------------------------------------------------------------------------------

PictureModeChip::PictureModeChip(ImageChip chip, QWidget *parent) : QAbstractButton(parent), m_chip(chip)
{
    setCursor(Qt::PointingHandCursor);
    // A tap on a chip leaves the keyboard focus where it was, for example in the search field; Tab
    // still reaches the chips.
    setFocusPolicy(Qt::TabFocus);
}

void PictureModeChip::setMarked(bool marked)
{
    // refresh() sets the mark on all the chips each time, so a chip whose mark stays the same
    // skips the repaint.
    if (marked == m_marked)
        return;
    m_marked = marked;
    update();
}

void PictureModeChip::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // sizeHint() depends on the compact state, so the layout has to ask again. The mark changes
    // only the painting, and setMarked() does without this.
    updateGeometry();
    update();
}

QSize PictureModeChip::sizeHint() const
{
    // The label is measured in the medium weight even when the chip is marked, so marking does not
    // widen the chip and shift the row. Of the 20 added to the text paintEvent() uses 8 as
    // margins, which leaves 12 for the heavier weight. In the large form a label 45.3 wide gives
    // max(72, 46 + 20) = 72, and one 70 wide gives 90.
    const QFont label = appFont(m_compact ? 11 : 12, QFont::Medium);
    const double text = QFontMetricsF(label).horizontalAdvance(this->text());
    const int width = std::max(m_compact ? 60 : 72, int(std::ceil(text)) + 20);
    return {width, m_compact ? 52 : 64};
}

void PictureModeChip::paintEvent(QPaintEvent *)
{
    // The colours are looked up at each paint, so after a change of theme a chip needs no more
    // than a repaint.
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int border = m_marked ? 2 : 1;
    // A pen is centred on its path, so half of it would fall outside the widget and be cut. The
    // outline moves in by that half: 1 for the border of 2, 0.5 for the border of 1.
    const double inset = border / 2.0;
    const QRectF outline = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QColor fill = m_marked ? toQColor(withAlpha(palette.primary, 31)) : toQColor(palette.surface);
    if (isDown())
        fill = toQColor(withAlpha(palette.primary, 60));
    painter.setPen(QPen(toQColor(m_marked ? palette.primary : palette.border), border));
    painter.setBrush(fill);
    painter.drawRoundedRect(outline, kModeChipRadius, kModeChipRadius);

    const QColor ink = toQColor(m_marked ? palette.primary : palette.textPrimary);
    const int iconSize = m_compact ? 20 : 24;
    const double top = m_compact ? 7 : 9;
    const QRectF iconBox((width() - iconSize) / 2.0, top, iconSize, iconSize);
    chipIcon(m_chip, ink, iconSize).paint(&painter, iconBox.toRect());
    const QFont label = appFont(m_compact ? 11 : 12, m_marked ? QFont::DemiBold : QFont::Medium);
    painter.setFont(label);
    painter.setPen(ink);
    const QRectF textBox(4, iconBox.bottom() + 3, width() - 8, QFontMetricsF(label).height());
    // The marked weight can be wider than what sizeHint() measured, and the layout may give less
    // than it asked for, so the text is shortened to fit.
    const QString shown = QFontMetricsF(label).elidedText(text(), Qt::ElideRight, textBox.width());
    QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    // The direction comes from the label's own script, not from the interface, so a Latin word in
    // a Hebrew interface still reads from left to right.
    option.setTextDirection(scriptDirectionOf(shown));
    painter.drawText(textBox, shown, option);
}

// --- Search hits --------------------------------------------------------------------------------

SymbolResultEntry::SymbolResultEntry(ProviderContainer &container, ImageSuggestion hit, const QString &tileId,
                                     WordCategory category, QWidget *parent)
    : QAbstractButton(parent), m_hit(std::move(hit))
{
    // The exact pictogram of the hit, not the person's preferred variant of its concept.
    m_picture = new CatalogTileImage(
        container, pictureTile(tileId, category, m_hit.imagePath, m_hit.kivoruId, m_hit.arasaacId, true),
        TilePictureKind::placeholderPicture, this);
    // The picture is a child lying over the button. Letting mouse events through makes a press on
    // the picture a press on the entry.
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->setGeometry((kWidth - kPictureSize) / 2, 4, kPictureSize, kPictureSize);
    // The id names the entry when the hit has one, so a hit with id 42 becomes "symbol-id:42";
    // other hits are named by their path.
    setObjectName(m_hit.kivoruId ? QStringLiteral("symbol-id:%1").arg(*m_hit.kivoruId)
                                 : QString(QStringLiteral("symbol-path:") + m_hit.imagePath));
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_hit.word);
    // The 4 is the gap above the picture and the 24 the strip for the word. paintEvent() uses the
    // middle 20 of that strip, leaving 2 free above and 2 below, so the numbers there have to
    // change together with these.
    setFixedSize(kWidth, kPictureSize + 4 + 24);
}

void SymbolResultEntry::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(withAlpha(palette.primary, isDown() ? 50 : 24)));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    const QFont font = appFont(12, QFont::Normal);
    painter.setFont(font);
    painter.setPen(toQColor(palette.textPrimary));
    const QRectF textBox(4, kPictureSize + 6, width() - 8, height() - kPictureSize - 8);
    const QString shown = QFontMetricsF(font).elidedText(m_hit.word, Qt::ElideRight, textBox.width());
    QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(scriptDirectionOf(m_hit.word));
    painter.drawText(textBox, shown, option);
}

// --- Current picture ----------------------------------------------------------------------------

CurrentPictureRow::CurrentPictureRow(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_reset(new QToolButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // An empty tile fills the place until the first showPicture().
    m_picture = new TileImage(container, TileEntity{}, TileAnimationContext::still, nullptr, this);
    m_picture->setObjectName(QStringLiteral("tile-edit-picture"));
    m_picture->setFixedSize(kBoxSize, kBoxSize);
    row->addWidget(m_picture);
    m_label->setFont(appFont(14, QFont::Medium));
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    m_reset->setObjectName(QStringLiteral("tile-edit-picture-reset"));
    m_reset->setAutoRaise(true);
    m_reset->setIconSize(QSize(24, 24));
    m_reset->setFixedSize(40, 40);
    m_reset->setCursor(Qt::PointingHandCursor);
    connect(m_reset, &QToolButton::clicked, this, &CurrentPictureRow::resetRequested);
    row->addWidget(m_reset);
    retranslate();
}

void CurrentPictureRow::showPicture(const TileEntity &tile, bool active)
{
    // refresh() comes here even when only the mode has changed; comparing first leaves a picture
    // that is already on show alone.
    if (!(tile == m_picture->tile()))
        m_picture->setTile(tile);
    m_active = active;
    m_reset->setEnabled(active);
    // The label and the colour of the reset icon follow m_active, so this has to run after it is
    // set.
    retranslate();
}

void CurrentPictureRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The texts and colours are looked up from this widget's place, so a new parent can change
    // them just as a new language or style can.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::StyleChange || event->type() == QEvent::EnabledChange)
        retranslate();
}

void CurrentPictureRow::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_label->setText(m_active ? texts.tileEditSelectedImage() : texts.tileEditCurrentImage());
    m_reset->setToolTip(texts.tileEditImageReset());
    const AppPalette &palette = colors(this);
    m_reset->setIcon(homeToolIcon(QStringLiteral("refresh"),
                                  toQColor(m_active ? palette.primary : withAlpha(palette.textSecondary, 110)), 24));
}

// --- Section ------------------------------------------------------------------------------------

PictureChoiceSection::PictureChoiceSection(ProviderContainer &container, const ContentPanelInputs &inputs,
                                           const QString &word, const QString &initialWord, QWidget *parent)
    : QWidget(parent), m_container(container), m_inputs(inputs), m_word(word), m_initialWord(initialWord.trimmed())
{
    setObjectName(QStringLiteral("tile-edit-picture-choice"));
    // As tall as its content: a short window scrolls the panel rather than pressing it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // This has to come first: the listener, retranslate() and refresh() all use the widgets made
    // here.
    build();
    // The button for earlier images shows only while the bank holds some, so a change of the bank
    // has to refresh the section.
    m_bankWatch = container.listen(customImageBankProvider, [this](const auto &, const auto &) { refresh(); });
    retranslate();
    refresh();
}

PictureChoiceSection::~PictureChoiceSection()
{
    // Once the section goes, nobody is left to take a pick from an open sheet, so the sheet is
    // closed with it.
    if (m_sheet)
        m_sheet->finish();
}

void PictureChoiceSection::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kContentGap);

    // The chips, in one sideways row.
    m_chipRow = new HorizontalOverflowScroller(HorizontalOverflowScroller::kDefaultFadeWidth, this);
    m_chipRow->setObjectName(QStringLiteral("tile-edit-picture-chips"));
    auto *chips = new QWidget;
    auto *chipLine = new QHBoxLayout(chips);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->setSpacing(kChipGap);
    // The row's order is set here alone. The array of chips is indexed by the enum's value, so the
    // chips can be moved in the row without touching the look-ups by kind, but each value must
    // remain a valid index.
    const ImageChip order[] = {ImageChip::search, ImageChip::web, ImageChip::external, ImageChip::video,
                               ImageChip::none};
    for (ImageChip kind : order) {
        auto *chip = new PictureModeChip(kind, chips);
        chip->setObjectName(QStringLiteral("tile-edit-picture-chip-%1").arg(int(kind)));
        m_chips[std::size_t(kind)] = chip;
        chipLine->addWidget(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, kind] { selectChip(kind); });
    }
    // "Web" only where a web picture search is provided.
    m_chips[std::size_t(ImageChip::web)]->setVisible(m_container.read(imageSearchServiceProvider) != nullptr);
    chipLine->addStretch(1);
    m_chipRow->setContent(chips);
    column->addWidget(m_chipRow);

    // Symbols: the search field, its hits and the current picture.
    m_symbols = new QWidget(this);
    m_symbols->setObjectName(QStringLiteral("tile-edit-symbols"));
    auto *symbols = new QVBoxLayout(m_symbols);
    symbols->setContentsMargins(0, 0, 0, 0);
    symbols->setSpacing(kContentGap);
    m_search = new QLineEdit(m_symbols);
    m_search->setObjectName(QStringLiteral("tile-edit-picture-search"));
    m_search->setFont(appFont(18, QFont::Normal));
    m_search->setClearButtonEnabled(true);
    // Made once: the panel hands its children a list of themselves, which a replaced action's
    // button would leave dangling.
    m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    symbols->addWidget(m_search);
    keepTextAlignedToItsDirection(m_search);
    // textChanged is also sent when the clear button or code empties the field, which is why
    // clearSymbolSearch() mutes the field while it does so.
    connect(m_search, &QLineEdit::textChanged, this, &PictureChoiceSection::onSearchChanged);
    m_strip = new HorizontalOverflowScroller(HorizontalOverflowScroller::kDefaultFadeWidth, m_symbols);
    m_strip->setObjectName(QStringLiteral("tile-edit-symbol-results"));
    m_strip->setMaximumHeight(kStripHeight);
    symbols->addWidget(m_strip);
    m_symbolsRow = new CurrentPictureRow(m_container, m_symbols);
    connect(m_symbolsRow, &CurrentPictureRow::resetRequested, this, &PictureChoiceSection::resetToTextMatch);
    symbols->addWidget(m_symbolsRow);
    column->addWidget(m_symbols);

    // Upload: gallery and camera, the current picture, the earlier uploads.
    m_upload = new QWidget(this);
    m_upload->setObjectName(QStringLiteral("tile-edit-upload"));
    auto *upload = new QVBoxLayout(m_upload);
    upload->setContentsMargins(0, 0, 0, 0);
    upload->setSpacing(kContentGap);
    // A plain QBoxLayout rather than a QHBoxLayout, since refreshUploadLayout() turns it between
    // side by side and stacked.
    m_uploadButtons = new QBoxLayout(QBoxLayout::LeftToRight);
    m_uploadButtons->setSpacing(kContentGap);
    m_gallery = new CentredIconButton(m_upload);
    m_gallery->setObjectName(QStringLiteral("tile-edit-gallery"));
    m_camera = new CentredIconButton(m_upload);
    m_camera->setObjectName(QStringLiteral("tile-edit-camera"));
    for (QPushButton *button : {m_gallery, m_camera}) {
        AppStyle::setButtonVariant(button, ButtonVariant::outlined);
        button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        m_uploadButtons->addWidget(button, 1);
    }
    connect(m_gallery, &QPushButton::clicked, this, [this] { pickUpload(PickSource::gallery); });
    connect(m_camera, &QPushButton::clicked, this, [this] { pickUpload(PickSource::camera); });
    // "Camera" is offered only where there is one to take the picture.
    const std::shared_ptr<MediaStorageService> media = m_container.read(mediaStorageServiceProvider);
    m_camera->setVisible(media && media->canTakePhotos());
    upload->addLayout(m_uploadButtons);
    m_uploadRow = new CurrentPictureRow(m_container, m_upload);
    connect(m_uploadRow, &CurrentPictureRow::resetRequested, this, &PictureChoiceSection::resetToTextMatch);
    upload->addWidget(m_uploadRow);
    m_previous = new QPushButton(m_upload);
    m_previous->setObjectName(QStringLiteral("tile-edit-previous-images"));
    AppStyle::setButtonVariant(m_previous, ButtonVariant::outlined);
    m_previous->setCursor(Qt::PointingHandCursor);
    connect(m_previous, &QPushButton::clicked, this, &PictureChoiceSection::openPreviousImages);
    upload->addWidget(m_previous, 0, Qt::AlignLeading);
    column->addWidget(m_upload);

    // Web: its search keeps its state while the editor is open.
    m_web = new WebPictureSearch(m_container, this);
    // The web search emits the same kind of change as the section does, so its signal is passed
    // straight on.
    connect(m_web, &WebPictureSearch::changed, this, &PictureChoiceSection::changed);
    connect(m_web->pictureRow(), &CurrentPictureRow::resetRequested, this, &PictureChoiceSection::resetToTextMatch);
    column->addWidget(m_web);

    // The clip choice's place, filled by its owner.
    m_video = new QWidget(this);
    m_video->setObjectName(QStringLiteral("tile-edit-video-slot"));
    auto *video = new QVBoxLayout(m_video);
    video->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_video);
}

void PictureChoiceSection::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    for (PictureModeChip *chip : m_chips) {
        chip->setText(chipLabel(texts, chip->chip()));
        chip->updateGeometry();
    }
    m_chips[std::size_t(ImageChip::web)]->setToolTip(texts.tileEditImageWebTooltip());
    m_search->setPlaceholderText(texts.tileEditImageSearchHint());
    // A closing right-to-left mark keeps a button's words beside its icon in a right-to-left
    // interface.
    const QString mark = texts.localeName() == u"en" ? QString() : QStringLiteral("\u200F");
    m_gallery->setText(texts.tileEditGallery() + mark);
    m_camera->setText(texts.tileActionLabelOpenCamera() + mark);
    m_previous->setText(texts.tileEditPreviousImages() + mark);
    // The web search made before the section had its place learns its language now.
    if (m_web) {
        // sendEvent() delivers at once and does not take the event over, so it can live on the
        // stack.
        QEvent language(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_web, &language);
    }
    restyle();
}

// Icons are pictures already drawn in one colour, so a new theme needs them drawn again. The chips
// read their colours while painting; from here they need only their compact state, which depends
// on the window the section is in.
void PictureChoiceSection::restyle()
{
    const AppPalette &palette = colors(this);
    const QColor primary = toQColor(palette.primary);
    m_searchIcon->setIcon(homeToolIcon(QStringLiteral("image_search"), toQColor(palette.textSecondary), 24));
    m_gallery->setIcon(homeToolIcon(QStringLiteral("image"), primary, kButtonIconSize));
    m_camera->setIcon(homeToolIcon(QStringLiteral("photo_camera"), primary, kButtonIconSize));
    m_previous->setIcon(homeToolIcon(QStringLiteral("grid_view"), primary, kButtonIconSize));
    const bool compact = ResponsiveContext::isPhone(this);
    for (PictureModeChip *chip : m_chips)
        chip->setCompact(compact);
}

ImageMode PictureChoiceSection::effectiveMode() const
{
    // The person's own choice wins over the mode read from the inputs. Without that, opening the
    // upload view on a tile with a catalogue picture would be undone by the next refresh.
    return m_chosen.value_or(initialImageMode(m_inputs));
}

void PictureChoiceSection::setInputs(const ContentPanelInputs &inputs)
{
    if (inputs == m_inputs)
        return;
    // m_chosen stays as it is: new inputs change the picture on show, not the view the person has
    // opened.
    m_inputs = inputs;
    refresh();
}

void PictureChoiceSection::setWord(const QString &word)
{
    // Storing the word starts no search. The text match, the clip match and the web chip read it
    // when they begin.
    m_word = word;
}

// Works out what shows from the mode, the inputs, the hits and the image bank rather than changing
// it step by step. Callers therefore set that state first and then call this.
void PictureChoiceSection::refresh()
{
    const ImageMode mode = effectiveMode();
    const ImageChip marked = chipOfImageMode(mode);
    for (PictureModeChip *chip : m_chips)
        chip->setMarked(chip->chip() == marked);

    // Both modes share this panel. In `search` the row below presents the picture as selected and
    // its reset can be used; in `fromText` it is just the current picture, with nothing to go back
    // from.
    const bool symbols = mode == ImageMode::fromText || mode == ImageMode::search;
    m_symbols->setVisible(symbols);
    m_upload->setVisible(mode == ImageMode::external);
    m_web->setVisible(mode == ImageMode::webSearch);
    // Passed on even while the web search is hidden, so that it has the current tile when its chip
    // is tapped.
    m_web->setInputs(m_inputs, currentPictureTile());
    m_video->setVisible(mode == ImageMode::animation);
    refreshClips(mode == ImageMode::animation);

    m_strip->setVisible(!m_results.empty());
    // Only the row on screen loads the picture.
    const TileEntity current = currentPictureTile();
    const bool symbolsRow = symbols && !m_inputs.imagePath.isEmpty();
    m_symbolsRow->setVisible(symbolsRow);
    if (symbolsRow)
        m_symbolsRow->showPicture(current, mode == ImageMode::search);
    // A tile may still have a catalogue picture when the upload view opens. Checking the source
    // keeps that picture from being presented here as the selected upload.
    const bool uploadRow =
        mode == ImageMode::external && !m_inputs.imagePath.isEmpty() &&
        (m_inputs.imageSource == ImageSource::custom || m_inputs.imageSource == ImageSource::aiGenerated);
    m_uploadRow->setVisible(uploadRow);
    if (uploadRow)
        m_uploadRow->showPicture(current, true);
    const std::optional<std::vector<QString>> bank = previousImages();
    // A missing list and an empty one both hide the button, as there would be nothing to open.
    m_previous->setVisible(bank && !bank->empty());
    refreshUploadLayout();
}

void PictureChoiceSection::refreshUploadLayout()
{
    // Before the section is placed, its own size says nothing about the window.
    const QWidget *top = window();
    if (top == this)
        return;
    // A window 800 wide and 1280 high stacks the two buttons; a square one counts as landscape and
    // puts them side by side.
    const bool portrait = top->height() > top->width();
    const QBoxLayout::Direction direction = portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Besides saving work this ends a circle: turning the buttons changes the height, which brings
    // another resizeEvent() and with it another call.
    if (m_uploadButtons->direction() == direction)
        return;
    m_uploadButtons->setDirection(direction);
    // The new height reaches the panel after the resize that asked for it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            layout()->invalidate();
            updateGeometry();
        },
        Qt::QueuedConnection);
}

TileEntity PictureChoiceSection::currentPictureTile() const
{
    TileEntity tile = pictureTile(m_inputs.tileId, m_inputs.category, m_inputs.imagePath, m_inputs.kivoruId,
                                  m_inputs.arasaacId, m_inputs.imagePinned);
    // Without a path the placeholder shows, whatever the source: an own picture without a file.
    tile.imageSource = m_inputs.imagePath.isEmpty() ? ImageSource::custom : m_inputs.imageSource;
    tile.animationPlayMode = m_inputs.animationPlayMode;
    tile.animationLineMode = m_inputs.animationLineMode;
    return tile;
}

void PictureChoiceSection::selectChip(ImageChip chip)
{
    // Set before anything else, because refresh() and the look-ups started below read it through
    // effectiveMode().
    m_chosen = imageModeOfChip(chip);
    switch (chip) {
    case ImageChip::search:
        clearSymbolSearch();
        refresh();
        // Not forced, unlike in resetToTextMatch(), so textPictureStep() may decide that the tile
        // keeps its picture.
        startOwned(autoMatchImageFromText(false), this);
        return;
    case ImageChip::none:
        refresh();
        // True stands for the person's own choice of no picture; the text match passes false when
        // it has none to offer.
        emit changed(noPictureChange(true));
        return;
    case ImageChip::video:
        refresh();
        startOwned(preselectMatchingClip(), this);
        return;
    case ImageChip::web:
        refresh();
        m_web->searchWordOnce(m_word);
        return;
    case ImageChip::external:
        // Only the view changes until something is picked there.
        break;
    }
    refresh();
}

void PictureChoiceSection::refreshClips(bool shown)
{
    // The clip panel (and its filter text) lives while the clip mode is on screen.
    if (!shown) {
        // Deleting a null pointer does nothing, so this also holds for a section that has not
        // shown clips yet.
        delete m_clips;
        return;
    }
    const std::optional<int> selected = selectedClipId(m_inputs, KivoruIdMap::instance());
    if (m_clips) {
        // A panel that exists is updated in place, so what was typed in its filter survives the
        // refresh that follows a pick.
        m_clips->setInputs(selected, m_inputs.animationPlayMode, m_inputs.animationLineMode);
        return;
    }
    m_clips =
        new AnimationPanel(m_container, selected, m_inputs.animationPlayMode, m_inputs.animationLineMode, m_video);
    m_video->layout()->addWidget(m_clips);
    m_clips->show();
    connect(m_clips, &AnimationPanel::clipPicked, this,
            [this](const AnimatedPictogram &clip) { emit changed(clipChange(clip)); });
    connect(m_clips, &AnimationPanel::playModeChanged, this, [this](const QString &mode) {
        // Only the one mode is filled in, so the change carries no new picture; the line mode
        // below works the same way.
        TileContentChange change;
        change.animationPlayMode = mode;
        emit changed(change);
    });
    connect(m_clips, &AnimationPanel::lineModeChanged, this, [this](const QString &mode) {
        TileContentChange change;
        change.animationLineMode = mode;
        emit changed(change);
    });
}

QCoro::Task<> PictureChoiceSection::preselectMatchingClip()
{
    // A tile that already shows a clip keeps it.
    if (m_inputs.imageSource == ImageSource::animation)
        co_return;
    // The word and the id are taken before the await, so the clip is matched to the tile as it was
    // when the clip view opened.
    const QString word = m_word.trimmed();
    const std::optional<int> ownId =
        effectiveKivoruId(KivoruIdMap::instance(), {.arasaacId = m_inputs.arasaacId, .kivoruId = m_inputs.kivoruId});
    // The section can be deleted while the clip list loads, so after the await no member may be
    // touched before this pointer has been checked.
    QPointer<PictureChoiceSection> self(this);
    std::vector<AnimatedPictogram> clips;
    try {
        QCoro::Task<std::vector<AnimatedPictogram>> loading = m_container.read(animatedPictogramsProvider.future());
        clips = co_await loading;
    } catch (const std::exception &) {
        // Without the clip list the tile keeps its picture; the panel shows nothing either.
        co_return;
    }
    // The order matters: effectiveMode() reads members, so the pointer is tested first. If the
    // person has tapped another chip meanwhile, a clip must not replace that choice.
    if (!self || effectiveMode() != ImageMode::animation)
        co_return;
    // The namespace is spelled out because this method has the same name as the free function that
    // does the matching and would hide it.
    if (const std::optional<AnimatedPictogram> clip = kivoru::preselectMatchingClip(clips, ownId, word))
        emit changed(clipChange(*clip));
}

QCoro::Task<> PictureChoiceSection::autoMatchImageFromText(bool force)
{
    const QString word = m_word.trimmed();
    // The decision depends on the mode, the force flag, whether an existing tile is being edited,
    // and the word now and at the opening. Two of the outcomes end here without a search: one
    // emits nothing, the other takes the picture away.
    switch (textPictureStep(effectiveMode(), force, m_inputs.isEditing, word, m_initialWord)) {
    case TextPictureStep::keep:
        co_return;
    case TextPictureStep::noPicture:
        emit changed(noPictureChange(false));
        co_return;
    case TextPictureStep::lookUp:
        break;
    }
    QPointer<PictureChoiceSection> self(this);
    // The providers are read before the await and handed over as arguments, so the look-up does
    // not need the section while it runs.
    QCoro::Task<std::optional<TileContentChange>> matching = matchTextPicture(
        m_container.read(wordOverridesProvider), m_container.read(aacImageProvider), word, enumName(m_inputs.category));
    const std::optional<TileContentChange> change = co_await matching;
    // A match that arrives after the editor closed is dropped.
    if (self && change)
        emit self->changed(*change);
}

void PictureChoiceSection::resetToTextMatch()
{
    // Choosing this mode also turns the row's reset off in refresh(), as the picture is the text's
    // own again.
    m_chosen = ImageMode::fromText;
    clearSymbolSearch();
    refresh();
    // Forced, because the person has asked for the picture to be replaced.
    startOwned(autoMatchImageFromText(true), this);
}

void PictureChoiceSection::pickSymbol(const ImageSuggestion &hit)
{
    // In this mode the row shows the pick as the selected picture, with a reset that leads back to
    // the text match.
    m_chosen = ImageMode::search;
    // The entry goes with the strip: keep what it carries first.
    const ImageSuggestion picked = hit;
    // Only the strip is emptied; the typed query stays in the field.
    showResults({});
    refresh();
    emit changed(cataloguePictureChange(picked.imagePath, picked.kivoruId, picked.arasaacId, true));
}

void PictureChoiceSection::pickUpload(PickSource source)
{
    std::shared_ptr<MediaStorageService> media = m_container.read(mediaStorageServiceProvider);
    if (!media)
        return;
    continueWith(pickPicture(std::move(media), source), this, [this, source](std::optional<QString> path) {
        // Cancelled or failed: the picture stays as it was.
        if (!path)
            return;
        emit changed(uploadedPictureChange(*path));
        // Reported only after a real pick, with where the picture came from and the tile's id, but
        // not the picture's path.
        if (std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
            startOwned(analytics->photoAdded(source == PickSource::camera ? QStringLiteral("camera")
                                                                          : QStringLiteral("gallery"),
                                             m_inputs.tileId),
                       this);
    });
}

std::optional<std::vector<QString>> PictureChoiceSection::previousImages() const
{
    return m_container.read(customImageBankProvider).value();
}

void PictureChoiceSection::openPreviousImages()
{
    const std::optional<std::vector<QString>> paths = previousImages();
    // The check of m_sheet keeps a second tap from opening another sheet over the first.
    if (!paths || paths->empty() || m_sheet)
        return;
    auto *sheet = new PreviousImagesSheet(*paths, m_inputs.imagePath);
    connect(sheet, &PreviousImagesSheet::picked, this, &PictureChoiceSection::pickPreviousImage);
    m_sheet = DialogBarrier::openSheet(this, sheet);
}

void PictureChoiceSection::pickPreviousImage(const QString &path)
{
    // The path may refer to a string inside the sheet, which finish() closes, so a copy is kept
    // for the change emitted afterwards.
    const QString picked = path;
    if (m_sheet)
        m_sheet->finish(picked);
    emit changed(uploadedPictureChange(picked));
}

std::vector<SymbolResultEntry *> PictureChoiceSection::resultEntries() const
{
    std::vector<SymbolResultEntry *> entries;
    if (QWidget *content = m_strip->content()) {
        // Only direct children count, as showResults() gives each entry the strip's content as its
        // parent. They come in the order they were made, which is the order of the hits.
        const QList<SymbolResultEntry *> found =
            content->findChildren<SymbolResultEntry *>(QString(), Qt::FindDirectChildrenOnly);
        entries.assign(found.begin(), found.end());
    }
    return entries;
}

void PictureChoiceSection::onSearchChanged(const QString &text)
{
    const QString query = text.trimmed();
    // The length is taken after trimming: " d " is one letter and searches nothing, while "do"
    // does.
    if (query.size() >= 2) {
        startSymbolSearch(query);
        return;
    }
    // An answer still on its way is for a text that is no longer there.
    ++m_searchGeneration;
    // With no hits on show there is nothing to clear, so the strip is not rebuilt for each short
    // text.
    if (!m_results.empty())
        showResults({});
}

void PictureChoiceSection::startSymbolSearch(const QString &query)
{
    // Each search takes the next number. If "do" gets 7 and "dog" gets 8, an answer for "do" that
    // arrives last finds the count at 8 and is dropped, so it cannot cover the hits for "dog".
    const int generation = ++m_searchGeneration;
    continueWith(searchSymbols(&m_container, query), this,
                 [this, generation](std::optional<std::vector<ImageSuggestion>> hits) {
                     if (generation != m_searchGeneration || !hits)
                         return;
                     showResults(std::move(*hits));
                 });
}

void PictureChoiceSection::showResults(std::vector<ImageSuggestion> results)
{
    m_results = std::move(results);
    // A new strip for each answer: the old entries go with the old content.
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    for (const ImageSuggestion &hit : m_results) {
        auto *entry = new SymbolResultEntry(m_container, hit, m_inputs.tileId, m_inputs.category, content);
        // The entry is the sender of this signal, so it is alive whenever the handler reads its
        // hit.
        connect(entry, &QAbstractButton::clicked, this, [this, entry] { pickSymbol(entry->hit()); });
        line->addWidget(entry);
    }
    line->addStretch(1);
    // The old strip may hold the entry whose tap got here: it goes once the tap is over.
    if (QWidget *old = m_strip->scrollArea()->takeWidget())
        old->deleteLater();
    // The old strip has to be out before this call: a QScrollArea deletes the widget it holds as
    // soon as it is given another. takeWidget() hands the ownership back, which is why the old
    // strip is deleted by hand above.
    m_strip->setContent(content);
    m_strip->setVisible(!m_results.empty());
}

void PictureChoiceSection::clearSymbolSearch()
{
    // Emptying the field also counts as a newer search, so a late answer is dropped.
    const QSignalBlocker quiet(m_search);
    m_search->clear();
    // The count and the strip are handled directly because onSearchChanged() is muted here, and
    // because clearing a field that is already empty would send no signal anyway.
    ++m_searchGeneration;
    showResults({});
}

void PictureChoiceSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
    // Being placed in the editor gives the section its language, its colours and its window all at
    // once, so it is treated like a change of language.
    case QEvent::ParentChange:
        retranslate();
        refreshUploadLayout();
        break;
    case QEvent::StyleChange:
        // A new style changes the colours but no words, so the icons are redrawn and the texts
        // left alone.
        restyle();
        break;
    default:
        break;
    }
}

void PictureChoiceSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Turning the screen reaches the section as a resize, and the upload buttons may then have to
    // change direction.
    refreshUploadLayout();
}

DialogBarrier *PictureChoiceSection::previousImagesDialog() const
{
    return m_sheet;
}

QCoro::Task<bool> PictureChoiceSection::settleWebSave()
{
    return m_web->settleSave();
}

} // namespace kivoru
