#pragma once

#include "domain/enums.h"
#include "domain/services/auth_session.h"
#include "platform/provider_container.h"

#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kivoru {

class LanguageCover;
class Router;

// The application's root view: the router's pages, bound to the settings. Whenever the look,
// the category colours, the interface language or the language switch's flag changes it
// applies the new state to the whole application: the theme (palette and style sheet,
// cross-faded), the locale with its texts and direction, the user's category colours, the
// neutral script of letterless texts, and the language cover over every page. When the
// session ends after start-up it sends the user to "/login".
//
// The container and the router must outlive the view.
class RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int themeFadeMs = 200;

    RootView(ProviderContainer &container, Router &router, QWidget *parent = nullptr);
    ~RootView() override;

    LanguageCover *languageCover() const { return m_cover; }
    bool isHighContrast() const { return m_highContrast.value_or(false); }
    // The full-window colour behind the pages.
    QColor backgroundColor() const;

    // The neutral script that an interface language gives.
    static TextScript neutralScriptFor(AppLanguage language);

Q_SIGNALS:
    // The bound state was applied again after a change; views that paint from the shared
    // colours or the neutral script have been asked to repaint.
    void rebound();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebind();
    void applyTheme(bool highContrast);
    void onSessionChange(const AsyncValue<std::optional<AuthSession>> &next);

    ProviderContainer *m_container;
    QPointer<Router> m_router;
    LanguageCover *m_cover = nullptr;
    class ThemeFade;
    ThemeFade *m_themeFade = nullptr;

    std::optional<bool> m_highContrast;
    std::optional<QLocale> m_locale;
    bool m_hadSession = false;
    bool m_rebinding = false;
    bool m_rebindAgain = false;

    ProviderSubscription m_highContrastSub;
    ProviderSubscription m_colorsSub;
    ProviderSubscription m_languageSub;
    ProviderSubscription m_localeSub;
    ProviderSubscription m_fadeSub;
    ProviderSubscription m_sessionSub;
};

} // namespace kivoru
