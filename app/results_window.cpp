#include "results_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "study/sweep_plan.h"
#include "text/locale_separator.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

constexpr int kShownDigits = 6;  // significant digits on screen; Copy keeps every digit

// A table value for people: six significant digits in the user's locale; an
// empty cell for a quantity that does not exist.
QString CellText(double v, const std::string& sep) {
  return QString::fromStdString(FormatSignificant(v, kShownDigits, sep));
}

// A value for Copy: the fewest digits that read back to v, as 1.csv has
// it, with the user's decimal separator for a spreadsheet in that locale.
QString CopyText(double v, const std::string& sep) {
  QString text = QString::fromStdString(RoundTripText(v));
  text.replace(QLatin1Char('.'), QString::fromStdString(sep));
  return text;
}

// The header a person reads for a column of the table: its title and unit.
QString ColumnTitle(const TColumn& column) {
  if (column.Kind == TColumn::TKind::Status) return QString::fromLatin1(column.Name());
  const bool param = column.Kind == TColumn::TKind::Param;
  QString title = QString::fromLatin1(param ? InfoOf(column.Param).Title : InfoOf(column.Result).Title);
  QString unit = QString::fromLatin1(param ? InfoOf(column.Param).Unit : InfoOf(column.Result).Unit);
  unit.replace(QLatin1Char(' '), QChar(0x00b7));  // N·m, Pa·s
  return unit.isEmpty() ? title : title + QStringLiteral(", ") + unit;
}

// A choice written by its name, in the table as in 1.csv.
bool ByName(const TColumn& column) {
  if (column.Kind != TColumn::TKind::Param) return false;
  const TParamInfo& info = InfoOf(column.Param);
  return info.Type == TParamType::Choice && !info.Numbers;
}

// Why a run made no jump, from its metrics or else its status; null for a
// run that jumped.
const char* NoJumpWhy(const TJumpRow& row, const std::string& status) {
  if (const char* why = NoJumpReason(row.Metrics)) return why;
  if (status == "no_liftoff") return "still on the floor 1 s after the release";
  if (status == "no_apex") return "it lifted off, but no apex was found in its flight";
  return nullptr;
}

// How each run ended and the columns most often reported, shown right after
// the length so that they need no scrolling; the others follow in the
// file's order.
const char* const kFirstShown[] = {"status", "liftoff_vel_m_s", "apex_sim_m", "efficiency", "apex_estimate_m"};

// The table with its first column (the length) kept in place while the
// others scroll sideways: a second view of the same rows, showing only that
// column, laid over the first column's place.
class TFrozenFirstColumnTable : public QTableView {
 public:
  TFrozenFirstColumnTable(QAbstractItemModel* model, QWidget* parent) : QTableView(parent) {
    setModel(model);
    frozen_ = new QTableView(this);
    frozen_->setModel(model);
    frozen_->setSelectionModel(selectionModel());
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setWordWrap(false);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setSelectionBehavior(QAbstractItemView::SelectRows);
    frozen_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int c = 1; c < model->columnCount(); ++c) frozen_->setColumnHidden(c, true);
    viewport()->stackUnder(frozen_);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
      if (section != 0) return;
      frozen_->setColumnWidth(0, size);
      PlaceFrozen();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { frozen_->setRowHeight(row, size); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(), &QScrollBar::setValue);
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // The second view lays itself out later than the table; once it has,
    // it takes the table's place in the rows.
    connect(frozen_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
  }

  QTableView* Frozen() const { return frozen_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    PlaceFrozen();
  }
  void updateGeometries() override {
    QTableView::updateGeometries();
    PlaceFrozen();
  }

 private:
  void PlaceFrozen() {
    if (!frozen_) return;
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), columnWidth(0),
                         viewport()->height() + horizontalHeader()->height());
  }

  QTableView* frozen_ = nullptr;
};

}  // namespace

TResultsWindow::TResultsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("ringjump: results"));
  // The file's columns, then how each run ended, as a study's table has it.
  TTableLayout shown = JumpLayout();
  shown.push_back({TColumn::TKind::Status});
  const std::vector<std::string> columns = ColumnNames(shown);
  Rows = new QStandardItemModel(0, static_cast<int>(columns.size()), this);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    auto* header = new QStandardItem(ColumnTitle(shown[c]));
    header->setData(QString::fromStdString(columns[c]), kCopyRole);
    header->setToolTip(QString::fromStdString(columns[c]));
    Rows->setHorizontalHeaderItem(static_cast<int>(c), header);
  }

  auto* table = new TFrozenFirstColumnTable(Rows, this);
  View = table;
  FrozenView = table->Frozen();
  View->setEditTriggers(QAbstractItemView::NoEditTriggers);
  View->setSelectionBehavior(QAbstractItemView::SelectRows);
  View->setSelectionMode(QAbstractItemView::ExtendedSelection);
  View->setWordWrap(false);
  // Rows as tall as their text needs, not the style's roomier default, so
  // that the measurement's 36 rows fit a screen of 1080 lines.
  for (QTableView* view : {static_cast<QTableView*>(View), static_cast<QTableView*>(FrozenView)})
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
  QHeaderView* header = View->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  // A selected row would set every header in bold, wider than the width its
  // text was sized for: the headers stay as they are.
  header->setHighlightSections(false);
  // Visual order only: Copy and the files keep the columns in their order.
  int to = 1;
  for (const char* name : kFirstShown) {
    const auto at = std::find(columns.begin(), columns.end(), name);
    if (at != columns.end()) header->moveSection(header->visualIndex(static_cast<int>(at - columns.begin())), to++);
  }

  auto* copy = new QPushButton(QStringLiteral("Copy"), this);
  copy->setToolTip(QStringLiteral("Copy the selected rows (or all) with the header, tab-separated"));
  connect(copy, &QPushButton::clicked, this, &TResultsWindow::CopyToClipboard);
  auto* copyKey = new QAction(this);
  copyKey->setShortcut(QKeySequence::Copy);
  copyKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(copyKey, &QAction::triggered, this, &TResultsWindow::CopyToClipboard);
  addAction(copyKey);

  auto* note = new QLabel(QStringLiteral("One row per run of the measurement; 1.csv beside 1.txt holds the same "
                                         "numbers with every digit. A shaded row made no jump: hover over it for why."),
                          this);
  note->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(note, 1);
  buttons->addWidget(copy);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(View, 1);
  layout->addLayout(buttons);

  // Esc and Ctrl+W close the window, as they close a document's.
  auto* closeKey = new QAction(this);
  closeKey->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence::Close});
  closeKey->setShortcutContext(Qt::WindowShortcut);
  connect(closeKey, &QAction::triggered, this, &QWidget::close);
  addAction(closeKey);

  // Tall enough for every row of the measurement; the place it opens at
  // shrinks it to what the screen holds.
  const int rows = static_cast<int>(SweepLengths(TSweepPlan{}).size());
  const int tableHeight = View->horizontalHeader()->sizeHint().height() +
                          rows * View->verticalHeader()->defaultSectionSize() + 2 * View->frameWidth() +
                          View->horizontalScrollBar()->sizeHint().height();
  resize(1100, tableHeight + note->sizeHint().height() + 3 * layout->spacing() + layout->contentsMargins().top() +
                   layout->contentsMargins().bottom());
}

void TResultsWindow::Clear() { Rows->removeRows(0, Rows->rowCount()); }

void TResultsWindow::AddRow(const TJumpRow& row, const std::string& status) {
  const std::string sep = UserDecimalSeparator();
  QList<QStandardItem*> items;
  for (const TColumn& c : JumpLayout()) {
    QStandardItem* item = nullptr;
    if (ByName(c)) {
      const QString name = QString::fromStdString(ringjump::CellText(c, row));
      item = new QStandardItem(name);
      item->setData(name, kCopyRole);
    } else if (c.Kind == TColumn::TKind::Param && c.Param == TParam::Mode) {
      // The press by its name, as the window's buttons call it; Copy keeps 1.csv's number.
      const double v = CellNumber(c, row);
      item = new QStandardItem(v == 0 ? QStringLiteral("load") : QStringLiteral("DisForce"));
      item->setData(CopyText(v, sep), kCopyRole);
    } else {
      const double v = CellNumber(c, row);
      item = new QStandardItem(CellText(v, sep));
      item->setData(CopyText(v, sep), kCopyRole);
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    items << item;
  }
  auto* statusItem = new QStandardItem(QString::fromStdString(status));
  statusItem->setData(QString::fromStdString(status), kCopyRole);
  items << statusItem;
  // A run that made no jump is marked on every cell, its reason on hover.
  if (const char* why = NoJumpWhy(row, status)) {
    const QString tip = QStringLiteral("No jump: ") + QString::fromUtf8(why);
    for (QStandardItem* item : items) {
      item->setBackground(QColor(255, 225, 205));
      item->setToolTip(tip);
    }
  }
  Rows->appendRow(items);
  View->scrollToBottom();
}

QString TResultsWindow::SelectionText() const {
  std::set<int> rows;
  for (const QModelIndex& index : View->selectionModel()->selectedRows()) rows.insert(index.row());
  if (rows.empty())
    for (int r = 0; r < Rows->rowCount(); ++r) rows.insert(r);
  QStringList lines;
  QStringList header;
  for (int c = 0; c < Rows->columnCount(); ++c) header << Rows->horizontalHeaderItem(c)->data(kCopyRole).toString();
  lines << header.join(QLatin1Char('\t'));
  for (int r : rows) {
    QStringList cells;
    for (int c = 0; c < Rows->columnCount(); ++c) cells << Rows->item(r, c)->data(kCopyRole).toString();
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TResultsWindow::CopyToClipboard() const { QApplication::clipboard()->setText(SelectionText()); }

}  // namespace ringjump
