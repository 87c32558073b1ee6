#pragma once

// The choice of a folder colour or a board card border: "No border" (when offered) and the
// eight collection colours as swatches in a wrap; the selected one shows a check mark.

#include "domain/enums.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <vector>

namespace kivoru {

class CollectionColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    CollectionColorSwatch(int colorIndex, bool selected, QWidget *parent = nullptr);
    int colorIndex() const { return m_index; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index;
    bool m_selected;
};

class CollectionColorChoices : public QWidget {
    Q_OBJECT
public:
    CollectionColorChoices(std::optional<QString> selected, bool allowNone, AppLanguage language,
                           QWidget *parent = nullptr);

    const std::vector<CollectionColorSwatch *> &swatches() const { return m_swatches; }
    // The "No border" chip, or null when it is not offered.
    QAbstractButton *noneChoice() const { return m_none; }

signals:
    // A swatch was tapped: its colour's text; "No border": none.
    void colorChosen(const std::optional<QString> &color);

private:
    std::vector<CollectionColorSwatch *> m_swatches;
    QAbstractButton *m_none = nullptr;
};

} // namespace kivoru
