#pragma once
// Errors that leave an event handler: caught in our own frames (Qt is built
// without exception support, so nothing may unwind through it) and shown by
// a replaceable report.

#include <exception>
#include <functional>

#include <QString>

namespace ringjump {

// Shows an error's text to the user.
using TErrorReport = std::function<void(const QString& text)>;

// Replaces the report; an empty one restores the message box. Returns the
// report that was installed before.
TErrorReport SetErrorReport(TErrorReport report);

// Shows text through the installed report.
void ReportError(const QString& text);

// Closes the message box if it still shows text: the error it reported has
// been put right.
void WithdrawError(const QString& text);

// Runs one handler to completion; an error that leaves it is reported and
// the program goes on with whatever the handler had already changed.
template <typename F>
void RunHandler(F&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    ReportError(QString::fromUtf8(e.what()));
  } catch (...) {
    ReportError(QStringLiteral("Unknown error"));
  }
}

}  // namespace ringjump
