/*
 * Opens the legal pages and the guide in the browser and draws the links that lead to two of them.
 * Each open function picks the language from the widget's scope, builds the address and passes
 * both to one shared coroutine, which launches the page and reports a failure in a snack bar. The
 * link line starts these tasks on a click and fetches its texts again when the language or its
 * parent changes.
 */
#include "presentation/widgets/legal_links.h"

#include "core/unhandled_error.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "platform/owned_task.h"
#include "platform/url_launcher.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/wrap_layout.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

namespace kivoru {

namespace {

// Without a configured address the builders give a bare path, which no browser can open.
bool isExternalAddress(const QUrl &url)
{
    // The host is tested as well because a local file address has a scheme, and so is not
    // relative, yet names no host.
    return url.isValid() && !url.isRelative() && !url.host().isEmpty();
}

void writeConsoleLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// Both parameters are held by value because the coroutine may be suspended while the page opens.
// The guarded pointer turns null if the widget is destroyed meanwhile.
QCoro::Task<> openLegalUrl(QString address, QPointer<QWidget> context)
{
    const QUrl url(address);
    bool opened = false;
    // The local shared pointer keeps the launcher alive across the wait.
    const std::shared_ptr<UrlLauncher> launcher = UrlLauncher::instance();
    if (launcher && isExternalAddress(url)) {
        try {
            opened = co_await launcher->launchUrl(url);
        } catch (const std::exception &) {
            // The launcher's refusal: the person hears to try again.
            writeConsoleLine(QStringLiteral("[privacy_link] launchUrl threw: ") + errorText(std::current_exception()));
        }
    }
    // A missing launcher, an unusable address, an exception and a plain refusal all leave the flag
    // false and end in this one message. The language is looked up after the wait, so it is the
    // one in force now.
    if (!opened && context)
        SnackBar::show(context, lookupAppLocalizations(uiLanguage(context))->errorTryAgain());
}

} // namespace

QString uiLanguage(const QWidget *context)
{
    return scopeLanguageOf(context).value_or(QStringLiteral("he"));
}

// The address is built before the task starts, so the settings need not outlive the call.
QCoro::Task<> openPrivacyPolicy(QWidget *context, const LinkSettings &settings)
{
    return openLegalUrl(privacyPolicyUrlFor(uiLanguage(context), settings), context);
}

QCoro::Task<> openTermsOfService(QWidget *context, const LinkSettings &settings)
{
    return openLegalUrl(termsOfServiceUrlFor(uiLanguage(context), settings), context);
}

QCoro::Task<> openDocs(QWidget *context, const LinkSettings &settings)
{
    return openLegalUrl(docsUrlFor(uiLanguage(context), settings), context);
}

LinkButton::LinkButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter, text());
    // The button paints itself entirely, so it has to draw its own focus mark. The rectangle is
    // one pixel smaller because a one pixel pen would otherwise put the right and bottom lines
    // outside the widget.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// The links start without text; retranslate() fills them at the end of the constructor.
PrivacyPolicyLink::PrivacyPolicyLink(std::optional<QString> leadingText, QWidget *parent)
    : QWidget(parent), m_privacy(new LinkButton(QString(), this)), m_terms(new LinkButton(QString(), this))
{
    const AppTextScale scale;
    const auto greyStyle = scale.bodySmall.withColor(kLightPalette.textSecondary);
    QFont linkFont = appFont({scale.bodyMedium.size, 500, {}});
    linkFont.setUnderline(true);
    for (LinkButton *link : {m_privacy, m_terms}) {
        link->setFont(linkFont);
        QPalette pal = link->palette();
        // LinkButton paints with the ButtonText role, so setting it here is what colours the link.
        pal.setColor(QPalette::ButtonText, toQColor(kLightPalette.primary));
        link->setPalette(pal);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    auto *line = new QWidget(this);
    auto *wrap = new WrapLayout(line, 6, 2);
    if (leadingText) {
        auto *leading = new QLabel(*leadingText, line);
        AppStyle::setTextStyle(leading, greyStyle);
        wrap->addWidget(leading);
    }
    // The links were created as children of this widget and move into the line that wraps them.
    m_privacy->setParent(line);
    wrap->addWidget(m_privacy);
    auto *separator = new QLabel(QStringLiteral("\u00B7"), line);
    AppStyle::setTextStyle(separator, greyStyle);
    wrap->addWidget(separator);
    m_terms->setParent(line);
    wrap->addWidget(m_terms);
    outer->addWidget(line);

    // This widget is also the context of the task: its scope gives the language, and the snack bar
    // is shown for it.
    connect(m_privacy, &QAbstractButton::clicked, this, [this] { startOwned(openPrivacyPolicy(this), this); });
    connect(m_terms, &QAbstractButton::clicked, this, [this] { startOwned(openTermsOfService(this), this); });
    retranslate();
}

void PrivacyPolicyLink::changeEvent(QEvent *event)
{
    // The language comes from the nearest scope, so a new parent can change it without any
    // language event.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PrivacyPolicyLink::retranslate()
{
    const auto texts = lookupAppLocalizations(uiLanguage(this));
    m_privacy->setText(texts->legalPrivacyPolicy());
    m_terms->setText(texts->legalTermsOfUse());
    // The size hint follows the text, so the wrapping line has to be laid out again.
    m_privacy->updateGeometry();
    m_terms->updateGeometry();
}

} // namespace kivoru
