#include "presentation/auth/auth_language_picker.h"

#include "data/services/debug_log_service.h"
#include "domain/script_detector.h"
#include "platform/owned_task.h"
#include "presentation/auth/auth_support.h"
#include "presentation/auth/auth_tab_bar.h"
#include "presentation/switch_app_language.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kivoru {

namespace {

constexpr AppLanguage kOrder[] = {AppLanguage::he, AppLanguage::ar, AppLanguage::en};

// Every language is listed by its own name, whatever the interface language.
QString nativeName(AppLanguage language)
{
    return l10nFor(language).languageName();
}

int indexOf(AppLanguage language)
{
    return language == AppLanguage::he ? 0 : language == AppLanguage::ar ? 1 : 2;
}

// A globe: outline, equator, two parallels and the central meridian's lens, on a 24 grid.
QPixmap languageIcon(int size, const QColor &color, qreal ratio)
{
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(color, 1.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(12, 12), 9, 9);
    painter.drawEllipse(QPointF(12, 12), 3.8, 9);
    painter.drawLine(QPointF(3, 12), QPointF(21, 12));
    painter.drawLine(QPointF(4.6, 7.5), QPointF(19.4, 7.5));
    painter.drawLine(QPointF(4.6, 16.5), QPointF(19.4, 16.5));
    return pixmap;
}

// Nobody awaits the switch; its failure ends here. A failed save is also logged by the switch.
QCoro::Task<> switchQuietly(ProviderContainer &container, AppLanguage language)
{
    try {
        co_await switchAppLanguage(container, language);
    } catch (const std::exception &) {
        DebugLogService::shared().log(QStringLiteral("[AuthLanguagePicker] language switch failed"),
                                      std::current_exception(), QStringLiteral("warn"));
    }
}

} // namespace

AuthLanguagePicker::AuthLanguagePicker(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("AuthLanguagePicker"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("languageIcon"));
    icon->setPixmap(languageIcon(22, toQColor(colors(this).textSecondary), devicePixelRatioF()));
    icon->setFixedSize(24, 40);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    for (AppLanguage language : kOrder) {
        auto *option = new AuthOptionButton(AuthOptionButton::Look::language, this);
        const QString name = nativeName(language);
        // Each name runs in the direction of its own script, whatever the interface.
        option->setLayoutDirection(scriptDirectionOf(name));
        option->setLabel(name);
        connect(option, &QPushButton::clicked, this, [this, language] { choose(language); });
        m_options[indexOf(language)] = option;
        row->addWidget(option, 1);
    }
    refresh();
}

AuthOptionButton *AuthLanguagePicker::option(AppLanguage language) const
{
    return m_options[indexOf(language)];
}

void AuthLanguagePicker::choose(AppLanguage language)
{
    if (language == m_current)
        return;
    startOwned(switchQuietly(m_container, language), this);
}

void AuthLanguagePicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        refresh();
    QWidget::changeEvent(event);
}

void AuthLanguagePicker::refresh()
{
    m_current = brandLanguageOf(this);
    for (AppLanguage language : kOrder)
        option(language)->setCurrent(language == m_current);
    setAccessibleName(authTexts(this).authLanguage());
}

} // namespace kivoru
