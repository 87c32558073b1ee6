#pragma once

#include "domain/enums.h"

#include <QWidget>

namespace kivoru {

class AuthOptionButton;
class ProviderContainer;

// The interface-language choice under the sign-in forms: a language icon, then Hebrew, Arabic
// and English of equal width, each label in the direction of its own script. The current
// language (brandLanguageOf) is filled and does nothing when tapped; tapping another one
// switches the interface language (switchAppLanguage), which changes every text of the screen.
// The container must outlive the picker.
class AuthLanguagePicker : public QWidget {
    Q_OBJECT
public:
    explicit AuthLanguagePicker(ProviderContainer &container, QWidget *parent = nullptr);

    AuthOptionButton *option(AppLanguage language) const;
    // The language marked as current.
    AppLanguage current() const { return m_current; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void choose(AppLanguage language);

    ProviderContainer &m_container;
    AppLanguage m_current = AppLanguage::he;
    AuthOptionButton *m_options[3];
};

} // namespace kivoru
