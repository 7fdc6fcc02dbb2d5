#pragma once

// A check box with its label at the right: a 16 by 16 rounded box (a
// stronger line while off, an ink fill with a check mark in the ground's
// colour while on) and the label in ink. Space flips it as a click does; the
// focus ring shows keyboard focus; disabled, the whole draws at half
// strength. Screen readers see a check box named by its label, with its state.

#include <QAbstractButton>

namespace lanternwick {

class FocusRing;
struct StudioToken;

class StudioCheckbox final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr double boxSide = 16;
  // Where the label starts, for lines set under it.
  static constexpr int labelIndent = 27;

  explicit StudioCheckbox(const QString& label, QWidget* parent = nullptr);

  // The label's colour; ink unless told otherwise.
  void setLabelToken(const StudioToken& token);

  QRectF boxRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;

 private:
  const StudioToken* labelToken_;
  FocusRing* focusRing_;
};

}  // namespace lanternwick
