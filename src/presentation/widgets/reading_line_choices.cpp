#include "presentation/widgets/reading_line_choices.h"

namespace kivoru {

namespace {

constexpr Argb kSettingsSwitchThumb = 0xFF66BB6A;

} // namespace

int readingLinePositionIndex(ReadingLinePosition position)
{
    return position == ReadingLinePosition::top ? 0 : 1;
}

ReadingLinePosition readingLinePositionAt(int index)
{
    return index == 1 ? ReadingLinePosition::bottom : ReadingLinePosition::top;
}

QStringList readingLinePositionLabels(const AppLocalizations &texts)
{
    return {texts.boardSettingsTop(), texts.boardSettingsBottom()};
}

QStringList displayModeLabels(const AppLocalizations &texts)
{
    return {texts.boardSettingsPictureAndWord(), texts.boardSettingsWordOnly(), texts.boardSettingsPictureOnly()};
}

std::optional<Argb> boardSettingsThumbColor(bool highContrast)
{
    if (highContrast)
        return std::nullopt;
    return kSettingsSwitchThumb;
}

} // namespace kivoru
