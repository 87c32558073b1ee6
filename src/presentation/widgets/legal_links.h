#pragma once

#include "core/links/legal_urls.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace kivoru {

// The interface language for the legal pages: that of the nearest localisation scope, or
// "he" outside every scope.
QString uiLanguage(const QWidget *context);

// Open the privacy policy, the terms of use and the user guide in the interface language,
// in the external browser. When the page could not be opened, and the context still
// exists, a snack bar says so; so it does when the build names no address. The returned
// task ends when the attempt is over.
QCoro::Task<> openPrivacyPolicy(QWidget *context, const LinkSettings &settings = LinkSettings::fromBuild());
QCoro::Task<> openTermsOfService(QWidget *context, const LinkSettings &settings = LinkSettings::fromBuild());
QCoro::Task<> openDocs(QWidget *context, const LinkSettings &settings = LinkSettings::fromBuild());

// A text that acts as a link: drawn in its font and colour, with a hand cursor.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The line of the two legal links under the sign-in and registration forms, with an
// optional sentence before them. Its colours are fixed and ignore high contrast.
class PrivacyPolicyLink : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyPolicyLink(std::optional<QString> leadingText = std::nullopt, QWidget *parent = nullptr);

    LinkButton *privacyLink() const { return m_privacy; }
    LinkButton *termsLink() const { return m_terms; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    LinkButton *m_privacy;
    LinkButton *m_terms;
};

} // namespace kivoru
