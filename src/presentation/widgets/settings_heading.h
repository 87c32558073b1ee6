#pragma once

#include "core/theme/app_theme.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace kivoru {

class HelpBubble;

// The heading of a settings section: its title with a help icon beside it, and an optional
// subtitle underneath.
class SettingsHeading : public QWidget {
    Q_OBJECT
public:
    SettingsHeading(QString title, QString helpText, std::optional<TextStyleSpec> titleStyle = std::nullopt,
                    std::optional<QString> subtitle = std::nullopt, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    HelpBubble *helpBubble() const { return m_help; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void restyle();

    QString m_titleText;
    std::optional<TextStyleSpec> m_titleStyle;
    QLabel *m_title;
    HelpBubble *m_help;
    QLabel *m_subtitle = nullptr;
};

} // namespace kivoru
