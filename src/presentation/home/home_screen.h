#pragma once

// The root screen of "/home", the view of HomeScreenModel: the header (product name, lock
// button, broadcast, Patients and Settings), the update banner, the heading, the board search
// and the board sections. What a card tap does is the model's decision; the screen carries out
// what the model asks for (a page, a card menu) and renders its state.

#include "platform/provider_container.h"
#include "presentation/home/home_screen_model.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QPushButton;

namespace kivoru {

class BackIntercept;
class BoardCardActions;
class BoardSearchBar;
class DeveloperTools;
class EndSidePanel;
class HeaderTextButton;
class ScaledDownLabel;
class HomeBoardSections;
class HomeSelectionBar;
class HomeSelectionController;
class HomeScreenModel;
class LockButton;
class TilePictureSource;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~HomeScreen() override;

    HomeScreenModel *model() const { return m_model; }
    HomeBoardSections *sections() const { return m_sections; }
    LockButton *lockButton() const { return m_lock; }
    QWidget *header() const { return m_header; }
    // The product name at the start of the header, scaled down when the header is crowded.
    ScaledDownLabel *titleLabel() const { return m_title; }
    QScrollArea *body() const { return m_body; }
    // The tools built into the screen: the card menus, multi-select with its bar at the bottom,
    // and developer mode with its header buttons.
    BoardCardActions *boardActions() const { return m_actions; }
    HomeSelectionController *selection() const { return m_selection; }
    HomeSelectionBar *selectionBar() const { return m_selectionBar; }
    DeveloperTools *developerTools() const { return m_developer; }
    // The board settings panel at the screen's end edge while homeBoardSettingsProvider holds a
    // board, else null.
    EndSidePanel *boardSettingsPanel() const;
    // What the header shows now (tests and the selection tools).
    bool isPatientsShown() const;
    bool isSettingsShown() const;
    bool isBroadcastShown() const;
    bool isUpdateBannerShown() const;
    std::optional<QString> versionLabel() const;
    // Runs the back attempt: closes the last folder open in a home section, or asks to leave.
    void handleBack();

public slots:
    // Selection mode of the board cards; the same state the selection bar works on.
    void enterSelectionMode();
    // Leaves selection mode and empties the selection.
    void leaveSelectionMode();
    // Marks one board selected or not.
    void setBoardSelected(const QString &boardId, bool selected);
    // Opens a board's page.
    void openBoard(const QString &boardId);

signals:
    // A card asked for its menu on an unlocked home.
    void boardCardMenuRequested(const QString &boardId, QPoint globalPos);
    // A tap on the title area (developer mode counts these).
    void headerTitleTapped();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildBody();
    void refreshHeader();
    void retranslate();
    void go(const QString &location);
    void showBoardMenu(const QString &boardId, QPoint globalPos);
    void buildTools();
    void showBroadcast();
    void updateBackHandler();
    // Opens, replaces or closes the board settings panel to match the provider.
    void syncBoardSettingsPanel(const std::optional<QString> &boardId);

    ProviderContainer &m_container;
    HomeScreenModel *m_model;
    TilePictureSource *m_pictures;
    BackIntercept *m_back = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_titleArea = nullptr;
    ScaledDownLabel *m_title = nullptr;
    QLabel *m_version = nullptr;
    LockButton *m_lock = nullptr;
    QToolButton *m_broadcast = nullptr;
    HeaderTextButton *m_patients = nullptr;
    HeaderTextButton *m_settings = nullptr;
    QWidget *m_updateBanner = nullptr;
    QLabel *m_updateText = nullptr;
    QPushButton *m_updateButton = nullptr;
    QLabel *m_heading = nullptr;
    BoardSearchBar *m_search = nullptr;
    QScrollArea *m_body = nullptr;
    HomeBoardSections *m_sections = nullptr;
    BoardCardActions *m_actions = nullptr;
    HomeSelectionController *m_selection = nullptr;
    HomeSelectionBar *m_selectionBar = nullptr;
    DeveloperTools *m_developer = nullptr;
    QWidget *m_developerButtons = nullptr;
    QPointer<EndSidePanel> m_boardSettingsPanel;
    QString m_boardSettingsPanelBoardId;
    bool m_restoredScroll = false;
};

} // namespace kivoru
