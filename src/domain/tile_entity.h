#pragma once

#include "core/clearable.h"
#include "core/date_time.h"
#include "core/json.h"
#include "domain/enums.h"

#include <QString>

#include <memory>
#include <optional>

namespace kivoru {

struct TileEntityChanges;

// One tile of a board. Immutable once made; shared as TileEntityPtr. Build with designated
// initialisers; id, boardId, wordHebrew, wordCategory, createdAt and updatedAt must be given.
struct TileEntity {
    QString id;
    QString boardId;
    QString wordHebrew;
    WordCategory wordCategory = WordCategory::functionWord;
    ImageSource imageSource = ImageSource::arasaac;
    // Empty for no picture.
    QString imagePath;
    std::optional<int> kivoruId;
    std::optional<QString> conceptId;
    // Chosen by hand: a new word does not look up a new picture.
    bool imagePinned = false;
    std::optional<int> arasaacId;
    QString source = QStringLiteral("unknown");
    SoundSource soundSource = SoundSource::tts;
    // The recording's media path for recorded, the text to speak for custom.
    std::optional<QString> soundPath;
    std::optional<QString> backgroundColor;
    std::optional<QString> textColor;
    std::optional<QString> borderColor;
    std::optional<double> borderWidth;
    std::optional<TileShape> tileShape;
    TileAction tileAction = TileAction::addWord;
    std::optional<QString> navigationBoardId;
    // The application of openApp, the web address of openUrl.
    std::optional<QString> actionTarget;
    // Absent scales and display mode fall back to the board's.
    std::optional<double> textScale;
    std::optional<double> imageScale;
    std::optional<TileDisplayMode> displayMode;
    bool speakOnNavigate = false;
    bool isAnchored = false;
    bool isCorePack = false;
    bool isDynamicRow = false;
    std::optional<QString> nikudText;
    std::optional<QString> animationPlayMode;
    std::optional<QString> animationLineMode;
    std::optional<bool> animationShowBackground;
    int gridColumn = 0;
    int gridRow = 0;
    int gridColumnSpan = 1;
    int gridRowSpan = 1;
    int sortOrder = 0;
    DateTime createdAt;
    DateTime updatedAt;
    std::optional<DateTime> deletedAt;

    // Every field, dates exactly as held; "actionTarget" only when the tile has one.
    Json toJson() const;
    // Strict: throws a JsonReadError for a missing required key, a wrong JSON type or a bad
    // date. Old exports without "tileAction" mark folder links with "isCategory": true.
    static TileEntity fromJson(const Json &object);

    // source, isCorePack, sortOrder and deletedAt are always copied.
    TileEntity copyWith(const TileEntityChanges &changes) const;

    // Field by field, every stored field (dates by instant and kind).
    friend bool operator==(const TileEntity &, const TileEntity &) = default;
};

using TileEntityPtr = std::shared_ptr<const TileEntity>;

// copyWith arguments: an empty optional keeps a field that is never absent; a Clearable
// keeps, clears or sets a field that may be absent.
struct TileEntityChanges {
    std::optional<QString> id;
    std::optional<QString> boardId;
    std::optional<QString> wordHebrew;
    std::optional<WordCategory> wordCategory;
    std::optional<ImageSource> imageSource;
    std::optional<QString> imagePath;
    Clearable<int> kivoruId;
    Clearable<QString> conceptId;
    std::optional<bool> imagePinned;
    Clearable<int> arasaacId;
    std::optional<SoundSource> soundSource;
    Clearable<QString> soundPath;
    Clearable<QString> backgroundColor;
    Clearable<QString> textColor;
    Clearable<QString> borderColor;
    Clearable<double> borderWidth;
    Clearable<TileShape> tileShape;
    std::optional<TileAction> tileAction;
    Clearable<QString> navigationBoardId;
    Clearable<QString> actionTarget;
    Clearable<double> textScale;
    Clearable<double> imageScale;
    Clearable<TileDisplayMode> displayMode;
    std::optional<bool> speakOnNavigate;
    std::optional<bool> isAnchored;
    std::optional<bool> isDynamicRow;
    Clearable<QString> nikudText;
    Clearable<QString> animationPlayMode;
    Clearable<QString> animationLineMode;
    Clearable<bool> animationShowBackground;
    std::optional<int> gridColumn;
    std::optional<int> gridRow;
    std::optional<int> gridColumnSpan;
    std::optional<int> gridRowSpan;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;
};

} // namespace kivoru
