#pragma once

// A folder of a collection drawn as a card with a tab: its name, previews of its first six
// members, the board count, an optional add button and a chevron. A tap anywhere opens or
// closes the folder.

#include "domain/board_entity.h"
#include "platform/provider_container.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <vector>

namespace kivoru {

class BoardTilesWatch;
class TilePictureSource;

// The parts of a folder card of a size, in the card's coordinates (left to right; the
// caller mirrors for right to left).
struct FolderCardLayout {
    QRectF header;
    QRectF icon;
    QRectF name;
    QRectF previews;
    QRectF footer;
    QRectF count;
    QRectF addButton; // empty without the add button
    QRectF chevron;
};
FolderCardLayout folderCardLayout(const QSizeF &size, bool phone, bool withAddButton);

class BoardFolderCard : public QWidget {
    Q_OBJECT
public:
    BoardFolderCard(ProviderContainer &container, BoardEntityPtr folder, std::vector<BoardEntityPtr> members,
                    bool expanded, bool withAddButton, TilePictureSource *pictures, QWidget *parent = nullptr);
    ~BoardFolderCard() override;

    const BoardEntityPtr &folder() const { return m_folder; }
    bool isExpanded() const { return m_expanded; }
    // The folder's colour: "folderColor", else the palette's primary colour.
    QColor folderColor() const;
    // "Expand folder" / "Collapse folder" in the interface language.
    QString accessibilityHint() const;
    bool hasAddButton() const { return m_withAddButton; }
    const std::vector<BoardEntityPtr> &members() const { return m_members; }

    // The collection's state changed without the folder itself changing.
    void setExpanded(bool expanded);
    void setWithAddButton(bool withAddButton);
    void setMembers(std::vector<BoardEntityPtr> members);

signals:
    void toggled(const QString &folderId);
    void addBoardsRequested(const QString &folderId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF mirrored(const QRectF &rect) const;
    // The cell of each member preview, in this widget (mirrored for right to left).
    std::vector<QRectF> previewCells() const;
    // Tells the picture source where each preview shows which tiles.
    void showPreviews();

    ProviderContainer &m_container;
    TilePictureSource *m_pictures;
    BoardEntityPtr m_folder;
    std::vector<BoardEntityPtr> m_members;
    bool m_expanded;
    bool m_withAddButton;
    std::vector<std::unique_ptr<BoardTilesWatch>> m_previews;
    bool m_pressed = false;
};

} // namespace kivoru
