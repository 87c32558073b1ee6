#pragma once

#include "presentation/widgets/nikud_editor_model.h"

#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kivoru {

class NikudLetterCell;
class NikudMarkButton;

// Puts vowel marks (nikud) on the letters of one word or short text: the letters stand as large
// cells in lines, right to left in every language; tapping a letter opens a palette of marks
// for it. Every change the person makes is reported with `changed`: the vocalised text, or none
// when no letter carries a mark.
class NikudEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 48;
    static constexpr int kCellHeight = 56;
    static constexpr int kMarkButtonWidth = 56;
    static constexpr int kMarkButtonHeight = 60;

    // `nikud`, when given, is the vocalised form to start from; it is used only when its letters
    // are the word's, and otherwise the owner is told the word's own form after the first
    // frame. `playable` shows "Play", which asks for `playRequested`.
    NikudEditor(const QString &word, const std::optional<QString> &nikud, bool playable, QWidget *parent = nullptr);
    ~NikudEditor() override;

    // New inputs from the owner. Another word loads its letters again and reports after the
    // next frame; the same word keeps the letters, marks and selection, whatever `nikud` says.
    void setInputs(const QString &word, const std::optional<QString> &nikud);

    const QString &word() const { return m_word; }
    const NikudEditorState &state() const { return m_state; }

    // The cell of the entry at `index`; none for a blank between words.
    QAbstractButton *letterCell(int index) const;
    // The palette's mark buttons that are shown, in their order.
    std::vector<QAbstractButton *> shownMarkButtons() const;
    // The palette mark a button stands for; none for a button that is not one.
    std::optional<char16_t> markOf(const QAbstractButton *button) const;
    QAbstractButton *clearButton() const;
    QAbstractButton *clearAllButton() const;
    QAbstractButton *playButton() const;
    QLabel *hintLabel() const { return m_hint; }
    QWidget *markPalette() const { return m_palette; }

signals:
    void changed(std::optional<QString> nikud);
    void playRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build(bool playable);
    void loadLetters(const QString &word, const std::optional<QString> &nikud);
    void rebuildLines();
    void showState();
    void retranslate();
    void restyle();
    void tap(int index);
    // Reports the current text once the event loop comes round again (after the frame the
    // owner is building), however often it is asked for before then.
    void reportAfterFrame();
    void report();

    QString m_word;
    NikudEditorState m_state;
    bool m_reportPending = false;

    QVBoxLayout *m_column = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_lines = nullptr;
    // One per entry; none for the blanks.
    std::vector<NikudLetterCell *> m_cells;
    QWidget *m_palette = nullptr;
    std::array<NikudMarkButton *, kNikudPaletteMarks.size()> m_markButtons{};
    NikudMarkButton *m_clear = nullptr;
    QWidget *m_actions = nullptr;
    QPushButton *m_clearAll = nullptr;
    QPushButton *m_play = nullptr;
};

} // namespace kivoru
