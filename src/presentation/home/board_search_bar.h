#pragma once

// The home's search field. Every change of its text goes to boardSearchQueryProvider at once,
// as typed (no delay, no trimming); a search text emptied elsewhere empties the field. While
// the text is not empty a clear button shows at the end: it empties the field and the search
// text and gives up the keyboard focus. The text runs in the direction of its script.

#include "platform/provider_container.h"

#include <QLineEdit>

class QAction;

namespace kivoru {

class BoardSearchBar : public QLineEdit {
    Q_OBJECT
public:
    explicit BoardSearchBar(ProviderContainer &container, QWidget *parent = nullptr);

    // The clear button's action; shown while the search text is not empty.
    QAction *clearAction() const { return m_clear; }
    // Empties the field and the search text and drops the focus, as the clear button does.
    void clearSearch();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void restyle();
    void followText(const QString &text);

    ProviderContainer &m_container;
    QAction *m_search;
    QAction *m_clear;
    ProviderSubscription m_query;
};

} // namespace kivoru
