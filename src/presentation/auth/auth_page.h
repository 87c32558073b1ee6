#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace kivoru {

class AuthScaffold;
class PrimaryButton;
class PrivacyPolicyLink;
class ProviderContainer;

// A page of the sign-in screens: fills itself with an AuthScaffold, takes its texts again
// whenever the interface language changes and when the router places it in its scope, and
// moves between the screens by replacing the route (go, never push). The container must
// outlive the page.
class AuthPage : public QWidget {
    Q_OBJECT
public:
    AuthScaffold *scaffold() const { return m_scaffold; }

protected:
    AuthPage(ProviderContainer &container, QWidget *parent);

    ProviderContainer &container() const { return m_container; }
    // Sets every text of the page in the current interface language.
    virtual void retranslate() = 0;
    // Replaces the current route; nothing outside a router.
    void go(const QString &location);
    // Puts the body of a request that went out into the frame: a centred text over a primary
    // button that goes to the sign-in screen (`signIn`). The caller sets their texts.
    void showSentBody(QLabel *&text, PrimaryButton *&button, const QString &signIn = QStringLiteral("/login"));
    void changeEvent(QEvent *event) override;

private:
    ProviderContainer &m_container;
    AuthScaffold *m_scaffold;
};

// The legal links under the sign-in and sign-up forms, led by "By continuing, you accept
// the", in the current interface language.
class AuthLegalLine : public QWidget {
    Q_OBJECT
public:
    explicit AuthLegalLine(QWidget *parent = nullptr);

    PrivacyPolicyLink *links() const { return m_links; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    QString m_lead;
    PrivacyPolicyLink *m_links = nullptr;
};

} // namespace kivoru
