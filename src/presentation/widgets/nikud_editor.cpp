/*
 * Lets the user pick a letter of a word and put marks on it or take them off. m_state holds the
 * letters with their marks and the selected index, and the widgets only mirror it. A click changes
 * m_state through a helper, then showState() brings the cells, palette and action row into line,
 * and report() emits the result where marks may have changed. Cells are rebuilt only when the
 * letters themselves change, and rebuildLines() must run before showState(), which pairs m_cells
 * with the letters by index.
 */
#include "presentation/widgets/nikud_editor.h"

#include "core/theme/app_theme.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/wrap_layout.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace kivoru {

namespace {

constexpr int kNikudCellFontSize = 28;
constexpr int kNikudMarkFontSize = 32;
constexpr int kNikudCellGap = 4;
constexpr int kNikudWordGap = 12;
constexpr int kNikudPaletteTop = 12;
constexpr int kNikudActionsTop = 8;
// The tint's alpha at full selection, out of 255.
constexpr int kNikudSelectedAlpha = 30;
constexpr int kNikudSelectMs = 150;
constexpr double kNikudCornerRadius = 10;

// The Hebrew face first: it has a glyph for every mark of the block and places them on the
// letters; the application's face after it.
QFont nikudFont(int pixelSize)
{
    // A static local, so loadAppFonts() runs once, at the first call and before the families below
    // are asked for. The value itself is not needed.
    static const bool loaded = !loadAppFonts().isEmpty();
    Q_UNUSED(loaded);
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans Hebrew"), QStringLiteral("Heebo")});
    font.setPixelSize(pixelSize);
    return font;
}

// A letter with its marks, centred in `box`. Laid out right to left explicitly: a painter on a
// widget would take the application's direction.
void paintNikudCluster(QPainter &painter, const QRectF &box, const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Empty text yields no valid line; the layout begun above is still ended before leaving.
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(box.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // The option centres the text across the line's width; the height is centred here. In a box 60
    // high at top 0, a line of 40 starts at 30 - 20 = 10.
    layout.draw(&painter, QPointF(box.left(), box.center().y() - line.height() / 2));
}

QColor mixedColor(const QColor &from, const QColor &to, double t)
{
    // Each channel goes straight from `from` at 0 to `to` at 1; alpha is not carried over, so the
    // result is opaque.
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

// The rounded frame of a cell or a palette button: tinted with the primary colour and bordered
// with a 2-pixel primary line as `selection` goes to 1, a 1-pixel border line at 0.
void paintNikudFrame(QPainter &painter, const QRectF &rect, const AppPalette &palette, double selection)
{
    const QColor primary = toQColor(palette.primary);
    const double border = 1 + selection;
    // A pen draws half its width on each side of the path. Moving the path in by half the border
    // keeps the outer edge inside `rect`: a 2-pixel border moves it by 1.
    const QRectF frame = rect.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(palette.surface));
    // The surface colour goes down first because the tint is translucent and would otherwise mix
    // with whatever lies behind the button.
    painter.drawRoundedRect(frame, kNikudCornerRadius, kNikudCornerRadius);
    QColor tint = primary;
    // Follows the fade: a selection of 0.5 gives an alpha of 15.
    tint.setAlpha(int(std::lround(kNikudSelectedAlpha * selection)));
    painter.setBrush(tint);
    painter.drawRoundedRect(frame, kNikudCornerRadius, kNikudCornerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mixedColor(toQColor(palette.border), primary, selection), border));
    painter.drawRoundedRect(frame, kNikudCornerRadius, kNikudCornerRadius);
}

} // namespace

// A button whose checked state the editor sets: a click only reports.
class NikudFramedButton : public QAbstractButton {
public:
    explicit NikudFramedButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Reached with the keyboard; a tap does not leave a focus frame on the letter.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    // QAbstractButton calls this on a click to flip a checkable button. Left empty, the click only
    // emits clicked(), and the checked state changes when showState() sets it from m_state.
    void nextCheckState() override {}

    void paintFocus(QPainter &painter) const
    {
        if (!hasFocus())
            return;
        painter.setPen(QPen(toQColor(colors(this).primary), 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // Inset by 4 to lie within the border, with the corner radius cut from 10 to 7 to suit the
        // smaller frame.
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), kNikudCornerRadius - 3, kNikudCornerRadius - 3);
    }
};

// One letter with its marks; its selection fades in and out.
class NikudLetterCell : public NikudFramedButton {
public:
    explicit NikudLetterCell(const NikudLetterEntry &entry, QWidget *parent) : NikudFramedButton(parent)
    {
        setFixedSize(NikudEditor::kCellWidth, NikudEditor::kCellHeight);
        // The marks are combining characters, so they must follow their letter in the string to be
        // drawn on it.
        setText(QString(entry.letter) + entry.marks);
        m_fade.setDuration(kNikudSelectMs);
        connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_selection = value.toDouble();
            update();
        });
    }

    void setSelected(bool selected)
    {
        // showState() calls this for every cell after each change; leaving early here keeps an
        // unchanged cell from restarting its fade.
        if (selected == isChecked())
            return;
        setChecked(selected);
        m_fade.stop();
        // Starts from the selection as drawn now, so a cell deselected halfway through its fade
        // turns back from there.
        m_fade.setStartValue(m_selection);
        m_fade.setEndValue(selected ? 1.0 : 0.0);
        m_fade.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = colors(this);
        paintNikudFrame(painter, rect(), palette, m_selection);
        painter.setPen(toQColor(palette.textPrimary));
        paintNikudCluster(painter, rect(), text(), nikudFont(kNikudCellFontSize));
        paintFocus(painter);
    }

private:
    QVariantAnimation m_fade;
    double m_selection = 0;
};

// A palette button: the selected letter with one mark, or an icon (the clearing button).
class NikudMarkButton : public NikudFramedButton {
public:
    explicit NikudMarkButton(QWidget *parent) : NikudFramedButton(parent)
    {
        setFixedSize(NikudEditor::kMarkButtonWidth, NikudEditor::kMarkButtonHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = colors(this);
        // Unlike a letter cell, a palette button switches its frame at once, without a fade.
        paintNikudFrame(painter, rect(), palette, isChecked() ? 1 : 0);
        if (!icon().isNull()) {
            const QSize size = iconSize();
            icon().paint(&painter, QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
        } else {
            painter.setPen(toQColor(palette.textPrimary));
            paintNikudCluster(painter, rect(), text(), nikudFont(kNikudMarkFontSize));
        }
        paintFocus(painter);
    }
};

// The order matters: build() makes the widgets that the later steps fill, and m_state must hold
// the letters before rebuildLines() makes a cell for each.
NikudEditor::NikudEditor(const QString &word, const std::optional<QString> &nikud, bool playable, QWidget *parent)
    : QWidget(parent)
{
    build(playable);
    const InitLettersResult loaded = initLetters(word, nikud);
    m_word = word;
    m_state = {loaded.letters, std::nullopt};
    rebuildLines();
    showState();
    retranslate();
    restyle();
    // The action row is set right to left and its buttons would inherit that, so they get the
    // editor's own direction explicitly.
    m_clearAll->setLayoutDirection(layoutDirection());
    if (m_play)
        m_play->setLayoutDirection(layoutDirection());
    // The owner's stored marks do not fit its word: it learns the word's own form instead.
    if (loaded.nikudRejected)
        reportAfterFrame();
}

NikudEditor::~NikudEditor() = default;

// Creates the fixed widgets once, without texts or most icons: retranslate() and restyle() supply
// those and can run again later. Letter cells are left to rebuildLines(), since they depend on the
// word.
void NikudEditor::build(bool playable)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_hint = new QLabel(this);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_column->addWidget(m_hint);

    // Letters, palette and the action row run right to left in every language.
    m_lines = new QWidget(this);
    m_lines->setLayoutDirection(Qt::RightToLeft);
    auto *lines = new QVBoxLayout(m_lines);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(kNikudCellGap);
    m_column->addWidget(m_lines);

    m_palette = new QWidget(this);
    m_palette->setLayoutDirection(Qt::RightToLeft);
    auto *paletteLayout = new WrapLayout(m_palette, kNikudCellGap, kNikudCellGap);
    paletteLayout->setContentsMargins(0, kNikudPaletteTop, 0, 0);
    for (std::size_t i = 0; i < kNikudPaletteMarks.size(); ++i) {
        auto *button = new NikudMarkButton(m_palette);
        const char16_t mark = kNikudPaletteMarks[i].codePoint;
        connect(button, &QAbstractButton::clicked, this, [this, mark] {
            // Shown and reported only when toggleNikud() returns true; otherwise the click leaves
            // the display alone and the owner hears nothing.
            if (toggleNikud(m_state, mark)) {
                showState();
                report();
            }
        });
        paletteLayout->addWidget(button);
        // The button at index i stands for kNikudPaletteMarks[i]. showState(), retranslate() and
        // markOf() all rely on this pairing.
        m_markButtons[i] = button;
    }
    m_clear = new NikudMarkButton(m_palette);
    m_clear->setIconSize(QSize(24, 24));
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (clearNikud(m_state)) {
            showState();
            report();
        }
    });
    paletteLayout->addWidget(m_clear);
    m_column->addWidget(m_palette);

    m_actions = new QWidget(this);
    m_actions->setLayoutDirection(Qt::RightToLeft);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, kNikudActionsTop, 0, 0);
    m_clearAll = new QPushButton(m_actions);
    AppStyle::setButtonVariant(m_clearAll, ButtonVariant::text);
    m_clearAll->setCursor(Qt::PointingHandCursor);
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        // Needs no test for a change, as showState() hides this button while no letter has a mark.
        clearAll(m_state);
        showState();
        report();
    });
    actions->addWidget(m_clearAll);
    actions->addStretch();
    if (playable) {
        m_play = new QPushButton(m_actions);
        AppStyle::setButtonVariant(m_play, ButtonVariant::text);
        m_play->setCursor(Qt::PointingHandCursor);
        connect(m_play, &QPushButton::clicked, this, &NikudEditor::playRequested);
        actions->addWidget(m_play);
    }
    m_column->addWidget(m_actions);
    // Whatever height it is given, the editor keeps to its top.
    m_column->addStretch();
}

void NikudEditor::setInputs(const QString &word, const std::optional<QString> &nikud)
{
    // Only the word is compared. An owner that passes a reported form back with the same word
    // therefore does not reset the letters or the selection, and a different `nikud` alone is not
    // taken in.
    if (word == m_word)
        return;
    m_word = word;
    NikudLetters letters = initLetters(word, nikud).letters;
    // A new word with the same letters (another Latin word, a changed punctuation mark) keeps
    // the cells: only the report is due.
    if (letters == m_state.letters) {
        // The cells stay, but the selection belonged to the previous word.
        m_state.selected.reset();
    } else {
        m_state = {std::move(letters), std::nullopt};
        rebuildLines();
    }
    showState();
    reportAfterFrame();
}

void NikudEditor::rebuildLines()
{
    // Only direct children are listed: the cells inside a line are destroyed with it, and listing
    // them too would delete them twice. Deleting a line also takes it out of the layout.
    for (QWidget *line : m_lines->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete line;
    // One slot per letter, null until a cell is made for it, so an index that layoutLines() leaves
    // out stays null.
    m_cells.assign(m_state.letters.size(), nullptr);
    auto *lines = static_cast<QVBoxLayout *>(m_lines->layout());
    for (const NikudLine &words : layoutLines(m_state.letters)) {
        auto *line = new QWidget(m_lines);
        auto *row = new WrapLayout(line, kNikudCellGap, kNikudCellGap);
        for (std::size_t w = 0; w < words.size(); ++w) {
            // A spacer goes before each word except the first of its line, so three words get two
            // spacers.
            if (w > 0) {
                auto *spacer = new QWidget(line);
                spacer->setFixedSize(kNikudWordGap, kCellHeight);
                row->addWidget(spacer);
            }
            for (const int index : words[w]) {
                auto *cell = new NikudLetterCell(m_state.letters[std::size_t(index)], line);
                // The captured index is a position in m_state.letters. It stays right because the
                // cells are remade whenever the letters differ.
                connect(cell, &QAbstractButton::clicked, this, [this, index] { tap(index); });
                row->addWidget(cell);
                m_cells[std::size_t(index)] = cell;
            }
        }
        lines->addWidget(line);
    }
}

// Brings every widget into line with m_state and emits nothing, so it can be called after any
// change. The order of the parts is free, as each reads only m_state and the fixed widgets.
void NikudEditor::showState()
{
    const bool empty = m_state.letters.empty();
    m_hint->setVisible(empty);
    m_lines->setVisible(!empty);

    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        if (NikudLetterCell *cell = m_cells[i]) {
            const NikudLetterEntry &entry = m_state.letters[i];
            cell->setText(QString(entry.letter) + entry.marks);
            // With nothing selected the optional is empty and equals no index, so every cell is
            // deselected.
            cell->setSelected(m_state.selected == int(i));
        }
    }

    const bool selected = !empty && m_state.selected;
    m_palette->setVisible(selected);
    if (selected) {
        const NikudLetterEntry &entry = m_state.letters[std::size_t(*m_state.selected)];
        const bool shin = entry.letter.unicode() == nikud::kShin;
        for (std::size_t i = 0; i < kNikudPaletteMarks.size(); ++i) {
            const NikudPaletteMark &mark = kNikudPaletteMarks[i];
            NikudMarkButton *button = m_markButtons[i];
            // A mark flagged shinOnly is offered only while the selected letter is kShin; the
            // other marks are offered for every letter.
            button->setVisible(!mark.shinOnly || shin);
            // Each button previews the selected letter with its one mark alone, whatever other
            // marks the letter has.
            button->setText(QString(entry.letter) + QChar(mark.codePoint));
            button->setChecked(entry.marks.contains(QChar(mark.codePoint)));
        }
    }

    const bool anyMarks = hasAnyNikud(m_state.letters);
    m_clearAll->setVisible(!empty && anyMarks);
    if (m_play)
        m_play->setVisible(!empty);
    // Hides the row when it would be empty: a word without marks in an editor without a play
    // button shows no action row.
    m_actions->setVisible(!empty && (anyMarks || m_play));
}

void NikudEditor::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_hint->setText(texts.nikudEditorHint());
    // Each palette entry holds a pointer to a member function of the texts, called here to get the
    // mark's name in the current language.
    for (std::size_t i = 0; i < kNikudPaletteMarks.size(); ++i)
        m_markButtons[i]->setToolTip((texts.*kNikudPaletteMarks[i].name)());
    m_clear->setToolTip(texts.devClearLog());
    m_clear->setAccessibleName(texts.devClearLog());
    m_clearAll->setText(texts.nikudEditorClearAll());
    if (m_play)
        m_play->setText(texts.tileEditPlay());
}

// The hint's style sheet and the icons have their colours fixed when made, so they must be remade
// when the palette changes. Cells and mark buttons look their colours up at each paint.
void NikudEditor::restyle()
{
    const AppPalette &palette = colors(this);
    const QColor primary = toQColor(palette.primary);
    m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(palette.textSecondary)));
    m_clear->setIcon(homeToolIcon(QStringLiteral("backspace"), toQColor(palette.textPrimary), 24));
    m_clearAll->setIcon(homeToolIcon(QStringLiteral("clear_all"), primary, 20));
    if (m_play)
        m_play->setIcon(homeToolIcon(QStringLiteral("play_arrow"), primary, 20));
}

void NikudEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Events can arrive while build() is still running. Once m_clearAll exists, so do the other
    // widgets that retranslate() and restyle() use without a test.
    if (!m_clearAll)
        return;
    switch (event->type()) {
    case QEvent::ParentChange:
        // Made before it was put in its place: it learns its language and look now.
        retranslate();
        restyle();
        break;
    case QEvent::LanguageChange:
        retranslate();
        break;
    case QEvent::LayoutDirectionChange:
        // The row stands right to left; its buttons read in the interface language.
        m_clearAll->setLayoutDirection(layoutDirection());
        if (m_play)
            m_play->setLayoutDirection(layoutDirection());
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        restyle();
        break;
    default:
        break;
    }
}

void NikudEditor::tap(int index)
{
    // A tap concerns the selection only, so nothing is reported.
    tapLetter(m_state, index);
    showState();
}

void NikudEditor::reportAfterFrame()
{
    // Several requests before the timer fires end in one report, which carries the letters as they
    // are at that time.
    if (m_reportPending)
        return;
    m_reportPending = true;
    // Waiting for the event loop lets an owner connect to changed() after the constructor returns.
    // The timer is bound to this editor, so it is dropped if the editor is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // A click in the meantime may already have reported and cleared the flag; a second report
        // would only repeat it.
        if (m_reportPending)
            report();
    });
}

void NikudEditor::report()
{
    // Cleared before the signal, so that a handler calling setInputs() with another word can
    // schedule a new report.
    m_reportPending = false;
    emit changed(nikudReport(m_state.letters));
}

QAbstractButton *NikudEditor::letterCell(int index) const
{
    if (index < 0 || index >= int(m_cells.size()))
        return nullptr;
    return m_cells[std::size_t(index)];
}

std::vector<QAbstractButton *> NikudEditor::shownMarkButtons() const
{
    std::vector<QAbstractButton *> shown;
    // isHidden() tells what showState() set, even before the window is on screen, when isVisible()
    // would be false for all. The palette is tested first because its buttons keep their own flags
    // while it is hidden.
    if (m_palette->isHidden())
        return shown;
    for (NikudMarkButton *button : m_markButtons) {
        if (!button->isHidden())
            shown.push_back(button);
    }
    return shown;
}

std::optional<char16_t> NikudEditor::markOf(const QAbstractButton *button) const
{
    for (std::size_t i = 0; i < m_markButtons.size(); ++i) {
        if (m_markButtons[i] == button)
            return kNikudPaletteMarks[i].codePoint;
    }
    // The clearing button ends here as well: it sits in the palette but is not among
    // m_markButtons.
    return std::nullopt;
}

QAbstractButton *NikudEditor::clearButton() const
{
    return m_clear;
}

QAbstractButton *NikudEditor::clearAllButton() const
{
    return m_clearAll;
}

QAbstractButton *NikudEditor::playButton() const
{
    // Null when the editor was made without `playable`.
    return m_play;
}

} // namespace kivoru
