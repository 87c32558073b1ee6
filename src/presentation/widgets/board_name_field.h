#pragma once

#include <QLineEdit>
#include <QString>

namespace kivoru {

// The one-line field of a board's name. It saves when it loses focus and when Return is
// pressed: the trimmed text, unless it is empty or the same as the last one saved (at first
// the initial name); an empty text is left standing in the field and nothing is saved. While
// it holds text, the field runs in the direction of that text's script; empty, in that of its
// surroundings.
class BoardNameField : public QLineEdit {
    Q_OBJECT
public:
    explicit BoardNameField(const QString &initialName, QWidget *parent = nullptr);

    const QString &lastSaved() const { return m_lastSaved; }

signals:
    void saved(const QString &name);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void save();
    void followScript();
    void restyle();

    QString m_lastSaved;
};

} // namespace kivoru
