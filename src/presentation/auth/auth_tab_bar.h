#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

namespace kivoru {

// The two tabs of the sign-in screens, each with its route.
enum class AuthTab { login, registration };

// "/login" or "/register".
QString authTabRoute(AuthTab tab);

// Where a tab leads: for the sign-up tab with an e-mail that is not blank after trimming,
// "/register" with the trimmed e-mail as the query parameter "email"; otherwise the tab's own
// route.
QString registerTargetUri(AuthTab tab, const std::optional<QString> &email = std::nullopt);

// A button of a choice of options (a tab, a language): the current option is filled in the
// brand green with a white bold label and announced as checked; the others are plain. A
// click never changes which option is current; the owner decides.
class AuthOptionButton : public QPushButton {
    Q_OBJECT
public:
    enum class Look { tab, language };

    AuthOptionButton(Look look, QWidget *parent = nullptr);

    void setCurrent(bool current);
    bool isCurrent() const { return isChecked(); }
    // The label without the direction mark that the painted text may carry.
    const QString &label() const { return m_label; }
    void setLabel(const QString &label);

protected:
    void nextCheckState() override {}
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    Look m_look;
    QString m_label;
};

// Two buttons of equal width, "Sign in" and "Sign up"; the current tab is filled. Tapping the
// other tab goes to its route without an e-mail; tapping the current one does nothing.
class AuthTabBar : public QWidget {
    Q_OBJECT
public:
    explicit AuthTabBar(AuthTab current, QWidget *parent = nullptr);

    AuthTab current() const { return m_current; }
    AuthOptionButton *button(AuthTab tab) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void select(AuthTab tab);

    AuthTab m_current;
    AuthOptionButton *m_login;
    AuthOptionButton *m_register;
};

} // namespace kivoru
