#include "presentation/tile_edit/previous_recordings_sheet.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_palette.h"
#include "domain/script_detector.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kivoru {

namespace {

constexpr int kRecordingRowGap = 4;
constexpr int kRowIconSize = 24;
constexpr double kRowRadius = 12;

// As tall as its rows, so that a short list gives a short sheet and a long one scrolls within
// the height the sheet is given.
class RecordingRowsScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // With a content widget the hint is that widget's own plus the frame on both sides. Three rows
    // give 3 * 56 + 2 * 4 = 176 px, as the frame is switched off by the sheet.
    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const QSize inner = content->sizeHint();
        return {inner.width() + 2 * frameWidth(), inner.height() + 2 * frameWidth()};
    }
    // One row stays visible however little height is given; the zero width leaves the width to the
    // surrounding layout.
    QSize minimumSizeHint() const override { return {0, PreviousRecordingRow::kHeight}; }
};

} // namespace

PreviousRecordingRow::PreviousRecordingRow(RecordedSound sound, bool current, QWidget *parent)
    : QWidget(parent), m_sound(std::move(sound)), m_current(current), m_icon(new QLabel(this)),
      m_text(new QWidget(this)), m_play(new QToolButton(this))
{
    setObjectName(QStringLiteral("previous-recording"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    m_icon->setFixedSize(kRowIconSize, kRowIconSize);
    row->addWidget(m_icon);
    // The words are painted by the row into this place.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_text, 1);
    m_play->setObjectName(QStringLiteral("previous-recording-play"));
    m_play->setAutoRaise(true);
    m_play->setIconSize(QSize(24, 24));
    m_play->setFixedSize(40, 40);
    m_play->setCursor(Qt::PointingHandCursor);
    // The button handles its own mouse press, so playing a recording does not also pick the row.
    connect(m_play, &QToolButton::clicked, this, [this] { emit playRequested(m_sound.path); });
    row->addWidget(m_play);
    restyle();
}

QString PreviousRecordingRow::text() const
{
    if (!m_sound.words.isEmpty())
        return m_sound.words;
    return l10nOr(this, AppLanguage::he).tileEditRecording();
}

QString PreviousRecordingRow::shownText() const
{
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, m_text->width());
}

void PreviousRecordingRow::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half of it would fall outside the widget. The 2 px border
    // is inset by 1 and the 1 px border by 0.5, which keeps both whole.
    const double inset = borderWidth() / 2.0;
    const QRectF outline = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(toQColor(m_current ? palette.primary : palette.border), borderWidth()));
    painter.setBrush(m_pressed ? toQColor(withAlpha(palette.primary, 30)) : QColor(Qt::transparent));
    painter.drawRoundedRect(outline, kRowRadius, kRowRadius);

    // The words read in their own script's direction and stand at the row's start side.
    const QString shown = shownText();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The side is already chosen from the row's direction. Without AlignAbsolute Qt would mirror
    // it for right-to-left text, and Hebrew words in a left-to-right row would jump to the right.
    QTextOption option((rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(inputDirectionOf(shown).value_or(layoutDirection()));
    option.setWrapMode(QTextOption::NoWrap);
    painter.setFont(font());
    painter.setPen(toQColor(palette.textPrimary));
    painter.drawText(QRectF(m_text->geometry()), shown, option);
}

// A left press only arms the row; the choice is made on release. Other buttons go to the base
// class.
void PreviousRecordingRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
    event->accept();
}

// Picks only when the press began on this row and the pointer is still inside it. Sliding off
// before letting go cancels the tap but still clears the pressed look.
void PreviousRecordingRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    update();
    event->accept();
    // Emitting comes last, so the row touches nothing of its own after a receiver has reacted, for
    // example by closing the sheet.
    if (rect().contains(event->position().toPoint()))
        emit picked(m_sound.path);
}

void PreviousRecordingRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The row was made before the sheet found its place: its language and look are known now.
    restyle();
}

// restyle() sets the font, which raises FontChange. That type is not handled here, so the call
// does not set itself off again.
void PreviousRecordingRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
    case QEvent::ParentChange:
    case QEvent::StyleChange:
        restyle();
        break;
    default:
        break;
    }
}

// The icons are rendered in a fixed colour and must be made anew when the palette changes. The
// outline and words read the palette while painting, so update() is enough for them.
void PreviousRecordingRow::restyle()
{
    const AppPalette &palette = colors(this);
    setFont(appFont(16, QFont::Medium));
    m_icon->setPixmap(homeToolIcon(QStringLiteral("graphic_eq"), toQColor(palette.primary), kRowIconSize)
                          .pixmap(kRowIconSize, kRowIconSize));
    m_play->setIcon(homeToolIcon(QStringLiteral("play_arrow"), toQColor(palette.primary), 24));
    m_play->setToolTip(l10nOr(this, AppLanguage::he).tileEditPlay());
    update();
}

PreviousRecordingsSheet::PreviousRecordingsSheet(const std::vector<RecordedSound> &sounds,
                                                 const std::optional<QString> &currentPath, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("previous-recordings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_title->setObjectName(QStringLiteral("previous-recordings-title"));
    m_title->setWordWrap(true);
    m_title->setFont(appFont(20, QFont::DemiBold));
    column->addWidget(m_title);

    auto *scroll = new RecordingRowsScroll(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Rows are resized to the viewport's width and cut their words to fit, so there is nothing to
    // scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kRecordingRowGap);
    for (const RecordedSound &sound : sounds) {
        // Without a current path no row is marked.
        auto *row = new PreviousRecordingRow(sound, currentPath && *currentPath == sound.path, list);
        connect(row, &PreviousRecordingRow::picked, this, &PreviousRecordingsSheet::picked);
        connect(row, &PreviousRecordingRow::playRequested, this, &PreviousRecordingsSheet::playRequested);
        rows->addWidget(row);
        m_rows.push_back(row);
    }
    // Takes up the spare height when the viewport is taller than the rows, which keeps them packed
    // at the top.
    rows->addStretch(1);
    // The list was made without a parent; from here the scroll area owns it, and with it the rows
    // that m_rows points to.
    scroll->setWidget(list);
    // The rows' rounded corners stand on the sheet itself (setWidget made the list opaque).
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    retranslate();
}

void PreviousRecordingsSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
}

// Only the text colour is replaced in a copy of the title's palette; its other colours stay as
// they were.
void PreviousRecordingsSheet::retranslate()
{
    m_title->setText(l10nOr(this, AppLanguage::he).tileEditPreviousRecordings());
    QPalette titleColors = m_title->palette();
    titleColors.setColor(QPalette::WindowText, toQColor(colors(this).textPrimary));
    m_title->setPalette(titleColors);
}

} // namespace kivoru
