/*
 * Shows earlier uploads as a scrollable grid of square previews and reports which one was tapped.
 * The sheet builds one preview button per path, in the order given, and passes a click on as
 * `picked` with that path. Each button decodes its picture once, on construction, so painting only
 * crops and draws the image it holds. The sheet changes neither the tile nor the list; acting on
 * the path is up to whoever listens to `picked`.
 */
#include "presentation/tile_edit/previous_images_sheet.h"

#include "core/l10n/app_localizations.h"
#include "data/services/media_storage_service.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tiles/tile_placeholder.h"

#include <QEvent>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kPreviewDecodeSize = 256;
constexpr double kPreviewRadius = 8;

// The picture of an upload, decoded small enough for its preview; null when it cannot be read
// or its path leaves the media folder.
QImage previewImage(const QString &path)
{
    if (!MediaStorageService::isInitialized())
        return {};
    const QString file = MediaStorageService::resolveMediaPath(path, MediaStorageService::ReferenceInLog::hidden);
    // The slash matters: with a base of /data/media, a bare prefix test would also accept
    // /data/media2/a.png.
    if (file.isEmpty() || !file.startsWith(MediaStorageService::basePath() + QLatin1Char('/')))
        return {};
    QImageReader reader(file);
    // Applies the orientation stored in the file, so a photo taken sideways appears upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Expanding makes the shorter side 256, enough to fill the square crop: 4000x3000 is decoded
    // as 341x256. When the format can't tell its size beforehand, the picture is decoded in full.
    if (size.isValid() && (size.width() > kPreviewDecodeSize || size.height() > kPreviewDecodeSize))
        reader.setScaledSize(size.scaled(kPreviewDecodeSize, kPreviewDecodeSize, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

// `path` is moved from before the picture is read, so the decoding uses `m_path`, which must stay
// declared ahead of `m_image`.
PreviousImagePreview::PreviousImagePreview(QString path, bool current, QWidget *parent)
    : QAbstractButton(parent), m_path(std::move(path)), m_current(current), m_image(previewImage(m_path))
{
    setObjectName(QStringLiteral("previous-image"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PreviousImagePreview::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = std::min(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPainterPath clip;
    clip.addRoundedRect(box, kPreviewRadius, kPreviewRadius);
    // The rounded clip applies to the fill, picture and pressed tint only; restoring before the
    // border keeps its outer edge from being cut.
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(box, toQColor(palette.surfaceRaised));
    if (m_image.isNull()) {
        paintTilePlaceholder(painter, box, TilePictureKind::placeholderPicture, toQColor(palette.textSecondary));
    } else {
        // Cropped to fill the square.
        const double square = std::min(m_image.width(), m_image.height());
        // A 341x256 image gives a 256 square starting at x 42.5, so both sides lose equally.
        const QRectF crop((m_image.width() - square) / 2, (m_image.height() - square) / 2, square, square);
        painter.drawImage(box, m_image, crop);
    }
    if (isDown())
        painter.fillRect(box, toQColor(withAlpha(palette.primary, 40)));
    painter.restore();
    const int border = m_current ? 3 : 1;
    // A pen is centred on its path, so moving in by half its width (1.5 for the current picture)
    // keeps the border inside the box.
    const double inset = border / 2.0;
    painter.setPen(QPen(toQColor(m_current ? palette.primary : palette.border), border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kPreviewRadius, kPreviewRadius);
}

PreviousImagesSheet::PreviousImagesSheet(const std::vector<QString> &paths, const QString &currentPath, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("previous-images"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_title->setObjectName(QStringLiteral("previous-images-title"));
    m_title->setWordWrap(true);
    m_title->setFont(appFont(20, QFont::DemiBold));
    column->addWidget(m_title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *grid = new QWidget;
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(kGap);
    for (int c = 0; c < kColumns; ++c)
        cells->setColumnStretch(c, 1);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto *preview = new PreviousImagePreview(paths[i], paths[i] == currentPath, grid);
        // The path is captured by value because `paths` belongs to the caller and may be gone by
        // the time of a click.
        connect(preview, &QAbstractButton::clicked, this, [this, path = paths[i]] { emit picked(path); });
        cells->addWidget(preview, int(i) / kColumns, int(i) % kColumns);
        m_previews.push_back(preview);
    }
    // The empty row after the last preview takes the spare height, keeping a short list at the
    // top. With three columns, 7 paths fill rows 0 to 2 and row 3 stretches.
    cells->setRowStretch(int(paths.size() + kColumns - 1) / kColumns, 1);
    scroll->setWidget(grid);
    // Must follow setWidget, which turns the grid's background filling on.
    grid->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    retranslate();
}

void PreviousImagesSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The text is looked up through this widget, so a new parent can bring another language.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
}

void PreviousImagesSheet::retranslate()
{
    m_title->setText(l10nOr(this, AppLanguage::he).tileEditPreviousImages());
}

} // namespace kivoru
