/*
 * Draws the switch between signing in and signing up, and builds the route that each side leads
 * to. AuthTabBar marks one of its two AuthOptionButton children as current in its constructor; a
 * click later runs select(), which asks the router to navigate and leaves the marking as it is.
 * The labels come from the translations and are set again through changeEvent() when the language
 * changes.
 */
#include "presentation/auth/auth_tab_bar.h"

#include "presentation/auth/auth_support.h"
#include "presentation/router/route_state.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"

#include <QEvent>
#include <QHBoxLayout>

namespace kivoru {

QString authTabRoute(AuthTab tab)
{
    return tab == AuthTab::login ? QStringLiteral("/login") : QStringLiteral("/register");
}

QString registerTargetUri(AuthTab tab, const std::optional<QString> &email)
{
    const QString trimmed = email ? email->trimmed() : QString();
    if (tab == AuthTab::registration && !trimmed.isEmpty())
        return locationWithQuery(authTabRoute(tab), {{QStringLiteral("email"), trimmed}});
    return authTabRoute(tab);
}

AuthOptionButton::AuthOptionButton(Look look, QWidget *parent) : QPushButton(parent), m_look(look)
{
    // The checked state is the only record of being current. Since nextCheckState() does nothing,
    // a click leaves it alone and setCurrent() is what changes it.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(look == Look::tab ? 44 : 40);
    restyle();
}

void AuthOptionButton::setCurrent(bool current)
{
    setChecked(current);
    // The style is worked out from isChecked(), so it has to be rebuilt after setChecked(), not
    // before.
    restyle();
}

void AuthOptionButton::setLabel(const QString &label)
{
    // The bare label is kept so that changeEvent() can build the painted text afresh, not from
    // text that has already been through directedLabel().
    m_label = label;
    setText(directedLabel(label, this));
    setAccessibleName(label);
}

void AuthOptionButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        setText(directedLabel(m_label, this));
    QPushButton::changeEvent(event);
}

void AuthOptionButton::restyle()
{
    const bool current = isChecked();
    QFont font = appFont({m_look == Look::tab ? 17.0 : 15.0, current ? 700 : 500, {}});
    setFont(font);
    const QString radius = m_look == Look::tab ? QStringLiteral("10px") : QStringLiteral("20px");
    QString rules;
    if (current) {
        rules = QStringLiteral("QPushButton { background-color: %1; color: #FFFFFF; border: 1px solid %1; "
                               "border-radius: %2; padding: 0 8px; }")
                    .arg(cssColor(kAuthBrandGreen), radius);
    } else if (m_look == Look::tab) {
        rules = QStringLiteral("QPushButton { background-color: transparent; color: %1; border: none; "
                               "border-radius: %2; padding: 0 8px; }")
                    .arg(cssColor(kAuthGrey), radius);
    } else {
        rules = QStringLiteral("QPushButton { background-color: #FFFFFF; color: #2D3436; border: 1px solid %1; "
                               "border-radius: %2; padding: 0 8px; }")
                    .arg(cssColor(kAuthLightGrey), radius);
    }
    setStyleSheet(rules);
}

AuthTabBar::AuthTabBar(AuthTab current, QWidget *parent)
    : QWidget(parent), m_current(current), m_login(new AuthOptionButton(AuthOptionButton::Look::tab, this)),
      m_register(new AuthOptionButton(AuthOptionButton::Look::tab, this))
{
    setObjectName(QStringLiteral("AuthTabBar"));
    // A plain QWidget subclass paints the border from its style sheet only with this attribute
    // set.
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this object, so the border and the radius do not spread to the two
    // buttons inside, which are QWidgets as well.
    setStyleSheet(
        QStringLiteral("QWidget#AuthTabBar { border: 1px solid %1; border-radius: 13px; background: transparent; }")
            .arg(cssColor(kAuthLightGrey)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(4);
    row->addWidget(m_login, 1);
    row->addWidget(m_register, 1);
    m_login->setCurrent(current == AuthTab::login);
    m_register->setCurrent(current == AuthTab::registration);
    connect(m_login, &QPushButton::clicked, this, [this] { select(AuthTab::login); });
    connect(m_register, &QPushButton::clicked, this, [this] { select(AuthTab::registration); });
    retranslate();
}

AuthOptionButton *AuthTabBar::button(AuthTab tab) const
{
    return tab == AuthTab::login ? m_login : m_register;
}

void AuthTabBar::select(AuthTab tab)
{
    // Without this check a click on the current tab would navigate to the route that is already
    // open.
    if (tab == m_current)
        return;
    // The other tab opens empty: the e-mail typed here is not carried over.
    if (Router *router = Router::of(this))
        router->go(registerTargetUri(tab));
}

void AuthTabBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void AuthTabBar::retranslate()
{
    const AppLocalizations &t = authTexts(this);
    m_login->setLabel(t.authSignIn());
    m_register->setLabel(t.authSignUp());
}

} // namespace kivoru
