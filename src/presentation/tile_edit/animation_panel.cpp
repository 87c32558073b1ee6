/*
 * Draws and runs the tile editor's clip chooser: a filterable grid of animated clips, one of which
 * can play in place, with two playback choices below. Changes in the clip list, the filter text
 * and the inputs meet in _buildContent, which sets what is visible and passes the filtered clips
 * to _buildClipGrid. That either updates the selection of the present cells or replaces them and
 * hands them to ClipGridBody for placing. A ClipCell finds its poster in the shared
 * TilePictureCache and holds a TileImage only while selected. Taps leave as signals and change no
 * input here until setInputs is called.
 */
#include "presentation/tile_edit/animation_panel.h"

#include "core/l10n/app_localizations.h"
#include "data/providers/picture_providers.h"
#include "data/services/kivoru_id_map.h"
#include "domain/script_detector.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/clip_rules.h"
#include "presentation/tiles/tile_image.h"
#include "presentation/widgets/line_edit_direction.h"
#include "presentation/widgets/progress_ring.h"
#include "presentation/widgets/segmented_choice.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

constexpr int kClipCellPadding = 4;
constexpr int kClipCellRadius = 8;
constexpr int kClipWordSize = 11;
constexpr int kClipWordGap = 2;
constexpr int kClipBadgeSize = 18;
constexpr int kClipFilmIconSize = 28;
constexpr int kClipFilterTextSize = 18;
constexpr int kClipLabelSize = 14;
constexpr int kClipLabelGap = 6;
constexpr int kClipProgressSize = 32;

// The width of each of the grid's columns in `width`.
double clipCellWidthIn(int width)
{
    // Four columns have three gaps of 8 between them, so a width of 320 gives (320 - 24) / 4 = 74.
    // The clamp keeps a width below 24 from giving a negative cell.
    return std::max(0.0, (width - (AnimationPanel::kColumns - 1) * AnimationPanel::kGridSpacing) /
                             double(AnimationPanel::kColumns));
}

int clipCellHeightFor(double cellWidth)
{
    // The ratio is width over height: a cell 74 wide gets 74 / 0.82 = 90.2, rounded to 90.
    // heightForWidth and place both round here, so the height reported matches the rows placed.
    return int(std::lround(cellWidth / ClipCell::kAspectRatio));
}

// The round play badge drawn over a cell's poster.
class ClipPlayBadge : public QWidget {
public:
    explicit ClipPlayBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kClipBadgeSize, kClipBadgeSize);
        // The badge lies over the button, so without this a press on it would not reach the cell.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawEllipse(QRectF(rect()));
        const double s = kClipBadgeSize;
        // The three x values average 0.5 of the size, so the triangle's centre of mass sits in the
        // middle of the circle although its box is shifted to the right.
        const QPointF triangle[] = {{s * 0.38, s * 0.28}, {s * 0.38, s * 0.72}, {s * 0.74, s * 0.5}};
        painter.setBrush(Qt::white);
        painter.drawPolygon(triangle, 3);
    }
};

// The cells in rows of four, as tall as its width makes them; the scroll area around it asks
// heightForWidth.
class ClipGridBody : public QWidget {
public:
    explicit ClipGridBody(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The body has no layout, and for such a widget a resizable QScrollArea reads this flag of
        // the size policy before it calls heightForWidth. Overriding hasHeightForWidth alone would
        // not be enough.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setCells(std::vector<ClipCell *> cells)
    {
        m_cells = std::move(cells);
        // New cells may need another height, but the body may also keep its size and get no resize
        // event, so the cells are placed directly as well.
        updateGeometry();
        place();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Rounds up to whole rows: 5 cells give (5 + 3) / 4 = 2 rows, and in a width of 320 that
        // is 2 * 90 + 8 = 188. Without the early return, an empty grid would report a negative
        // gap.
        const int rows = (int(m_cells.size()) + AnimationPanel::kColumns - 1) / AnimationPanel::kColumns;
        if (rows == 0)
            return 0;
        return rows * clipCellHeightFor(clipCellWidthIn(width)) + (rows - 1) * AnimationPanel::kGridSpacing;
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // Turning the direction leaves the size as it is, so no resize event would come to mirror
        // the columns.
        if (event->type() == QEvent::LayoutDirectionChange)
            place();
    }

private:
    void place()
    {
        const double w = clipCellWidthIn(width());
        const int h = clipCellHeightFor(w);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const int row = int(i) / AnimationPanel::kColumns;
            const int column = int(i) % AnimationPanel::kColumns;
            // The cells keep their list order and only the column is mirrored: right to left,
            // index 0 goes to visual column 3.
            const int visual = rtl ? AnimationPanel::kColumns - 1 - column : column;
            const int x = int(std::lround(visual * (w + AnimationPanel::kGridSpacing)));
            // Both edges are rounded from the exact position, rather than adding a rounded width,
            // so errors do not add up across the row. In a width of 321 a cell is 74.25 wide; the
            // second column runs from 82 to 157 and the last one ends exactly at 321.
            const int right = int(std::lround(visual * (w + AnimationPanel::kGridSpacing) + w));
            m_cells[i]->setGeometry(x, row * (h + AnimationPanel::kGridSpacing), right - x, h);
        }
    }

    std::vector<ClipCell *> m_cells;
};

// Wraps a clip in a throwaway tile, because TileImage plays tiles and not clips. The play mode is
// fixed to loop here, so the preview in the grid does not follow the panel's own playback choice.
TileEntity clipChoiceTile(const AnimatedPictogram &clip)
{
    TileEntity tile;
    tile.id = QStringLiteral("clip-choice-%1").arg(clip.id);
    tile.imageSource = ImageSource::animation;
    tile.imagePath = animationAssetPath(clip.id);
    tile.kivoruId = clip.id;
    tile.arasaacId = KivoruIdMap::instance().arasaacForKivoru(clip.id);
    tile.animationPlayMode = QStringLiteral("loop");
    return tile;
}

} // namespace

// --- One clip ----------------------------------------------------------------------------------

ClipCell::ClipCell(ProviderContainer &container, AnimatedPictogram clip, bool selected, QWidget *parent)
    : QAbstractButton(parent), m_container(container), m_clip(std::move(clip)),
      m_selected(selected), m_poster{PictureOrigin::asset, animationPosterPath(m_clip.id)}
{
    // The poster key above is built from m_clip.id and not from the moved parameter, so m_clip has
    // to stay declared before m_poster in the class.
    setObjectName(QStringLiteral("clip-%1").arg(m_clip.id));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_clip.word);
    m_badge = new ClipPlayBadge(this);
    // The cache is shared by all cells, so each one passes over the keys of other posters.
    // placePlayer runs again because a poster that turns out to have failed takes the player away.
    // With this as context the connection ends when the grid deletes the cell.
    connect(&TilePictureCache::shared(), &TilePictureCache::pictureChanged, this, [this](const QString &key) {
        if (key != m_poster.text())
            return;
        placePlayer();
        update();
    });
}

ClipCell::~ClipCell() = default;

void ClipCell::setSelectedClip(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Creates or deletes the player to match the new state; the repaint then draws the other
    // border and, without a player, the poster.
    placePlayer();
    update();
}

QRect ClipCell::posterRect() const
{
    // The height kept free for the word comes from the same font that paintEvent draws it with;
    // the two must change together or the word is cut off or overlaps the poster.
    const int wordHeight = QFontMetrics(appFont(kClipWordSize, QFont::Normal)).height();
    return rect().adjusted(kClipCellPadding, kClipCellPadding, -kClipCellPadding,
                           -(kClipCellPadding + kClipWordGap + wordHeight));
}

QSize ClipCell::posterBox() const
{
    const QRect poster = posterRect();
    if (poster.isEmpty())
        return {};
    // Cache lookups are in device pixels: a poster 66 wide at a pixel ratio of 2 asks for 132.
    // posterStatus, loadPoster and paintEvent all use this box, so that they ask for the same
    // picture.
    return (QSizeF(poster.size()) * devicePixelRatioF()).toSize();
}

PictureStatus ClipCell::posterStatus() const
{
    const QSize box = posterBox();
    // Before the cell has a usable size there is no box to look up, and the poster counts as
    // loading rather than failed.
    if (box.isEmpty())
        return PictureStatus::loading;
    return TilePictureCache::shared().find(m_poster, box).status;
}

void ClipCell::loadPoster()
{
    const QSize box = posterBox();
    // The returned picture is not kept; paintEvent and posterStatus look it up again by the same
    // key and box.
    if (!box.isEmpty())
        TilePictureCache::shared().picture(m_poster, box);
}

// Brings the player and the badge in line with the selection, the poster's status and the cell's
// size. It can be called repeatedly: a present player is only moved, and a new one is made just
// when it is missing.
void ClipCell::placePlayer()
{
    const QRect poster = posterRect();
    const bool plays = m_selected && posterStatus() != PictureStatus::failed && !poster.isEmpty();
    if (!plays) {
        // m_player is a QPointer, so it becomes null by itself here, which is what paintEvent
        // checks before it draws the poster. Deleting a null player does nothing.
        delete m_player;
    } else {
        if (!m_player) {
            m_player =
                new TileImage(m_container, clipChoiceTile(m_clip), TileAnimationContext::boardCell, nullptr, this);
            // Taps on the playing clip must still reach the cell, which is the button.
            m_player->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_player->show();
        }
        m_player->setGeometry(poster);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // QRect::right() is the last pixel inside, so the extra 1 leaves two free pixels, as on the
    // left side. With a poster from 4 to 69 the badge starts at 50 and covers 50 to 67.
    const int x = rtl ? poster.left() + 2 : poster.right() - kClipBadgeSize - 1;
    m_badge->move(x, poster.bottom() - kClipBadgeSize - 1);
    // A player made after the badge is stacked above it, so the badge is lifted again each time.
    m_badge->raise();
}

void ClipCell::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The load comes first, so that placePlayer checks the status for the new box.
    loadPoster();
    placePlayer();
}

void ClipCell::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placePlayer();
}

void ClipCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = colors(this);

    const double border = m_selected ? 2.0 : 1.0;
    // The pen is centred on its path; moving the path in by half the border keeps the whole stroke
    // inside the cell.
    const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(toQColor(m_selected ? palette.primary : palette.divider), border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, kClipCellRadius, kClipCellRadius);

    const QRect poster = posterRect();
    // While a player exists it covers this area, so the poster is left out. A poster that is still
    // loading draws nothing, and one that failed draws the film icon, also in the selected cell,
    // which then has no player.
    if (!m_player && !poster.isEmpty()) {
        const DecodedPicture picture = TilePictureCache::shared().find(m_poster, posterBox());
        if (picture.status == PictureStatus::ready) {
            // The decoded image is in device pixels and is drawn in logical ones: 132 pixels at a
            // ratio of 2 become 66.
            const QSizeF shown = QSizeF(picture.image.size()) / devicePixelRatioF();
            // QRect::center() rounds down, and the added 1 makes up for it: a poster from 4 to 69
            // reports 36 while its true middle is 37.
            const QRectF target(
                QPointF(poster.center().x() + 1 - shown.width() / 2, poster.center().y() + 1 - shown.height() / 2),
                shown);
            painter.drawImage(target, picture.image);
        } else if (picture.status == PictureStatus::failed) {
            const QRect icon(poster.center().x() + 1 - kClipFilmIconSize / 2,
                             poster.center().y() + 1 - kClipFilmIconSize / 2, kClipFilmIconSize, kClipFilmIconSize);
            homeToolIcon(QStringLiteral("movie"), toQColor(palette.textSecondary), kClipFilmIconSize)
                .paint(&painter, icon);
        }
    }

    // The word in its own script's direction, whatever the painter's.
    const QFont font = appFont(kClipWordSize, QFont::Normal);
    painter.setFont(font);
    painter.setPen(toQColor(palette.textPrimary));
    // Starts just below the gap that posterRect leaves, so the word ends kClipCellPadding above
    // the cell's lower edge.
    const QRect wordRect(kClipCellPadding, poster.bottom() + 1 + kClipWordGap, width() - 2 * kClipCellPadding,
                         QFontMetrics(font).height());
    QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
    option.setTextDirection(scriptDirectionOf(m_clip.word));
    option.setWrapMode(QTextOption::NoWrap);
    // The word is shortened beforehand because drawing with NoWrap would not add an ellipsis to a
    // long one.
    painter.drawText(wordRect, QFontMetrics(font).elidedText(m_clip.word, Qt::ElideRight, wordRect.width()), option);
}

// --- The panel ---------------------------------------------------------------------------------

AnimationPanel::AnimationPanel(ProviderContainer &container, std::optional<int> selectedClipId,
                               std::optional<QString> playMode, std::optional<QString> lineMode, QWidget *parent)
    : QWidget(parent), m_container(container), m_selectedClipId(selectedClipId), m_playMode(std::move(playMode)),
      m_lineMode(std::move(lineMode))
{
    setObjectName(QStringLiteral("animation-panel"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    build();
    // The subscription is kept in a member so that later changes of the list rebuild the content
    // for as long as the panel lives. The call at the end of the constructor shows the state the
    // list has already.
    m_clipsWatch =
        container.listen(animatedPictogramsProvider, [this](const auto &, const auto &) { _buildContent(); });
    retranslate();
    restyle();
    _buildContent();
}

AnimationPanel::~AnimationPanel() = default;

void AnimationPanel::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_progress = new ProgressRing(kClipProgressSize, 3, toQColor(colors(this).primary), this);
    m_progress->setObjectName(QStringLiteral("clip-progress"));
    column->addWidget(m_progress, 0, Qt::AlignHCenter);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("clip-filter"));
    m_filter->setFont(appFont(kClipFilterTextSize, QFont::Normal));
    m_filter->setMinimumHeight(48);
    m_filter->setClearButtonEnabled(true);
    m_filterIcon = m_filter->addAction(QIcon(), QLineEdit::LeadingPosition);
    keepTextAlignedToItsDirection(m_filter);
    // Typing filters at once; the cells are only replaced when the filtered ids really differ.
    connect(m_filter, &QLineEdit::textChanged, this, [this] { _buildContent(); });
    column->addWidget(m_filter);
    column->addSpacing(kGridSpacing);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("clip-scroll"));
    m_scroll->setFixedHeight(kGridHeight);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the grid take the viewport's width, from which it works out its cell size and its
    // height. The area itself stays at kGridHeight and scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid = new ClipGridBody(nullptr);
    m_grid->setObjectName(QStringLiteral("clip-grid"));
    m_scroll->setWidget(m_grid);
    // setWidget fills the grid's background; the cells stand on the panel's own.
    m_grid->setAutoFillBackground(false);
    column->addWidget(m_scroll);

    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("clip-empty"));
    m_empty->setFont(appFont(kClipLabelSize, QFont::Normal));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(0, 16, 0, 16);
    column->addWidget(m_empty);

    _buildSettings();
    column->addWidget(m_settings);
}

void AnimationPanel::_buildSettings()
{
    m_settings = new QWidget(this);
    m_settings->setObjectName(QStringLiteral("clip-settings"));
    auto *rows = new QVBoxLayout(m_settings);
    rows->setContentsMargins(0, kSettingsGap, 0, 0);
    rows->setSpacing(0);

    m_playLabel = _settingLabel(m_settings);
    rows->addWidget(m_playLabel);
    rows->addSpacing(kClipLabelGap);
    // The empty strings only set the number of segments; retranslate fills in their texts.
    m_playChoice = new SegmentedChoice({QString(), QString()}, clipPlayModeIndex(m_playMode), m_settings);
    m_playChoice->setObjectName(QStringLiteral("clip-play-mode"));
    m_playChoice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_playChoice->setFont(appFont(12, 500));
    rows->addWidget(m_playChoice);
    // Only reports the tap. m_playMode stays as it was until the owner answers with setInputs.
    connect(m_playChoice, &SegmentedChoice::chosen, this,
            [this](int index) { emit playModeChanged(clipPlayModes().at(index)); });

    rows->addSpacing(kSettingsGap);
    m_lineLabel = _settingLabel(m_settings);
    rows->addWidget(m_lineLabel);
    rows->addSpacing(kClipLabelGap);
    m_lineChoice = new SegmentedChoice({QString(), QString(), QString()}, clipLineModeIndex(m_lineMode), m_settings);
    m_lineChoice->setObjectName(QStringLiteral("clip-line-mode"));
    m_lineChoice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_lineChoice->setFont(appFont(12, 500));
    rows->addWidget(m_lineChoice);
    connect(m_lineChoice, &SegmentedChoice::chosen, this,
            [this](int index) { emit lineModeChanged(clipLineModes().at(index)); });
}

QLabel *AnimationPanel::_settingLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(appFont(kClipLabelSize, QFont::Normal));
    // Word-wrapped, so that the label takes the scope's direction (an unwrapped label is laid
    // out in the application's).
    label->setWordWrap(true);
    return label;
}

void AnimationPanel::setInputs(std::optional<int> selectedClipId, std::optional<QString> playMode,
                               std::optional<QString> lineMode)
{
    // An owner may hand back unchanged values freely; nothing is filtered or laid out again.
    if (selectedClipId == m_selectedClipId && playMode == m_playMode && lineMode == m_lineMode)
        return;
    m_selectedClipId = selectedClipId;
    m_playMode = std::move(playMode);
    m_lineMode = std::move(lineMode);
    _buildContent();
}

void AnimationPanel::_buildContent()
{
    const AsyncValue<std::vector<AnimatedPictogram>> list = m_container.read(animatedPictogramsProvider);
    const bool loading = list.isLoading();
    const std::optional<std::vector<AnimatedPictogram>> all = list.value();
    // Loading and having a value are tested apart, so a list that reloads while it still has a
    // value shows the ring above the usable grid.
    m_progress->setVisible(loading);
    m_filter->setVisible(all.has_value());
    if (!all) {
        // Loading, or the list cannot be read: nothing of the choice shows.
        m_scroll->hide();
        m_empty->hide();
        m_settings->hide();
        // Removes the cells and clears m_shownIds, so that the next readable list builds its cells
        // anew.
        _buildClipGrid({});
        return;
    }

    const std::vector<AnimatedPictogram> shown = filterClips(*all, m_filter->text());
    m_scroll->setVisible(!shown.empty());
    m_empty->setVisible(shown.empty());
    _buildClipGrid(shown);

    // The settings follow the tile's clip, also while the filter hides its cell.
    m_settings->setVisible(hasClip(*all, m_selectedClipId));
    m_playChoice->setSelected(clipPlayModeIndex(m_playMode));
    m_lineChoice->setSelected(clipLineModeIndex(m_lineMode));
}

void AnimationPanel::_buildClipGrid(const std::vector<AnimatedPictogram> &clips)
{
    std::vector<int> ids;
    ids.reserve(clips.size());
    for (const AnimatedPictogram &clip : clips)
        ids.push_back(clip.id);
    // With the same ids in the same order the cells stay and only their selection changes. A tap
    // that returns through setInputs therefore does not delete the cell that is still sending
    // clicked, and posters and the scroll position are kept. An empty m_selectedClipId equals no
    // id, so no cell is selected then.
    if (ids == m_shownIds) {
        for (ClipCell *cell : m_cells)
            cell->setSelectedClip(m_selectedClipId == cell->clip().id);
        return;
    }
    m_shownIds = std::move(ids);
    // ClipGridBody holds its own copy of these pointers, so setCells has to follow before the grid
    // places its cells again.
    for (ClipCell *cell : m_cells)
        delete cell;
    m_cells.clear();
    for (const AnimatedPictogram &clip : clips) {
        auto *cell = new ClipCell(m_container, clip, m_selectedClipId == clip.id, m_grid);
        // The clip is captured by value, as the list it comes from does not outlive this call.
        connect(cell, &ClipCell::clicked, this, [this, clip] { emit clipPicked(clip); });
        cell->show();
        m_cells.push_back(cell);
    }
    static_cast<ClipGridBody *>(m_grid)->setCells(m_cells);
}

void AnimationPanel::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_filter->setPlaceholderText(texts.tileEditClipSearchHint());
    m_empty->setText(texts.tileEditNoClips());
    m_playLabel->setText(texts.tileEditClipBoardPlayback());
    m_lineLabel->setText(texts.tileEditClipReadingLine());
    // The order of the texts must match clipPlayModes() and clipLineModes(), because a tapped
    // segment is turned into its mode by index alone.
    m_playChoice->segment(0)->setText(texts.tileEditClipOnTap());
    m_playChoice->segment(1)->setText(texts.tileEditClipLoop());
    m_lineChoice->segment(0)->setText(texts.tileEditClipLoop());
    m_lineChoice->segment(1)->setText(texts.tileEditClipWhenAdded());
    m_lineChoice->segment(2)->setText(texts.tileEditClipStill());
}

void AnimationPanel::restyle()
{
    const AppPalette &palette = colors(this);
    const QString secondary = QStringLiteral("color: %1;").arg(cssColor(palette.textSecondary));
    // The colours are set on the child labels and not on the panel: a style sheet set on the panel
    // would send it another StyleChange and call this method again.
    m_empty->setStyleSheet(secondary);
    m_playLabel->setStyleSheet(secondary);
    m_lineLabel->setStyleSheet(secondary);
    m_progress->setColor(toQColor(palette.primary));
    m_filterIcon->setIcon(homeToolIcon(QStringLiteral("movie"), toQColor(palette.textSecondary), 20));
}

void AnimationPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
        retranslate();
        break;
    case QEvent::ParentChange:
        // A new place may bring another language and look.
        retranslate();
        restyle();
        break;
    case QEvent::StyleChange:
        restyle();
        break;
    default:
        break;
    }
}

} // namespace kivoru
