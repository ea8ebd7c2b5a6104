/*
 * A non-modal dialog that reads a statement file, plans its import against the book, and lets the
 * user adjust the plan in a grid before writing it. readStatement builds the read options from the
 * sign, year and OFX-account pickers and any picked columns. It then either asks for an OFX
 * account or for the CSV columns, or keeps the statement and plans it. Each later change (a cell
 * edit, another account, a book change, an import) edits or replans plan_ and calls showPlan,
 * which rebuilds every row through previewRow and refreshes the summary, the balance and the
 * import button. PreviewModel holds only the row texts and reads picker values back from plan_
 * through the window. ChoiceDelegate and WrappingDelegate draw and edit the category, transfer and
 * state cells.
 */
#include "import/importwindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "import/importview_logic.h"
#include "import/layouts.h"
#include "ledger/numbers.h"
#include "ledger/accounts.h"
#include "ledger/journal.h"
#include "platform/messages.h"
#include "platform/named.h"

using platform::named;

namespace importing {

// The preview grid's rows, formed by previewRow(); a change the user makes in a cell goes to the
// window's handler, which plans again and hands back every row.
class PreviewModel : public QAbstractTableModel {
 public:
  // The window is not owned; the window's destructor detaches and deletes the model first, so the
  // pointer never outlives it.
  PreviewModel(ImportWindow* window, QObject* parent) : QAbstractTableModel(parent), window_(window) {}

  // New rows: a new statement (`newRows`) resets the grid; otherwise the rows are updated in
  // place, so that the current cell and the scroll position stay.
  void setRows(QList<PreviewRow> rows, bool newRows) {
    // A reset is needed when the count changes, because dataChanged cannot add or remove rows; a
    // new statement also resets so widths are refitted.
    if (newRows || rows.size() != rows_.size()) {
      beginResetModel();
      rows_ = std::move(rows);
      endResetModel();
      return;
    }
    rows_ = std::move(rows);
    // showPlan rebuilds every row after each change, so one signal covers the whole grid.
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, PreviewColumnCount - 1));
  }
  void setChoices(QList<Choice> categories, QList<Choice> partners) {
    categories_ = std::move(categories);
    partners_ = std::move(partners);
  }
  // Every column other than the category gets the partner list; only the two picker columns ask.
  const QList<Choice>& choicesOf(int column) const { return column == ColCategory ? categories_ : partners_; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : PreviewColumnCount; }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return previewHeader().value(section);
    // Row numbers count from 1 in the vertical header.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return {};
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const PreviewRow& r = rows_[index.row()];
    const int c = index.column();
    switch (role) {
      case Qt::DisplayRole:
        return r.cells.value(c);
      case Qt::EditRole:
        // The pickers' values: the category number, the partner account ("" = none).
        if (c == ColCategory) return window_->plan().lines.value(index.row()).category;
        if (c == ColTransfer) return window_->plan().lines.value(index.row()).transferPartner.value_or(QString());
        return r.cells.value(c);
      case Qt::CheckStateRole:
        if (c == ColTicked) return r.ticked ? Qt::Checked : Qt::Unchecked;
        // The remember box shows when the line can be remembered or is already ticked, so a tick
        // that is on can still be taken off after canRemember stops holding.
        if (c == ColRemember && (r.canRemember || r.remember)) return r.remember ? Qt::Checked : Qt::Unchecked;
        return {};
      case Qt::ToolTipRole:
        // Category, transfer and state texts may be cut short in the cell, so their tooltip leads
        // with the full text.
        if (c == ColState || c == ColCategory || c == ColTransfer)
          return r.cells.value(c).isEmpty() ? r.tip : r.cells.value(c) + QLatin1Char('\n') + r.tip;
        return r.tip;
      case Qt::TextAlignmentRole:
        if (c == ColOut || c == ColIn) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (c == ColDate || c == ColSource) return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
      case Qt::ForegroundRole:
        // The refused check comes first: a refused row's state is red, while its other cells and
        // every cell of a dimmed row are grey.
        if (r.look == RowLook::Refused && c == ColState) return QColor(0xa0, 0x10, 0x10);
        if (r.look != RowLook::Normal) return QColor(0x80, 0x80, 0x80);
        return {};
      case Qt::BackgroundRole:
        if (r.look == RowLook::Refused) return QColor(0xfb, 0xe9, 0xe7);
        return {};
      default:
        return {};
    }
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return Qt::NoItemFlags;
    const PreviewRow& r = rows_[index.row()];
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
      // The import tick is always checkable, also on refused rows.
      case ColTicked: f |= Qt::ItemIsUserCheckable; break;
      case ColCategory:
        if (r.canChangeCategory) f |= Qt::ItemIsEditable;
        break;
      case ColTransfer:
        if (r.canMarkTransfer) f |= Qt::ItemIsEditable;
        break;
      case ColRemember:
        if (r.canRemember || r.remember) f |= Qt::ItemIsUserCheckable;
        break;
      default: break;
    }
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || index.row() >= rows_.size()) return false;
    const int row = index.row();
    switch (index.column()) {
      case ColTicked:
        if (role != Qt::CheckStateRole) return false;
        // The window changes plan_ and calls showPlan, which replaces rows_; the edit is reported
        // as taken in either case.
        window_->setRowTicked(row, value.toInt() == Qt::Checked);
        return true;
      case ColRemember:
        if (role != Qt::CheckStateRole) return false;
        window_->setRowRemember(row, value.toInt() == Qt::Checked);
        return true;
      case ColCategory:
        if (role != Qt::EditRole) return false;
        // The result tells the view whether the chosen category changed any row.
        return window_->setRowCategory(row, value.toInt());
      case ColTransfer: {
        if (role != Qt::EditRole) return false;
        const QString partner = value.toString();
        // The empty value of "なし" becomes no partner, which unmarks the transfer.
        window_->setRowTransfer(row, partner.isEmpty() ? std::nullopt : std::optional<QString>(partner));
        return true;
      }
      default:
        return false;
    }
  }

 private:
  ImportWindow* window_;
  QList<PreviewRow> rows_;
  QList<Choice> categories_;
  QList<Choice> partners_;
};

namespace {

// The category and transfer cells: a picker of the model's choices, opened with its list shown
// and taking a choice at once; the cell shows a small arrow so that it looks like a picker.
class ChoiceDelegate : public QStyledItemDelegate {
 public:
  ChoiceDelegate(PreviewModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  // The list is filled from the model's current choices each time the editor opens, so it follows
  // the plan's account and category names.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    auto* box = new QComboBox(parent);
    box->setObjectName(index.column() == ColCategory ? QStringLiteral("cboCategoryEditor")
                                                      : QStringLiteral("cboTransferEditor"));
    for (const Choice& c : model_->choicesOf(index.column())) box->addItem(c.text, c.value);
    // The const_cast is needed because createEditor is const while emitting commitData and
    // closeEditor is not.
    auto* self = const_cast<ChoiceDelegate*>(this);
    // activated fires on a pick, even of the current item, so one click commits and closes the
    // editor.
    connect(box, &QComboBox::activated, self, [self, box] {
      emit self->commitData(box);
      emit self->closeEditor(box);
    });
    // The popup opens on the next event-loop turn, after the view has placed and shown the editor;
    // an editor already closed by then is skipped by the visibility check.
    QTimer::singleShot(0, box, [box] {
      if (box->isVisible()) box->showPopup();
    });
    return box;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    const int at = box->findData(index.data(Qt::EditRole).toString());
    // With no matching value, the first choice is shown; for a transfer cell that is "なし".
    box->setCurrentIndex(at >= 0 ? at : 0);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    // The value goes through PreviewModel::setData with EditRole, which passes it on to the
    // window.
    model->setData(index, box->currentData(), Qt::EditRole);
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    editor->setGeometry(option.rect);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    const bool editable = index.flags() & Qt::ItemIsEditable;
    // In an editable cell the text is drawn 14 px narrower, so it never runs under the arrow;
    // other cells are drawn with the option unchanged.
    if (editable) o.rect.adjust(0, 0, -kArrow, 0);
    QStyledItemDelegate::paint(painter, option.rect == o.rect ? option : o, index);
    if (!editable) return;
    QStyleOption arrow;
    // An 8 × 8 arrow, vertically centred, inside the 14 px kept free at the cell's right edge.
    arrow.rect = QRect(option.rect.right() - kArrow + 2, option.rect.top() + (option.rect.height() - 8) / 2, 8, 8);
    arrow.palette = option.palette;
    arrow.state = QStyle::State_Enabled;
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Every cell of a picker column asks for the arrow's extra width, so resizing to contents
    // leaves room for it.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(kArrow, 0);
  }

 private:
  static constexpr int kArrow = 14;
  PreviewModel* model_;
};

// The state cell: a long reason for a refusal wraps onto more lines instead of being cut
// short (the window makes such rows taller).
class WrappingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The grid's rows have a fixed height, so this wrapping shows only where fitRowHeights has
    // made a row taller.
    option->features |= QStyleOptionViewItem::WrapText;
    option->textElideMode = Qt::ElideNone;
  }
};

}  // namespace
}  // namespace importing

using namespace importing;

ImportWindow::ImportWindow(const ledger::Book& book, QWidget* parent) : QDialog(parent), book_(book) {
  setObjectName(QStringLiteral("frmImport"));
  setWindowTitle(QStringLiteral("明細の取り込み"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMaximizeButtonHint);
  setModal(false);
  // The dialog is deleted when closed, so its destructor runs on close.
  setAttribute(Qt::WA_DeleteOnClose);
  // chooseFile is a replaceable function member; by default it shows the file dialog, and
  // cmdBrowse_Click only calls through it.
  chooseFile = [](QWidget* parent, const QString& start) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("明細ファイルを選ぶ"), start,
        QStringLiteral("明細ファイル (*.csv *.CSV *.ofx *.OFX *.qfx *.QFX);;CSV (*.csv *.CSV);;"
                       "OFX (*.ofx *.OFX *.qfx *.QFX);;すべてのファイル (*)"));
  };

  txtFile = named<QLineEdit>("txtFile");
  txtFile->setPlaceholderText(QStringLiteral("銀行やカード会社の明細ファイル（CSV・OFX）"));
  txtFile->setMinimumWidth(420);
  cmdBrowse = named<QPushButton>("cmdBrowse", QStringLiteral("参照..."));
  cmdRead = named<QPushButton>("cmdRead", QStringLiteral("読み込む"));
  cboAccount = named<QComboBox>("cboAccount");
  cboAccount->setEditable(false);
  cboAccount->setMinimumWidth(160);

  cboAmountSign = named<QComboBox>("cboAmountSign");
  cboAmountSign->addItems({QStringLiteral("明細どおり"), QStringLiteral("正が支払い"), QStringLiteral("正が入金")});
  cboAmountSign->setToolTip(QStringLiteral("金額が1列の明細で、正の金額が支払いか入金か"));
  cboOfxAccount = named<QComboBox>("cboOfxAccount");
  cboOfxAccount->setToolTip(QStringLiteral("口座が複数ある OFX ファイルで取り込む口座"));
  cboOfxAccount->hide();
  spnYear = named<QSpinBox>("spnYear");
  // The lowest value stands for no year named: the reader takes the year that puts a date within
  // the twelve months up to the statement's last date with a year.
  spnYear->setRange(1899, 2999);
  spnYear->setSpecialValueText(QStringLiteral("自動"));
  // The year starts at its minimum, shown as "自動".
  spnYear->setValue(spnYear->minimum());
  spnYear->setKeyboardTracking(false);  // read again once the year is typed, not at each digit
  spnYear->setToolTip(QStringLiteral("明細の日付に年がないとき（4月30日、10/28）の年"));
  // The year stays disabled until a read finds dates without a year (see readStatement).
  spnYear->setEnabled(false);

  fraColumns = named<QGroupBox>("fraColumns", QStringLiteral("列の指定"));
  lblColumns = named<QLabel>("lblColumns");
  lblColumns->setWordWrap(true);
  cboDateColumn = named<QComboBox>("cboDateColumn");
  cboDescriptionColumn = named<QComboBox>("cboDescriptionColumn");
  cboOutColumn = named<QComboBox>("cboOutColumn");
  cboInColumn = named<QComboBox>("cboInColumn");
  cboAmountColumn = named<QComboBox>("cboAmountColumn");
  cmdColumns = named<QPushButton>("cmdColumns", QStringLiteral("この列で読む"));
  auto* columns = new QVBoxLayout(fraColumns);
  columns->addWidget(lblColumns);
  // The date and description on one line, the money columns (two, or the one signed column) on
  // the next.
  const std::pair<const char*, QComboBox*> pickers[] = {
      {"日付(&D)", cboDateColumn}, {"摘要(&E)", cboDescriptionColumn}, {"出金(&O)", cboOutColumn},
      {"入金(&N)", cboInColumn},   {"または 金額（一つの列）(&M)", cboAmountColumn}};
  QHBoxLayout* pickerRow = nullptr;
  for (const auto& [text, box] : pickers) {
    // A new row starts with the first picker and again at the out column, which puts date and
    // description on one line and the three money pickers on the next.
    if (!pickerRow || box == cboOutColumn) {
      pickerRow = new QHBoxLayout;
      columns->addLayout(pickerRow);
    }
    auto* caption = new QLabel(QString::fromUtf8(text));
    caption->setBuddy(box);
    box->setMinimumWidth(150);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickerRow->addWidget(caption);
    pickerRow->addWidget(box);
    pickerRow->addSpacing(12);
  }
  // The button ends the second picker row, pushed right by the stretch.
  pickerRow->addStretch(1);
  pickerRow->addWidget(cmdColumns);
  // Item 0 of the box is the label, so item 1 is the first picker row; an expanding spacer keeps
  // its pickers to the left as well.
  columns->itemAt(1)->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding));
  fraColumns->hide();

  grdPreview = named<QTableView>("grdPreview");
  // The model is parented to the window, yet the destructor deletes it explicitly and earlier than
  // the children would be.
  model_ = new PreviewModel(this, this);
  grdPreview->setModel(model_);
  // One delegate serves both picker columns; its createEditor tells them apart by column.
  auto* pickerCells = new ChoiceDelegate(model_, grdPreview);
  grdPreview->setItemDelegateForColumn(ColCategory, pickerCells);
  grdPreview->setItemDelegateForColumn(ColTransfer, pickerCells);
  grdPreview->setItemDelegateForColumn(ColState, new WrappingDelegate(grdPreview));
  grdPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdPreview->setSelectionMode(QAbstractItemView::SingleSelection);
  // A single click on an unselected cell opens no picker, so clicking a row to select or tick it
  // does not start an edit.
  grdPreview->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed);
  grdPreview->setAlternatingRowColors(true);
  grdPreview->setWordWrap(false);
  grdPreview->setTabKeyNavigation(false);  // Tab leaves the grid for the buttons
  // The default height fits one line with 8 px of padding; fitRowHeights makes only wrapped state
  // rows taller.
  grdPreview->verticalHeader()->setDefaultSectionSize(grdPreview->fontMetrics().height() + 8);
  grdPreview->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grdPreview->horizontalHeader()->setStretchLastSection(true);
  grdPreview->horizontalHeader()->setHighlightSections(false);
  grdPreview->setMinimumHeight(300);

  lblSummary = named<QLabel>("lblSummary");
  lblSummary->setWordWrap(true);
  lblStatus = named<QLabel>("lblStatus");
  lblStatus->setWordWrap(true);
  lblBalance = named<QLabel>("lblBalance");
  lblBalance->setWordWrap(true);
  cmdImport = named<QPushButton>("cmdImport", QStringLiteral("取り込む"));
  cmdClose = named<QPushButton>("cmdClose", QStringLiteral("閉じる"));
  // No button takes Enter: Enter in the path field reads the file, it never imports.
  for (QPushButton* b : {cmdBrowse, cmdRead, cmdColumns, cmdImport, cmdClose}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  auto* fileLabel = new QLabel(QStringLiteral("ファイル(&F)"));
  fileLabel->setBuddy(txtFile);
  auto* accountLabel = new QLabel(QStringLiteral("口座(&A)"));
  accountLabel->setBuddy(cboAccount);
  auto* top = new QGridLayout;
  top->addWidget(fileLabel, 0, 0);
  top->addWidget(txtFile, 0, 1);
  top->addWidget(cmdBrowse, 0, 2);
  top->addWidget(cmdRead, 0, 3);
  top->addWidget(accountLabel, 1, 0);
  auto* accountRow = new QHBoxLayout;
  accountRow->addWidget(cboAccount);
  auto* hint = new QLabel(QStringLiteral("項目・振替はダブルクリックで変えられます。チェックを外した行は取り込みません。"));
  hint->setObjectName(QStringLiteral("lblHint"));
  auto* signLabel = new QLabel(QStringLiteral("金額の向き(&S)"));
  signLabel->setBuddy(cboAmountSign);
  accountRow->addSpacing(16);
  accountRow->addWidget(signLabel);
  accountRow->addWidget(cboAmountSign);
  accountRow->addWidget(cboOfxAccount);
  auto* yearLabel = new QLabel(QStringLiteral("年（年のない日付）(&Y)"));
  yearLabel->setBuddy(spnYear);
  accountRow->addSpacing(16);
  accountRow->addWidget(yearLabel);
  accountRow->addWidget(spnYear);
  accountRow->addSpacing(16);
  accountRow->addWidget(hint, 1);
  top->addLayout(accountRow, 1, 1, 1, 3);
  top->setColumnStretch(1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblSummary, 1);
  bottom->addWidget(lblBalance, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblStatus, 1);
  buttons->addWidget(cmdImport);
  buttons->addWidget(cmdClose);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addWidget(fraColumns);
  outer->addWidget(grdPreview, 1);
  outer->addLayout(bottom);
  outer->addLayout(buttons);

  setTabOrder(txtFile, cmdBrowse);
  setTabOrder(cmdBrowse, cmdRead);
  setTabOrder(cmdRead, cboAccount);
  setTabOrder(cboAccount, cboAmountSign);
  setTabOrder(cboAmountSign, cboOfxAccount);
  setTabOrder(cboOfxAccount, spnYear);
  setTabOrder(spnYear, cboDateColumn);
  setTabOrder(cboDateColumn, cboDescriptionColumn);
  setTabOrder(cboDescriptionColumn, cboOutColumn);
  setTabOrder(cboOutColumn, cboInColumn);
  setTabOrder(cboInColumn, cboAmountColumn);
  setTabOrder(cboAmountColumn, cmdColumns);
  setTabOrder(cmdColumns, grdPreview);
  setTabOrder(grdPreview, cmdImport);
  setTabOrder(cmdImport, cmdClose);

  // A narrower or wider state column changes where refusals wrap, so the row heights are fitted
  // again.
  connect(grdPreview->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
    if (column == ColState) fitRowHeights();
  });
  connect(cmdBrowse, &QPushButton::clicked, this, &ImportWindow::cmdBrowse_Click);
  connect(cmdRead, &QPushButton::clicked, this, &ImportWindow::cmdRead_Click);
  // Enter in the path field reads the file.
  connect(txtFile, &QLineEdit::returnPressed, this, &ImportWindow::cmdRead_Click);
  connect(cmdColumns, &QPushButton::clicked, this, &ImportWindow::cmdColumns_Click);
  connect(cboAccount, &QComboBox::activated, this, &ImportWindow::cboAccount_Click);
  connect(cboAmountSign, &QComboBox::activated, this, [this] {
    // The user's own choice now, whatever a kept layout had shown.
    signFromLayout_ = false;
    cboReadOptions_Click();
  });
  // With keyboard tracking off, the year triggers a re-read once typing ends, and at each arrow
  // step.
  connect(spnYear, &QSpinBox::valueChanged, this, &ImportWindow::cboReadOptions_Click);
  connect(cboOfxAccount, &QComboBox::activated, this, &ImportWindow::cboReadOptions_Click);
  connect(cmdImport, &QPushButton::clicked, this, &ImportWindow::cmdImport_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

  // The picker lists the same names as accountNames_, so its current index is the account number,
  // cash first.
  accountNames_ = ledger::AccountList::read(book_).withCash();
  cboAccount->addItems(accountNames_);
  cboAccount->setCurrentIndex(0);
  // The grid starts empty with import disabled until a file is read.
  clearPreview();
  txtFile->setFocus();
  resize(1180, 720);
}

ImportWindow::~ImportWindow() {
  // The grid's model calls back into this window: it goes before the window's members do.
  grdPreview->setModel(nullptr);
  // The model is deleted here, while window_ is still valid, instead of waiting for child
  // destruction.
  delete model_;
  model_ = nullptr;
}

// The current position as a two-digit account; when no account is selected (index -1, as
// bookChanged can leave it), qMax turns it into "00".
QString ImportWindow::account() const { return ledger::twoDigits(qMax(0, cboAccount->currentIndex())); }

void ImportWindow::selectAccount(const QString& account) {
  bool ok = false;
  const int position = account.toInt(&ok);
  // Anything that is not a number within the picker's range is ignored.
  if (!ok || position < 0 || position >= cboAccount->count()) return;
  cboAccount->setCurrentIndex(position);
  // setCurrentIndex does not emit activated, so the replan is started here by hand.
  cboAccount_Click();
}

void ImportWindow::clearPreview() {
  statement_.reset();
  plan_ = importing::Plan{};
  model_->setRows({}, true);
  lblSummary->clear();
  cmdImport->setEnabled(false);
}

void ImportWindow::cmdBrowse_Click() {
  // Native separators are shown in the field; '/' paths are used internally.
  const QString current = QDir::fromNativeSeparators(txtFile->text().trimmed());
  // The dialog opens in the current file's folder, or the home folder when the field is empty.
  const QString start = current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath();
  const QString path = chooseFile(this, start);
  if (path.isEmpty()) return;
  txtFile->setText(QDir::toNativeSeparators(path));
  // A chosen file is read at once, as a fresh file.
  cmdRead_Click();
}

void ImportWindow::cmdRead_Click() {
  // Columns picked and the OFX account chosen for the previous file are forgotten.
  pickedColumns_.reset();
  cboOfxAccount->clear();
  cboOfxAccount->hide();
  {
    // A file starts as it says, or with what is kept for its header: the sign and the year
    // chosen for the last file go.
    const QSignalBlocker blockYear(spnYear);
    // The year's signal is blocked so resetting it does not trigger a second read before the one
    // below.
    spnYear->setValue(spnYear->minimum());
    cboAmountSign->setCurrentIndex(0);
    signFromLayout_ = false;
  }
  // No columns are forced: the header, a kept layout or the rows decide them.
  readStatement(std::nullopt);
}

// Changing the sign, year or OFX account re-reads the same file with the columns the user picked,
// if any.
void ImportWindow::cboReadOptions_Click() { readStatement(pickedColumns_); }

statement::ReadOptions ImportWindow::readOptions() const {
  statement::ReadOptions options;
  // A sign the picker shows from a kept layout is the layout's, not the user's: it comes again
  // from the layout (and is not kept anew as chosen).
  if (!signFromLayout_) options.sign = importing::signOfChoice(cboAmountSign->currentIndex());
  // An OFX account is passed only once a failed read has filled the picker with the file's
  // accounts.
  if (cboOfxAccount->count() > 0) options.ofxAccount = cboOfxAccount->currentText();
  // The minimum means no year named, so the reader works the year out itself.
  if (spnYear->value() != spnYear->minimum()) options.year = spnYear->value();
  return options;
}

void ImportWindow::cmdColumns_Click() {
  QString problem;
  const auto columns = columnsFromPicks({cboDateColumn->currentIndex(), cboDescriptionColumn->currentIndex(),
                                         cboOutColumn->currentIndex(), cboInColumn->currentIndex(),
                                         cboAmountColumn->currentIndex()},
                                        &problem);
  // A refused pick shows its reason and keeps the current statement and pickers unchanged.
  if (!columns) return platform::message(this, problem, true);
  // Kept so that a later change of sign, year or OFX account reads with these columns again.
  pickedColumns_ = columns;
  readStatement(columns);
}

void ImportWindow::readStatement(const std::optional<statement::Columns>& columns) {
  lblStatus->clear();
  const QString path = QDir::fromNativeSeparators(txtFile->text().trimmed());
  // An empty path drops the preview and the column pickers before asking for a file.
  if (path.isEmpty()) {
    clearPreview();
    showColumnPickers({}, false);
    platform::message(this, QStringLiteral("取り込む明細ファイルを選んでください"), true);
    txtFile->setFocus();
    return;
  }
  statement::ReadOptions options = readOptions();
  options.columns = columns;
  // The result carries the statement, the layout to keep for its header, and the layout that was
  // actually used.
  const importing::LayoutRead layoutRead = importing::readWithKeptLayout(book_, path, options);
  const statement::Statement& read = layoutRead.statement;
  keepLayout_ = layoutRead.keep;
  usedLayout_ = layoutRead.used;
  // The sign picker follows the used layout's sign. When it had been showing an earlier layout's
  // sign and this read used none, choiceOfSign(nullopt) sets it back to 0.
  if (layoutRead.used.sign || signFromLayout_) {
    cboAmountSign->setCurrentIndex(importing::choiceOfSign(layoutRead.used.sign));
    signFromLayout_ = layoutRead.used.sign.has_value();
  }
  // The year stays usable while a year is named, even when the dates no longer need one, so it can
  // be set back to 自動.
  spnYear->setEnabled((read.ok && importing::hasDatesWithoutYear(read)) || spnYear->value() != spnYear->minimum());
  if (!read.ok) {
    clearPreview();
    // An OFX file of several accounts: the user chooses one.
    if (read.ofxAccounts.size() > 1 && cboOfxAccount->count() == 0) {
      cboOfxAccount->addItems(read.ofxAccounts);
      cboOfxAccount->show();
      lblSummary->setText(read.error);
      cboOfxAccount->setFocus();
      return;
    }
    // A CSV file whose header names no columns: the user picks them.
    if (read.format == statement::Format::Csv && !read.header.isEmpty()) {
      showColumnPickers(read, true);
      lblSummary->setText(read.error);
      cboDateColumn->setFocus();
      return;
    }
    showColumnPickers(read, false);
    platform::message(this, read.error, true);
    return;
  }
  // Columns picked by the user, kept from before, or found from the rows: the pickers stay,
  // showing them.
  showColumnPickers(read, columns.has_value() || usedLayout_.columns.has_value() || read.columnsGuessed);
  statement_ = read;
  // plan_ is emptied first so carryChoices has no lines to match, and no choice from the previous
  // file reaches the new one.
  plan_ = importing::Plan{};
  replanFromBook(false);
  // The grid is reset and its column widths refitted for the new rows.
  showPlan(true);
  if (!plan_.ok) platform::message(this, plan_.error, true);
}

void ImportWindow::showColumnPickers(const statement::Statement& read, bool show) {
  if (!show) {
    fraColumns->hide();
    return;
  }
  const QStringList choices = columnChoices(read.header);
  const ColumnPicks picks = picksOf(read.columns);
  const std::pair<QComboBox*, int> boxes[] = {{cboDateColumn, picks.date},
                                               {cboDescriptionColumn, picks.description},
                                               {cboOutColumn, picks.out},
                                               {cboInColumn, picks.in},
                                               {cboAmountColumn, picks.amount}};
  for (auto [box, pick] : boxes) {
    box->clear();
    box->addItems(choices);
    // A column the statement lacks (pick 0), or a position beyond the header, shows "（なし）".
    box->setCurrentIndex(pick >= 0 && pick < choices.size() ? pick : 0);
  }
  // Guessed columns, a kept layout's columns, the user's own pick and a failed read each get their
  // own note.
  lblColumns->setText(read.ok && read.columnsGuessed
                          ? read.columnsNote + QStringLiteral("。違うときは列を選び直してください。")
                      : read.ok && usedLayout_.columns
                          ? QStringLiteral("前に指定した列で読みました。違うときは列を選び直してください。")
                      : read.ok ? QStringLiteral("選んだ列で読みました。違うときは列を選び直してください。")
                              : QStringLiteral("見出しの行から列がわかりませんでした。日付・摘要・金額の列を選んで"
                                               "「この列で読む」を押してください。"));
  fraColumns->show();
}

// Plans the kept statement again with the current account and kept layout. The previous plan's
// choices are carried only when both plans are ok, with 覚える ticks only when keepRemember is set.
void ImportWindow::replanFromBook(bool keepRemember) {
  if (!statement_) return;
  importing::Options options;
  options.account = account();
  options.layout = keepLayout_;
  importing::Plan fresh = importing::planImport(book_, *statement_, options);
  if (fresh.ok && plan_.ok) carryChoices(fresh, plan_, keepRemember);
  plan_ = std::move(fresh);
}

void ImportWindow::showPlan(bool newRows) {
  QList<PreviewRow> rows;
  rows.reserve(plan_.lines.size());
  for (int i = 0; i < plan_.lines.size(); ++i) rows.append(previewRow(plan_, i, accountNames_));
  model_->setChoices(categoryChoices(plan_), partnerChoices(plan_, accountNames_));
  model_->setRows(std::move(rows), newRows);
  if (newRows) {
    // Widths are fitted only for a new statement, so widths the user set stay while the same
    // statement is edited.
    grdPreview->resizeColumnsToContents();
    // A long description or product does not push the state off the window: the text is cut
    // short and shown whole in the row's tooltip.
    for (int c : {int(ColDescription), int(ColProduct)})
      grdPreview->setColumnWidth(c, qMin(grdPreview->columnWidth(c), 190));
    // The pickers are wide enough for every choice, not only for the ones shown.
    const QFontMetrics fm = grdPreview->fontMetrics();
    for (int c : {int(ColCategory), int(ColTransfer)}) {
      int widest = grdPreview->columnWidth(c);
      // 40 px leaves room for the arrow and margins; the width is then capped at 160 px, so a very
      // long name is cut short in the closed cell.
      for (const Choice& choice : model_->choicesOf(c)) widest = qMax(widest, fm.horizontalAdvance(choice.text) + 40);
      grdPreview->setColumnWidth(c, qMin(widest, 160));
    }
  }
  // Refitted after every change, since a state text can turn into a long refusal or back.
  fitRowHeights();
  QString summary = statement_ ? previewSummary(*statement_, plan_) : QString();
  // A plan that failed adds its error after the summary.
  if (statement_ && !plan_.ok) summary += QStringLiteral("　") + plan_.error;
  lblSummary->setText(summary);
  // The statement's own balance against the book's as it would be after 取り込む, or as it is when
  // there is nothing (more) to import.
  showBalance(plan_.count(State::Add) > 0 ? QStringLiteral("取り込むと、") : QStringLiteral("いまの帳簿では、"),
              statement_ ? importing::expectedBalance(book_, plan_) : std::nullopt);
  // Import is possible only for an ok plan with at least one line to add.
  cmdImport->setEnabled(plan_.ok && plan_.count(State::Add) > 0);
}

void ImportWindow::showBalance(const QString& lead, const std::optional<ledger::BalanceComparison>& balance) {
  // With no balance to compare, the label is emptied and loses the warning colour.
  QString text = balance ? lead + balance->text() : QString();
  // Where only the balance before the statement differs, what it is by the statement.
  if (balance) {
    if (const QString hint = importing::balanceBeforeHint(book_, plan_, *balance); !hint.isEmpty())
      text += QLatin1Char('\n') + hint;
  }
  lblBalance->setText(text);
  // A balance that does not agree is shown in red.
  lblBalance->setStyleSheet(balance && !balance->agrees() ? QStringLiteral("color: #b00020;") : QString());
}

void ImportWindow::fitRowHeights() {
  const int base = grdPreview->verticalHeader()->defaultSectionSize();
  // The text's room in the cell: the column less the margins the style leaves on both sides.
  const int room = qMax(40, grdPreview->columnWidth(ColState) - 10);
  const QFontMetrics fm = grdPreview->fontMetrics();
  for (int r = 0; r < model_->rowCount(); ++r) {
    const QString text = model_->index(r, ColState).data().toString();
    int height = base;
    // Only text wider than the room is measured; the tall rectangle lets boundingRect return the
    // full wrapped height, and 8 px matches the default row's padding.
    if (fm.horizontalAdvance(text) > room)
      height = qMax(base, fm.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, text).height() + 8);
    // Heights are set only where they change, to avoid needless relayout on each replan.
    if (grdPreview->rowHeight(r) != height) grdPreview->setRowHeight(r, height);
  }
}

// Another account keeps every choice, 覚える ticks included; nothing happens before a statement is
// read.
void ImportWindow::cboAccount_Click() {
  if (!statement_) return;
  replanFromBook(true);
  showPlan(false);
  if (!plan_.ok) platform::message(this, plan_.error, true);
}

void ImportWindow::setRowTicked(int row, bool ticked) {
  importing::setTicked(plan_, row, ticked);
  showPlan(false);
}

bool ImportWindow::setRowCategory(int row, int category) {
  // True when the chosen category changed at least one row.
  const bool changed = !importing::chooseCategory(plan_, row, category).isEmpty();
  showPlan(false);
  return changed;
}

void ImportWindow::setRowTransfer(int row, const std::optional<QString>& partner) {
  importing::setTransfer(plan_, row, partner);
  showPlan(false);
}

void ImportWindow::setRowRemember(int row, bool remember) {
  importing::setRemember(plan_, row, remember);
  showPlan(false);
}

void ImportWindow::bookChanged() {
  // The account list may have changed too (a restore): the picker keeps its position.
  accountNames_ = ledger::AccountList::read(book_).withCash();
  const int kept = cboAccount->currentIndex();
  // The account is gone when its position is beyond the new list; the picker is then left with
  // nothing selected.
  const bool gone = kept >= accountNames_.size();
  {
    const QSignalBlocker block(cboAccount);
    cboAccount->clear();
    cboAccount->addItems(accountNames_);
    cboAccount->setCurrentIndex(gone ? -1 : qMax(0, kept));
  }
  if (!statement_) return;
  if (gone) {
    // Never another account in its place without the user choosing it.
    plan_ = importing::Plan{};
    plan_.error = QStringLiteral("選んでいた口座が口座一覧にありません。口座を選び直してください");
    // The emptied plan shows its error in the summary and disables import until an account is
    // chosen.
    showPlan(true);
    return;
  }
  // The book changed under the plan, so it is planned again, keeping the user's choices and ticks.
  replanFromBook(true);
  showPlan(false);
}

void ImportWindow::cmdImport_Click() {
  // The button is disabled in these cases; this guards other routes to the handler.
  if (!statement_ || !plan_.ok) {
    platform::message(this, QStringLiteral("取り込む明細ファイルを選んで読み込んでください"), true);
    return;
  }
  // A read-only book refuses the import before anything is written.
  if (platform::refuseWhileReadOnly(book_, this)) return;
  importing::ApplyResult done;
  {
    // One action with what the main window writes when it shows the import (the balance of the
    // month it shows), so that one 元に戻す takes back both.
    ledger::Operation op(book_, QStringLiteral("明細の取り込み %1").arg(plan_.accountName));
    done = importing::applyPlan(book_, plan_);
    // The signal is sent while op is still open, so what its receivers write belongs to the same
    // operation.
    if (done.ok) emit imported(plan_.account, addedMonths(done));
  }
  if (!done.ok) {
    lblStatus->clear();
    // Nothing was written; the preview is planned again from the book as it is.
    replanFromBook(true);
    showPlan(false);
    platform::message(this, done.message, true);
    return;
  }
  // The summary; problems of the roll-forward after the lines were written follow it in the
  // message, which is then shown whole.
  lblStatus->setText(QStringLiteral("取り込みました：") + done.message.section(QLatin1Char('\n'), 0, 0));
  // What was written now counts as already there.
  replanFromBook(false);
  showPlan(false);
  // The whole message is shown only when the roll-forward reported problems.
  if (!done.problems.empty()) platform::message(this, done.message, true);
}
