#pragma once

#include <QWidget>

class QBoxLayout;
class QLabel;

namespace kivoru {

class GestureSlider;
class LanguageRebuild;

// The grid size of a new board: a columns slider (1 to 16) labelled "Columns: N" and a rows
// slider (1 to 8) labelled "Rows: N". It keeps no value of its own: every movement of a slider
// is reported, taken to the nearest whole number within its range, and the owner shows the
// value it keeps with setColumns / setRows. On a phone-class window the two label-and-slider
// lines stand one above the other, otherwise side by side at half the width each; within a line
// the slider takes three quarters of the width and the label the rest.
class GridConfigRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinColumns = 1;
    static constexpr int kMaxColumns = 16;
    static constexpr int kMinRows = 1;
    static constexpr int kMaxRows = 8;

    GridConfigRow(int columns, int rows, QWidget *parent = nullptr);

    void setColumns(int columns);
    void setRows(int rows);
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    GestureSlider *columnsSlider() const { return m_columnsSlider; }
    GestureSlider *rowsSlider() const { return m_rowsSlider; }
    QLabel *columnsLabel() const { return m_columnsLabel; }
    QLabel *rowsLabel() const { return m_rowsLabel; }
    // Whether the two lines stand one above the other.
    bool isStacked() const;

signals:
    void columnsChanged(int columns);
    void rowsChanged(int rows);

private:
    void retranslate();
    void followWindow();

    int m_columns;
    int m_rows;
    LanguageRebuild *m_language = nullptr;
    QBoxLayout *m_lines = nullptr;
    QLabel *m_columnsLabel = nullptr;
    GestureSlider *m_columnsSlider = nullptr;
    QLabel *m_rowsLabel = nullptr;
    GestureSlider *m_rowsSlider = nullptr;
};

} // namespace kivoru
