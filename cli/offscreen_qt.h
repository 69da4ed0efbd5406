#pragma once
// Qt for a headless command: the offscreen platform, never a display. A
// headless program has no runtime folder (XDG_RUNTIME_DIR) and needs none:
// Qt's note about it is not the user's business. Anything else Qt says goes
// on to stderr.

#include <QString>
#include <QtGlobal>

namespace ringjump::cli {

// Call before the Qt application is made.
inline void UseOffscreenQt() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QtMessageHandler qtDefault = nullptr;
  static const bool filtered = [] {
    qtDefault = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      if (text.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
      if (qtDefault) qtDefault(type, context, text);
    });
    return true;
  }();
  (void)filtered;
}

}  // namespace ringjump::cli
