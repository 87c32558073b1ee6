#pragma once

// The board editor's bar: filled with the board's background and, except in high contrast,
// diagonal stripes over it; the Save button at the start, the board's name centred, and at the
// end "Edit mode" (not on phones), the magnifier switch (phones only) and the help bubble. Its
// texts and icons take the foreground colour. It edits nothing: presses leave as signals.

#include "core/theme/argb.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace kivoru {

class HelpBubble;
class ProgressRing;

// What the bar shows; the screen gives all of it at every build.
struct BoardEditAppBarInputs {
    QString title;
    Argb background = 0xFFFAF8F5;
    Argb foreground = 0xFF2D3436;
    Argb stripeColor = 0x14000000;
    bool stripes = true;
    // The board's content is protected: the help bubble explains what can still be done.
    bool isProtected = false;
    // A workspace save runs: the Save button shows a ring and is disabled.
    bool saving = false;
    bool magnifierOn = false;
    bool phone = false;
    bool phoneLandscape = false;
};

// The Save button: a save symbol (or, while saving, a progress ring) and the label on one line
// that fades out at its end when it does not fit.
class BoardEditSaveButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BoardEditSaveButton(QWidget *parent = nullptr);

    void setLook(Argb foreground, bool phone, bool saving);
    bool isSaving() const { return m_saving; }
    ProgressRing *ring() const { return m_ring; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeRing();

    Argb m_foreground = 0xFF2D3436;
    bool m_phone = false;
    bool m_saving = false;
    ProgressRing *m_ring = nullptr;
};

// The magnifier switch of the bar on phones: a 38 px circle with a 2.5 px border and a 24 px
// zoom icon; on, it is green with a zoom-out symbol, off it takes the bar's foreground with a
// zoom-in symbol.
class BoardEditMagnifierButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BoardEditMagnifierButton(QWidget *parent = nullptr);

    void setLook(bool on, Argb foreground);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override { return {38, 38}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    bool m_on = false;
    Argb m_foreground = 0xFF2D3436;
};

class BoardEditAppBar : public QWidget {
    Q_OBJECT
public:
    explicit BoardEditAppBar(QWidget *parent = nullptr);

    void setInputs(const BoardEditAppBarInputs &inputs);
    const BoardEditAppBarInputs &inputs() const { return m_in; }
    // The bar's height: 44 on a phone in landscape, else the look's toolbar height.
    int barHeight() const;

    BoardEditSaveButton *saveButton() const { return m_save; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *editModeLabel() const { return m_editMode; }
    BoardEditMagnifierButton *magnifierButton() const { return m_magnifier; }
    HelpBubble *helpBubble() const;

signals:
    void saveRequested();
    void magnifierToggleRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void relayout();
    void setHelpText(const QString &text);

    BoardEditAppBarInputs m_in;
    BoardEditSaveButton *m_save = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_editMode = nullptr;
    BoardEditMagnifierButton *m_magnifier = nullptr;
    QPointer<HelpBubble> m_help;
};

} // namespace kivoru
