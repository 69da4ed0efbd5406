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
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>
#include <set>

#include "text/locale_separator.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

// A table value for people: the general format in the user's locale; an
// empty cell for a quantity that does not exist.
QString CellText(double v, const std::string& sep) {
  if (std::isnan(v)) return {};
  return QString::fromStdString(FormatGeneral(v, sep));
}

}  // namespace

TResultsWindow::TResultsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("ringjump: results"));
  Rows = new QStandardItemModel(0, static_cast<int>(JumpTableColumns().size()), this);
  QStringList header;
  for (const std::string& name : JumpTableColumns()) header << QString::fromStdString(name);
  Rows->setHorizontalHeaderLabels(header);

  View = new QTableView(this);
  View->setModel(Rows);
  View->setEditTriggers(QAbstractItemView::NoEditTriggers);
  View->setSelectionBehavior(QAbstractItemView::SelectRows);
  View->setSelectionMode(QAbstractItemView::ExtendedSelection);
  View->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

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
  resize(1100, 420);
}

void TResultsWindow::Clear() { Rows->removeRows(0, Rows->rowCount()); }

void TResultsWindow::AddRow(const TJumpRow& row) {
  const std::string sep = UserDecimalSeparator();
  QList<QStandardItem*> items;
  for (double v : JumpTableValues(row)) {
    auto* item = new QStandardItem(CellText(v, sep));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  // A run that made no jump is marked on every cell, its reason on hover.
  if (const char* why = NoJumpReason(row.Metrics)) {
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
  for (int c = 0; c < Rows->columnCount(); ++c) header << Rows->horizontalHeaderItem(c)->text();
  lines << header.join(QLatin1Char('\t'));
  for (int r : rows) {
    QStringList cells;
    for (int c = 0; c < Rows->columnCount(); ++c) cells << Rows->item(r, c)->text();
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TResultsWindow::CopyToClipboard() const { QApplication::clipboard()->setText(SelectionText()); }

}  // namespace ringjump
