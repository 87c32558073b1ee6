#include "presentation/auth/auth_scaffold.h"

#include "presentation/auth/auth_language_picker.h"
#include "presentation/auth/auth_support.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivoru {

namespace {

// The back arrow, pointing to the start of the reading direction.
QIcon authBackArrowIcon(const QColor &color, bool rightToLeft)
{
    constexpr int size = 24;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (rightToLeft) {
        painter.translate(size, 0);
        painter.scale(-1, 1);
    }
    QPainterPath arrow;
    arrow.moveTo(20, 11);
    arrow.lineTo(7.83, 11);
    arrow.lineTo(13.42, 5.41);
    arrow.lineTo(12, 4);
    arrow.lineTo(4, 12);
    arrow.lineTo(12, 20);
    arrow.lineTo(13.41, 18.59);
    arrow.lineTo(7.83, 13);
    arrow.lineTo(20, 13);
    arrow.closeSubpath();
    painter.fillPath(arrow, color);
    painter.end();
    return QIcon(pixmap);
}

// A box whose own layout puts `top` pixels above its content; hidden, it takes no room.
QWidget *slot(QWidget *parent, int top)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, top, 0, 0);
    column->setSpacing(0);
    box->hide();
    return box;
}

// A row that holds the widget as wide as it allows, up to the widget's maximum width, and
// centred. The row measures the widget's height at the width the widget gets (a column would
// measure it at the column's width). The row is a widget of its own, not a nested layout, so
// that a change inside the widget reaches the measurements at once.
QWidget *centredRow(QWidget *widget, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Only the widget stretches; once it reaches its maximum the two sides share the rest.
    row->addStretch(0);
    row->addWidget(widget, 1);
    row->addStretch(0);
    return box;
}

void replaceIn(QWidget *box, QWidget *old, QWidget *replacement)
{
    if (old) {
        // The old content may hold the button whose click led here.
        old->hide();
        old->deleteLater();
    }
    if (replacement)
        box->layout()->addWidget(replacement);
    box->setVisible(replacement != nullptr);
}

} // namespace

AuthScaffold::AuthScaffold(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_appBar(new QWidget(this)), m_back(new QToolButton(m_appBar)),
      m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("AuthScaffold"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_appBar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 4, 8, 4);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setAutoRaise(true);
    m_back->setFixedSize(48, 48);
    m_back->setIconSize(QSize(24, 24));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 24px; background: transparent; }"
                                         "QToolButton:hover { background: rgba(0, 0, 0, 18); }"
                                         "QToolButton:pressed { background: rgba(0, 0, 0, 31); }"));
    connect(m_back, &QToolButton::clicked, this, &AuthScaffold::backRequested);
    bar->addWidget(m_back);
    bar->addStretch(1);
    m_appBar->hide();
    root->addWidget(m_appBar);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    root->addWidget(m_scroll, 1);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("authContent"));
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);

    m_card = new QWidget(content);
    m_card->setObjectName(QStringLiteral("authCard"));
    AppStyle::markCard(m_card);
    m_card->setMaximumWidth(maxCardWidth);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(28, 28, 28, 28);
    cardColumn->setSpacing(0);

    m_title = new QLabel(m_card);
    m_title->setObjectName(QStringLiteral("authTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, toQColor(kAuthBrandGreen));
    m_title->setPalette(titlePalette);
    cardColumn->addWidget(m_title);

    m_subtitle = new QLabel(m_card);
    m_subtitle->setObjectName(QStringLiteral("authSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setContentsMargins(0, 8, 0, 0);
    AppStyle::setTextStyle(m_subtitle, {17, 400, colors(this).textSecondary});
    m_subtitle->hide();
    cardColumn->addWidget(m_subtitle);

    m_tabSlot = slot(m_card, 24);
    cardColumn->addWidget(m_tabSlot);
    m_bodySlot = slot(m_card, 24);
    cardColumn->addWidget(m_bodySlot);
    column->addWidget(centredRow(m_card, content));

    m_pickerSlot = slot(content, 20);
    m_pickerSlot->setMaximumWidth(maxCardWidth);
    m_pickerSlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column->addWidget(centredRow(m_pickerSlot, content));
    column->addStretch(1);
    m_scroll->setWidget(content);

    refreshTitle();
}

QFont AuthScaffold::titleFont(AppLanguage brandLanguage)
{
    QFont font = kivoru::titleFont(brandLanguage, titleSize);
    font.setWeight(QFont::Normal);
    return font;
}

void AuthScaffold::setTitle(std::optional<QString> title)
{
    m_givenTitle = std::move(title);
    refreshTitle();
}

void AuthScaffold::refreshTitle()
{
    const AppLanguage brand = brandLanguageOf(this);
    m_title->setFont(titleFont(brand));
    if (m_givenTitle) {
        m_title->setText(*m_givenTitle);
    } else {
        // The product name is written as the brand language writes it.
        static const std::unique_ptr<AppLocalizations> names[] = {lookupAppLocalizations(QStringLiteral("he")),
                                                                  lookupAppLocalizations(QStringLiteral("ar")),
                                                                  lookupAppLocalizations(QStringLiteral("en"))};
        m_title->setText(names[static_cast<int>(brand)]->brandName());
    }
    m_title->setAccessibleName(m_title->text());
}

void AuthScaffold::setSubtitle(std::optional<QString> subtitle)
{
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
}

void AuthScaffold::setTab(std::optional<AuthTab> tab)
{
    if (m_tabBar && tab && m_tabBar->current() == *tab)
        return;
    AuthTabBar *old = std::exchange(m_tabBar, tab ? new AuthTabBar(*tab, m_tabSlot) : nullptr);
    replaceIn(m_tabSlot, old, m_tabBar);
}

void AuthScaffold::setLanguagePickerShown(bool shown)
{
    if (shown == (m_picker != nullptr))
        return;
    AuthLanguagePicker *old =
        std::exchange(m_picker, shown ? new AuthLanguagePicker(m_container, m_pickerSlot) : nullptr);
    replaceIn(m_pickerSlot, old, m_picker);
}

void AuthScaffold::setBackArrowShown(bool shown)
{
    m_backArrowShown = shown;
    m_appBar->setVisible(shown);
    m_back->setIcon(authBackArrowIcon(toQColor(colors(this).textPrimary), layoutDirection() == Qt::RightToLeft));
    m_back->setToolTip(authTexts(this).commonBack());
    m_back->setAccessibleName(authTexts(this).commonBack());
}

void AuthScaffold::setBody(QWidget *body)
{
    QWidget *old = std::exchange(m_body, body);
    if (body)
        body->setParent(m_bodySlot);
    replaceIn(m_bodySlot, old, body);
    if (body)
        body->show();
}

QToolButton *AuthScaffold::backButton() const
{
    return m_backArrowShown ? m_back : nullptr;
}

bool AuthScaffold::goBack()
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&AuthScaffold::backRequested)))
        return false;
    // The receiver may replace the frame's content, or the page: nothing follows the signal.
    emit backRequested();
    return true;
}

void AuthScaffold::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) {
        refreshTitle();
        m_back->setIcon(authBackArrowIcon(toQColor(colors(this).textPrimary), layoutDirection() == Qt::RightToLeft));
        m_back->setToolTip(authTexts(this).commonBack());
        m_back->setAccessibleName(authTexts(this).commonBack());
    }
    QWidget::changeEvent(event);
}

void AuthScaffold::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) && goBack()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AuthScaffold::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton && goBack()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace kivoru
