/*
 * Builds the tile appearance page once and then only refreshes it. Data runs one way: setInputs()
 * stores the values and showInputs() turns them into marks, texts and enabled buttons, while a
 * click emits a signal with the wanted value and leaves the stored inputs alone. The host must
 * therefore pass the accepted value back through setInputs() before the page shows it or a stepper
 * can move on from it. build() creates the widgets without texts, retranslate() names them, and
 * both it and the refresh rely on the order in which they were created.
 */
#include "presentation/tile_edit/appearance_panel.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_palette.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/appearance_controls.h"
#include "presentation/tile_edit/tile_edit_section.h"
#include "presentation/widgets/tile_palettes.h"
#include "presentation/widgets/wrap_layout.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace kivoru {

namespace {

constexpr int kPanelMargin = 16;
constexpr int kSectionGap = 12;
constexpr int kOptionGap = 8;

// The chips appear in this order.
constexpr std::array<TileShape, 5> kPanelShapes = {TileShape::rounded, TileShape::square, TileShape::circle,
                                                   TileShape::ellipse, TileShape::folder};

// The empty entry is the option that leaves the mode to the board; it is reported and compared
// like the others.
constexpr std::array<std::optional<TileDisplayMode>, 4> kPanelDisplayModes = {
    std::nullopt, TileDisplayMode::pictureAndWord, TileDisplayMode::wordOnly, TileDisplayMode::pictureOnly};

// Turns an empty hex text into none, so the colour signals carry either a real text or nothing,
// never an empty string.
std::optional<QString> reportedColor(const QString &hex)
{
    return hex.isEmpty() ? std::nullopt : std::optional<QString>(hex);
}

// The folder leaves the switch and is served by the last return, which gives the function a result
// on every path. With no default label, compilers can warn when a new shape is not handled; until
// it has a case, it would be named as a folder.
QString shapeName(const AppLocalizations &texts, TileShape shape)
{
    switch (shape) {
    case TileShape::rounded:
        return texts.appearanceShapeRounded();
    case TileShape::square:
        return texts.appearanceShapeSquare();
    case TileShape::circle:
        return texts.appearanceShapeCircle();
    case TileShape::ellipse:
        return texts.appearanceShapeEllipse();
    case TileShape::folder:
        break;
    }
    return texts.appearanceShapeFolder();
}

QString displayModeName(const AppLocalizations &texts, std::optional<TileDisplayMode> mode)
{
    // Checked before the switch, which reads the mode's value.
    if (!mode)
        return texts.appearanceDefault();
    switch (*mode) {
    case TileDisplayMode::pictureAndWord:
        return texts.boardSettingsPictureAndWord();
    case TileDisplayMode::wordOnly:
        return texts.boardSettingsWordOnly();
    case TileDisplayMode::pictureOnly:
        break;
    }
    return texts.boardSettingsPictureOnly();
}

} // namespace

// build() must come first, as the two calls after it work on the widgets it creates. They also run
// here because no change event is certain to arrive before the page is first shown.
AppearancePanel::AppearancePanel(const AppearancePanelInputs &inputs, QWidget *parent)
    : QScrollArea(parent), m_inputs(inputs)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown; Qt puts it on the end side, the left in right-to-left layout.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // viewportEvent() fills the background itself, so Qt's automatic fill is turned off.
    viewport()->setAutoFillBackground(false);
    build();
    retranslate();
    showInputs();
}

// Fills the viewport before the base class handles the paint event. The painter lives only inside
// the block, so it has ended by then, and the scrolled body, a child widget, is drawn over the
// fill afterwards.
bool AppearancePanel::viewportEvent(QEvent *event)
{
    // The panel lies on the screen's background in every look.
    if (event->type() == QEvent::Paint) {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), toQColor(colors(this).background));
    }
    return QScrollArea::viewportEvent(event);
}

AppearancePanel::~AppearancePanel() = default;

// Replaces all inputs at once, so fields the host leaves unset return to their defaults. Marking
// options emits no clicked(), so a host may call this from a handler of the panel's own signals
// without starting a loop.
void AppearancePanel::setInputs(const AppearancePanelInputs &inputs)
{
    m_inputs = inputs;
    showInputs();
}

// Adds an empty holder with a wrapping layout to the section and returns it. Callers create their
// options as children of the holder and must also add them to its layout, or they would not be
// placed.
QWidget *AppearancePanel::wrapped(TileEditSection *section)
{
    auto *options = new QWidget(section);
    auto *layout = new WrapLayout(options, kOptionGap, kOptionGap);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setLinesAtStart(true);
    section->addChild(options);
    return options;
}

// Wires one scale stepper; `text` selects both the value it reads and the signal it emits, so the
// two size rows share this code. The lambdas outlive the call and therefore capture by value.
void AppearancePanel::addScaleRow(TileEditSection *section, AppearanceStepper *row, bool text)
{
    section->addChild(row);
    auto report = [this, text](std::optional<double> value) {
        if (text)
            emit textScaleChanged(value);
        else
            emit imageScaleChanged(value);
    };
    // Read at the moment of the click, not when the row is built. Without a scale of its own the
    // tile steps from the default: if that is 1.2, plus reports the step above 1.2.
    auto current = [this, text] {
        return text ? m_inputs.textScale.value_or(m_inputs.defaultTextScale)
                    : m_inputs.imageScale.value_or(m_inputs.defaultImageScale);
    };
    connect(row, &AppearanceStepper::minusClicked, this,
            [report, current] { report(appearance::scaleStepDown(current())); });
    connect(row, &AppearanceStepper::plusClicked, this,
            [report, current] { report(appearance::scaleStepUp(current())); });
    // Reports none rather than the default number, so the tile goes on following the default if
    // that changes.
    connect(row, &AppearanceStepper::resetClicked, this, [report] { report(std::nullopt); });
}

// Creates the sections in page order and fills each by its index. Everything is given a Qt parent,
// so nothing has to be deleted by hand.
void AppearancePanel::build()
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    column->setSpacing(kSectionGap);
    // The index ties a section to its contents below and to its title in retranslate(). A ninth
    // section would need a ninth title there, or the title loop would read past the end of its
    // array.
    for (int i = 0; i < 8; ++i) {
        auto *section = new TileEditSection(i, QString(), body);
        column->addWidget(section);
        m_sections.push_back(section);
    }
    // Takes up the height left over when the page is taller than its contents, so the sections
    // stay at the top.
    column->addStretch(1);

    QWidget *shapes = wrapped(m_sections[0]);
    for (TileShape shape : kPanelShapes) {
        auto *chip = new ShapeChip(shape, shapes);
        shapes->layout()->addWidget(chip);
        m_shapes.push_back(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, shape] { emit shapeChanged(shape); });
    }

    m_textScale = new AppearanceStepper(m_sections[1]);
    addScaleRow(m_sections[1], m_textScale, true);
    m_imageScale = new AppearanceStepper(m_sections[2]);
    addScaleRow(m_sections[2], m_imageScale, false);

    QWidget *modes = wrapped(m_sections[3]);
    for (std::optional<TileDisplayMode> mode : kPanelDisplayModes) {
        auto *chip = new DisplayModeChip(mode, modes);
        modes->layout()->addWidget(chip);
        m_displayModes.push_back(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, mode] { emit displayModeChanged(mode); });
    }

    // The order is fixed: the default option, then the colours, then the gradients. retranslate()
    // finds each swatch's name by its position in this list.
    QWidget *backgrounds = wrapped(m_sections[4]);
    auto *backgroundDefaultOption = new AppearanceSwatch(AppearanceSwatch::Kind::defaultOption, {}, backgrounds);
    m_backgrounds.push_back(backgroundDefaultOption);
    // The default background has a signal of its own, while the default text and border colours
    // report none through the same signal as their colours.
    connect(backgroundDefaultOption, &QAbstractButton::clicked, this, [this] { emit backgroundDefault(); });
    for (const PaletteColor &color : tileBackgroundColors) {
        // A local that ends with each pass; the swatch copies the colour in its constructor, so
        // the span over it need not last longer.
        const Argb fill = color.color();
        auto *swatch = new AppearanceSwatch(AppearanceSwatch::Kind::background, {&fill, 1}, backgrounds);
        swatch->setHex(QLatin1String(color.hex));
        m_backgrounds.push_back(swatch);
        connect(swatch, &QAbstractButton::clicked, this,
                [this, swatch] { emit backgroundColorChanged(reportedColor(swatch->hex())); });
    }
    for (const PaletteGradient &gradient : tileGradients) {
        auto *swatch = new AppearanceSwatch(AppearanceSwatch::Kind::gradient, gradient.colors, backgrounds);
        swatch->setCategory(gradient.category);
        m_backgrounds.push_back(swatch);
        const WordCategory category = gradient.category;
        connect(swatch, &QAbstractButton::clicked, this, [this, category] { emit gradientSelected(category); });
    }
    for (AppearanceSwatch *swatch : m_backgrounds)
        backgrounds->layout()->addWidget(swatch);

    // Fills a section with a default option and one swatch per palette colour. `changed` points to
    // the signal to emit, which lets the text and border colours share this code. `options` must
    // be empty at the call, because the last loop adds its whole contents to the new layout.
    auto colorSection = [this](TileEditSection *section, AppearanceSwatch::Kind kind,
                               std::span<const PaletteColor> palette, std::vector<AppearanceSwatch *> &options,
                               void (AppearancePanel::*changed)(std::optional<QString>)) {
        QWidget *holder = wrapped(section);
        auto *defaultOption = new AppearanceSwatch(AppearanceSwatch::Kind::defaultOption, {}, holder);
        options.push_back(defaultOption);
        connect(defaultOption, &QAbstractButton::clicked, this,
                [this, changed] { emit(this->*changed)(std::nullopt); });
        for (const PaletteColor &color : palette) {
            const Argb fill = color.color();
            auto *swatch = new AppearanceSwatch(kind, {&fill, 1}, holder);
            swatch->setHex(QLatin1String(color.hex));
            options.push_back(swatch);
            connect(swatch, &QAbstractButton::clicked, this,
                    [this, changed, swatch] { emit(this->*changed)(reportedColor(swatch->hex())); });
        }
        for (AppearanceSwatch *option : options)
            holder->layout()->addWidget(option);
    };
    colorSection(m_sections[5], AppearanceSwatch::Kind::text, tileTextColors, m_textColors,
                 &AppearancePanel::textColorChanged);
    colorSection(m_sections[6], AppearanceSwatch::Kind::border, tileBorderColors, m_borderColors,
                 &AppearancePanel::borderColorChanged);

    m_borderWidth = new AppearanceStepper(m_sections[7]);
    m_sections[7]->addChild(m_borderWidth);
    // As for the scales, the steps start from the width shown at the click, which is the default
    // when the tile has none.
    auto width = [this] { return m_inputs.borderWidth.value_or(appearance::kDefaultBorderWidth); };
    connect(m_borderWidth, &AppearanceStepper::minusClicked, this,
            [this, width] { emit borderWidthChanged(appearance::borderWidthStepDown(width())); });
    connect(m_borderWidth, &AppearanceStepper::plusClicked, this,
            [this, width] { emit borderWidthChanged(appearance::borderWidthStepUp(width())); });
    connect(m_borderWidth, &AppearanceStepper::resetClicked, this, [this] { emit borderWidthChanged(std::nullopt); });

    // setWidget() comes after the body has its layout, as Qt requires. It also switches on the
    // body's automatic background fill, so turning that off has to follow it; done earlier, it
    // would be undone here.
    setWidget(body);
    // The viewport paints the page; the scrolled body stays clear.
    body->setAutoFillBackground(false);
}

// Both steps are needed: retranslate() renews titles and names, but the steppers' value texts are
// localized in showInputs(). A new parent counts too, since the texts are looked up from this
// widget.
void AppearancePanel::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) {
        retranslate();
        showInputs();
    }
}

void AppearancePanel::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    // One title per section, in the order build() creates them.
    const QString titles[] = {texts.appearanceShape(),
                              texts.appearanceTextSize(),
                              texts.appearanceImageSize(),
                              texts.appearanceDisplay(),
                              texts.boardSettingsBackgroundHeading(),
                              texts.appearanceTextColor(),
                              texts.appearanceBorderColor(),
                              texts.appearanceBorderWidth()};
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        m_sections[i]->setTitle(titles[i]);
    for (ShapeChip *chip : m_shapes) {
        chip->setText(shapeName(texts, chip->shape()));
        chip->setAccessibleName(chip->text());
        // The chip's size hint depends on its name, so the layout has to measure it again.
        chip->updateGeometry();
    }
    for (DisplayModeChip *chip : m_displayModes) {
        chip->setText(displayModeName(texts, chip->mode()));
        chip->setAccessibleName(chip->text());
        chip->updateGeometry();
    }
    // Names a list whose first entry is the default option and whose others follow the palette, so
    // swatch 1 takes key 0. The sample letter is set on every swatch, though only text swatches
    // draw it.
    auto nameSwatches = [&](const std::vector<AppearanceSwatch *> &options, auto keyOf) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            AppearanceSwatch *swatch = options[i];
            const QString name = i == 0 ? texts.appearanceDefault() : colorDisplayName(this, keyOf(i - 1));
            swatch->setToolTip(name);
            swatch->setAccessibleName(name);
            swatch->setSampleLetter(texts.tileTextColorSample());
        }
    };
    // Positions beyond the colours run on into the gradients: with 10 colours, 9 is the last
    // colour and 10 is gradient 0.
    nameSwatches(m_backgrounds, [](std::size_t i) {
        return QString::fromLatin1(i < tileBackgroundColors.size()
                                       ? tileBackgroundColors[i].key
                                       : tileGradients[i - tileBackgroundColors.size()].key);
    });
    nameSwatches(m_textColors, [](std::size_t i) { return QString::fromLatin1(tileTextColors[i].key); });
    nameSwatches(m_borderColors, [](std::size_t i) { return QString::fromLatin1(tileBorderColors[i].key); });
    for (AppearanceStepper *row : {m_textScale, m_imageScale, m_borderWidth})
        row->setResetTooltip(texts.boardSettingsResetToDefault());
}

// Sets every mark, value text and enabled state from the stored inputs. It can be repeated freely,
// as it neither creates widgets nor emits the panel's signals.
void AppearancePanel::showInputs()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppearancePanelInputs &in = m_inputs;

    for (ShapeChip *chip : m_shapes)
        chip->setMarked(chip->shape() == in.tileShape);
    // Two empty optionals compare equal, so the chip for the board's own mode is marked when the
    // tile sets none.
    for (DisplayModeChip *chip : m_displayModes)
        chip->setMarked(chip->mode() == in.displayMode);

    // The kinds need different tests because a background may be a colour or a gradient: the
    // default and gradient tests look at all the inputs, a plain swatch only at the background
    // colour.
    for (AppearanceSwatch *swatch : m_backgrounds) {
        switch (swatch->kind()) {
        case AppearanceSwatch::Kind::defaultOption:
            swatch->setMarked(appearance::backgroundDefaultMarked(in));
            break;
        case AppearanceSwatch::Kind::gradient:
            swatch->setMarked(appearance::gradientMarked(in, swatch->category()));
            break;
        default:
            swatch->setMarked(appearance::colorSwatchMarked(in.backgroundColor, swatch->hex()));
            break;
        }
    }
    // The default option is marked exactly when no colour is set, so a colour that is missing from
    // the palette does not mark it.
    auto markColors = [](const std::vector<AppearanceSwatch *> &options, const std::optional<QString> &current) {
        for (AppearanceSwatch *swatch : options)
            swatch->setMarked(swatch->kind() == AppearanceSwatch::Kind::defaultOption
                                  ? !current.has_value()
                                  : appearance::colorSwatchMarked(current, swatch->hex()));
    };
    markColors(m_textColors, in.textColor);
    markColors(m_borderColors, in.borderColor);

    // A set scale counts as the tile's own even when it equals the default: it gets the plain
    // value text and its reset button stays enabled. Minus is disabled when no lower step is
    // possible; plus stays enabled at every scale.
    auto showScale = [&](AppearanceStepper *row, std::optional<double> value, double fallback) {
        const double shown = value.value_or(fallback);
        row->setValueText(value ? texts.appearanceScaleValue(appearance::scaleNumberText(shown))
                                : texts.appearanceDefaultScale(appearance::scaleNumberText(shown)),
                          !value);
        row->minusButton()->setEnabled(appearance::canStepScaleDown(shown));
        row->plusButton()->setEnabled(true);
        row->resetButton()->setEnabled(value.has_value());
    };
    showScale(m_textScale, in.textScale, in.defaultTextScale);
    showScale(m_imageScale, in.imageScale, in.defaultImageScale);

    // The fallback is only for judging the steps: when no width is set, the text shown names the
    // default without a number. Unlike the scales, the width is limited in both directions.
    const double width = in.borderWidth.value_or(appearance::kDefaultBorderWidth);
    m_borderWidth->setValueText(
        in.borderWidth ? texts.appearanceBorderWidthValue(QString::number(appearance::borderWidthPixels(width)))
                       : texts.appearanceDefaultBorderWidth(),
        !in.borderWidth);
    m_borderWidth->minusButton()->setEnabled(appearance::canStepBorderWidthDown(width));
    m_borderWidth->plusButton()->setEnabled(appearance::canStepBorderWidthUp(width));
    m_borderWidth->resetButton()->setEnabled(in.borderWidth.has_value());
}

} // namespace kivoru
