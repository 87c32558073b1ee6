#pragma once

#include "presentation/auth/auth_support.h"

#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;

namespace kivoru {

// An outlined text field with its label above it and its validation message below it. The
// text always runs left to right (addresses and passwords), in every interface language.
// The form validates only on submit: the message shows after validate() and changes only at
// the next validate().
class AuthTextField : public QWidget {
    Q_OBJECT
public:
    QLineEdit *lineEdit() const { return m_edit; }
    QLabel *caption() const { return m_caption; }
    QString text() const;
    void setText(const QString &text);

    // Checks the text as typed and shows the message, or clears it. True when valid.
    bool validate();
    // The message shown, or none.
    std::optional<QString> message() const;

protected:
    explicit AuthTextField(QWidget *parent);
    // The message for the text, or none when it is valid.
    virtual LocalizedText problemWith(const QString &text) const = 0;
    virtual QString captionText(const AppLocalizations &texts) const = 0;
    virtual void retranslate();
    void changeEvent(QEvent *event) override;

private:
    void showMessage();

    QLabel *m_caption;
    QLineEdit *m_edit;
    QLabel *m_message;
    LocalizedText m_problem;
};

// The e-mail field, labelled "Email". Empty: "Email is required"; without "@": "Invalid email
// address"; any other text passes.
class EmailField : public AuthTextField {
    Q_OBJECT
public:
    explicit EmailField(QWidget *parent = nullptr);

protected:
    LocalizedText problemWith(const QString &text) const override;
    QString captionText(const AppLocalizations &texts) const override;
};

// The password field, labelled "Password", hidden at first. An eye button at its end shows or
// hides the text: an open eye ("Show password") while hidden, a crossed-out one ("Hide
// password") while shown. Fewer than minimumLength characters: "At least 6 characters".
class PasswordField : public AuthTextField {
    Q_OBJECT
public:
    static constexpr int minimumLength = 6;

    explicit PasswordField(QWidget *parent = nullptr);

    bool isObscured() const { return m_obscured; }
    // The eye button's action; triggering it toggles hiding.
    QAction *visibilityAction() const { return m_toggle; }

protected:
    LocalizedText problemWith(const QString &text) const override;
    QString captionText(const AppLocalizations &texts) const override;
    void retranslate() override;

private:
    void setObscured(bool obscured);

    QAction *m_toggle;
    bool m_obscured = true;
};

} // namespace kivoru
