#pragma once

// The tile editor's editing state as a value, without any view: its first values for a new or
// an existing tile, the changes the content panel, the appearance panel and the target board
// look-up make to it (each a pure function giving the next state), the action the tile gets and
// the preview tile. The page keeps one state and replaces it with every change.

#include "core/clearable.h"
#include "core/date_time.h"
#include "domain/board_entity.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"
#include "presentation/tile_edit/appearance_rules.h"
#include "presentation/tile_edit/tile_edit_result.h"

#include <QString>

#include <optional>

namespace kivoru {

// One notification of the content panel. Every value is optional: an empty optional was not
// given. The vowel marks and the three animation values tell "not given" (keep) apart from
// "given as none" (clear); for the other values both mean the same.
struct TileContentChange {
    std::optional<WordCategory> category;
    std::optional<QString> imagePath;
    std::optional<ImageSource> imageSource;
    std::optional<bool> imagePinned;
    std::optional<int> kivoruId;
    std::optional<int> arasaacId;
    // The empty text clears the sound path.
    std::optional<QString> soundPath;
    std::optional<SoundSource> soundSource;
    Clearable<QString> nikudText;
    Clearable<QString> animationPlayMode;
    Clearable<QString> animationLineMode;
    Clearable<bool> animationShowBackground;
};

// Every tile value the editor can change, under the tile's field names, and the editor's own
// values. A navigateAndReturn tile is held as navigate with returnAfterTap set.
struct TileEditState {
    QString tileId;
    // The word field's text as typed (trimmed only when saved).
    QString word;
    WordCategory category = WordCategory::noun;
    TileAction tileAction = TileAction::addWord;
    bool returnAfterTap = false;
    std::optional<QString> navigationBoardId;
    // The target board's name once looked up; none until then or when it is gone.
    std::optional<QString> navigationBoardName;
    bool speakOnNavigate = false;
    // The application of openApp and its label as picked.
    std::optional<QString> appTarget;
    std::optional<QString> appLabel;
    // The website field's text as typed.
    QString websiteText;
    // None is the board's display mode.
    std::optional<TileDisplayMode> displayMode;
    std::optional<TileShape> tileShape = TileShape::rounded;
    int colSpan = 1;
    int rowSpan = 1;
    int gridColumn = 0;
    int gridRow = 0;
    std::optional<QString> backgroundColor;
    std::optional<QString> textColor;
    std::optional<QString> borderColor;
    std::optional<double> borderWidth;
    // Empty for no picture.
    QString imagePath;
    bool imagePinned = false;
    std::optional<int> kivoruId;
    std::optional<int> arasaacId;
    ImageSource imageSource = ImageSource::arasaac;
    std::optional<QString> soundPath;
    SoundSource soundSource = SoundSource::tts;
    std::optional<QString> nikudText;
    std::optional<QString> animationPlayMode;
    std::optional<QString> animationLineMode;
    std::optional<bool> animationShowBackground;
    // None is the board's scale.
    std::optional<double> textScale;
    std::optional<double> imageScale;

    // The first state of a page opened with `request`: the request's tile's values, or a new
    // tile (a new id) at the request's cell.
    static TileEditState initial(const TileEditRequest &request);

    // The content panel's change, applied in one step: category; picture path and source; with
    // a new path or source the pin (false unless given) and both identifiers (none unless
    // given); a source other than animation drops the animation values; sound path (empty
    // clears) and source; then the vowel marks and animation values that were given, so that
    // animation values given with a still picture's source still apply.
    TileEditState handleContentChanged(const TileContentChange &change) const;

    // The appearance panel's changes, one per value.
    TileEditState onDisplayModeChanged(std::optional<TileDisplayMode> mode) const;
    TileEditState onShapeChanged(TileShape shape) const;
    TileEditState onBackgroundColorChanged(std::optional<QString> color) const;
    // The gradient's category, and no background colour.
    TileEditState onGradientSelected(WordCategory gradient) const;
    // No background colour; a gradient category goes back to noun.
    TileEditState onBackgroundDefault() const;
    TileEditState onTextColorChanged(std::optional<QString> color) const;
    TileEditState onBorderColorChanged(std::optional<QString> color) const;
    TileEditState onBorderWidthChanged(std::optional<double> width) const;
    TileEditState onTextScaleChanged(std::optional<double> scale) const;
    TileEditState onImageScaleChanged(std::optional<double> scale) const;

    // The target board as looked up when the page opened (null when it is not a live board):
    // its name, when it is still the held target.
    TileEditState resolveNavigationBoardName(const BoardEntityPtr &board) const;

    // The action section's changes. The action picker's choice: a new held action (navigate for
    // navigateAndReturn); another action than the held one drops the app and the website text.
    TileEditState withChosenAction(TileAction chosen) const;
    // No target board and both navigation options off.
    TileEditState withoutBoardTarget() const;
    // A selection record of the board picker: the board when both its id and name are given,
    // the two options always.
    TileEditState withBoardSelection(const std::optional<QString> &boardId, const std::optional<QString> &boardName,
                                     bool returnAfterTapOption, bool speakOnNavigateOption) const;
    // The board picker closed with no target board held: back to `previous`, options off.
    TileEditState withBoardChoiceUndone(TileAction previous) const;
    // A picked app; an empty word (after trimming) becomes its label.
    TileEditState withPickedApp(const QString &target, const QString &label) const;

    // navigateAndReturn for navigate with returnAfterTap, else the held action.
    TileAction effectiveTileAction() const;

    // What the appearance panel shows for this state.
    AppearancePanelInputs appearanceInputs(double defaultTextScale, double defaultImageScale) const;

    friend bool operator==(const TileEditState &, const TileEditState &) = default;
};

// The actions that lead to a board: navigate, navigateAndReturn and loadDynamicRow.
bool needsBoardTarget(TileAction action);

// The live preview: the tile as the state holds it, the trimmed word or "..." when it has none,
// stamped `now` (and created `now` unless the request's tile gives its own creation time).
TileEntity buildTile(const TileEditState &state, const TileEditRequest &request, const DateTime &now);

} // namespace kivoru
