#pragma once
// The month grid: a table whose row 0 is the fixed header and whose rows are inserted from
// tab-separated text at an index and removed by index. Column widths are given in 1/1440 inch.
//
// The grid is a table view over a model of its own that holds each row's texts: replacing the
// body hands the rows over in one piece, and the view asks only for the cells it paints.
#include <QAbstractTableModel>
#include <QTableView>

namespace platform {

// The texts of the grid: a header text and an alignment per column, and the body's rows.
class FlexGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit FlexGridModel(int cols, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Body rows are counted from 0 here; the grid adds the header.
  const QString& cell(int row, int col) const;
  void setCell(int row, int col, const QString& text);
  void insertBodyRow(int at, QStringList cells);
  void removeBodyRow(int at);
  // Makes the body `n` rows long; new rows are empty.
  void resizeBody(int n);
  // Replaces the body: rows kept in place are announced as changed, the rest as added or removed.
  void setBody(QList<QStringList> rows);

  const QString& headerText(int col) const;
  void setHeaderText(int col, const QString& text);
  void setHeaderAlignment(int col, Qt::Alignment alignment);
  void setColAlignment(int col, Qt::Alignment alignment);
  // The size every header section asks for (invalid: the header measures its texts itself).
  void setHeaderSizeHint(QSize size);
  QSize headerSizeHint() const { return headerSizeHint_; }

 private:
  int cols_;
  QList<QStringList> rows_;  // each row holds exactly cols_ texts
  QStringList header_;
  QList<Qt::Alignment> headerAlignment_;
  QList<Qt::Alignment> alignment_;
  QSize headerSizeHint_;
};

class FlexGrid : public QTableView {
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
  // Replaces every row below the header with rows of these cells (row 1 first). Pass the rows
  // with std::move to hand them over without a copy.
  void setBody(QList<QStringList> rows);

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

  // Alignment of the cells of a column (the header's own is set apart).
  void setColAlignment(int col, Qt::Alignment alignment);
  void setHeaderAlignment(int col, Qt::Alignment alignment);

 protected:
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 signals:
  // A mouse press on a cell (row counted with the header as 0); the cell is current by then.
  void cellMouseDown(int row, int col, int yTwips);
  // A click on a cell, after the mouse press.
  void cellClick(int row, int col);
  // The current cell moved (rows counted with the header as 0; row 0: no current entry row).
  void currentCellChanged(int row, int col);

 private:
  // Gives each column its least width and the fill column the rest of the grid's width.
  void layoutColumns();
  // Sets the height every header section asks for from the header's font.
  void measureHeader();
  FlexGridModel* model_;
  int cols_;
  QList<int> leastWidth_;
  int fillColumn_ = -1;
};

}  // namespace platform
