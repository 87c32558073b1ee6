#pragma once

#include <QPushButton>
#include <QString>

namespace kivoru {

class ProgressRing;

// The main button of a sign-in form: as wide as the form, filled in the brand green with a
// white semi-bold label. While loading it is disabled and shows a small white progress ring
// in place of its label. Without an action (setActionEnabled(false)) it is disabled too.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(QWidget *parent = nullptr);

    // The label without the direction mark that the painted text may carry.
    const QString &label() const { return m_label; }
    void setLabel(const QString &label);
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    void setActionEnabled(bool enabled);
    ProgressRing *progressRing() const { return m_ring; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_label;
    bool m_loading = false;
    bool m_actionEnabled = true;
    ProgressRing *m_ring;
};

} // namespace kivoru
