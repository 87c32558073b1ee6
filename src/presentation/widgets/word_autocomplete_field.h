#pragma once

#include "domain/enums.h"
#include "domain/repositories/aac_image_provider.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractScrollArea;
class QLineEdit;
class QListWidget;

namespace kivoru {

class ProgressRing;

// The floating list of catalogue words under (or over) a word field. It is a child of the
// field's top-level window, raised above its siblings, so the field keeps the focus while the
// list is open.
class WordSuggestionList : public QWidget {
    Q_OBJECT
public:
    explicit WordSuggestionList(QWidget *window);

    void setSuggestions(const std::vector<ImageSuggestion> &suggestions);
    const std::vector<ImageSuggestion> &suggestions() const { return m_suggestions; }
    // The row the keys moved to; -1 for none.
    int highlighted() const;
    void moveHighlight(int step);
    // The list's height for its rows: at most 220, and 4 px of space above and below.
    int preferredHeight() const;

signals:
    void picked(int row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<ImageSuggestion> m_suggestions;
    QListWidget *m_rows;
};

// A word field that offers catalogue words while the person types. From the minimum length
// on, each change of the trimmed text searches the catalogue; only the answer to the newest
// text counts. Picking a row puts its word into the field without a new search and reports the
// entry with its word category. Typing is finished (committed) on Enter and on a press
// outside the field and its list.
class WordAutocompleteField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString hintText;
        bool autofocus = false;
        // Remove the list as soon as the nearest enclosing scroll view scrolls.
        bool dismissOnScroll = false;
        int minQueryLength = 2;
        int maxSuggestions = 20;
    };

    WordAutocompleteField(std::shared_ptr<AacImageProvider> catalogue, Options options, QWidget *parent = nullptr);
    ~WordAutocompleteField() override;

    // The text controller: the owner reads and sets the word through it. A text set by the
    // owner searches like a typed one.
    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);

    bool isSearching() const { return m_searching; }
    // The shown list, or null.
    WordSuggestionList *suggestionList() const { return m_list; }
    const std::vector<ImageSuggestion> &suggestions() const { return m_suggestions; }
    bool listIsAbove() const { return m_listAbove; }

signals:
    void suggestionSelected(const ImageSuggestion &suggestion, std::optional<WordCategory> category);
    void committed();
    void submitted(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onWordChanged();
    void search(const QString &query, quint64 generation);
    void showAutocomplete();
    void removeList();
    void placeList();
    void selectSuggestion(int row);
    void commit();
    void setSearching(bool searching);
    void placeSpinner();
    void followDirection();
    void followAncestors(bool follow);
    void followScrollView();
    void setPressWatch(bool on);
    bool belongsToTapGroup(QObject *object) const;

    std::shared_ptr<AacImageProvider> m_catalogue;
    Options m_options;
    QLineEdit *m_edit;
    ProgressRing *m_spinner;
    QPointer<WordSuggestionList> m_list;
    std::vector<ImageSuggestion> m_suggestions;
    quint64 m_generation = 0;
    bool m_searching = false;
    bool m_listAbove = false;
    bool m_listening = true;
    bool m_pressWatch = false;
    using PressIdentity = std::pair<quint64, QPointF>;
    PressIdentity m_lastPress{0, QPointF(-1, -1)};
    std::vector<QPointer<QWidget>> m_followed;
    QPointer<QAbstractScrollArea> m_scrollView;
};

} // namespace kivoru
