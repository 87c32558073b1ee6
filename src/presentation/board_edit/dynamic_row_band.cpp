#include "presentation/board_edit/dynamic_row_band.h"

#include "core/l10n/app_localizations.h"
#include "presentation/board_edit/edit_grid_layout.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/horizontal_overflow_scroller.h"
#include "presentation/widgets/progress_ring.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextOption>

#include <algorithm>

namespace kivoru {

namespace {

constexpr double kBandPillHeight = 40;
constexpr double kBandPillIcon = 20;
constexpr double kBandPillPadding = 16;
constexpr double kBandPillSpacing = 8;

QFont bandPillFont()
{
    return appFont(16, 600);
}

QIcon bandMenuIcon(ToolbarSymbol symbol, const QColor &color)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(toolbarSymbolIn(symbol, QPointF(0, 0), 48), color);
    painter.end();
    return QIcon(pixmap);
}

// A plus in a circle, drawn with lines.
void paintBandPlusInCircle(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle = box.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.drawEllipse(circle);
    const QPointF c = circle.center();
    const double arm = circle.width() * 0.25;
    painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
    painter.restore();
}

} // namespace

DynamicRowBandWidget::DynamicRowBandWidget(QWidget *parent) : QWidget(parent)
{
    m_generatingRow = new QWidget(this);
    auto *generating = new QHBoxLayout(m_generatingRow);
    generating->setContentsMargins(12, 0, 12, 0);
    generating->setSpacing(12);
    m_ring = new ProgressRing(22, 2.5, toQColor(kLightPalette.primary), m_generatingRow);
    m_generatingText = new QLabel(m_generatingRow);
    m_generatingText->setFont(appFont(16, 500));
    generating->addStretch(1);
    generating->addWidget(m_ring, 0, Qt::AlignVCenter);
    generating->addWidget(m_generatingText, 0, Qt::AlignVCenter);
    generating->addStretch(1);

    // The rows lie over the band's panel: no page colour of a style sheet around may fill them.
    m_generatingRow->setStyleSheet(QStringLiteral("background: transparent;"));
    m_promptRow = new QWidget(this);
    m_promptRow->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *prompt = new QHBoxLayout(m_promptRow);
    prompt->setContentsMargins(16, 4, 8, 4);
    prompt->setSpacing(8);
    m_entry = new QLineEdit(m_promptRow);
    m_entry->setFrame(false);
    m_entry->setFont(appFont(20, 400));
    m_entry->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_generate = new BandActionButton(ToolbarSymbol::sparkles, m_promptRow);
    m_close = new BandActionButton(ToolbarSymbol::closeCross, m_promptRow);
    prompt->addWidget(m_entry, 1);
    prompt->addWidget(m_generate, 0, Qt::AlignVCenter);
    prompt->addWidget(m_close, 0, Qt::AlignVCenter);
    connect(m_entry, &QLineEdit::returnPressed, this, &DynamicRowBandWidget::submitPrompt);
    connect(m_generate, &QAbstractButton::clicked, this, &DynamicRowBandWidget::submitPrompt);
    connect(m_close, &QAbstractButton::clicked, this, [this] { setPrompting(false, false); });

    m_slots = new DynamicRowBandSlots(this);
    connect(m_slots, &DynamicRowBandSlots::createRequested, this, &DynamicRowBandWidget::createTileRequested);
    connect(m_slots, &DynamicRowBandSlots::editRequested, this, &DynamicRowBandWidget::editTileRequested);
    connect(m_slots, &DynamicRowBandSlots::dropped, this, &DynamicRowBandWidget::reorderRequested);
    connect(m_slots, &DynamicRowBandSlots::draggingChanged, this, [this](bool dragging) {
        m_bandDragging = dragging;
        updateHandle();
    });

    m_handle = new BandMenuHandle(this);
    connect(m_handle, &QAbstractButton::clicked, this, &DynamicRowBandWidget::openMenu);

    retranslate();
    showState();
}

DynamicRowBandWidget::~DynamicRowBandWidget()
{
    if (m_menu)
        m_menu->deleteLater();
}

void DynamicRowBandWidget::setInputs(DynamicRowBandInputs inputs)
{
    const bool generationEnded = m_wasGenerating && !inputs.generating;
    m_in = std::move(inputs);
    m_wasGenerating = m_in.generating;
    if (generationEnded) {
        // With tiles the prompt has done its work; without, the topic stays for another try.
        if (!m_in.tiles.empty()) {
            m_prompting = false;
            m_entry->clear();
        } else {
            m_prompting = true;
        }
    }
    if (m_in.pinned && !m_scroller) {
        m_scroller = new HorizontalOverflowScroller(HorizontalOverflowScroller::kDefaultFadeWidth, this);
        m_scroller->setContent(m_slots);
        m_handle->raise();
    } else if (!m_in.pinned && m_scroller) {
        m_scroller->scrollArea()->takeWidget();
        m_slots->setParent(this);
        delete m_scroller;
        m_scroller = nullptr;
        m_handle->raise();
    }
    m_entry->setEnabled(m_in.enabled);
    m_generate->setEnabled(m_in.enabled);
    m_slots->setContent(slotsContent());
    retranslate();
    showState();
    update();
}

DynamicRowBandSlotsContent DynamicRowBandWidget::slotsContent() const
{
    TilePaintStyle style = m_in.look;
    style.editMode = true;
    style.defaultTextScale = m_in.defaultTextScale;
    style.defaultImageScale = m_in.defaultImageScale;
    style.defaultDisplayMode = m_in.defaultDisplayMode;
    style.layoutDirection = m_in.isRtl ? Qt::RightToLeft : Qt::LeftToRight;
    const AppPalette &palette = colors(this);
    return {.tiles = m_in.tiles,
            .columns = m_in.columns,
            .cellWidth = m_in.cellWidth,
            .cellHeight = m_in.cellHeight,
            .gap = m_in.gap,
            .topInset = m_in.topInset,
            .rtl = m_in.isRtl,
            .ink = emptyCellInk(m_in.backgroundColor),
            .style = style,
            .enabled = m_in.enabled,
            .primary = palette.primary,
            .onPrimary = palette.onPrimary};
}

void DynamicRowBandWidget::setPictureLookup(TilePictureLookup lookup)
{
    m_pictures = lookup;
    m_slots->setPictureLookup(std::move(lookup));
}

void DynamicRowBandWidget::repaintTile(const QString &tileId)
{
    m_slots->repaintTile(tileId);
}

DynamicRowBandState DynamicRowBandWidget::state() const
{
    return dynamicRowBandStateFor(m_in.generating, m_prompting, !m_in.tiles.empty());
}

DynamicRowBandPanel DynamicRowBandWidget::panel() const
{
    return dynamicRowBandPanel(m_in.colorHex, colors(this));
}

void DynamicRowBandWidget::setPrompting(bool prompting, bool focus)
{
    m_prompting = prompting;
    showState();
    update();
    if (prompting && focus)
        m_entry->setFocus(Qt::OtherFocusReason);
}

void DynamicRowBandWidget::showState()
{
    const DynamicRowBandState now = state();
    m_generatingRow->setVisible(now == DynamicRowBandState::generating);
    m_promptRow->setVisible(now == DynamicRowBandState::prompting);
    const bool populated = now == DynamicRowBandState::populated;
    if (m_scroller)
        m_scroller->setVisible(populated);
    else
        m_slots->setVisible(populated);
    m_handle->setVisible(populated);
    if (!populated)
        m_slots->pointerCancel();
    if (now == DynamicRowBandState::empty && m_in.enabled)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    const AppPalette &palette = colors(this);
    m_ring->setColor(toQColor(palette.primary));
    m_generate->setColors(palette.primary, palette.onPrimary);
    m_close->setColors(palette.textSecondary, palette.surface);
    m_handle->setPalette(palette);
    QPalette text = m_generatingText->palette();
    text.setColor(QPalette::WindowText, toQColor(palette.textPrimary));
    m_generatingText->setPalette(text);
    QPalette entry = m_entry->palette();
    entry.setColor(QPalette::Text, toQColor(palette.textPrimary));
    entry.setColor(QPalette::PlaceholderText, toQColor(withAlpha(palette.textSecondary, 200)));
    m_entry->setPalette(entry);
    updateHandle();
    placeParts();
}

void DynamicRowBandWidget::updateHandle()
{
    const bool usable = m_in.enabled && !m_bandDragging;
    m_handle->setEnabled(usable);
    m_handle->setAttribute(Qt::WA_TransparentForMouseEvents, m_bandDragging);
    if (!usable && m_menu)
        m_menu->close();
}

void DynamicRowBandWidget::placeParts()
{
    const QRect all = rect();
    m_generatingRow->setGeometry(all);
    m_promptRow->setGeometry(all);
    if (m_scroller) {
        m_scroller->setGeometry(all);
        m_slots->setFixedSize(int(std::ceil(pinnedDynamicRowBandWidth(m_in.columns, m_in.cellWidth, m_in.gap) - 1e-6)),
                              height());
    } else {
        m_slots->setMinimumSize(0, 0);
        m_slots->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_slots->setGeometry(all);
    }
    const int handle = int(kBandMenuHandleWidth);
    m_handle->setGeometry(m_in.isRtl ? 0 : width() - handle, 0, handle, height());
    m_handle->raise();
}

void DynamicRowBandWidget::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_entry->setPlaceholderText(texts.dynamicRowBandPromptHint());
    m_generate->setToolTip(texts.dynamicRowBandGenerate());
    m_generate->setAccessibleName(texts.dynamicRowBandGenerate());
    m_close->setToolTip(texts.commonClose());
    m_close->setAccessibleName(texts.commonClose());
    m_handle->setToolTip(texts.dynamicRowBandOptions());
    m_handle->setAccessibleName(texts.dynamicRowBandOptions());
    m_generatingText->setText(m_in.progress.value_or(texts.dynamicRowBandGenerating()));
}

QRectF DynamicRowBandWidget::pillRect() const
{
    const QString label = l10nOr(this, AppLanguage::he).boardDynamicRowLabel();
    const double textWidth = QFontMetricsF(bandPillFont()).horizontalAdvance(label);
    const double width = std::min(double(this->width()) - 8,
                                  2 * kBandPillPadding + 2 * kBandPillIcon + 2 * kBandPillSpacing + textWidth);
    const double height = std::min(kBandPillHeight, double(this->height()) - 8);
    return {(this->width() - width) / 2, (this->height() - height) / 2, width, height};
}

void DynamicRowBandWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const DynamicRowBandPanel look = panel();
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(look.fill));
    painter.drawRoundedRect(box, kDynamicRowBandRadius, kDynamicRowBandRadius);
    if (look.border) {
        const double half = look.borderWidth / 2;
        painter.setPen(QPen(toQColor(*look.border), look.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), kDynamicRowBandRadius, kDynamicRowBandRadius);
    }
    if (state() != DynamicRowBandState::empty)
        return;

    const AppPalette &palette = colors(this);
    const QRectF pill = pillRect();
    painter.setBrush(toQColor(withAlpha(palette.surface, 140)));
    painter.setPen(QPen(toQColor(withAlpha(palette.primary, 170)), 1.5));
    painter.drawRoundedRect(pill.adjusted(0.75, 0.75, -0.75, -0.75), pill.height() / 2, pill.height() / 2);
    // Sparkle, label, plus: in reading order from the start edge.
    const bool rtl = m_in.isRtl;
    const double iconTop = pill.center().y() - kBandPillIcon / 2;
    const double startIcon = rtl ? pill.right() - kBandPillPadding - kBandPillIcon : pill.left() + kBandPillPadding;
    const double endIcon = rtl ? pill.left() + kBandPillPadding : pill.right() - kBandPillPadding - kBandPillIcon;
    const QColor ink = toQColor(palette.primary);
    painter.fillPath(toolbarSymbolIn(ToolbarSymbol::sparkles, QPointF(startIcon, iconTop), kBandPillIcon), ink);
    paintBandPlusInCircle(painter, QRectF(endIcon, iconTop, kBandPillIcon, kBandPillIcon), ink);
    const QRectF textBox = pill.adjusted(kBandPillPadding + kBandPillIcon + kBandPillSpacing, 0,
                                         -(kBandPillPadding + kBandPillIcon + kBandPillSpacing), 0);
    painter.setFont(bandPillFont());
    painter.setPen(toQColor(palette.textPrimary));
    const QString label = l10nOr(this, AppLanguage::he).boardDynamicRowLabel();
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(label.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(textBox, label, option);
}

void DynamicRowBandWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void DynamicRowBandWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tapEmpty();
}

void DynamicRowBandWidget::tapEmpty()
{
    if (state() != DynamicRowBandState::empty || !m_in.enabled)
        return;
    setPrompting(true, true);
}

void DynamicRowBandWidget::submitPrompt()
{
    if (!m_in.enabled)
        return;
    const QString topic = m_entry->text().trimmed();
    if (topic.isEmpty())
        return;
    emit generateRequested(topic);
}

QMenu *DynamicRowBandWidget::openMenu()
{
    if (!m_handle->isEnabled() || !m_handle->isVisible())
        return nullptr;
    if (m_menu)
        m_menu->close();
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const QColor ink = toQColor(colors(this).textPrimary);
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const struct {
        ToolbarSymbol symbol;
        QString label;
        const char *value;
    } entries[] = {
        {ToolbarSymbol::sparkles, texts.dynamicRowBandRegenerate(), "regenerate"},
        {ToolbarSymbol::palette, texts.dynamicRowBandChangeColor(), "color"},
        {ToolbarSymbol::bin, texts.dynamicRowBandClear(), "clear"},
    };
    for (const auto &entry : entries) {
        QAction *action = menu->addAction(bandMenuIcon(entry.symbol, ink), entry.label);
        action->setData(QString::fromLatin1(entry.value));
        connect(action, &QAction::triggered, this,
                [this, value = QString::fromLatin1(entry.value)] { chooseMenuEntry(value); });
    }
    m_menu = menu;
    const QPoint at = m_in.isRtl ? m_handle->rect().bottomRight() : m_handle->rect().bottomLeft();
    menu->setLayoutDirection(layoutDirection());
    menu->popup(m_handle->mapToGlobal(at));
    return menu;
}

void DynamicRowBandWidget::chooseMenuEntry(const QString &value)
{
    if (value == QLatin1String("regenerate"))
        setPrompting(true, true);
    else if (value == QLatin1String("color"))
        openColorDialog();
    else if (value == QLatin1String("clear"))
        emit clearRequested();
}

DialogBarrier *DynamicRowBandWidget::openColorDialog()
{
    auto *chooser = new DynamicRowColorChooser(m_in.colorHex);
    chooser->setLayoutDirection(layoutDirection());
    DialogBarrier *barrier =
        DialogBarrier::open(this, chooser, {.maxWidth = DynamicRowColorChooser::kWidth + 2 * 24, .inset = 24});
    // Made before it stood in the window's scope: its names follow that scope now.
    chooser->retranslate();
    QPointer<DialogBarrier> dialog(barrier);
    QPointer<DynamicRowBandWidget> band(this);
    connect(chooser, &DynamicRowColorChooser::chosen, this, [dialog, band](const QString &hex) {
        if (dialog)
            dialog->finish(hex);
        if (band)
            emit band->colorChosen(hex);
    });
    return barrier;
}

void DynamicRowBandWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
        retranslate();
        update();
        break;
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        showState();
        update();
        break;
    default:
        break;
    }
}

} // namespace kivoru
