/*
 * Builds a title row with a help bubble and, if given, a wrapped subtitle below. The constructor
 * creates the parts and restyle() gives them their text styles and the bubble its accessible name.
 * Since restyle() looks up theme and texts from the widget itself, it runs again on language
 * change, on reparenting and on each show.
 */
#include "presentation/widgets/settings_heading.h"

#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/help_bubble.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kivoru {

// Members are initialised in the order of their declaration, so m_titleText already holds the
// moved title when the label is built from it.
SettingsHeading::SettingsHeading(QString title, QString helpText, std::optional<TextStyleSpec> titleStyle,
                                 std::optional<QString> subtitle, QWidget *parent)
    : QWidget(parent), m_titleText(std::move(title)), m_titleStyle(titleStyle), m_title(new QLabel(m_titleText, this)),
      m_help(new HelpBubble(std::move(helpText), std::nullopt, 20, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(m_title);
    row->addWidget(m_help, 0, Qt::AlignVCenter);
    // Takes the spare width, keeping the help icon next to the title.
    row->addStretch(1);
    column->addLayout(row);
    if (subtitle) {
        column->addSpacing(4);
        m_subtitle = new QLabel(*subtitle, this);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_subtitle);
    }
    // Comes last because it styles the subtitle too, if there is one.
    restyle();
}

void SettingsHeading::restyle()
{
    const AppTheme theme = themeOf(this);
    AppStyle::setTextStyle(m_title, m_titleStyle.value_or(theme.text.titleMedium));
    if (m_subtitle)
        AppStyle::setTextStyle(m_subtitle, theme.text.bodySmall.withColor(theme.colorScheme.onSurface));
    // Without localizations in reach, the bubble keeps the accessible name it has.
    if (const AppLocalizations *texts = AppLocalizations::maybeOf(this))
        m_help->setAccessibleName(texts->settingsHeadingAbout(m_titleText));
}

void SettingsHeading::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        restyle();
    QWidget::changeEvent(event);
}

void SettingsHeading::showEvent(QShowEvent *event)
{
    restyle();
    QWidget::showEvent(event);
}

} // namespace kivoru
