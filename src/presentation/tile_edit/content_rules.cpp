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
    if (inputs.imagePinned && inputs.imagePath.isEmpty() && !inputs.kivoruId && !inputs.arasaacId)
        return ImageMode::none;
    if (inputs.imageSource == ImageSource::pixabay)
        return ImageMode::webSearch;
    if (inputs.imageSource == ImageSource::animation)
        return ImageMode::animation;
    if (hasUploadedTileImage(inputs.imageSource, inputs.imagePath))
        return ImageMode::external;
    if (inputs.imagePinned)
        return ImageMode::search;
    return ImageMode::fromText;
}

std::optional<TileContentChange> voiceModeChange(VoiceMode mode, const QString &word, const QString &customText,
                                                 const std::optional<QString> &nikudText)
{
    if (mode == VoiceMode::recording)
        return std::nullopt;
    const bool custom = mode == VoiceMode::customTts;
    const QString spoken = custom ? customText.trimmed() : word.trimmed();
    TileContentChange change;
    change.soundPath = custom ? spoken : QString();
    change.soundSource = custom ? SoundSource::custom : SoundSource::tts;
    change.nikudText =
        nikudBelongsTo(nikudText, spoken) ? Clearable<QString>(nikudText) : Clearable<QString>(std::nullopt);
    return change;
}

TileContentChange suggestionChange(ImageMode mode, const ImageSuggestion &suggestion,
                                   std::optional<WordCategory> category)
{
    TileContentChange change;
    change.category = category;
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
    if (mode != VoiceMode::tts || (nikudText && !nikudText->isEmpty()))
        return false;
    return word.trimmed().size() >= 2;
}

QString nikudSourceText(VoiceMode mode, const QString &word, const QString &customText)
{
    return mode == VoiceMode::customTts ? customText.trimmed() : word.trimmed();
}

} // namespace kivoru
