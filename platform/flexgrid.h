#pragma once
// The month grid: a table whose row 0 is the fixed header and whose rows are inserted from
// tab-separated text at an index and removed by index. Column widths are given in 1/1440 inch.
#include <QTableWidget>

namespace platform {

class FlexGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit FlexGrid(int cols, QWidget* parent = nullptr);

  // Rows including the fixed header row 0.
  int rows() const;
  // Sets the number of rows (at least 1, the header); new rows are empty.
  void setRows(int n);
  // Inserts a row at `index` (1 or more) with its cells taken from tab-separated text.
  void addItem(const QString& tabText, int index);
  // Removes the row at `index` (1 or more).
  void removeItem(int index);
  // Replaces every row below the header with rows of these cells (row 1 first).
  void setBody(const QList<QStringList>& rows);

  QString textMatrix(int row, int col) const;
  void setTextMatrix(int row, int col, const QString& text);

  // The current row (0 when no entry row is current) and column.
  int row() const;
  int col() const;
  void setRow(int row);
  void setCol(int col);

  // Width of a column in 1/1440 inch. The width is the column's least width: fitting a text or
  // taking the spare width only widens it.
  void setColWidthTwips(int col, int twips);
  // Widens the column, when needed, so that a cell shows the whole text.
  void fitColumnToText(int col, const QString& text);
  // The column that takes the width the other columns leave in the grid (-1: none; the last
  // column then fills the grid as before).
  void setFillColumn(int col);
  // Left edge, top and height of a cell in widget pixels (for editors laid over it).
  QRect cellRect(int row, int col) const;

  // Alignment of the cells of a column in the rows added from now on.
  void setColAlignment(int col, Qt::Alignment alignment);

 protected:
  bool viewportEvent(QEvent* event) override;

 signals:
  // A mouse press on a cell (row counted with the header as 0); the cell is current by then.
  void cellMouseDown(int row, int col, int yTwips);
  // A click on a cell, after the mouse press.
  void cellClick(int row, int col);

 private:
  // Gives each column its least width and the fill column the rest of the grid's width.
  void layoutColumns();
  int cols_;
  QList<Qt::Alignment> alignment_;
  QList<int> leastWidth_;
  int fillColumn_ = -1;
};

}  // namespace platform
