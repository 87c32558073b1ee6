#pragma once

// The "Web" mode of the tile editor's picture section: a search of web pictures through the
// backend, page by page, whose hits become the tile's picture ("pixabay://<id>") at once while
// the backend is asked, up to three times, to keep a copy. When the last attempt fails, or the
// backend refuses the word, the tile gets its previous picture back and the failure shows under
// the search. The search state lives as long as the editor's content panel.

#include "data/services/image_search_service.h"
#include "platform/completion.h"
#include "platform/provider_container.h"
#include "presentation/tile_edit/web_search_rules.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace kivoru {

class CurrentPictureRow;
class ProgressRing;
class SegmentedChoice;

// One hit: its thumbnail filling a square, bordered in the primary colour when it is the
// tile's picture.
class WebResultCell : public QAbstractButton {
    Q_OBJECT
public:
    WebResultCell(WebImageResult hit, QString thumbnailUrl, QWidget *parent = nullptr);

    const WebImageResult &hit() const { return m_hit; }
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    // The thumbnail could not be loaded: the broken-picture icon shows.
    bool isBroken() const;
    // The thumbnail has arrived (or failed): nothing more is coming.
    bool isSettled() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize decodeBox() const;

    WebImageResult m_hit;
    QString m_url;
    bool m_current = false;
};

class WebPictureSearch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGridHeight = 220;
    static constexpr int kGridColumns = 4;
    static constexpr int kGridSpacing = 8;

    explicit WebPictureSearch(ProviderContainer &container, QWidget *parent = nullptr);
    ~WebPictureSearch() override;

    // The tile's picture now, and the picture the current-picture row shows for it.
    void setInputs(const ContentPanelInputs &inputs, const TileEntity &currentPicture);
    const WebSearchState &state() const { return m_state; }

    // The first "Web" chip with a word: the word becomes the query and a search runs. Once a
    // search has run in this editor, the chip only shows what is there.
    void searchWordOnce(const QString &word);
    // A search of the query: from page 1 (reset) or the next page, appended.
    void runSearch(bool reset);
    // Illustrations or photos; a query searches again from page 1.
    void setPhotos(bool photos);
    // A tap on a hit: it becomes the tile's picture, and the backend keeps it.
    void selectHit(const WebImageResult &hit);
    // Before the tile is saved: waits for the keeping of the web picture the tile shows, when
    // it is still under way. False when it failed for good (the old picture is back), true
    // otherwise.
    QCoro::Task<bool> settleSave();

    // The parts, for the section and tests.
    QLineEdit *queryField() const { return m_query; }
    SegmentedChoice *typeChoice() const { return m_type; }
    QToolButton *searchButton() const { return m_searchButton; }
    ProgressRing *spinner() const { return m_spinner; }
    QLabel *failureLabel() const { return m_failure; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *sourceLabel() const { return m_source; }
    QLabel *resolvedQueryLabel() const { return m_resolved; }
    QScrollArea *resultsArea() const { return m_scroll; }
    std::vector<WebResultCell *> cells() const;
    QPushButton *moreButton() const { return m_more; }
    CurrentPictureRow *pictureRow() const { return m_row; }

signals:
    void changed(const kivoru::TileContentChange &change);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SaveLoop {
        QString id;
        Completion done;
    };

    void build();
    void retranslate();
    void restyle();
    void refresh();
    void rebuildCells();
    void placeCells();
    QCoro::Task<> search(bool reset);
    QCoro::Task<> keep(WebImageResult hit, WebPictureRollback previous, std::shared_ptr<SaveLoop> loop);
    // Whether the tile still shows this hit's web picture.
    bool showsHit(const QString &id) const;

    ProviderContainer &m_container;
    ContentPanelInputs m_inputs;
    TileEntity m_currentPicture;
    WebSearchState m_state;
    // The newest keeping loop of each picked picture.
    std::vector<std::shared_ptr<SaveLoop>> m_loops;

    QLineEdit *m_query = nullptr;
    QAction *m_queryIcon = nullptr;
    SegmentedChoice *m_type = nullptr;
    QToolButton *m_searchButton = nullptr;
    ProgressRing *m_spinner = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_sourceLine = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_resolved = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    QPushButton *m_more = nullptr;
    CurrentPictureRow *m_row = nullptr;
};

} // namespace kivoru
