#pragma once

// The card of the agent tools' background helpers: a row per helper, in the
// order given, with its tool, "Not a session", what it is for and its
// process id, uptime and memory. It only shows; it has no control.

#include "LanternwickKit/Sessions/LiveSession.hpp"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace lanternwick {

class Clock;
class StudioText;

class BackgroundHelpersCard final : public QWidget {
  Q_OBJECT
 public:
  // The uptimes are worked out against `clock`, which outlives the card.
  BackgroundHelpersCard(const Clock& clock, std::vector<LiveSession> helpers, QWidget* parent = nullptr);

  // Remakes the rows when other helpers came or went; else sets the detail
  // lines alone (the uptimes are worked out against now each time).
  void setHelpers(std::vector<LiveSession> helpers);
  const std::vector<LiveSession>& helpers() const { return helpers_; }

  int rowCount() const;
  int hairlineCount() const;
  // The detail line of each row, in order.
  QStringList detailTexts() const;

 private:
  void rebuild();

  const Clock& clock_;
  std::vector<LiveSession> helpers_;
  QVBoxLayout* rows_ = nullptr;
};

}  // namespace lanternwick
