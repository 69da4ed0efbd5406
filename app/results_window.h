#pragma once
// The results table: one row per finished run of the measurement, with the
// jump-analysis columns, in a window of its own; its rows copy to the
// clipboard as tab-separated text for a spreadsheet.

#include <QWidget>

#include <string>

#include "formats/jump_table.h"

class QStandardItemModel;
class QTableView;

namespace ringjump {

class TResultsWindow : public QWidget {
 public:
  explicit TResultsWindow(QWidget* parent = nullptr);

  // Empties the table (a new measurement begins).
  void Clear();
  // Appends one run's row, with how the run ended as a study's table names
  // it ("ok", "folded", ...; empty where unknown).
  void AddRow(const TJumpRow& row, const std::string& status = "");
  // The selected rows (all rows when none is selected), with the header of
  // 1.csv and the status last, as tab-separated lines with every digit, in
  // the user's locale.
  QString SelectionText() const;
  // Puts SelectionText on the clipboard.
  void CopyToClipboard() const;

  // The table shows six significant digits and headers with units; the
  // text Copy takes is in each item's kCopyRole.
  static constexpr int kCopyRole = Qt::UserRole + 1;
  QTableView* View = nullptr;
  QTableView* FrozenView = nullptr;  // the length column, kept while the rest scrolls sideways
  QStandardItemModel* Rows = nullptr;
};

}  // namespace ringjump
