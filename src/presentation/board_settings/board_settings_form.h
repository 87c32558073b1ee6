#pragma once

// The full board settings form: every row of one board's settings in their fixed order. It keeps
// no state of its own: showBoard puts the stored board into the rows, and each change is written
// at once with its undo entry and reported (updateBoardWithUndo); the stored result comes back
// through showBoard. A change that could not be stored shows the failed-save toast.

#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/board_settings/board_settings_rules.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace kivoru {

class LanguageRebuild;

class BackgroundColorPicker;
class BoardNameField;
class DefaultBoardSection;
class LiveIntSlider;
class LiveLogScaleSlider;
class SegmentedChoice;
class SettingsRow;
class ToggleSwitch;
class TranslateBoardSection;

// Stores one change of a board's settings with its one "updateBoard" entry, then reports
// "board_settings_changed" with the change's key (not waited for). False when it could not be
// stored (nothing is stored then; the failure is in the diagnostic log); true also when the board
// is gone, which stores nothing either.
QCoro::Task<bool> updateBoardWithUndo(ProviderContainer &container, QString boardId, BoardSettingChange change);

class BoardSettingsForm : public QWidget {
    Q_OBJECT
public:
    BoardSettingsForm(ProviderContainer &container, QString boardId, QWidget *parent = nullptr);
    ~BoardSettingsForm() override;

    // Shows the stored board in every row.
    void showBoard(const BoardEntity &board);

    BoardNameField *nameField() const { return m_name; }
    SettingsRow *columnsRow() const { return m_columnsRow; }
    LiveIntSlider *columnsSlider() const { return m_columns; }
    SettingsRow *rowsRow() const { return m_rowsRow; }
    LiveIntSlider *rowsSlider() const { return m_rows; }
    SettingsRow *visibleColumnsRow() const { return m_visibleRow; }
    LiveIntSlider *visibleColumnsSlider() const { return m_visible; }
    SettingsRow *textScaleRow() const { return m_textScaleRow; }
    LiveLogScaleSlider *textScaleSlider() const { return m_textScale; }
    SettingsRow *imageScaleRow() const { return m_imageScaleRow; }
    LiveLogScaleSlider *imageScaleSlider() const { return m_imageScale; }
    BackgroundColorPicker *colorPicker() const { return m_colors; }
    SettingsRow *keepBackgroundRow() const { return m_keepBackgroundRow; }
    ToggleSwitch *keepBackgroundSwitch() const { return m_keepBackground; }
    SettingsRow *showReadingLineRow() const { return m_showReadingLineRow; }
    ToggleSwitch *showReadingLineSwitch() const { return m_showReadingLine; }
    SettingsRow *readingLinePositionRow() const { return m_positionRow; }
    SegmentedChoice *readingLinePositionChoice() const { return m_position; }
    SettingsRow *tileDisplayRow() const { return m_tileDisplayRow; }
    SegmentedChoice *tileDisplayChoice() const { return m_tileDisplay; }
    SettingsRow *readingLineDisplayRow() const { return m_readingLineDisplayRow; }
    SegmentedChoice *readingLineDisplayChoice() const { return m_readingLineDisplay; }
    DefaultBoardSection *openingBoardSection() const { return m_openingBoard; }
    // Holds the board's translation; shown only for boards whose content may be edited.
    QWidget *translationSlot() const { return m_translationSlot; }
    TranslateBoardSection *translationSection() const { return m_translation; }

private:
    void build();
    void buildNameField(const QString &name);
    void write(std::optional<BoardSettingChange> change);
    void applyThumbColors();

    ProviderContainer &m_container;
    QString m_boardId;
    LanguageRebuild *m_language = nullptr;
    std::optional<BoardEntity> m_board;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_nameHost = nullptr;
    BoardNameField *m_name = nullptr;
    SettingsRow *m_columnsRow = nullptr;
    LiveIntSlider *m_columns = nullptr;
    SettingsRow *m_rowsRow = nullptr;
    LiveIntSlider *m_rows = nullptr;
    SettingsRow *m_visibleRow = nullptr;
    LiveIntSlider *m_visible = nullptr;
    SettingsRow *m_textScaleRow = nullptr;
    LiveLogScaleSlider *m_textScale = nullptr;
    SettingsRow *m_imageScaleRow = nullptr;
    LiveLogScaleSlider *m_imageScale = nullptr;
    BackgroundColorPicker *m_colors = nullptr;
    SettingsRow *m_keepBackgroundRow = nullptr;
    ToggleSwitch *m_keepBackground = nullptr;
    SettingsRow *m_showReadingLineRow = nullptr;
    ToggleSwitch *m_showReadingLine = nullptr;
    SettingsRow *m_positionRow = nullptr;
    SegmentedChoice *m_position = nullptr;
    SettingsRow *m_tileDisplayRow = nullptr;
    SegmentedChoice *m_tileDisplay = nullptr;
    SettingsRow *m_readingLineDisplayRow = nullptr;
    SegmentedChoice *m_readingLineDisplay = nullptr;
    DefaultBoardSection *m_openingBoard = nullptr;
    QWidget *m_translationSlot = nullptr;
    // Kept across rebuilds: the picked language lives as long as the form shows the board.
    TranslateBoardSection *m_translation = nullptr;
    ProviderSubscription m_contrastSub;
};

} // namespace kivoru
