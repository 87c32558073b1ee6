#pragma once

// The opening-board section of the board settings: its heading with help, and one row whose
// switch is on exactly when the stored opening board is this board (off until the settings
// arrive). Turning it on makes the board the opening board, turning it off clears the choice;
// the switch then follows the stored value, so a failed write shows what is stored.

#include "platform/provider_container.h"

#include <QString>
#include <QWidget>

namespace kivoru {

class LanguageRebuild;

class SettingsHeading;
class SettingsRow;
class ToggleSwitch;

class DefaultBoardSection : public QWidget {
    Q_OBJECT
public:
    DefaultBoardSection(ProviderContainer &container, QString boardId, QWidget *parent = nullptr);

    SettingsHeading *heading() const { return m_heading; }
    SettingsRow *row() const { return m_row; }
    ToggleSwitch *toggle() const { return m_switch; }

private:
    void build();
    void showStored();
    void switchTo(bool on);

    ProviderContainer &m_container;
    QString m_boardId;
    LanguageRebuild *m_language = nullptr;
    SettingsHeading *m_heading = nullptr;
    SettingsRow *m_row = nullptr;
    ToggleSwitch *m_switch = nullptr;
    ProviderSubscription m_defaultSub;
    ProviderSubscription m_contrastSub;
};

} // namespace kivoru
