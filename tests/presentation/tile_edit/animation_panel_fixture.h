#pragma once

// The clip choice over a clip list the test gives (held while loading when asked, failing when
// it is none), in a column of an editor's width. An owner stands in for the content panel: it
// records every report and, like the tile editor, stores a picked clip or option and hands the
// panel the new values.

#include "data/providers/picture_providers.h"
#include "data/services/kivoru_id_map.h"
#include "platform/provider_container.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/animation_panel.h"
#include "support/event_loop.h"
#include "support/held_calls.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kivoru::test {

// Shipped clips (their posters ship too) under words of the test's own, and one clip whose
// poster is missing.
inline constexpr int kEatClip = 100257;
inline constexpr int kDrinkClip = 100243;
inline constexpr int kSleepClip = 100701;
inline constexpr int kRunClip = 100627;
inline constexpr int kJumpClip = 100114;
inline constexpr int kNoPosterClip = 990001;

inline AnimatedPictogram panelClipOf(int id, const QString &word)
{
    AnimatedPictogram clip;
    clip.id = id;
    clip.word = word;
    return clip;
}

inline QCoro::Task<std::vector<AnimatedPictogram>> clipListRead(std::optional<std::vector<AnimatedPictogram>> clips,
                                                                HeldCalls *held)
{
    co_await held->pass();
    if (!clips)
        throw std::runtime_error("the clip list cannot be read");
    co_return *clips;
}

class AnimationPanelFixture : public ::testing::Test {
protected:
    AnimationPanelFixture()
    {
        runTask(KivoruIdMap::instance().ensureLoaded());
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addStretch(1);
        window.resize(400, 640);
    }
    ~AnimationPanelFixture() override
    {
        delete panel;
        processPendingEvents();
    }

    // The panel for a tile with this clip and these options, shown in the window.
    AnimationPanel *open(std::optional<int> selected = std::nullopt, std::optional<QString> playMode = std::nullopt,
                         std::optional<QString> lineMode = std::nullopt)
    {
        delete panel;
        tileClip = selected;
        tilePlayMode = std::move(playMode);
        tileLineMode = std::move(lineMode);
        panel = new AnimationPanel(container, tileClip, tilePlayMode, tileLineMode);
        QObject::connect(panel, &AnimationPanel::clipPicked, panel, [this](const AnimatedPictogram &clip) {
            picked.push_back(clip.id);
            tileClip = clip.id;
            handBack();
        });
        QObject::connect(panel, &AnimationPanel::playModeChanged, panel, [this](const QString &mode) {
            playModes.append(mode);
            tilePlayMode = mode;
            handBack();
        });
        QObject::connect(panel, &AnimationPanel::lineModeChanged, panel, [this](const QString &mode) {
            lineModes.append(mode);
            tileLineMode = mode;
            handBack();
        });
        static_cast<QVBoxLayout *>(window.layout())->insertWidget(0, panel);
        window.show();
        processPendingEvents();
        return panel;
    }
    void handBack() { panel->setInputs(tileClip, tilePlayMode, tileLineMode); }

    std::vector<int> shownIds() const
    {
        std::vector<int> ids;
        for (const ClipCell *cell : panel->clipCells())
            ids.push_back(cell->clip().id);
        return ids;
    }
    std::vector<int> selectedIds() const
    {
        std::vector<int> ids;
        for (const ClipCell *cell : panel->clipCells())
            if (cell->isSelectedClip())
                ids.push_back(cell->clip().id);
        return ids;
    }
    bool shows(const QWidget *widget) const { return widget->isVisibleTo(panel); }

    ScopedDataDirectory dataDirectory;
    std::optional<std::vector<AnimatedPictogram>> clips = std::vector<AnimatedPictogram>{
        panelClipOf(kEatClip, QStringLiteral("eat")),
        panelClipOf(kDrinkClip, QStringLiteral("Drink")),
        panelClipOf(kSleepClip, QStringLiteral("sleep well")),
        panelClipOf(kRunClip, QStringLiteral("run")),
        panelClipOf(kJumpClip, QStringLiteral("jump")),
        panelClipOf(kNoPosterClip, QStringLiteral("drink water")),
    };
    HeldCalls listRead;
    ProviderContainer container{{
        animatedPictogramsProvider.overrideWith([this](Ref &) { return clipListRead(clips, &listRead); }),
    }};

    QWidget window;
    QPointer<AnimationPanel> panel;
    std::optional<int> tileClip;
    std::optional<QString> tilePlayMode;
    std::optional<QString> tileLineMode;
    std::vector<int> picked;
    QStringList playModes;
    QStringList lineModes;
};

} // namespace kivoru::test
