/*
 * Shows the ways to make a new board as cards, and slides a detail view in when building from
 * scratch is chosen. A click goes through onCard: copying opens a selection sheet, scratch opens
 * its view, the other ways answer with a toast. The state's step and the stage's progress belong
 * together: selectType sets the step before sliding, while the way back resets it after the slide
 * has ended. A new board is stored first, then reported, pushed and opened in the editor. Going
 * home fades the page out before the route changes, and the coroutines watch the screen through a
 * QPointer because it may be destroyed during a wait.
 */
#include "presentation/board_create/board_create_screen.h"

#include "core/theme/app_palette.h"
#include "core/uuid.h"
#include "data/providers/board_sync_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "domain/services/board_sync_service.h"
#include "platform/owned_task.h"
#include "presentation/board_create/scratch_create_view.h"
#include "presentation/home/board_multi_select_sheet.h"
#include "presentation/home/board_propagation.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/back_guard.h"
#include "presentation/widgets/page_app_bar.h"
#include "presentation/widgets/section_fades.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

constexpr int kCreateAppBarHeight = 56;
constexpr int kCardGap = 16;
// The padding and circle size are used by both heightForWidth and paintEvent, which keeps the
// reserved height in step with what is painted.
constexpr int kCardPadding = 20;
constexpr int kCardCircle = 72;
constexpr int kCardIcon = 36;
constexpr int kDetailMaxWidth = 700;
constexpr int kColumnCardMaxWidth = 520;

struct CardLook {
    QString icon;
    Argb accent;
};

// The accents are fixed colours except for scratch, which follows the palette's primary colour, as
// the header of its detail view does.
CardLook cardLook(CreateCard card, const AppPalette &palette)
{
    switch (card) {
    case CreateCard::ai:
        return {QStringLiteral("auto_awesome"), 0xFFE6A817};
    case CreateCard::import:
        return {QStringLiteral("image_search"), 0xFF4DB6AC};
    case CreateCard::scratch:
        return {QStringLiteral("grid_view"), palette.primary};
    case CreateCard::templateBoard:
        return {QStringLiteral("dashboard_customize"), 0xFF7986CB};
    case CreateCard::copy:
        return {QStringLiteral("content_copy"), 0xFF7986CB};
    }
    return {};
}

// The height of `text` wrapped at `width` in `font`.
int wrappedHeight(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    // The large height leaves the wrapped text unclipped. The width is held at 1 or more because a
    // narrow card gives a negative one: 30 less twice the padding of 20 is -10. The flags must
    // match those in paintEvent's drawText calls, or the text would wrap differently from what was
    // measured.
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::AlignHCenter | Qt::TextWordWrap, text)
        .height();
}

// This font and the one below serve both measuring and painting, so line breaks fall in the same
// places.
QFont cardTitleFont(const QWidget *context)
{
    QFont font = appFont(themeOf(context).text.titleMedium);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont cardDescriptionFont(const QWidget *context)
{
    return appFont(themeOf(context).text.bodyMedium.size - 2, 400);
}

// A detail view's frame. In a landscape window the content fills the page under 72 of room and
// the header floats over it on a chip 24 from the start edge and 16 from the top; otherwise
// the header stands above a divider and the content fills the rest.
class DetailFrame : public QWidget {
public:
    // Positions its children by hand in place() because the header overlaps the content in
    // landscape, which a box layout does not do. `content` is the layout inside the scroll area;
    // the frame keeps it to change its margins with the orientation.
    DetailFrame(QWidget *header, QScrollArea *scroll, QBoxLayout *content, QWidget *parent = nullptr)
        : QWidget(parent), m_header(header), m_scroll(scroll), m_content(content)
    {
        header->setParent(this);
        scroll->setParent(this);
        m_divider = new QWidget(this);
        m_divider->setAutoFillBackground(true);
        QPalette line = m_divider->palette();
        line.setColor(QPalette::Window, toQColor(colors(this).divider));
        m_divider->setPalette(line);
        // In landscape the scroll area covers the whole frame, so the header has to lie above it.
        header->raise();
    }

    bool isLandscape() const
    {
        // The window decides, not this frame, which is lower by the app bar. A window 600 wide and
        // 640 high is upright, yet at most 584 remain below the 56 of the bar, and the frame by
        // itself would look like landscape.
        const QWidget *top = window();
        return top->width() > top->height();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    // The orientation is taken from the window, which may not be the final one until the frame is
    // shown, so the placing is repeated here.
    void showEvent(QShowEvent *) override { place(); }

private:
    void place()
    {
        const QSize header = m_header->sizeHint();
        const bool landscape = isLandscape();
        // DetailHeader reads this in its paintEvent. Setting a dynamic property does not repaint a
        // widget, hence the update() at the end.
        m_header->setProperty("chip", landscape);
        if (landscape) {
            // Qt does not mirror positions set by hand, so the start edge is worked out here. In a
            // frame 800 wide, a header 200 wide goes to 800 - 24 - 200 = 576 when reading from
            // right to left.
            const int x = layoutDirection() == Qt::RightToLeft ? width() - 24 - header.width() : 24;
            m_header->setGeometry(x, 16, header.width(), header.height());
            m_divider->hide();
            m_scroll->setGeometry(rect());
            m_content->setContentsMargins(24, 72, 24, 24);
        } else {
            const int x = layoutDirection() == Qt::RightToLeft ? width() - 24 - header.width() : 24;
            m_header->setGeometry(x, 12, header.width(), header.height());
            // There are 12 above and 12 below the header: one 40 high puts the divider at 64 and
            // the scroll area at 65. The height below is kept from going negative in a very low
            // frame.
            const int top = 12 + header.height() + 12;
            m_divider->setGeometry(0, top, width(), 1);
            m_divider->show();
            m_content->setContentsMargins(24, 16, 24, 24);
            m_scroll->setGeometry(0, top + 1, width(), std::max(0, height() - top - 1));
        }
        m_header->update();
    }

    QWidget *m_header;
    QScrollArea *m_scroll;
    QBoxLayout *m_content;
    QWidget *m_divider;
};

// The header of a detail view: the icon in its accent colour, 8, the title; on a chip while it
// floats.
class DetailHeader : public QWidget {
public:
    DetailHeader(const QIcon &icon, const QString &title, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("create-detail-header"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(8);
        auto *picture = new QLabel(this);
        picture->setPixmap(icon.pixmap(28, 28));
        row->addWidget(picture);
        auto *label = new QLabel(title, this);
        label->setObjectName(QStringLiteral("create-detail-title"));
        AppStyle::setTextStyle(label, themeOf(this).text.titleLarge);
        row->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!property("chip").toBool())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor chip = toQColor(colors(this).background);
        // Slightly see-through, 230 of 255, so content scrolling beneath the chip shows faintly.
        chip.setAlpha(230);
        painter.setPen(Qt::NoPen);
        painter.setBrush(chip);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// CreateTypeCard

CreateTypeCard::CreateTypeCard(CreateCard kind, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_press(new QVariantAnimation(this))
{
    // The name ends in the number of the enum value, so reordering CreateCard renames the cards.
    setObjectName(QStringLiteral("create-card-") + QString::number(static_cast<int>(kind)));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_press->setDuration(static_cast<int>(kPress.count()));
    m_press->setEasingCurve(QEasingCurve::InOutCubic);
    // The animation changes the scale used for painting and not the widget's geometry, so the
    // neighbouring cards stay where they are during a press.
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        update();
    });
    // The press shrinks the card; a release, taken or cancelled, grows it back.
    connect(this, &QAbstractButton::pressed, this, [this] { pressTo(kPressedScale); });
    connect(this, &QAbstractButton::released, this, [this] { pressTo(1.0); });
    setAccessibleName(title());
}

double CreateTypeCard::scale() const
{
    return m_scale;
}

// Starts from the scale reached so far. A release in the middle of the shrinking therefore grows
// the card back without a jump.
void CreateTypeCard::pressTo(double target)
{
    m_press->stop();
    m_press->setStartValue(m_scale);
    m_press->setEndValue(target);
    m_press->start();
}

QString CreateTypeCard::title() const
{
    // Hebrew is the fallback when no language is found around the card.
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    switch (m_kind) {
    case CreateCard::ai:
        return texts.createAiTitle();
    case CreateCard::import:
        return texts.createImportTitle();
    case CreateCard::scratch:
        return texts.createScratchTitle();
    case CreateCard::templateBoard:
        return texts.createTemplateCardTitle();
    case CreateCard::copy:
        return texts.createCopyTitle();
    }
    return {};
}

QString CreateTypeCard::description() const
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    switch (m_kind) {
    case CreateCard::ai:
        return texts.createAiDescription();
    case CreateCard::import:
        return texts.createImportDescription();
    case CreateCard::scratch:
        return texts.createScratchDescription();
    case CreateCard::templateBoard:
        return texts.createTemplateCardDescription();
    case CreateCard::copy:
        return texts.createCopyDescription();
    }
    return {};
}

QColor CreateTypeCard::accent() const
{
    return toQColor(cardLook(m_kind, colors(this)).accent);
}

// Adds up what paintEvent draws from top to bottom: padding, circle, 14, title, 8, description,
// padding. A title 24 high and a description 32 high give 20 + 72 + 14 + 24 + 8 + 32 + 20 = 190. A
// change to the spacing in one of the two methods needs the same change in the other.
int CreateTypeCard::heightForWidth(int width) const
{
    const int text = width - 2 * kCardPadding;
    return kCardPadding + kCardCircle + 14 + wrappedHeight(title(), cardTitleFont(this), text) + 8 +
           wrappedHeight(description(), cardDescriptionFont(this), text) + kCardPadding;
}

QSize CreateTypeCard::sizeHint() const
{
    // 300 is a starting width for the layout; once the real width is known, resizeEvent sets the
    // minimum height that fits it.
    return {300, heightForWidth(300)};
}

void CreateTypeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // The origin moves to the centre, is scaled there and moves back, so the card shrinks towards
    // its middle instead of its top left corner.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    const AppPalette &palette = colors(this);
    // Pulled in by 1 because half of a pen lies outside the outline: the focus border, 2 wide,
    // would otherwise be cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(toQColor(hasFocus() ? palette.primary : palette.border), hasFocus() ? 2 : 1));
    painter.setBrush(toQColor(palette.surface));
    painter.drawRoundedRect(box, 16, 16);

    const QColor tint = accent();
    QColor circle = tint;
    // The disc is the accent colour at about a tenth of full opacity, so the icon in the full
    // accent stands out on it.
    circle.setAlpha(25);
    const QRectF disc(centre.x() - kCardCircle / 2.0, kCardPadding, kCardCircle, kCardCircle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(disc);
    const QIcon icon = homeToolIcon(cardLook(m_kind, palette).icon, tint, kCardIcon);
    icon.paint(
        &painter,
        QRectF(disc.center() - QPointF(kCardIcon / 2.0, kCardIcon / 2.0), QSizeF(kCardIcon, kCardIcon)).toRect());

    const int textWidth = width() - 2 * kCardPadding;
    const QFont titleFont = cardTitleFont(this);
    const int titleHeight = wrappedHeight(title(), titleFont, textWidth);
    // The bottom of a QRectF is its true lower edge, here 20 + 72 = 92, so the title starts at
    // 106.
    const QRect titleBox(kCardPadding, static_cast<int>(disc.bottom()) + 14, textWidth, titleHeight);
    painter.setFont(titleFont);
    painter.setPen(toQColor(palette.textPrimary));
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::TextWordWrap, title());
    const QFont descriptionFont = cardDescriptionFont(this);
    painter.setFont(descriptionFont);
    painter.setPen(toQColor(palette.textSecondary));
    // The bottom of a QRect is top + height - 1. With a title 24 high that is 129, so the
    // description starts at 137, one pixel above the place counted in heightForWidth, and stays
    // within the reserved height.
    painter.drawText(
        QRect(kCardPadding, titleBox.bottom() + 8, textWidth, wrappedHeight(description(), descriptionFont, textWidth)),
        Qt::AlignHCenter | Qt::TextWordWrap, description());
}

void CreateTypeCard::resizeEvent(QResizeEvent *event)
{
    // Setting the minimum height can bring another resize. The value depends on the width alone,
    // so a change of height by itself leads to the same minimum again.
    QAbstractButton::resizeEvent(event);
    // Tall enough for the description wrapped at this width; a row takes its tallest card.
    setMinimumHeight(heightForWidth(width()));
}

void CreateTypeCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // A new language or font can wrap the texts into a different number of lines, so the height is
    // worked out again along with the accessible name.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange) {
        setAccessibleName(title());
        setMinimumHeight(heightForWidth(width()));
        // Makes the surrounding layout ask for the size hint again, which is computed from the new
        // texts.
        updateGeometry();
        update();
    }
}

// ---------------------------------------------------------------------------------------------
// The stage: the picker slides out to the right while the detail view slides in from the left,
// the same in both reading directions.

class BoardCreateScreen::SlideStage : public QWidget {
public:
    // Progress 0 shows the picker and 1 the detail view. The pages are held by QPointer, so one
    // that has been deleted is skipped when placing.
    explicit SlideStage(QWidget *parent) : QWidget(parent) {}

    void setPicker(QWidget *picker)
    {
        m_picker = picker;
        picker->setParent(this);
        place();
    }
    void setDetail(QWidget *detail)
    {
        m_detail = detail;
        if (detail) {
            detail->setParent(this);
            // Qt keeps a child hidden when it is added to a parent that is already visible, so it
            // must be shown explicitly. The placing that follows puts it one full width to the
            // left while the progress is 0.
            detail->show();
        }
        place();
    }
    void setProgress(double progress)
    {
        m_progress = progress;
        place();
    }
    double progress() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        // The two pages stay edge to edge. At a width of 400 and a progress of 0.25 the picker
        // stands at 100 and the detail view at -300, ending where the picker begins.
        const int w = width();
        if (m_picker) {
            m_picker->setGeometry(static_cast<int>(std::lround(m_progress * w)), 0, w, height());
            // Fully slid out, the picker is hidden, which also keeps its cards from taking the
            // keyboard focus behind the detail view.
            m_picker->setVisible(m_progress < 1.0);
        }
        if (m_detail)
            m_detail->setGeometry(static_cast<int>(std::lround((m_progress - 1.0) * w)), 0, w, height());
    }

    QPointer<QWidget> m_picker;
    QPointer<QWidget> m_detail;
    double m_progress = 0.0;
};

// ---------------------------------------------------------------------------------------------
// BoardCreateScreen

BoardCreateScreen::BoardCreateScreen(ProviderContainer &container, BoardCreateScreenArguments arguments,
                                     BoardCreateScreenHooks hooks, QWidget *parent)
    : QWidget(parent), m_container(container), m_arguments(std::move(arguments)), m_hooks(std::move(hooks))
{
    // A hook from the caller replaces the router. With neither a hook nor a router around the
    // screen, a request to go somewhere does nothing.
    if (!m_hooks.go)
        m_hooks.go = [](QWidget *screen, const QString &location) {
            if (Router *router = Router::of(screen))
                router->go(location);
        };
    setObjectName(QStringLiteral("BoardCreateScreen"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_page = new QWidget;
    m_guard = new BackIntercept(m_page, this);
    // The screen answers back itself, so that back on the detail view can return to the picker
    // instead of leaving the page.
    m_guard->setScreenHandlesBack(true);
    outer->addWidget(m_guard);

    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new PageAppBar;
    bar->setFixedHeight(kCreateAppBarHeight);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 0, 16, 1);
    barLayout->setSpacing(8);
    m_back = pageBackButton(QStringLiteral("create-back"), bar);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("create-title"));
    barLayout->addWidget(m_back);
    barLayout->addWidget(m_title, 1);
    column->addWidget(bar);
    m_stage = new SlideStage(m_page);
    column->addWidget(m_stage, 1);

    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(static_cast<int>(kSlide.count()));
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_stage->setProgress(value.toDouble()); });
    // Sent when a slide runs to its end, in either direction. stop() does not send it, so a slide
    // that is interrupted and turned round keeps its detail view.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        // Back on the picker: the chosen way and its view go.
        if (m_stage->progress() <= 0.0) {
            m_state.step = 0;
            m_state.selectedType.reset();
            dropDetail();
        }
    });

    // Creates the heading labels that restyle() fills at the end of the constructor, and needs the
    // stage made above.
    buildPicker();

    // The page comes in faded and slightly small.
    m_entrance = new FadeScaleEffect(0.0, 1.0, m_page);
    m_entrance->setGoneScale(kEntranceScale);
    // The page owns the effect from here on and deletes it when another one, or none, is set.
    m_page->setGraphicsEffect(m_entrance);
    connect(m_entrance, &FadeScaleEffect::arrived, this, [this] {
        // goHome reuses this effect when the page is still coming in, so arrivals on the way out
        // must be passed over here.
        if (m_leaving || !m_entrance || m_entrance->shown() < 1.0)
            return;
        // Whole: the page paints directly again.
        QTimer::singleShot(0, this, [this] {
            // Removing the effect deletes it, which has to wait for the event loop because the
            // effect is still sending its signal when the timer is set. The conditions are tested
            // again since back may have been pressed in between.
            if (!m_leaving && m_entrance && m_entrance->shown() >= 1.0) {
                m_page->setGraphicsEffect(nullptr);
                m_entrance = nullptr;
            }
        });
    });
    m_entrance->animateTo(1.0, kEntrance, QEasingCurve::OutCubic);

    connect(m_back, &QToolButton::clicked, this, &BoardCreateScreen::back);
    connect(m_guard, &BackIntercept::backRequested, this, &BoardCreateScreen::back);
    restyle();
}

BoardCreateScreen::~BoardCreateScreen() = default;

double BoardCreateScreen::slideProgress() const
{
    return m_stage->progress();
}

double BoardCreateScreen::entranceShown() const
{
    // Without an effect the page has fully arrived and counts as 1; when it is leaving, a missing
    // effect means that it has faded out.
    if (m_entrance)
        return m_entrance->shown();
    return m_leaving ? 0.0 : 1.0;
}

std::vector<CreateTypeCard *> BoardCreateScreen::cards() const
{
    return m_cards;
}

void BoardCreateScreen::buildPicker()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("create-picker"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("create-picker-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    // This stretch and the one after the cards share the spare height, which centres the picker in
    // a tall window.
    column->addStretch(1);
    m_heading = new QLabel(content);
    m_heading->setObjectName(QStringLiteral("create-picker-heading"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);
    column->addWidget(m_heading);
    m_subheading = new QLabel(content);
    m_subheading->setAlignment(Qt::AlignCenter);
    m_subheading->setWordWrap(true);
    column->addWidget(m_subheading);
    column->addSpacing(24);
    m_cardBox = new QWidget(content);
    column->addWidget(m_cardBox);
    column->addStretch(1);
    scroll->setWidget(content);
    m_picker = scroll;

    // Read once while the screen is built: a later change of developer mode neither adds nor
    // removes cards here.
    const bool developerMode = m_container.read(devModeProvider);
    for (const CreateCard card : createCardsFor(developerMode, isWorkspace(), m_arguments.isTemplate)) {
        auto *button = new CreateTypeCard(card, m_cardBox);
        connect(button, &QAbstractButton::clicked, this, [this, card] { onCard(card); });
        m_cards.push_back(button);
    }
    m_stage->setPicker(m_picker);
    placeCards();
}

void BoardCreateScreen::placeCards()
{
    if (!m_cardBox)
        return;
    // Before the first layout pass the stage has no size yet, and the screen's own size is used.
    const QSize space = m_stage->size().isEmpty() ? size() : m_stage->size();
    const CreatePickerLayout layout =
        createPickerLayoutFor(space, ResponsiveContext::isPhone(this), static_cast<int>(m_cards.size()));
    // Resizing calls this often, so the grid is kept as long as the arrangement is the same. The
    // test for an existing layout makes the first call build one even if m_layout already holds
    // the result.
    if (m_cardBox->layout() && layout == m_layout)
        return;
    m_layout = layout;
    // A widget takes a new layout only after its old one is gone. Deleting the layout does not
    // delete the cards, which are children of m_cardBox.
    delete m_cardBox->layout();
    auto *grid = new QGridLayout(m_cardBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kCardGap);
    grid->setVerticalSpacing(kCardGap);
    // A row with no cards would make this 0, but the loop that divides by it does not run then.
    const int perRow = layout == CreatePickerLayout::pairs ? 2
                       : layout == CreatePickerLayout::row ? static_cast<int>(m_cards.size())
                                                           : 1;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        CreateTypeCard *card = m_cards[i];
        // The same cards are reused after a change of arrangement, so the limit set for a column
        // has to be lifted for pairs and rows.
        card->setMaximumWidth(layout == CreatePickerLayout::column ? kColumnCardMaxWidth : QWIDGETSIZE_MAX);
        // Filled row by row: with two in a row, the card with index 3 goes to row 1, column 1. In
        // a column the alignment centres the card; without one the card fills its cell.
        grid->addWidget(card, static_cast<int>(i) / perRow, static_cast<int>(i) % perRow,
                        layout == CreatePickerLayout::column ? Qt::AlignHCenter : Qt::Alignment());
    }
    // Columns of equal width; an odd last card of a pair leaves its neighbour's cell empty.
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c, 1);
}

void BoardCreateScreen::onCard(CreateCard card)
{
    switch (card) {
    case CreateCard::ai:
        selectType(CreateType::ai);
        return;
    case CreateCard::import:
        selectType(CreateType::import);
        return;
    case CreateCard::scratch:
        selectType(CreateType::scratch);
        return;
    case CreateCard::templateBoard:
        selectType(CreateType::templateBoard);
        return;
    case CreateCard::copy:
        // Copying has no CreateType and no detail view: its sheet opens from the picker, and the
        // state's step stays as it is.
        startOwned(copyFromMyBoards(), this);
        return;
    }
}

void BoardCreateScreen::selectType(CreateType type)
{
    // A click during the fade-out must not start a slide on a page that is leaving.
    if (m_leaving)
        return;
    // The ways whose services come later say so and stay on the picker.
    if (type != CreateType::scratch) {
        AppToast::show(this, l10nOr(this, AppLanguage::he).serviceUnavailableNow(), ToastType::error);
        return;
    }
    // A slide back to the picker may still be running with the former view on the stage. That view
    // goes before the new one is built.
    dropDetail();
    // Set before buildDetail, because the view it makes is given m_state.
    m_state.selectedType = type;
    m_state.step = 1;
    buildDetail();
    m_slide->stop();
    // Starts from the present progress, so a card chosen while the picker is sliding back turns
    // the movement round where it stands.
    m_slide->setStartValue(m_stage->progress());
    m_slide->setEndValue(1.0);
    m_slide->start();
}

void BoardCreateScreen::goBackToPicker()
{
    // The step stays 1 during the slide so that the detail view remains on the stage; the handler
    // of the animation's end sets it to 0 and drops the view.
    if (m_state.step != 1)
        return;
    m_slide->stop();
    m_slide->setStartValue(m_stage->progress());
    m_slide->setEndValue(0.0);
    m_slide->start();
}

void BoardCreateScreen::back()
{
    // On its way back to the picker, a second back leaves.
    const bool sliding = m_slide->state() == QAbstractAnimation::Running;
    // An end value of 0 marks the way back to the picker, and the comparison is exact because
    // goBackToPicker sets that very value. Back during the slide towards the detail view turns the
    // slide round and does not leave.
    if (m_state.step == 1 && !(sliding && m_slide->endValue().toDouble() == 0.0))
        goBackToPicker();
    else
        goHome();
}

void BoardCreateScreen::goHome()
{
    if (m_leaving)
        return;
    // Set before the fade begins: further backs and card choices are ignored from here on.
    m_leaving = true;
    const QString location = createLeaveLocation(m_arguments, workspaceEmail());
    // Once the page has arrived, its effect is removed, so leaving needs a new one that starts
    // fully shown. Back during the entrance finds the effect still in place and uses that.
    if (!m_entrance) {
        m_entrance = new FadeScaleEffect(1.0, 1.0, m_page);
        m_entrance->setGoneScale(kEntranceScale);
        m_page->setGraphicsEffect(m_entrance);
    }
    QPointer<BoardCreateScreen> self(this);
    connect(m_entrance, &FadeScaleEffect::arrived, this, [self, location] {
        // The route changes when the page has faded out completely; an arrival at any other value
        // is passed over.
        if (self && self->m_entrance && self->m_entrance->shown() <= 0.0)
            self->go(location);
    });
    m_entrance->animateTo(0.0, kEntrance, QEasingCurve::InCubic);
}

void BoardCreateScreen::go(const QString &location)
{
    m_hooks.go(this, location);
}

std::optional<QString> BoardCreateScreen::workspaceEmail() const
{
    // Stays empty without a workspace or while the patients are not loaded, and
    // createWorkspaceEmail then has the arguments to go by. It is worked out anew at each call, so
    // a list that loads later is taken into account.
    std::optional<std::vector<Patient>> patients;
    if (m_arguments.workspace) {
        const AsyncValue<std::vector<Patient>> loaded = m_container.read(patientsProvider);
        if (loaded.hasValue())
            patients = loaded.value();
    }
    return createWorkspaceEmail(m_arguments, patients);
}

void BoardCreateScreen::afterCreateNavigate(const QString &boardId)
{
    // The sync service pushes the board a little later; its outcome is not shown here.
    if (const std::shared_ptr<BoardSyncService> sync = m_container.read(boardSyncServiceProvider))
        startOwned(sync->pushBoard(boardId), this);
    // Comes last because going to the editor can take this screen away.
    go(createEditorLocation(boardId, m_arguments, workspaceEmail()));
}

QCoro::Task<> BoardCreateScreen::copyFromMyBoards()
{
    // The copies go to the recipient of the workspace, so outside a workspace there is nobody to
    // send them to.
    if (!m_arguments.workspace)
        co_return;
    // The screen may be destroyed while the sheet is open or the boards are being sent, so this
    // pointer is tested after each wait before a member is used.
    QPointer<BoardCreateScreen> self(this);
    ProviderContainer &container = m_container;
    const QString confirm = l10nOr(this, AppLanguage::he).boardCopyConfirm();
    QCoro::Task<std::optional<QStringList>> choosing = showBoardMultiSelectSheet(this, container, confirm);
    const std::optional<QStringList> chosen = co_await choosing;
    // No answer and an empty choice are treated alike: the picker stays as it was.
    if (!chosen || chosen->isEmpty() || !self)
        co_return;
    const std::optional<QString> email = workspaceEmail();
    // The single recipient is built from the screen's arguments and not looked up, so if no
    // address is known the copy still has its recipient id and carries an empty address.
    std::vector<Patient> patients{Patient{
        .recipientId = *m_arguments.workspace, .recipientEmail = email.value_or(QString()), .isBuiltin = false}};
    QCoro::Task<bool> sending = runPropagation(this, container, *chosen, std::move(patients));
    const bool sent = co_await sending;
    // When nothing was sent the person stays on the picker and can try again.
    if (sent && self)
        self->go(createLeaveLocation(self->m_arguments, self->workspaceEmail()));
}

QCoro::Task<bool> BoardCreateScreen::createFromScratch()
{
    // A second press while the first board is being stored would make another board with its own
    // id. The flag is set before the first wait, so no such press can slip in between.
    if (m_creating)
        co_return false;
    m_creating = true;
    QPointer<BoardCreateScreen> self(this);
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const QString defaultName = m_arguments.isTemplate ? texts.collectionNewTemplate() : texts.collectionNewBoard();
    // Fetched before the wait, so the message is ready whatever happens to the screen's
    // surroundings while the board is being stored.
    const QString failedText = texts.changeNotSaved();
    // The id is made here and not by the store, so the report, the push and the editor's address
    // can all name the board. The workspace markers are put on before storing.
    const BoardEntity board =
        applyWorkspaceMarkers(scratchBoard(m_state, m_arguments.isTemplate, defaultName, newUuidV4(), DateTime::now()),
                              m_arguments, workspaceEmail());
    const std::shared_ptr<BoardRepository> repository = m_container.read(boardRepositoryProvider);
    const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider);
    bool stored = false;
    try {
        QCoro::Task<> creating = repository->createBoard(board);
        co_await creating;
        stored = true;
    } catch (const std::exception &error) {
        // The board's name is the user's own words: only the failure is logged.
        DebugLogService::shared().log(QStringLiteral("[BoardCreate] The new board could not be stored"), error);
    }
    // The screen has gone, but the board may well have been stored: the true result is returned,
    // without a toast or a change of page.
    if (!self)
        co_return stored;
    // Cleared after a failure as well, so the person can press again.
    self->m_creating = false;
    if (!stored) {
        AppToast::show(self, failedText, ToastType::error);
        co_return false;
    }
    // Reported as columns by rows, so a board of 4 columns and 3 rows gives 4x3. This is started
    // before the navigation, which may end the screen.
    if (analytics)
        startOwned(analytics->boardCreated(board.id, QStringLiteral("scratch"), board.isTemplate,
                                           QStringLiteral("%1x%2").arg(board.gridColumns).arg(board.gridRows)),
                   self);
    self->afterCreateNavigate(board.id);
    co_return true;
}

void BoardCreateScreen::buildDetail()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    auto *scratch = new ScratchCreateView(m_state, m_arguments.isTemplate);
    // The result is not needed here: by then createFromScratch has shown its toast or moved on to
    // the editor.
    connect(scratch, &ScratchCreateView::createRequested, this,
            [this] { continueWith(createFromScratch(), this, [](bool) {}); });
    m_scratch = scratch;
    const QColor accent = toQColor(colors(this).primary);
    m_detail = detailLayout(scratch, QStringLiteral("grid_view"), accent, texts.createScratchTitle());
    m_detail->setObjectName(QStringLiteral("create-detail"));
    m_stage->setDetail(m_detail);
}

// Also works when there is no detail view, so selectType can call it without asking.
void BoardCreateScreen::dropDetail()
{
    if (m_detail) {
        m_detail->hide();
        // The deletion waits for the event loop, so a signal still being delivered from the view
        // does not meet a deleted object. Hiding takes the view off the screen at once, and the
        // pointers below are cleared so that nobody uses it in the meantime.
        m_detail->deleteLater();
    }
    m_detail = nullptr;
    m_scratch = nullptr;
    m_stage->setDetail(nullptr);
}

QWidget *BoardCreateScreen::detailLayout(QWidget *content, const QString &icon, const QColor &accent,
                                         const QString &title)
{
    auto *header = new DetailHeader(homeToolIcon(icon, accent, 28), title);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(24, 16, 24, 24);
    row->addStretch(1);
    content->setMaximumWidth(kDetailMaxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The large stretch gives the content nearly all the width until it reaches its maximum; the
    // two sides then share the rest and centre it. A page 1000 wide has 952 inside the margins,
    // 700 for the content and about 126 on each side.
    row->addWidget(content, 100, Qt::AlignTop);
    row->addStretch(1);
    scroll->setWidget(holder);
    // The frame also gets the row, because it replaces the margins set above whenever the
    // orientation asks for others.
    return new DetailFrame(header, scroll, row);
}

// Renews everything that depends on language, theme or reading direction in the bar and the
// headings. The cards see to their own texts in CreateTypeCard::changeEvent.
void BoardCreateScreen::restyle()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppTheme theme = themeOf(this);
    m_title->setText(m_arguments.isTemplate ? texts.createTemplateTitle() : texts.homeCreateNewBoard());
    AppStyle::setTextStyle(m_title, theme.text.titleLarge);
    // The arrow is drawn for one reading direction, so the icon is made again when that changes.
    m_back->setIcon(pageBackArrowIcon(toQColor(theme.colorScheme.onSurface), layoutDirection() == Qt::RightToLeft));
    m_back->setToolTip(texts.commonBack());
    m_back->setAccessibleName(texts.commonBack());
    m_heading->setText(m_arguments.isTemplate ? texts.createPickerTemplateHeading() : texts.createPickerHeading());
    AppStyle::setTextStyle(m_heading, theme.text.headlineMedium);
    m_subheading->setText(texts.createPickerSubheading());
    AppStyle::setTextStyle(m_subheading, theme.text.bodyMedium);
    QPalette secondary = m_subheading->palette();
    secondary.setColor(QPalette::WindowText, toQColor(colors(this).textSecondary));
    m_subheading->setPalette(secondary);
    QPalette page = palette();
    page.setColor(QPalette::Window, toQColor(colors(this).background));
    setPalette(page);
}

void BoardCreateScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The arrangement of the cards depends on the space there is; placeCards returns early when it
    // stays the same.
    placeCards();
}

void BoardCreateScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new parent can bring another theme or language. A palette change is left out on purpose,
    // since restyle sets the palette itself and could end up calling itself again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::ParentChange)
        restyle();
}

void BoardCreateScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before it was put in its place: its texts follow its surroundings' language.
    restyle();
    // The size and the phone test may have changed since the constructor ran, so the arrangement
    // is checked once more.
    placeCards();
}

} // namespace kivoru
