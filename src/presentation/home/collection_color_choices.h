#pragma once

// The choice of a folder colour or a board card border: "No border" (when offered) and the
// eight collection colours as swatches in a wrap; the selected one shows a check mark.

#include "domain/enums.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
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
    using OnSelected = std::function<void(std::optional<QString>)>;
    CollectionColorChoices(std::optional<QString> selected, OnSelected onSelected, bool allowNone,
                           AppLanguage language, QWidget *parent = nullptr);

    const std::vector<CollectionColorSwatch *> &swatches() const { return m_swatches; }
    // The "No border" chip, or null when it is not offered.
    QAbstractButton *noneChoice() const { return m_none; }

private:
    std::vector<CollectionColorSwatch *> m_swatches;
    QAbstractButton *m_none = nullptr;
};

} // namespace kivoru
