#pragma once

// The "Image" section of the tile editor's content panel: where the tile's picture comes from.
// A row of chips chooses the way (a catalogue pictogram matched from the word or searched,
// an upload, a clip, or no picture); below it stands that way's content. The section holds no
// tile: it shows the picture values its owner hands it and reports every choice with `changed`,
// which the owner merges and hands back with setInputs.

#include "domain/repositories/aac_image_provider.h"
#include "platform/image_picker.h"
#include "platform/provider_container.h"
#include "presentation/tile_edit/animation_panel.h"
#include "presentation/tile_edit/content_rules.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kivoru {

class CatalogTileImage;
class DialogBarrier;
class HorizontalOverflowScroller;
class TileImage;
class WebPictureSearch;

// One chip of the mode row: its icon above a one-line label; the chip of the current mode is
// marked with the primary colour, a tinted fill and a thicker outline.
class PictureModeChip : public QAbstractButton {
    Q_OBJECT
public:
    PictureModeChip(ImageChip chip, QWidget *parent = nullptr);

    ImageChip chip() const { return m_chip; }
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }
    // Chips of a phone are smaller.
    void setCompact(bool compact);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ImageChip m_chip;
    bool m_marked = false;
    bool m_compact = false;
};

// One hit of the catalogue search: its exact pictogram over its word.
class SymbolResultEntry : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 104;
    static constexpr int kPictureSize = 80;

    SymbolResultEntry(ProviderContainer &container, ImageSuggestion hit, const QString &tileId, WordCategory category,
                      QWidget *parent = nullptr);

    const ImageSuggestion &hit() const { return m_hit; }
    CatalogTileImage *picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ImageSuggestion m_hit;
    CatalogTileImage *m_picture;
};

// The tile's current picture in a small box, the label that says whether it was chosen by
// hand, and the button back to the picture matched from the word (enabled only when active).
class CurrentPictureRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoxSize = 56;

    CurrentPictureRow(ProviderContainer &container, QWidget *parent = nullptr);

    void showPicture(const TileEntity &tile, bool active);
    bool isActive() const { return m_active; }
    QLabel *label() const { return m_label; }
    QToolButton *resetButton() const { return m_reset; }
    TileImage *picture() const { return m_picture; }

signals:
    void resetRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    bool m_active = false;
    TileImage *m_picture;
    QLabel *m_label;
    QToolButton *m_reset;
};

class PictureChoiceSection : public QWidget {
    Q_OBJECT
public:
    // The results strip is at most this high.
    static constexpr int kStripHeight = 130;

    // `word` is the word as it stands, `initialWord` the trimmed word the tile had when the
    // editor opened.
    PictureChoiceSection(ProviderContainer &container, const ContentPanelInputs &inputs, const QString &word,
                         const QString &initialWord, QWidget *parent = nullptr);
    ~PictureChoiceSection() override;

    void setInputs(const ContentPanelInputs &inputs);
    // The word field's text changed.
    void setWord(const QString &word);

    // The mode chosen in this section, none until a chip, a search hit or the reset chooses.
    std::optional<ImageMode> chosenMode() const { return m_chosen; }
    // The chosen mode, else the one the tile's picture gives.
    ImageMode effectiveMode() const;

    // A tap on a chip.
    void selectChip(ImageChip chip);
    // Matches the picture from the word: an override's picture, else the first catalogue hit,
    // never pinned. Without `force` an existing tile whose word did not change keeps its
    // picture.
    QCoro::Task<> autoMatchImageFromText(bool force = false);
    // Back to the picture matched from the word, also when the word did not change.
    void resetToTextMatch();
    // A tap on a hit of the catalogue search.
    void pickSymbol(const ImageSuggestion &hit);
    // "Gallery" and "Camera": the picture is copied into the media folder and becomes the
    // tile's; nothing changes when the person cancels or the pick fails.
    void pickUpload(PickSource source);
    // Opens the sheet of earlier uploads; nothing while they load, after a failed read or
    // when there are none.
    void openPreviousImages();
    // A tap on an earlier upload in the sheet.
    void pickPreviousImage(const QString &path);

    // The parts, for the panel and tests.
    PictureModeChip *chip(ImageChip chip) const { return m_chips[std::size_t(chip)]; }
    QLineEdit *searchField() const { return m_search; }
    const std::vector<ImageSuggestion> &symbolResults() const { return m_results; }
    std::vector<SymbolResultEntry *> resultEntries() const;
    HorizontalOverflowScroller *resultStrip() const { return m_strip; }
    CurrentPictureRow *symbolsPictureRow() const { return m_symbolsRow; }
    CurrentPictureRow *uploadPictureRow() const { return m_uploadRow; }
    QWidget *symbolsContent() const { return m_symbols; }
    QWidget *uploadContent() const { return m_upload; }
    QPushButton *galleryButton() const { return m_gallery; }
    QPushButton *cameraButton() const { return m_camera; }
    QPushButton *previousImagesButton() const { return m_previous; }
    DialogBarrier *previousImagesDialog() const;
    // The place of the clip choice; its owner fills it.
    QWidget *videoSlot() const { return m_video; }
    // The web picture search ("Web").
    WebPictureSearch *webSearch() const { return m_web; }
    // Before the tile is saved: waits while the web picture the tile shows is still being kept
    // on the backend; false when that failed for good and the old picture is back.
    QCoro::Task<bool> settleWebSave();
    // The clip panel while the clip mode is shown, else null.
    AnimationPanel *clipPanel() const { return m_clips; }

signals:
    void changed(const kivoru::TileContentChange &change);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void retranslate();
    void restyle();
    void refresh();
    void refreshClips(bool shown);
    // Tapping "Video" on a tile without a clip gives it the clip of its own pictogram or of
    // its word, when there is one.
    QCoro::Task<> preselectMatchingClip();
    void refreshUploadLayout();
    void onSearchChanged(const QString &text);
    void startSymbolSearch(const QString &query);
    void showResults(std::vector<ImageSuggestion> results);
    void clearSymbolSearch();
    std::optional<std::vector<QString>> previousImages() const;
    // The tile's current picture as the picture views take it.
    TileEntity currentPictureTile() const;

    ProviderContainer &m_container;
    ContentPanelInputs m_inputs;
    QString m_word;
    QString m_initialWord;
    std::optional<ImageMode> m_chosen;
    std::vector<ImageSuggestion> m_results;
    // Counts the catalogue searches started: only the newest one's answer is shown.
    int m_searchGeneration = 0;
    ProviderSubscription m_bankWatch;

    std::array<PictureModeChip *, 5> m_chips{};
    HorizontalOverflowScroller *m_chipRow = nullptr;
    QWidget *m_symbols = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    HorizontalOverflowScroller *m_strip = nullptr;
    CurrentPictureRow *m_symbolsRow = nullptr;
    QWidget *m_upload = nullptr;
    QBoxLayout *m_uploadButtons = nullptr;
    QPushButton *m_gallery = nullptr;
    QPushButton *m_camera = nullptr;
    CurrentPictureRow *m_uploadRow = nullptr;
    QPushButton *m_previous = nullptr;
    WebPictureSearch *m_web = nullptr;
    QWidget *m_video = nullptr;
    QPointer<AnimationPanel> m_clips;
    QPointer<DialogBarrier> m_sheet;
};

} // namespace kivoru
