#include "platform/flexgrid.h"

#include <QEvent>
#include <algorithm>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>

namespace platform {

namespace {

// Every row holds exactly `cols` texts, so that reading a cell needs no check.
void fitRow(QStringList& row, int cols) {
  if (row.size() != cols) row.resize(cols);
}

}  // namespace

// ---- The texts ----

FlexGridModel::FlexGridModel(int cols, QObject* parent)
    : QAbstractTableModel(parent),
      cols_(cols),
      header_(cols),
      headerAlignment_(cols, Qt::Alignment()),
      alignment_(cols, Qt::AlignLeft | Qt::AlignVCenter) {}

int FlexGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int FlexGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size() || index.column() >= cols_) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return rows_[index.row()][index.column()];
    case Qt::TextAlignmentRole:
      return int(alignment_[index.column()]);
    default:
      return {};
  }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= cols_) return {};
  if (role == Qt::DisplayRole) return header_[section];
  if (role == Qt::SizeHintRole && headerSizeHint_.isValid()) return headerSizeHint_;
  // Unset: the header's own alignment (centred).
  if (role == Qt::TextAlignmentRole && headerAlignment_[section]) return int(headerAlignment_[section]);
  return {};
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

const QString& FlexGridModel::cell(int row, int col) const {
  static const QString none;
  if (row < 0 || row >= rows_.size() || col < 0 || col >= cols_) return none;
  return rows_[row][col];
}

void FlexGridModel::setCell(int row, int col, const QString& text) {
  if (row < 0 || row >= rows_.size() || col < 0 || col >= cols_) return;
  if (rows_[row][col] == text) return;
  rows_[row][col] = text;
  const QModelIndex at = index(row, col);
  emit dataChanged(at, at);
}

void FlexGridModel::insertBodyRow(int at, QStringList cells) {
  at = qBound(0, at, int(rows_.size()));
  fitRow(cells, cols_);
  beginInsertRows(QModelIndex(), at, at);
  rows_.insert(at, std::move(cells));
  endInsertRows();
}

void FlexGridModel::removeBodyRow(int at) {
  if (at < 0 || at >= rows_.size()) return;
  beginRemoveRows(QModelIndex(), at, at);
  rows_.removeAt(at);
  endRemoveRows();
}

void FlexGridModel::resizeBody(int n) {
  n = qMax(0, n);
  const int old = int(rows_.size());
  if (n < old) {
    beginRemoveRows(QModelIndex(), n, old - 1);
    rows_.resize(n);
    endRemoveRows();
  } else if (n > old) {
    beginInsertRows(QModelIndex(), old, n - 1);
    rows_.resize(n, QStringList(cols_));
    endInsertRows();
  }
}

void FlexGridModel::setBody(QList<QStringList> rows) {
  // Only a list with a row of the wrong length is touched (and so copied when it is shared).
  const auto wrongLength = [this](const QStringList& row) { return row.size() != cols_; };
  if (std::any_of(rows.cbegin(), rows.cend(), wrongLength))
    for (QStringList& row : rows) fitRow(row, cols_);
  const int old = int(rows_.size());
  const int n = int(rows.size());
  // The rows the body had and still has are announced once as changed; the view keeps its
  // column widths and asks again only for the cells it shows.
  if (n < old) {
    beginRemoveRows(QModelIndex(), n, old - 1);
    rows_ = std::move(rows);
    endRemoveRows();
  } else if (n > old) {
    beginInsertRows(QModelIndex(), old, n - 1);
    rows_ = std::move(rows);
    endInsertRows();
  } else {
    rows_ = std::move(rows);
  }
  const int kept = qMin(old, n);
  if (kept > 0) emit dataChanged(index(0, 0), index(kept - 1, cols_ - 1));
}

const QString& FlexGridModel::headerText(int col) const {
  static const QString none;
  return col >= 0 && col < cols_ ? header_[col] : none;
}

void FlexGridModel::setHeaderText(int col, const QString& text) {
  if (col < 0 || col >= cols_) return;
  header_[col] = text;
  emit headerDataChanged(Qt::Horizontal, col, col);
}

void FlexGridModel::setHeaderAlignment(int col, Qt::Alignment alignment) {
  if (col < 0 || col >= cols_) return;
  headerAlignment_[col] = alignment;
  emit headerDataChanged(Qt::Horizontal, col, col);
}

void FlexGridModel::setHeaderSizeHint(QSize size) {
  headerSizeHint_ = size;
  emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void FlexGridModel::setColAlignment(int col, Qt::Alignment alignment) {
  if (col < 0 || col >= cols_ || alignment_[col] == alignment) return;
  alignment_[col] = alignment;
  if (!rows_.isEmpty()) emit dataChanged(index(0, col), index(int(rows_.size()) - 1, col), {Qt::TextAlignmentRole});
}

// ---- The view ----

FlexGrid::FlexGrid(int cols, QWidget* parent)
    : QTableView(parent), model_(new FlexGridModel(cols, this)), cols_(cols), leastWidth_(cols, 0) {
  measureHeader();  // before the header first sees the model and would measure it
  setModel(model_);
  verticalHeader()->setVisible(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(true);
  connect(this, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
    const QRect rect = visualRect(index);
    const int yPixels = rect.top() + horizontalHeader()->height();
    emit cellMouseDown(index.row() + 1, index.column(), yPixels * 1440 / qMax(1, logicalDpiY()));
  });
  connect(this, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { emit cellClick(index.row() + 1, index.column()); });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
    emit currentCellChanged(now.isValid() ? now.row() + 1 : 0, now.isValid() ? now.column() : 0);
  });
}

void FlexGrid::measureHeader() {
  // The header is as tall as its tallest text in its own font. Left to measure its sections
  // itself, the header would measure every text in a bold font it never shows, which loads that
  // font and its glyphs before the window can first be painted; the widths are the grid's own.
  QHeaderView* header = horizontalHeader();
  QStyleOptionHeader option;
  option.initFrom(header);
  int height = 0;
  for (int c = 0; c < cols_; ++c) {
    option.text = model_->headerText(c);
    height = qMax(height, style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).height());
  }
  if (model_->headerSizeHint().height() != height) model_->setHeaderSizeHint(QSize(0, height));
}

void FlexGrid::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) measureHeader();
  QTableView::changeEvent(event);
}

int FlexGrid::rows() const { return model_->rowCount() + 1; }

void FlexGrid::setRows(int n) { model_->resizeBody(n - 1); }

void FlexGrid::addItem(const QString& tabText, int index) {
  model_->insertBodyRow(index - 1, tabText.split(QLatin1Char('\t')));
}

void FlexGrid::setBody(QList<QStringList> rows) {
  // As if every row were removed and the new ones added: no current cell, no selection, the
  // view at the top.
  selectionModel()->clear();
  model_->setBody(std::move(rows));
  verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void FlexGrid::setColAlignment(int col, Qt::Alignment alignment) { model_->setColAlignment(col, alignment); }

void FlexGrid::setHeaderAlignment(int col, Qt::Alignment alignment) { model_->setHeaderAlignment(col, alignment); }

void FlexGrid::removeItem(int index) { model_->removeBodyRow(index - 1); }

QString FlexGrid::textMatrix(int row, int col) const {
  return row == 0 ? model_->headerText(col) : model_->cell(row - 1, col);
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
  if (row == 0) {
    model_->setHeaderText(col, text);
    measureHeader();
  } else {
    model_->setCell(row - 1, col, text);
  }
}

int FlexGrid::row() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() + 1 : 0;
}

int FlexGrid::col() const { return qMax(0, currentIndex().column()); }

void FlexGrid::setRow(int row) {
  if (row <= 0 || row - 1 >= model_->rowCount()) {
    setCurrentIndex(QModelIndex());
    clearSelection();
    return;
  }
  setCurrentIndex(model_->index(row - 1, col()));
}

void FlexGrid::setCol(int col) {
  const QModelIndex current = currentIndex();
  if (current.isValid()) setCurrentIndex(model_->index(current.row(), col));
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
  return QTableView::viewportEvent(event);
}

QRect FlexGrid::cellRect(int row, int col) const {
  if (row <= 0) return QRect();
  QRect r = visualRect(model_->index(row - 1, col));
  r.translate(viewport()->pos());
  return r;
}

}  // namespace platform
