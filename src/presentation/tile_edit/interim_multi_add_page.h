#pragma once

// Interim: a plain page for adding many tiles at once until the real multi-add flow is built.
// The person writes one word per line; "Add" hands back a result with one new tile per word,
// each in a free cell of the board in reading order (words beyond the free cells are dropped),
// without growing the board or deleting tiles. It stores nothing itself.

#include "core/date_time.h"
#include "presentation/tile_edit/multi_add_result.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVariantAnimation;

namespace kivoru {

class EntryCover;

// The result for `text`: one tile per line that is not blank, its word the line trimmed, in
// line order; each a noun of one cell, placed on the first free cell in reading order of the
// request's grid (the shown tiles take their cells, dynamic-row tiles none), numbered after the
// highest sort order of the shown tiles, stamped `now`, with a new id. Lines beyond the free
// cells get no tile. No new size, no deletions, no picture counts.
MultiAddResult interimMultiAddResult(const MultiAddRequest &request, const QString &text, const DateTime &now);

class InterimMultiAddPage : public QWidget {
    Q_OBJECT
public:
    // The opening: the page fades in while it grows from 0.92 to full size.
    static constexpr int kOpeningMs = 250;

    explicit InterimMultiAddPage(MultiAddRequest request, QWidget *parent = nullptr);
    ~InterimMultiAddPage() override;

    const MultiAddRequest &request() const { return m_request; }
    // The controls, for tests and the walkthrough.
    QPlainTextEdit *wordsField() const { return m_words; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void close(std::optional<MultiAddResult> result);

    MultiAddRequest m_request;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QPlainTextEdit *m_words = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_cancel = nullptr;
    QPointer<EntryCover> m_cover;
    QVariantAnimation *m_opening = nullptr;
    bool m_opened = false;
    bool m_closed = false;
};

// Pushes the interim page on the router that holds the screen and waits for its result; none
// when there is no router.
MultiAddOpener interimMultiAddOpener();

} // namespace kivoru
