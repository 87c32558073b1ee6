#pragma once

#include "domain/enums.h"
#include "presentation/auth/auth_tab_bar.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;

namespace kivoru {

class AuthLanguagePicker;
class ProviderContainer;

// The frame of the sign-in screens: centred and scrollable, a card at most 480 px wide with,
// one under the other, the title (the product name in the brand language unless one is
// given) in the brand green and the title face, the subtitle, the tab bar and the body; under
// the card the language picker. On request an app bar holds a back arrow.
//
// The frame is also the back guard: the back arrow, the Escape key and the mouse's back button
// ask to go back (backRequested). While nothing is connected to that signal the keys are left
// to the frame's parent.
//
// The container must outlive the frame.
class AuthScaffold : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxCardWidth = 480;
    static constexpr int titleSize = 28;

    explicit AuthScaffold(ProviderContainer &container, QWidget *parent = nullptr);

    // None: the product name.
    void setTitle(std::optional<QString> title);
    void setSubtitle(std::optional<QString> subtitle);
    void setTab(std::optional<AuthTab> tab);
    void setLanguagePickerShown(bool shown);
    // Shows or hides the app bar with the back arrow.
    void setBackArrowShown(bool shown);
    // Puts the body into the card; the frame owns it and deletes the one before.
    void setBody(QWidget *body);

    QWidget *card() const { return m_card; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    // The tab bar while a tab is set, else null.
    AuthTabBar *tabBar() const { return m_tabBar; }
    // The picker while it is shown, else null.
    AuthLanguagePicker *languagePicker() const { return m_picker; }
    // The back arrow while it is shown, else null.
    QToolButton *backButton() const;
    QWidget *body() const { return m_body; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // The title's font for a brand language: Lalezar for Arabic, Suez One otherwise, then
    // Noto Sans Arabic.
    static QFont titleFont(AppLanguage brandLanguage);

    // Asks to go back; false when nothing is connected to backRequested.
    bool goBack();

signals:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void refreshTitle();

    ProviderContainer &m_container;
    std::optional<QString> m_givenTitle;
    bool m_backArrowShown = false;

    QWidget *m_appBar;
    QToolButton *m_back;
    QScrollArea *m_scroll;
    QWidget *m_card;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_tabSlot;
    AuthTabBar *m_tabBar = nullptr;
    QWidget *m_bodySlot;
    QWidget *m_body = nullptr;
    QWidget *m_pickerSlot;
    AuthLanguagePicker *m_picker = nullptr;
};

} // namespace kivoru
