/*
 * Maps the tile editor's values to the modes the content panel opens in, and each choice made
 * there to a TileContentChange for the editor to merge. The functions hold no state and touch no
 * widget, so a result depends on the arguments alone. A change sets just the fields its choice
 * concerns; the picture changes leave sound and vowel marks out, and the voice change leaves the
 * picture out. Modes are read back from the same fields the changes write, so both directions must
 * stay in step.
 */
#include "presentation/tile_edit/content_rules.h"

#include "core/utils/spoken_text.h"

namespace kivoru {

ContentPanelInputs ContentPanelInputs::of(const TileEditState &state, bool isEditing)
{
    return ContentPanelInputs{.category = state.category,
                              .imagePath = state.imagePath,
                              .imageSource = state.imageSource,
                              .kivoruId = state.kivoruId,
                              .arasaacId = state.arasaacId,
                              .imagePinned = state.imagePinned,
                              .soundPath = state.soundPath,
                              .soundSource = state.soundSource,
                              .nikudText = state.nikudText,
                              .animationPlayMode = state.animationPlayMode,
                              .animationLineMode = state.animationLineMode,
                              .isEditing = isEditing,
                              .tileId = state.tileId};
}

// The switch has no default, so a compiler can warn when a SoundSource is added without a voice
// mode; a value not handled here opens as speech of the word.
VoiceMode initialVoiceMode(SoundSource source)
{
    switch (source) {
    case SoundSource::custom:
        return VoiceMode::customTts;
    case SoundSource::recorded:
        return VoiceMode::recording;
    case SoundSource::tts:
        break;
    }
    return VoiceMode::tts;
}

bool hasUploadedTileImage(ImageSource source, const QString &path)
{
    return (source == ImageSource::custom || source == ImageSource::aiGenerated) && !path.trimmed().isEmpty();
}

ImageMode initialImageMode(const ContentPanelInputs &inputs)
{
    // Must come first: noPictureChange(true) leaves a pinned tile with an empty path, no
    // identifiers and the arasaac source, which the imagePinned test below would otherwise open as
    // a search.
    if (inputs.imagePinned && inputs.imagePath.isEmpty() && !inputs.kivoruId && !inputs.arasaacId)
        return ImageMode::none;
    if (inputs.imageSource == ImageSource::pixabay)
        return ImageMode::webSearch;
    if (inputs.imageSource == ImageSource::animation)
        return ImageMode::animation;
    // An uploaded source with a blank path is not external; it falls through to the pin, and
    // unpinned it opens as fromText.
    if (hasUploadedTileImage(inputs.imageSource, inputs.imagePath))
        return ImageMode::external;
    if (inputs.imagePinned)
        return ImageMode::search;
    return ImageMode::fromText;
}

ImageChip chipOfImageMode(ImageMode mode)
{
    switch (mode) {
    case ImageMode::fromText:
    case ImageMode::search:
        return ImageChip::search;
    case ImageMode::webSearch:
        return ImageChip::web;
    case ImageMode::external:
        return ImageChip::external;
    case ImageMode::animation:
        return ImageChip::video;
    case ImageMode::none:
        break;
    }
    return ImageChip::none;
}

// Not the full inverse of chipOfImageMode: search is shown by the search chip, but tapping that
// chip gives fromText, so a round trip turns search into fromText.
ImageMode imageModeOfChip(ImageChip chip)
{
    switch (chip) {
    case ImageChip::search:
        return ImageMode::fromText;
    case ImageChip::web:
        return ImageMode::webSearch;
    case ImageChip::external:
        return ImageMode::external;
    case ImageChip::video:
        return ImageMode::animation;
    case ImageChip::none:
        break;
    }
    return ImageMode::none;
}

TileContentChange cataloguePictureChange(const QString &path, std::optional<int> kivoruId, std::optional<int> arasaacId,
                                         bool pinned)
{
    TileContentChange change;
    change.imageSource = ImageSource::arasaac;
    change.imagePath = path;
    change.kivoruId = kivoruId;
    change.arasaacId = arasaacId;
    change.imagePinned = pinned;
    return change;
}

TileContentChange noPictureChange(bool pinned)
{
    // Goes through the catalogue change so that path and identifiers are replaced together and
    // nothing of the former picture is left to be matched.
    return cataloguePictureChange(QString(), std::nullopt, std::nullopt, pinned);
}

TileContentChange uploadedPictureChange(const QString &path)
{
    TileContentChange change;
    change.imageSource = ImageSource::custom;
    change.imagePath = path;
    change.imagePinned = false;
    return change;
}

TextPictureStep textPictureStep(ImageMode mode, bool force, bool isEditing, const QString &trimmedWord,
                                const QString &initialWord)
{
    // Checked before force, so even a forced match never brings a picture back to a tile that is
    // to have none.
    if (mode == ImageMode::none)
        return TextPictureStep::keep;
    // Stands before the length test, so an existing tile with an unchanged one-letter word keeps
    // its picture. Editing "dog" with the word still "dog" gives keep, forced it gives lookUp;
    // changed to "d" it gives noPicture.
    if (!force && isEditing && trimmedWord == initialWord)
        return TextPictureStep::keep;
    if (trimmedWord.size() < 2)
        return TextPictureStep::noPicture;
    return TextPictureStep::lookUp;
}

std::optional<TileContentChange> voiceModeChange(VoiceMode mode, const QString &word, const QString &customText,
                                                 const std::optional<QString> &nikudText)
{
    // No change at all, rather than an empty one: the tile keeps its present sound until there is
    // a recording to replace it.
    if (mode == VoiceMode::recording)
        return std::nullopt;
    const bool custom = mode == VoiceMode::customTts;
    const QString spoken = custom ? customText.trimmed() : word.trimmed();
    TileContentChange change;
    // For custom speech this field carries the text to be spoken, not the path of a file;
    // soundSource tells the two apart.
    change.soundPath = custom ? spoken : QString();
    change.soundSource = custom ? SoundSource::custom : SoundSource::tts;
    // The marks are compared with the text spoken after the switch, not before it. Marks made for
    // the word are thus dropped when a different custom text takes over, instead of being applied
    // to the wrong letters.
    change.nikudText =
        nikudBelongsTo(nikudText, spoken) ? Clearable<QString>(nikudText) : Clearable<QString>(std::nullopt);
    return change;
}

TileContentChange suggestionChange(ImageMode mode, const ImageSuggestion &suggestion,
                                   std::optional<WordCategory> category)
{
    TileContentChange change;
    change.category = category;
    // In the other modes the picture was chosen apart from the word, so a picked word must not
    // replace it. The pin is left out of the change in either case.
    if (mode == ImageMode::fromText) {
        change.imagePath = suggestion.imagePath;
        change.imageSource = ImageSource::arasaac;
        change.kivoruId = suggestion.kivoruId;
        change.arasaacId = suggestion.arasaacId;
    }
    return change;
}

bool wantsNikudOverride(VoiceMode mode, const std::optional<QString> &nikudText, const QString &word)
{
    // Marks that are present but empty count as none, so such a tile still qualifies for a lookup.
    if (mode != VoiceMode::tts || (nikudText && !nikudText->isEmpty()))
        return false;
    return word.trimmed().size() >= 2;
}

QString nikudSourceText(VoiceMode mode, const QString &word, const QString &customText)
{
    return mode == VoiceMode::customTts ? customText.trimmed() : word.trimmed();
}

} // namespace kivoru
