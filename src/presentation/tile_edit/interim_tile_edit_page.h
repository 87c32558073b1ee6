#pragma once

// Interim: a plain tile editor page until the real one is built. It edits a tile's word, a
// catalogue picture for the word and the tile's spans, and hands back the result the board
// editor stores: the saved tile, the id to delete, or nothing when left without saving. It
// stores nothing itself.

#include "domain/repositories/aac_image_provider.h"
#include "platform/provider_container.h"
#include "presentation/board_edit/tile_edit_round_trip.h"
#include "presentation/tile_edit/tile_edit_result.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVariantAnimation;

namespace kivoru {

class EntryCover;

class InterimTileEditPage : public QWidget {
    Q_OBJECT
public:
    // The opening: the page fades in while it grows from 0.92 to full size.
    static constexpr int kOpeningMs = 250;

    InterimTileEditPage(ProviderContainer *container, TileEditRequest request, QWidget *parent = nullptr);
    ~InterimTileEditPage() override;

    const TileEditRequest &request() const { return m_request; }
    // The tile the page would hand back now: the edited tile with the page's word, picture and
    // spans, or a new tile at the request's cell (a new id, sortOrder one above the board's
    // highest, stamped now), its place kept inside the grid.
    TileEntity tileToSave() const;

    // The controls, for tests and the walkthrough.
    QLineEdit *wordField() const { return m_word; }
    QSpinBox *columnSpanField() const { return m_columnSpan; }
    QSpinBox *rowSpanField() const { return m_rowSpan; }
    // Takes a catalogue picture for the page's tile.
    void choosePicture(const ImageSuggestion &picture);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void findPicture();
    void close(std::optional<TileEditResult> result);

    ProviderContainer *m_container;
    TileEditRequest m_request;
    std::optional<ImageSuggestion> m_picture;
    QLabel *m_title = nullptr;
    QLabel *m_wordLabel = nullptr;
    QLineEdit *m_word = nullptr;
    QPushButton *m_find = nullptr;
    QLabel *m_pictureNote = nullptr;
    QLabel *m_columnSpanLabel = nullptr;
    QSpinBox *m_columnSpan = nullptr;
    QLabel *m_rowSpanLabel = nullptr;
    QSpinBox *m_rowSpan = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
    QPointer<EntryCover> m_cover;
    QVariantAnimation *m_opening = nullptr;
    bool m_opened = false;
    bool m_closed = false;
};

// Opens the interim page for a request on the router that holds `context`, and waits for its
// result; none when there is no router.
TileEditOpener interimTileEditOpener(QWidget *context, ProviderContainer *container);

} // namespace kivoru
