/*
 * Builds an appearance panel from given inputs and turns its different signals into one list of
 * name and value pairs, so that a test can compare any option in the same way. A test calls
 * show(), acts on the panel, then takes the report, which also empties the list for the next
 * action. Nothing feeds a report back into the panel, so it goes on showing the inputs it was
 * given.
 */
#pragma once

// A tile appearance panel under an English scope, with every report it sends recorded.

#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/appearance_panel.h"

#include <QLocale>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace kivoru::test {

// One report of the panel: the signal's name and its value (invalid for nothing).
struct PanelReport {
    QString signal;
    QVariant value;
};

// An absent value becomes an invalid QVariant. An empty string stays a valid one, so the two
// remain distinct in a report.
template <typename T> QVariant reportValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

class AppearancePanelFixture : public ::testing::Test {
protected:
    AppearancePanelFixture() { setLocalizationScope(&window, QLocale(QStringLiteral("en"))); }

    AppearancePanel &show(const AppearancePanelInputs &inputs)
    {
        // The previous panel is deleted here, so a reference from an earlier show() must not be
        // used after the next call.
        panel = std::make_unique<AppearancePanel>(inputs, &window);
        reports.clear();
        AppearancePanel *p = panel.get();
        // Each connection holds its own copy of this lambda, since the local one ends with show().
        // Enums are recorded as int, so expected values must be int as well.
        auto record = [this](const char *name, QVariant value) { reports.push_back({QLatin1String(name), value}); };
        QObject::connect(p, &AppearancePanel::displayModeChanged, p, [record](std::optional<TileDisplayMode> mode) {
            record("displayMode", mode ? QVariant(int(*mode)) : QVariant());
        });
        QObject::connect(p, &AppearancePanel::shapeChanged, p,
                         [record](TileShape shape) { record("shape", int(shape)); });
        QObject::connect(p, &AppearancePanel::backgroundColorChanged, p,
                         [record](std::optional<QString> color) { record("background", reportValue(color)); });
        QObject::connect(p, &AppearancePanel::gradientSelected, p,
                         [record](WordCategory category) { record("gradient", int(category)); });
        QObject::connect(p, &AppearancePanel::backgroundDefault, p, [record] { record("backgroundDefault", {}); });
        QObject::connect(p, &AppearancePanel::textColorChanged, p,
                         [record](std::optional<QString> color) { record("textColor", reportValue(color)); });
        QObject::connect(p, &AppearancePanel::borderColorChanged, p,
                         [record](std::optional<QString> color) { record("borderColor", reportValue(color)); });
        QObject::connect(p, &AppearancePanel::borderWidthChanged, p,
                         [record](std::optional<double> width) { record("borderWidth", reportValue(width)); });
        QObject::connect(p, &AppearancePanel::textScaleChanged, p,
                         [record](std::optional<double> scale) { record("textScale", reportValue(scale)); });
        QObject::connect(p, &AppearancePanel::imageScaleChanged, p,
                         [record](std::optional<double> scale) { record("imageScale", reportValue(scale)); });
        return *p;
    }

    // The one report since the last call, or a failure when there were none or several.
    std::optional<PanelReport> takeOnlyReport()
    {
        std::vector<PanelReport> taken;
        // The swap empties the list even when the count is wrong, so a surplus report fails this
        // call and not the next one too.
        taken.swap(reports);
        EXPECT_EQ(taken.size(), 1U);
        if (taken.size() != 1)
            return std::nullopt;
        return taken.front();
    }

    QWidget window;
    // Declared after the window, so it is destroyed first and leaves its parent's child list. In
    // the other order the window would delete the panel and this pointer would delete it again.
    std::unique_ptr<AppearancePanel> panel;
    std::vector<PanelReport> reports;
};

} // namespace kivoru::test
