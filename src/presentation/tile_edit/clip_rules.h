#pragma once

// The animated clip choice as values, without any view: the change a picked clip makes to the
// tile, the clip a tile is given when the editor switches to clips, the filter of the clip grid
// and the two playback options with the values they show.

#include "data/services/animated_pictograms.h"
#include "presentation/tile_edit/tile_edit_state.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kivoru {

class KivoruIdMap;
struct ContentPanelInputs;

// The values of `animationPlayMode` in the order offered: "onTap", "loop".
const QStringList &clipPlayModes();
// The values of `animationLineMode` in the order offered: "loop", "onActivate", "static".
const QStringList &clipLineModes();
// What an empty option shows as selected (never stored until a segment is tapped).
inline constexpr const char *kDefaultClipPlayMode = "onTap";
inline constexpr const char *kDefaultClipLineMode = "onActivate";

// The segment a stored option selects: the value's own, else the default's. Only "loop" (and
// for the line "static") plays otherwise than once, so any other value reads as the default.
int clipPlayModeIndex(const std::optional<QString> &playMode);
int clipLineModeIndex(const std::optional<QString> &lineMode);

// The change of a picked clip: source animation, the clip's animation asset, its id as the own
// identifier, the ARASAAC identifier the map gives for it (none without one or while the map is
// not loaded), unpinned. The playback options are not given, so they stay as they are.
TileContentChange clipChange(const AnimatedPictogram &clip, const KivoruIdMap &map);
// The same over KivoruIdMap::instance().
TileContentChange clipChange(const AnimatedPictogram &clip);

// The tile's clip: its effective own identifier while its source is animation, else none.
std::optional<int> selectedClipId(const ContentPanelInputs &inputs, const KivoruIdMap &map);

// The clip a tile gets on switching to clips: in list order, the clip whose id is the tile's
// own identifier; without one, the first clip whose word equals the trimmed word exactly (an
// empty word matches nothing, a word that only contains a clip's word does not match).
std::optional<AnimatedPictogram> preselectMatchingClip(const std::vector<AnimatedPictogram> &clips,
                                                       std::optional<int> ownId, const QString &word);

// The clips the grid shows for a filter text: with a trimmed text, those whose word contains it
// (case-sensitive); without one, all of them; list order either way.
std::vector<AnimatedPictogram> filterClips(const std::vector<AnimatedPictogram> &clips, const QString &filter);

// Whether `id` is the id of one of the clips.
bool hasClip(const std::vector<AnimatedPictogram> &clips, std::optional<int> id);

} // namespace kivoru
