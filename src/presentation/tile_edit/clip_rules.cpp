/*
 * Turns a picked animated clip into a change of the tile, and works out which clip and which
 * playback segments the editor shows as selected. The functions keep no state of their own beyond
 * two constant lists of option values, whose order is also the segment order. Where the identifier
 * map matters it is passed in, with one overload that supplies the shared instance.
 */
#include "presentation/tile_edit/clip_rules.h"

#include "data/services/kivoru_id_map.h"
#include "presentation/tile_edit/content_rules.h"

#include <algorithm>

namespace kivoru {

namespace {

// Without a value, or with one that is not listed, the fallback's position is returned: for line
// modes an unknown text gives 1, the place of "onActivate". The fallback itself must be in the
// list, or the result is -1.
int indexOr(const QStringList &values, const std::optional<QString> &value, const QString &fallback)
{
    const qsizetype index = value ? values.indexOf(*value) : -1;
    return int(index >= 0 ? index : values.indexOf(fallback));
}

} // namespace

const QStringList &clipPlayModes()
{
    static const QStringList modes{QStringLiteral("onTap"), QStringLiteral("loop")};
    return modes;
}

const QStringList &clipLineModes()
{
    static const QStringList modes{QStringLiteral("loop"), QStringLiteral("onActivate"), QStringLiteral("static")};
    return modes;
}

int clipPlayModeIndex(const std::optional<QString> &playMode)
{
    return indexOr(clipPlayModes(), playMode, QString::fromLatin1(kDefaultClipPlayMode));
}

int clipLineModeIndex(const std::optional<QString> &lineMode)
{
    return indexOr(clipLineModes(), lineMode, QString::fromLatin1(kDefaultClipLineMode));
}

TileContentChange clipChange(const AnimatedPictogram &clip, const KivoruIdMap &map)
{
    TileContentChange change;
    change.imageSource = ImageSource::animation;
    change.imagePath = animationAssetPath(clip.id);
    change.kivoruId = clip.id;
    change.arasaacId = map.arasaacForKivoru(clip.id);
    change.imagePinned = false;
    return change;
}

TileContentChange clipChange(const AnimatedPictogram &clip)
{
    return clipChange(clip, KivoruIdMap::instance());
}

std::optional<int> selectedClipId(const ContentPanelInputs &inputs, const KivoruIdMap &map)
{
    // Identifiers left on a tile with another image source do not count as a clip.
    if (inputs.imageSource != ImageSource::animation)
        return std::nullopt;
    return effectiveKivoruId(map, {.arasaacId = inputs.arasaacId, .kivoruId = inputs.kivoruId});
}

std::optional<AnimatedPictogram> preselectMatchingClip(const std::vector<AnimatedPictogram> &clips,
                                                       std::optional<int> ownId, const QString &word)
{
    const QString trimmed = word.trimmed();
    std::optional<AnimatedPictogram> byWord;
    for (const AnimatedPictogram &clip : clips) {
        // An id match ends the search at once and beats an earlier word match: with own id 7, word
        // "run" and clips 3 "run" and 7 "go", clip 7 is returned.
        if (ownId && clip.id == *ownId)
            return clip;
        // Only the first word match is kept; the loop goes on because a later clip may still match
        // by id.
        if (!byWord && !trimmed.isEmpty() && clip.word == trimmed)
            byWord = clip;
    }
    return byWord;
}

std::vector<AnimatedPictogram> filterClips(const std::vector<AnimatedPictogram> &clips, const QString &filter)
{
    const QString text = filter.trimmed();
    if (text.isEmpty())
        return clips;
    std::vector<AnimatedPictogram> shown;
    std::copy_if(clips.begin(), clips.end(), std::back_inserter(shown),
                 [&text](const AnimatedPictogram &clip) { return clip.word.contains(text, Qt::CaseSensitive); });
    return shown;
}

bool hasClip(const std::vector<AnimatedPictogram> &clips, std::optional<int> id)
{
    // The test of id comes first, so the lambda never reads an empty optional.
    return id &&
           std::any_of(clips.begin(), clips.end(), [id](const AnimatedPictogram &clip) { return clip.id == *id; });
}

} // namespace kivoru
