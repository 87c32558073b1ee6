#pragma once

// The board editor's toolbar, standing where the reading line stands on the board screen. It
// has three forms: the normal one (a sideways-scrolling strip of undo, redo, "AI assistant",
// "Organize board", "PDF/Print", "Multi-add", "Dynamic row" and, in a workspace, "Preview",
// with "Board settings" pinned at the end), the selection toolbar of multi-select mode, and a
// reduced row ("Dynamic row", "PDF/Print", "Preview") for boards whose content is protected,
// which wins over multi-select. It keeps no state besides its buttons' animations: the screen
// hands it every value at each build and hears every command as commandTriggered.

#include "core/theme/app_palette.h"
#include "core/theme/argb.h"
#include "domain/enums.h"
#include "presentation/board_edit/edit_toolbar_symbols.h"

#include <QString>
#include <QWidget>

#include <vector>

class QAbstractButton;

namespace kivoru {

class AiToolbarButton;
class EditorToolbarButton;
class HorizontalOverflowScroller;
class SelectionToolbar;
class ToolbarIconButton;

enum class EditToolbarForm { normal, selection, protectedBoard };

enum class EditToolbarCommand {
    undo,
    redo,
    aiAssistant,
    organize,
    print,
    multiAdd,
    dynamicRow,
    preview,
    boardSettings,
    cancelSelection,
    toggleSelectAll,
    batchEdit,
    deleteSelection,
};

// Protected whatever the mode; else the selection toolbar in multi-select mode; else normal.
EditToolbarForm editToolbarFormFor(bool isProtected, bool multiSelect);
// 0 on phones; else 76 under a word-only reading line and 120 for every other mode.
int editToolbarMinimumHeight(bool phone, ReadingLineDisplayMode mode);
// High contrast, or the background's relative luminance at most 0.4.
bool editToolbarOnDark(Argb background, bool highContrast);
// High contrast: the palette's raised surface; on a dark background the board's colour 8 %
// toward white; otherwise 5 % toward black.
Argb editToolbarSurfaceColor(Argb background, bool highContrast);

struct EditToolbarInputs {
    Argb boardBackground = 0xFFFAF8F5;
    ReadingLineDisplayMode readingLineDisplayMode = ReadingLineDisplayMode::pictureAndWord;
    // The undo history's state; both false until it is known.
    bool canUndo = false;
    bool canRedo = false;
    bool multiSelect = false;
    int selectionCount = 0;
    bool allSelected = false;
    bool dynamicRowEnabled = false;
    bool isProtected = false;
    // "Preview" is offered (inside a patient's workspace).
    bool preview = false;
    bool phone = false;
    bool highContrast = false;
};

class EditToolbar : public QWidget {
    Q_OBJECT
public:
    explicit EditToolbar(QWidget *parent = nullptr);

    void setInputs(const EditToolbarInputs &inputs);
    const EditToolbarInputs &inputs() const { return m_in; }
    EditToolbarForm form() const { return m_form; }
    Argb surfaceColor() const { return m_surface; }

    // The commands of the form shown, in their order along the reading direction.
    std::vector<EditToolbarCommand> shownCommands() const;
    // The button of a command in the form shown, or null when that form has none.
    QAbstractButton *button(EditToolbarCommand command) const;
    SelectionToolbar *selectionToolbar() const { return m_selection; }
    HorizontalOverflowScroller *strip() const { return m_strip; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void commandTriggered(kivoru::EditToolbarCommand command);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void makeNormalForm();
    void makeProtectedForm();
    void makeSelectionForm();
    EditorToolbarButton *commandButton(EditToolbarCommand command, ToolbarSymbol symbol, QWidget *parent);
    void connectCommand(QAbstractButton *button, EditToolbarCommand command);
    void applyLook();
    void retranslate();

    EditToolbarInputs m_in;
    EditToolbarForm m_form = EditToolbarForm::normal;
    Argb m_surface = 0;
    int m_minimumHeight = 0;

    QWidget *m_normal = nullptr;
    HorizontalOverflowScroller *m_strip = nullptr;
    ToolbarIconButton *m_undo = nullptr;
    ToolbarIconButton *m_redo = nullptr;
    AiToolbarButton *m_ai = nullptr;
    EditorToolbarButton *m_organize = nullptr;
    EditorToolbarButton *m_print = nullptr;
    EditorToolbarButton *m_multiAdd = nullptr;
    EditorToolbarButton *m_dynamicRow = nullptr;
    EditorToolbarButton *m_preview = nullptr;
    EditorToolbarButton *m_settings = nullptr;
    ToolbarIconButton *m_settingsIcon = nullptr;

    QWidget *m_protected = nullptr;
    EditorToolbarButton *m_protectedDynamicRow = nullptr;
    EditorToolbarButton *m_protectedPrint = nullptr;
    EditorToolbarButton *m_protectedPreview = nullptr;

    SelectionToolbar *m_selection = nullptr;
};

} // namespace kivoru
