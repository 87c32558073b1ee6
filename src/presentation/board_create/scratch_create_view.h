#pragma once

// The detail view of "Start from scratch" on the board creation screen: the board's name, the
// board settings form (grid, background and, behind "More settings", the reading line) and the
// "Create board" button. It keeps no value of its own: it is built from the screen's state,
// every edit is written to that state at once and reported with stateChanged(), so a view built
// again from the same state shows every value as it was left.

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace kivoru {

struct BoardCreateState;
class BackgroundColorPicker;
class BoardNameField;
class GridConfigRow;
class LanguageRebuild;
class SectionBody;
class SegmentedChoice;
class ToggleSwitch;

class ScratchCreateView : public QWidget {
    Q_OBJECT
public:
    // `state` outlives the view. `isTemplate`: the screen creates a template.
    ScratchCreateView(BoardCreateState &state, bool isTemplate, QWidget *parent = nullptr);

    BoardNameField *nameField() const { return m_name; }
    GridConfigRow *gridRow() const { return m_grid; }
    BackgroundColorPicker *colorPicker() const { return m_colors; }
    QPushButton *moreSettingsButton() const { return m_more; }
    // Shown while "More settings" is open; fades in and out over the section fade.
    SectionBody *readingLineSection() const { return m_readingLine; }
    ToggleSwitch *showReadingLineSwitch() const { return m_showReadingLine; }
    SegmentedChoice *positionChoice() const { return m_position; }
    SegmentedChoice *displayChoice() const { return m_display; }
    QPushButton *createButton() const { return m_create; }

signals:
    // A value of the state was edited.
    void stateChanged();
    // "Create board" was pressed.
    void createRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildReadingLine();
    void toggleMoreSettings();
    void showMoreSettingsButton();
    void applyThumbColor();

    BoardCreateState &m_state;
    bool m_isTemplate;
    LanguageRebuild *m_language = nullptr;
    QVBoxLayout *m_column = nullptr;
    BoardNameField *m_name = nullptr;
    GridConfigRow *m_grid = nullptr;
    BackgroundColorPicker *m_colors = nullptr;
    QPushButton *m_more = nullptr;
    SectionBody *m_readingLine = nullptr;
    ToggleSwitch *m_showReadingLine = nullptr;
    SegmentedChoice *m_position = nullptr;
    SegmentedChoice *m_display = nullptr;
    QPushButton *m_create = nullptr;
};

} // namespace kivoru
