#pragma once

#include "domain/enums.h"

#include <QComboBox>

#include <array>

namespace kivoru {

// The word category of a tile as a drop-down of the six word categories, each a bold name on a
// chip of the category's own colours. The closed box is drawn in the colours of the category
// it shows. A tile of any other category (a gradient) shows noun without becoming noun: only a
// pick reports a category.
class CategoryChoice : public QComboBox {
    Q_OBJECT
public:
    static constexpr std::array<WordCategory, 6> kCategories{WordCategory::noun,      WordCategory::verb,
                                                             WordCategory::adjective, WordCategory::person,
                                                             WordCategory::emotion,   WordCategory::functionWord};

    explicit CategoryChoice(WordCategory category, QWidget *parent = nullptr);

    void setCategory(WordCategory category);
    // The category on show: the tile's, or noun for one outside the six.
    WordCategory shown() const;

signals:
    // Every pick, also of the category on show.
    void picked(WordCategory category);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
};

} // namespace kivoru
