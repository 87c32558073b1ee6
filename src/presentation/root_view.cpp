#include "presentation/root_view.h"

#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "domain/colors/category_colors.h"
#include "domain/script_detector.h"
#include "presentation/language_cover.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/standard_control_translations.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kivoru {

namespace {

const QString kTitle = QStringLiteral("Kivoru");

AppTheme themeFor(bool highContrast)
{
    return highContrast ? AppTheme::darkHighContrast() : AppTheme::light();
}

} // namespace

// A picture of the window in the old look, fading out over the new one.
class RootView::ThemeFade : public QWidget {
public:
    explicit ThemeFade(QWidget *parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("themeFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setAttribute(Qt::WA_NoSystemBackground, true);
        m_animation->setDuration(themeFadeMs);
        m_animation->setStartValue(1.0);
        m_animation->setEndValue(0.0);
        QObject::connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_opacity = value.toDouble();
            update();
        });
        QObject::connect(m_animation, &QVariantAnimation::finished, this, [this] {
            m_snapshot = QPixmap();
            hide();
        });
        hide();
    }

    void start(QPixmap snapshot)
    {
        m_snapshot = std::move(snapshot);
        m_opacity = 1;
        show();
        m_animation->stop();
        m_animation->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(rect(), m_snapshot);
    }

private:
    QVariantAnimation *m_animation;
    QPixmap m_snapshot;
    double m_opacity = 0;
};

RootView::RootView(ProviderContainer &container, Router &router, QWidget *parent)
    : QWidget(parent), m_container(&container), m_router(&router)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());
    m_themeFade = new ThemeFade(this);
    m_cover = new LanguageCover(this);
    setWindowTitle(kTitle);

    // Applied at once: a listener runs when the change has reached every provider, so the
    // values read here all follow it.
    const auto changed = [this](const auto &, const auto &) { rebind(); };
    m_highContrastSub = container.listen(highContrastModeProvider, changed);
    m_colorsSub = container.listen(categoryColorOverridesProvider, changed);
    m_languageSub = container.listen(appLanguageProvider, changed);
    m_localeSub = container.listen(appLocaleProvider, changed);
    m_fadeSub = container.listen(languageSwitchFadeProvider, changed);

    // The session known now is the "previous" one of the first change.
    const AsyncValue<std::optional<AuthSession>> session = container.read(authSessionProvider);
    m_hadSession = session.hasValue() && session.value()->has_value();
    m_sessionSub =
        container.listen(authSessionProvider, [this](const auto &, const AsyncValue<std::optional<AuthSession>> &next) {
            onSessionChange(next);
        });
    rebind();
}

RootView::~RootView() = default;

TextScript RootView::neutralScriptFor(AppLanguage language)
{
    switch (language) {
    case AppLanguage::ar:
        return TextScript::arabic;
    case AppLanguage::en:
        return TextScript::latinOrOther;
    case AppLanguage::he:
        break;
    }
    return TextScript::hebrew;
}

QColor RootView::backgroundColor() const
{
    return toQColor(isHighContrast() ? kHighContrastPalette.background : kLightPalette.background);
}

void RootView::rebind()
{
    // A view that retranslates may change state that leads back here; finish this pass first.
    if (m_rebinding) {
        m_rebindAgain = true;
        return;
    }
    if (m_container->isDisposed())
        return;
    m_rebinding = true;
    {
        // A failing read must not leave the view deaf to every later change.
        struct EndOfPass {
            bool &flag;
            ~EndOfPass() { flag = false; }
        } endOfPass{m_rebinding};
        do {
            m_rebindAgain = false;
            const CategoryColorSets colors = m_container->read(categoryColorOverridesProvider);
            const AppLanguage language = m_container->read(appLanguageProvider);
            const QLocale locale = m_container->read(appLocaleProvider);
            const bool highContrast = m_container->read(highContrastModeProvider);
            const bool covering = m_container->read(languageSwitchFadeProvider);

            const bool colorsChanged = CategoryColors::overrides() != colors;
            if (colorsChanged)
                CategoryColors::setOverrides(colors);
            const TextScript script = neutralScriptFor(language);
            const bool scriptChanged = neutralScript() != script;
            setNeutralScript(script);

            const bool themeChanged = m_highContrast != highContrast;
            if (themeChanged)
                applyTheme(highContrast);

            if (m_locale != locale) {
                m_locale = locale;
                const Qt::LayoutDirection direction =
                    locale.language() == QLocale::Hebrew || locale.language() == QLocale::Arabic ? Qt::RightToLeft
                                                                                                 : Qt::LeftToRight;
                // Painters in Qt 6.4 take the application's direction, not the widget's.
                QGuiApplication::setLayoutDirection(direction);
                // The standard controls' wording first, so the scope's retranslation finds it.
                useStandardControlTranslations(locale);
                setLocalizationScope(this, locale);
            }

            m_cover->setColor(themeFor(highContrast).scaffoldBackground);
            m_cover->setCovering(covering);

            if (colorsChanged || scriptChanged || themeChanged) {
                for (QWidget *child : findChildren<QWidget *>())
                    child->update();
                update();
            }
        } while (m_rebindAgain);
    }
    Q_EMIT rebound();
}

void RootView::applyTheme(bool highContrast)
{
    const bool first = !m_highContrast.has_value();
    // The old look stays on top and fades out; nothing to fade from at the first choice or
    // while nothing is shown.
    if (!first && isVisible()) {
        m_themeFade->hide();
        const bool covered = m_cover->isVisible();
        m_cover->hide();
        QPixmap snapshot = grab();
        m_cover->setVisible(covered);
        m_themeFade->setGeometry(rect());
        m_themeFade->start(std::move(snapshot));
        m_themeFade->raise();
        m_cover->raise();
    }
    m_highContrast = highContrast;
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        AppStyle::applyTheme(*app, themeFor(highContrast));
    update();
}

void RootView::onSessionChange(const AsyncValue<std::optional<AuthSession>> &next)
{
    // Loading and errors say nothing about the session: the last one known stays.
    if (!next.hasValue())
        return;
    const bool has = next.value()->has_value();
    const bool had = std::exchange(m_hadSession, has);
    if (!appInitialized || !had || has)
        return;
    // From the event loop: the change may come from inside the page that navigation would
    // destroy (its sign-out button).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_router)
                m_router->go(QStringLiteral("/login"));
        },
        Qt::QueuedConnection);
}

void RootView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_themeFade->setGeometry(rect());
    m_cover->setGeometry(rect());
}

bool RootView::event(QEvent *event)
{
    // The title belongs to whatever window the view is placed in.
    if ((event->type() == QEvent::ParentChange || event->type() == QEvent::Show) && window() != this)
        window()->setWindowTitle(kTitle);
    return QWidget::event(event);
}

} // namespace kivoru
