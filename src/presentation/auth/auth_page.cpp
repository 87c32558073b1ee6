#include "presentation/auth/auth_page.h"

#include "presentation/auth/auth_scaffold.h"
#include "presentation/auth/auth_support.h"
#include "presentation/auth/primary_button.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/legal_links.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kivoru {

AuthPage::AuthPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_scaffold(new AuthScaffold(container, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_scaffold);
}

void AuthPage::go(const QString &location)
{
    if (Router *router = Router::of(this))
        router->go(location);
}

void AuthPage::showSentBody(QLabel *&text, PrimaryButton *&button, const QString &signIn)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    text = new QLabel(body);
    text->setObjectName(QStringLiteral("sentText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    AppStyle::setTextStyle(text, {17, 400, {}});
    column->addWidget(text);
    column->addSpacing(24);
    button = new PrimaryButton(body);
    column->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, signIn] { go(signIn); });
    m_scaffold->setBody(body);
}

void AuthPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        retranslateTree(this);
    else if (event->type() == QEvent::LanguageChange)
        retranslate();
}

AuthLegalLine::AuthLegalLine(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rebuild();
}

void AuthLegalLine::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && authTexts(this).authLegalLead() != m_lead)
        rebuild();
    QWidget::changeEvent(event);
}

void AuthLegalLine::rebuild()
{
    // The links take their lead text only when they are made.
    m_lead = authTexts(this).authLegalLead();
    if (m_links) {
        m_links->hide();
        m_links->deleteLater();
    }
    m_links = new PrivacyPolicyLink(m_lead, this);
    layout()->addWidget(m_links);
}

} // namespace kivoru
