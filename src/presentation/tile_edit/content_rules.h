#pragma once

// The content panel's decisions as values, without any view: which voice and picture mode a
// tile opens in, and the change each choice sends to the tile editor.

#include "domain/enums.h"
#include "domain/repositories/aac_image_provider.h"
#include "presentation/tile_edit/tile_edit_state.h"

#include <QString>

#include <optional>

namespace kivoru {

// How the tile speaks: its word through speech, its own text through speech, or a recording.
enum class VoiceMode { tts, recording, customTts };

// Where the tile's picture comes from.
enum class ImageMode { fromText, search, webSearch, external, animation, none };

// The chips of the picture choice, in their order on screen.
enum class ImageChip { search, web, external, video, none };

// What the content panel shows, handed over by the tile editor on every change.
struct ContentPanelInputs {
    WordCategory category = WordCategory::noun;
    QString imagePath;
    ImageSource imageSource = ImageSource::arasaac;
    std::optional<int> kivoruId;
    std::optional<int> arasaacId;
    bool imagePinned = false;
    std::optional<QString> soundPath;
    SoundSource soundSource = SoundSource::tts;
    std::optional<QString> nikudText;
    std::optional<QString> animationPlayMode;
    std::optional<QString> animationLineMode;
    // An existing tile is edited (not a new one).
    bool isEditing = false;
    QString tileId;

    static ContentPanelInputs of(const TileEditState &state, bool isEditing);

    friend bool operator==(const ContentPanelInputs &, const ContentPanelInputs &) = default;
};

// The voice mode a tile opens in: custom gives customTts, recorded gives recording.
VoiceMode initialVoiceMode(SoundSource source);

// An uploaded (or AI-made) picture file is set.
bool hasUploadedTileImage(ImageSource source, const QString &path);
// The picture mode a tile opens in; a new tile opens matched from its word.
ImageMode initialImageMode(const ContentPanelInputs &inputs);

// The chip that marks a picture mode: matched from the word and picked by a search both mark
// "Symbols".
ImageChip chipOfImageMode(ImageMode mode);
// The picture mode a tapped chip chooses.
ImageMode imageModeOfChip(ImageChip chip);

// A catalogue picture with its identifiers (absent ones clear the tile's); pinned only when it
// was picked by hand.
TileContentChange cataloguePictureChange(const QString &path, std::optional<int> kivoruId, std::optional<int> arasaacId,
                                         bool pinned);
// No picture: pinned when it is the person's choice, unpinned when the word matched nothing.
TileContentChange noPictureChange(bool pinned);
// An uploaded picture file (or an earlier upload picked again), never pinned.
TileContentChange uploadedPictureChange(const QString &path);

// What the picture match from the word does: nothing (no picture wanted, or an existing tile
// whose word did not change keeps its picture unless forced), take no picture (a word under two
// characters), or look the word up.
enum class TextPictureStep { keep, noPicture, lookUp };
TextPictureStep textPictureStep(ImageMode mode, bool force, bool isEditing, const QString &trimmedWord,
                                const QString &initialWord);

// The change of a switch to `mode`: speech clears the sound path, the custom text becomes the
// sound path, each keeping the tile's vowel marks only when they fit the text now spoken (and
// clearing them otherwise). A switch to recording changes nothing until a recording exists.
std::optional<TileContentChange> voiceModeChange(VoiceMode mode, const QString &word, const QString &customText,
                                                 const std::optional<QString> &nikudText);

// The change of a picked catalogue word: matched from the word, the entry's picture with its
// identifiers and its category; in any other picture mode the category alone. A missing
// category keeps the tile's.
TileContentChange suggestionChange(ImageMode mode, const ImageSuggestion &suggestion,
                                   std::optional<WordCategory> category);

// Whether a word should look up vowel marks of its own: spoken by speech, without marks yet,
// and at least two characters once trimmed.
bool wantsNikudOverride(VoiceMode mode, const std::optional<QString> &nikudText, const QString &word);

// The text the vowel-mark editor works on: the custom speech text in customTts, else the word
// (both trimmed).
QString nikudSourceText(VoiceMode mode, const QString &word, const QString &customText);

} // namespace kivoru
