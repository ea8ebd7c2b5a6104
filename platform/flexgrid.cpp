#include "platform/flexgrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace platform {

FlexGrid::FlexGrid(int cols, QWidget* parent)
    : QTableWidget(0, cols, parent),
      cols_(cols),
      alignment_(cols, Qt::AlignLeft | Qt::AlignVCenter),
      leastWidth_(cols, 0) {
  for (int c = 0; c < cols; ++c) setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
  verticalHeader()->setVisible(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(true);
  connect(this, &QTableWidget::cellPressed, this, [this](int r, int c) {
    const QRect rect = visualItemRect(item(r, c));
    const int yPixels = rect.top() + horizontalHeader()->height();
    emit cellMouseDown(r + 1, c, yPixels * 1440 / qMax(1, logicalDpiY()));
  });
  connect(this, &QTableWidget::cellClicked, this, [this](int r, int c) { emit cellClick(r + 1, c); });
}

int FlexGrid::rows() const { return rowCount() + 1; }

void FlexGrid::setRows(int n) {
  const int body = qMax(0, n - 1);
  setRowCount(body);
  for (int r = 0; r < body; ++r)
    for (int c = 0; c < cols_; ++c)
      if (!item(r, c)) setItem(r, c, new QTableWidgetItem(QString()));
}

void FlexGrid::addItem(const QString& tabText, int index) {
  const int at = qBound(0, index - 1, rowCount());
  insertRow(at);
  const QStringList cells = tabText.split(QLatin1Char('\t'));
  for (int c = 0; c < cols_; ++c) {
    auto* cell = new QTableWidgetItem(cells.value(c));
    cell->setTextAlignment(alignment_[c]);
    setItem(at, c, cell);
  }
}

void FlexGrid::setBody(const QList<QStringList>& rows) {
  // As if every row were removed and the new ones added: no current cell, no selection, the
  // view at the top. The rows already there are kept and get the new texts, so that a month
  // switch makes no cells anew; the texts go in with the model's signals held back and are
  // announced once for the whole body.
  selectionModel()->clear();
  const int n = int(rows.size());
  setRowCount(n);
  {
    const QSignalBlocker quiet(model());
    for (int r = 0; r < n; ++r) {
      const QStringList& cells = rows[r];
      for (int c = 0; c < cols_; ++c) {
        const QString text = cells.value(c);
        QTableWidgetItem* cell = item(r, c);
        if (!cell) {
          cell = new QTableWidgetItem(text);
          cell->setTextAlignment(alignment_[c]);
          setItem(r, c, cell);
          continue;
        }
        cell->setText(text);  // an unchanged text is left as it is by the item itself
        if (cell->textAlignment() != int(alignment_[c])) cell->setTextAlignment(alignment_[c]);
      }
    }
  }
  if (n > 0) emit model()->dataChanged(model()->index(0, 0), model()->index(n - 1, cols_ - 1));
  verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void FlexGrid::setColAlignment(int col, Qt::Alignment alignment) {
  if (col >= 0 && col < cols_) alignment_[col] = alignment;
}

void FlexGrid::removeItem(int index) {
  if (index >= 1 && index - 1 < rowCount()) removeRow(index - 1);
}

QString FlexGrid::textMatrix(int row, int col) const {
  if (row == 0) {
    const QTableWidgetItem* h = horizontalHeaderItem(col);
    return h ? h->text() : QString();
  }
  const QTableWidgetItem* it = item(row - 1, col);
  return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
  if (row == 0) {
    horizontalHeaderItem(col)->setText(text);
    return;
  }
  if (row - 1 >= rowCount() || col >= cols_) return;
  QTableWidgetItem* it = item(row - 1, col);
  if (!it) setItem(row - 1, col, new QTableWidgetItem(text));
  else it->setText(text);
}

int FlexGrid::row() const { return currentRow() < 0 ? 0 : currentRow() + 1; }

int FlexGrid::col() const { return qMax(0, currentColumn()); }

void FlexGrid::setRow(int row) {
  if (row <= 0 || row - 1 >= rowCount()) {
    setCurrentCell(-1, currentColumn() < 0 ? 0 : currentColumn());
    clearSelection();
    return;
  }
  setCurrentCell(row - 1, qMax(0, currentColumn()));
}

void FlexGrid::setCol(int col) {
  if (currentRow() >= 0) setCurrentCell(currentRow(), col);
}

void FlexGrid::setColWidthTwips(int col, int twips) {
  if (col < 0 || col >= cols_) return;
  leastWidth_[col] = twips * logicalDpiX() / 1440;
  setColumnWidth(col, leastWidth_[col]);
  layoutColumns();
}

void FlexGrid::fitColumnToText(int col, const QString& text) {
  if (col < 0 || col >= cols_) return;
  // The width a cell needs for the text, as the item view's style measures a cell.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.features |= QStyleOptionViewItem::HasDisplay;
  option.text = text;
  const int needed = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + 2;
  if (needed <= leastWidth_[col]) return;
  leastWidth_[col] = needed;
  setColumnWidth(col, needed);
  layoutColumns();
}

void FlexGrid::setFillColumn(int col) {
  fillColumn_ = (col >= 0 && col < cols_) ? col : -1;
  horizontalHeader()->setStretchLastSection(fillColumn_ < 0);
  layoutColumns();
}

void FlexGrid::layoutColumns() {
  if (fillColumn_ < 0) return;
  int others = 0;
  for (int c = 0; c < cols_; ++c) {
    if (c == fillColumn_) continue;
    if (columnWidth(c) != leastWidth_[c]) setColumnWidth(c, leastWidth_[c]);
    others += columnWidth(c);  // the header may keep a column wider than asked
  }
  const int fill = qMax(leastWidth_[fillColumn_], viewport()->width() - others);
  if (columnWidth(fillColumn_) != fill) setColumnWidth(fillColumn_, fill);
}

bool FlexGrid::viewportEvent(QEvent* event) {
  // The viewport changes its width with the window and when the vertical scroll bar comes or
  // goes; the fill column follows.
  if (event->type() == QEvent::Resize) layoutColumns();
  return QTableWidget::viewportEvent(event);
}

QRect FlexGrid::cellRect(int row, int col) const {
  if (row <= 0) return QRect();
  QRect r = visualRect(model()->index(row - 1, col));
  r.translate(viewport()->pos());
  return r;
}

}  // namespace platform
