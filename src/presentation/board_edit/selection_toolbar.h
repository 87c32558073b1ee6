#pragma once

// The toolbar of multi-select mode: at one end cancel, the count of selected tiles ("3
// selected", announced to assistive technology when it changes) and "Select all" or "Deselect
// all"; at the other end "Batch edit" and "Delete", which do nothing while no tile is
// selected. When the width cannot hold both groups on one line, the second goes below the
// first.

#include "core/theme/app_palette.h"
#include "core/theme/argb.h"

#include <QAbstractButton>
#include <QWidget>

class QBoxLayout;
class QLabel;

namespace kivoru {

class EditorToolbarButton;

// The close cross of the selection toolbar: a 36 px cross in a box of at least 56 by 56 px.
class SelectionCancelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SelectionCancelButton(QWidget *parent = nullptr);
    void setColor(Argb color);
    QSize sizeHint() const override { return {56, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Argb m_color = 0xFF2D3436;
};

struct SelectionToolbarInputs {
    int count = 0;
    bool allSelected = false;
    // White on a dark background, the palette's primary text colour otherwise.
    Argb foreground = 0xFF2D3436;
    AppPalette palette = AppPalette::light;
    bool phone = false;
};

class SelectionToolbar : public QWidget {
    Q_OBJECT
public:
    explicit SelectionToolbar(QWidget *parent = nullptr);

    void setInputs(const SelectionToolbarInputs &inputs);
    const SelectionToolbarInputs &inputs() const { return m_in; }

    SelectionCancelButton *cancelButton() const { return m_cancel; }
    QLabel *countLabel() const { return m_count; }
    EditorToolbarButton *selectAllButton() const { return m_selectAll; }
    EditorToolbarButton *batchEditButton() const { return m_batchEdit; }
    EditorToolbarButton *deleteButton() const { return m_delete; }
    // The two groups stand on separate lines.
    bool wrapped() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void cancelRequested();
    void selectAllToggleRequested();
    void batchEditRequested();
    void deleteRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void arrange(int width);

    SelectionToolbarInputs m_in;
    QBoxLayout *m_line = nullptr;
    QWidget *m_first = nullptr;
    QWidget *m_second = nullptr;
    SelectionCancelButton *m_cancel = nullptr;
    QLabel *m_count = nullptr;
    EditorToolbarButton *m_selectAll = nullptr;
    EditorToolbarButton *m_batchEdit = nullptr;
    EditorToolbarButton *m_delete = nullptr;
};

} // namespace kivoru
